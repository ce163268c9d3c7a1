#include "bridge/shared/AdapterVersion.h"

#include "common/VersionReport.h"

extern "C" void GetAdapterDllVersionInfo(int* major, int* minor, int* build, int* bug) {
    // Compiled into each bridge, so OwnModule() is that bridge's image.
    trel::common::ReportOwnVersion(major, minor, build, bug);
}
