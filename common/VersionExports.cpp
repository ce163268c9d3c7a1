// File-version reports: GetModulVersion reads the version stamped into the
// file of a loaded image; GetDllVersionInfo reports this library's own.
#include "common/TrelCommonDLL.h"
#include "common/VersionFile.h"
#include "common/VersionReport.h"
#include "platform/module.h"

extern "C" {

int GetModulVersion(const void* module, TVersionInfo* out) {
    if (out == nullptr) return 1;
    const std::string file = trel::platform::ModuleFileName(module);
    if (file.empty()) return 1;
    trel::platform::FixedFileInfo fixed{};
    if (!trel::common::ReadVersionRecord(file, fixed)) return 1;
    // The 16-bit parts widen without sign: 65535 stays 65535.
    out->major = static_cast<int>(fixed.fileVersionMS >> 16);
    out->minor = static_cast<int>(fixed.fileVersionMS & 0xFFFFu);
    out->build = static_cast<int>(fixed.fileVersionLS >> 16);
    out->bug = static_cast<int>(fixed.fileVersionLS & 0xFFFFu);
    return 0;
}

void GetDllVersionInfo(int* major, int* minor, int* build, int* bug) {
    trel::common::ReportOwnVersion(major, minor, build, bug);
}

}  // extern "C"
