// The body of each library's GetDllVersionInfo. Inline (and so hidden with
// the build's visibility settings) on purpose: OwnModule() must resolve inside
// the library that reports, so each reports its own stamped version.
#pragma once
#include "common/TrelCommonDLL.h"
#include "platform/module.h"

namespace trel::common {

// Fills the four parts of this library's file version; 0, 0, 0, 0 when it
// cannot be read. A missing output is skipped rather than written through.
inline void ReportOwnVersion(int* major, int* minor, int* build, int* bug) {
    TVersionInfo version{0, 0, 0, 0};
    GetModulVersion(trel::platform::OwnModule(), &version);
    if (major != nullptr) *major = version.major;
    if (minor != nullptr) *minor = version.minor;
    if (build != nullptr) *build = version.build;
    if (bug != nullptr) *bug = version.bug;
}

}  // namespace trel::common
