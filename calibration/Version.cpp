/*
 * Hands the caller's four pointers unchanged to the shared version reporter.
 */
#include "calibration/TrelCalibration.h"
#include "common/VersionReport.h"

extern "C" void GetDllVersionInfo(int* major, int* minor, int* build, int* bug) {
    trel::common::ReportOwnVersion(major, minor, build, bug);
}
