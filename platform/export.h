// Marks what a library exports. Everything else is hidden (the build sets
// -fvisibility=hidden), and each library's version script lists its exports.
#pragma once
#define TREL_EXPORT __attribute__((visibility("default")))
