// The shared library itself, loaded as the bridge loads it: calls bound to
// its version node TRELEVALUATION_4, and its own GetDllVersionInfo reporting
// the stamped file version. (The exact export list is checked by the CTest
// test TrelEvaluation_exports.)
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "evaluation/api/TrelEvaluation.h"
#include "testsupport/LoadedLibrary.h"

namespace {

const std::string kLibrary = trel::testing::BuiltLibrary("libTrelEvaluation.so");
const char* const kVersionNode = "TRELEVALUATION_4";

}  // namespace

class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(library.Loaded()) << dlerror(); }
    template <class F>
    F* Function(const char* name) {
        return library.Find<F>(name);
    }
    trel::testing::LoadedLibrary library{kLibrary, kVersionNode};
};

TEST_F(LoadedLibrary, GetDllVersionInfoReportsTheStampedFileVersion) {
    auto* version = Function<void(int*, int*, int*, int*)>("GetDllVersionInfo");
    ASSERT_NE(version, nullptr);
    int major = -1, minor = -1, build = -1, bug = -1;
    version(&major, &minor, &build, &bug);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 8);
    EXPECT_EQ(bug, 0);
}

TEST_F(LoadedLibrary, DoEvalThroughTheLibraryReturnsAResultToItsOwnRelease) {
    auto* doEval = Function<decltype(DoEval)>("DoEval");
    auto* freeResult = Function<decltype(FreeDoEvalResult)>("FreeDoEvalResult");
    ASSERT_NE(doEval, nullptr);
    ASSERT_NE(freeResult, nullptr);
    const double y[4] = {1, 2, 3, 4};
    DoEvalResult* r = doEval(1, y, 4, 0.0, 0.3, nullptr, 0, nullptr, 0, 0, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetMessagesNumber(), 1);
    EXPECT_EQ(r->HasAborted(), 1);
    freeResult(&r);
    EXPECT_EQ(r, nullptr);
}

TEST(Exports, VersionOfAnImageWithoutVersionRecordIsAllZeros) {
    // Linked into this test program, the function reads the program's own
    // image, which carries no stamped version.
    int major = -1, minor = -1, build = -1, bug = -1;
    GetDllVersionInfo(&major, &minor, &build, &bug);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 0);
    EXPECT_EQ(bug, 0);
}
