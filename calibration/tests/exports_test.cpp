// The built library as its callers see it: its own version record, its own
// GetDllVersionInfo (bound by version node), its state after load.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "calibration/TrelCalibration.h"

namespace {

// The library loaded by path, as a caller loads it.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& name)
        : m_handle(::dlopen((std::string(TREL_LIB_DIR) + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (m_handle != nullptr) ::dlclose(m_handle);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    template <class F>
    F* Find(const char* name, const char* node) const {
        return reinterpret_cast<F*>(::dlvsym(m_handle, name, node));
    }

private:
    void* m_handle;
};

struct Version {
    int major = -1, minor = -1, build = -1, bug = -1;
};

TEST(CalibrationLibraryTest, ReportsItsOwnFileVersion) {
    const LoadedLibrary calibration("libTrelCalibration.so");
    ASSERT_TRUE(calibration.Loaded()) << ::dlerror();
    auto* own = calibration.Find<decltype(GetDllVersionInfo)>("GetDllVersionInfo", "TRELCALIBRATION_4");
    ASSERT_NE(own, nullptr);
    Version v;
    own(&v.major, &v.minor, &v.build, &v.bug);
    EXPECT_EQ(v.major, 4);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.build, 8);
    EXPECT_EQ(v.bug, 0);
    own(nullptr, &v.minor, nullptr, nullptr);  // a missing output is skipped

    // The common library's export of the same name is another function.
    const LoadedLibrary common("libTrelCommonDLL.so");
    ASSERT_TRUE(common.Loaded()) << ::dlerror();
    auto* commons = common.Find<decltype(GetDllVersionInfo)>("GetDllVersionInfo", "TRELCOMMON_4");
    ASSERT_NE(commons, nullptr);
    Version c;
    commons(&c.major, &c.minor, &c.build, &c.bug);
    EXPECT_EQ(c.build, 25);
}

TEST(CalibrationLibraryTest, ConfidenceLevelIs68AfterLoad) {
    const LoadedLibrary calibration("libTrelCalibration.so");
    ASSERT_TRUE(calibration.Loaded()) << ::dlerror();
    auto* get = calibration.Find<decltype(GetConvidenceLevel)>("GetConvidenceLevel", "TRELCALIBRATION_4");
    auto* set = calibration.Find<decltype(SetConvidenceLevel)>("SetConvidenceLevel", "TRELCALIBRATION_4");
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
    const LoadedLibrary calibration("libTrelCalibration.so");
    ASSERT_TRUE(calibration.Loaded()) << ::dlerror();
    auto* release = calibration.Find<decltype(FreeLATResult)>("FreeLATResult", "TRELCALIBRATION_4");
    ASSERT_NE(release, nullptr);
    LATResult* none = nullptr;
    release(&none);
    EXPECT_EQ(none, nullptr);
    // A result class member, by its decorated name (as the bridge links it).
    EXPECT_NE(calibration.Find<void>("_ZNK6Result6GetResEv", "TRELCALIBRATION_4"), nullptr);
    EXPECT_NE(calibration.Find<void>("_ZNK9LATResult8GetXConcEv", "TRELCALIBRATION_4"), nullptr);
}

}  // namespace
