#include "calibration/TrelCalibration.h"
#include "platform/module.h"

extern "C" void GetDllVersionInfo(int* major, int* minor, int* build, int* bug) {
    TVersionInfo version{0, 0, 0, 0};
    GetModulVersion(trel::platform::OwnModule(), &version);  // unreadable: stays 0, 0, 0, 0
    // A missing output is skipped rather than written through.
    if (major != nullptr) *major = version.major;
    if (minor != nullptr) *minor = version.minor;
    if (build != nullptr) *build = version.build;
    if (bug != nullptr) *bug = version.bug;
}
