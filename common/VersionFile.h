// Reading the stamped file-version record back from a library file: the
// ".trel_version" section that every library of the system carries.
#pragma once
#include <string>

#include "platform/version_record.h"

namespace trel::common {

// Finds the ".trel_version" section of the 64-bit little-endian ELF file at
// path through its section headers and checks it: it holds exactly one
// record, with the magic "TRELVER1" and a 52-byte fixed block carrying the
// signature 0xFEEF04BD. True and fixed filled on success; false otherwise,
// fixed untouched. Every offset is checked against the file, so a damaged or
// foreign file is a plain failure.
bool ReadVersionRecord(const std::string& path, platform::FixedFileInfo& fixed);

}  // namespace trel::common
