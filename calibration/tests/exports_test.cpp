// The built library as its callers see it: its own version record, its own
// GetDllVersionInfo (bound by version node), its state after load.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "calibration/TrelCalibration.h"
#include "testsupport/LoadedLibrary.h"

namespace {

using trel::testing::BuiltLibrary;
using trel::testing::LoadedLibrary;

struct Version {
    int major = -1, minor = -1, build = -1, bug = -1;
};

TEST(CalibrationLibraryTest, ReportsItsOwnFileVersion) {
    const LoadedLibrary calibration(BuiltLibrary("libTrelCalibration.so"), "TRELCALIBRATION_4");
    ASSERT_TRUE(calibration.Loaded()) << ::dlerror();
    auto* own = calibration.Find<decltype(GetDllVersionInfo)>("GetDllVersionInfo");
    ASSERT_NE(own, nullptr);
    Version v;
    own(&v.major, &v.minor, &v.build, &v.bug);
    EXPECT_EQ(v.major, 4);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.build, 8);
    EXPECT_EQ(v.bug, 0);
    own(nullptr, &v.minor, nullptr, nullptr);  // a missing output is skipped

    // The common library's export of the same name is another function.
    const LoadedLibrary common(BuiltLibrary("libTrelCommonDLL.so"), "TRELCOMMON_4");
    ASSERT_TRUE(common.Loaded()) << ::dlerror();
    auto* commons = common.Find<decltype(GetDllVersionInfo)>("GetDllVersionInfo");
    ASSERT_NE(commons, nullptr);
    Version c;
    commons(&c.major, &c.minor, &c.build, &c.bug);
    EXPECT_EQ(c.build, 25);
}

TEST(CalibrationLibraryTest, ConfidenceLevelIs68AfterLoad) {
    const LoadedLibrary calibration(BuiltLibrary("libTrelCalibration.so"), "TRELCALIBRATION_4");
    ASSERT_TRUE(calibration.Loaded()) << ::dlerror();
    auto* get = calibration.Find<decltype(GetConvidenceLevel)>("GetConvidenceLevel");
    auto* set = calibration.Find<decltype(SetConvidenceLevel)>("SetConvidenceLevel");
    ASSERT_NE(get, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(get(), 68);
    EXPECT_TRUE(set(90));
    EXPECT_EQ(get(), 90);
    EXPECT_FALSE(set(91));
    EXPECT_EQ(get(), 90);
    EXPECT_TRUE(set(68));
}

TEST(CalibrationLibraryTest, ReleaseFunctionsAreReachableByName) {
    const LoadedLibrary calibration(BuiltLibrary("libTrelCalibration.so"), "TRELCALIBRATION_4");
    ASSERT_TRUE(calibration.Loaded()) << ::dlerror();
    auto* release = calibration.Find<decltype(FreeLATResult)>("FreeLATResult");
    ASSERT_NE(release, nullptr);
    LATResult* none = nullptr;
    release(&none);
    EXPECT_EQ(none, nullptr);
    // A result class member, by its decorated name (as the bridge links it).
    EXPECT_NE(calibration.Find<void>("_ZNK6Result6GetResEv"), nullptr);
    EXPECT_NE(calibration.Find<void>("_ZNK9LATResult8GetXConcEv"), nullptr);
}

}  // namespace
