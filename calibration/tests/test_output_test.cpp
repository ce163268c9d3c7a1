// The test-output file: path, opening and closing by the outermost routine,
// and the byte-exact framing of nested records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "calibration/TestOutput.h"
#include "calibration/TrelCalibration.h"
#include "test_support.h"
#include "testsupport/AllocationCount.h"

namespace {

using calibration_test::FileExists;
using calibration_test::ReadFile;
using calibration_test::TempDir;
using calibration_test::Wide;

class TestOutputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.path().empty()); }
    void TearDown() override { SetTestOutputPath(nullptr); }

    void UsePath(const std::string& path) {
        m_path = path;
        SetTestOutputPath(Wide(path).c_str());
    }
    std::string Content() const { return ReadFile(m_path); }

    TempDir m_dir;
    std::string m_path;
};

// A routine in the calling order of the records: head, the calculation
// (called routines), tail.
template <class Inner>
void Routine(int flags, const char* name, const char* inputs, const char* results, Inner inner) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing()) WriteTestRecordHead(guard, name, inputs);
    inner();
    if (guard.Writing()) WriteTestRecordTail(guard, results);
}

void Leaf(int flags, const char* name, const char* inputs, const char* results) {
    Routine(flags, name, inputs, results, [] {});
}

// No file open: an enabled routine could open one.
bool NoFileOpen() {
    TestOutputGuard probe(1);
    return !probe.Writing();
}

TEST_F(TestOutputTest, NestedRecordIsFramedExactly) {
    UsePath(m_dir.File("out.txt"));
    Routine(1, "R", "I", "S", [] { Leaf(1, "G", "i", "s"); });
    EXPECT_EQ(Content(),
              "{\n"
              " {\"R\",\n"
              "I,{\n"
              " {\"G\",\n"
              "i,{},\n"
              "s}\n"
              ",},\n"
              "S}\n"
              "}");
    EXPECT_TRUE(NoFileOpen());
}

TEST_F(TestOutputTest, EveryNestedRecordEndsWithAComma) {
    UsePath(m_dir.File("out.txt"));
    Routine(1, "CalibrationCurve", "{a}", "{b}", [] {
        Routine(1, "CalCrvCal", "{c}", "{d}", [] { Leaf(1, "getfit", "{e}", "{f}"); });
        Leaf(1, "CalCrvSmpl", "{g}", "{h}");
    });
    EXPECT_EQ(Content(),
              "{\n {\"CalibrationCurve\",\n{a},{"
              "\n {\"CalCrvCal\",\n{c},{"
              "\n {\"getfit\",\n{e},{},\n{f}}\n,"
              "},\n{d}}\n,"
              "\n {\"CalCrvSmpl\",\n{g},{},\n{h}}\n,"
              "},\n{b}}\n}");
}

TEST_F(TestOutputTest, TheRoutineThatOpensTheFileIsTheOutermostRecord) {
    // A caller without bit 0 writes nothing; the first routine with bit 0
    // opens the file and frames it.
    UsePath(m_dir.File("out.txt"));
    Routine(0, "Outer", "{x}", "{y}", [] { Routine(1, "G", "i", "s", [] { Leaf(0, "H", "j", "t"); }); });
    EXPECT_EQ(Content(), "{\n {\"G\",\ni,{},\ns}\n}");
}

TEST_F(TestOutputTest, ADisabledRoutineWritesNothingWhileTheFileIsOpen) {
    UsePath(m_dir.File("out.txt"));
    Routine(1, "R", "I", "S", [] { Leaf(2, "G", "i", "s"); });  // other bits, not bit 0
    EXPECT_EQ(Content(), "{\n {\"R\",\nI,{},\nS}\n}");
}

TEST_F(TestOutputTest, AnExceptionLeavesAClosedFileEndingInsideTheRecord) {
    UsePath(m_dir.File("out.txt"));
    EXPECT_THROW(Routine(1, "R", "I", "S",
                         [] {
                             Leaf(1, "G", "i", "s");
                             Routine(1, "H", "j", "t", [] { throw std::runtime_error("stop"); });
                         }),
                 std::runtime_error);
    EXPECT_TRUE(NoFileOpen());
    EXPECT_EQ(Content(), "{\n {\"R\",\nI,{\n {\"G\",\ni,{},\ns}\n,\n {\"H\",\nj,{");
}

TEST_F(TestOutputTest, TheLastCallWins) {
    UsePath(m_dir.File("out.txt"));
    Leaf(1, "First", "{1, 2, 3}", "{first result}");
    Leaf(1, "Second", "{4}", "{5}");
    EXPECT_EQ(Content(), "{\n {\"Second\",\n{4},{},\n{5}}\n}");
    // A call without bit 0 leaves the file alone.
    Leaf(0, "Third", "{6}", "{7}");
    EXPECT_EQ(Content(), "{\n {\"Second\",\n{4},{},\n{5}}\n}");
}

TEST_F(TestOutputTest, NoPathGivesNoFile) {
    SetTestOutputPath(nullptr);
    EXPECT_TRUE(TestOutputPath().empty());
    TestOutputGuard guard(1);
    OpenTestOutput(guard);
    EXPECT_FALSE(guard.openedHere);
    EXPECT_FALSE(guard.Writing());
    SetTestOutputPath(u"");
    OpenTestOutput(guard);
    EXPECT_FALSE(guard.Writing());
}

TEST_F(TestOutputTest, UnopenablePathsGiveNoFileAndNoFailure) {
    ::mkfifo(m_dir.File("fifo").c_str(), 0600);  // no reader: opening must not block
    for (const std::string& path :
         {m_dir.File("missing/dir/out.txt"), m_dir.path(), m_dir.File("fifo")}) {
        UsePath(path);
        TestOutputGuard guard(1);
        OpenTestOutput(guard);
        EXPECT_FALSE(guard.Writing()) << path;
        WriteTestRecordHead(guard, "R", "I");  // harmless without a file
        WriteTestRecordTail(guard, "S");
    }
    EXPECT_FALSE(FileExists(m_dir.File("missing")));
}

TEST_F(TestOutputTest, NonAsciiPathIsWrittenUnderItsOwnName) {
    // Two to four UTF-8 bytes per character: more than one byte per unit.
    const std::string name = "Mess\xC3\x9F" "daten-\xE2\x82\xAC-\xF0\x9F\x98\x80.txt";
    UsePath(m_dir.File(name));
    Leaf(1, "R", "I", "S");
    EXPECT_TRUE(FileExists(m_dir.File(name)));
    EXPECT_EQ(Content(), "{\n {\"R\",\nI,{},\nS}\n}");
}

TEST_F(TestOutputTest, PathsDifferingInCaseAreDifferentFiles) {
    UsePath(m_dir.File("Out.txt"));
    Leaf(1, "Upper", "I", "S");
    UsePath(m_dir.File("out.txt"));
    EXPECT_EQ(TestOutputPath(), Wide(m_dir.File("out.txt")));
    Leaf(1, "Lower", "I", "S");
    EXPECT_EQ(ReadFile(m_dir.File("Out.txt")), "{\n {\"Upper\",\nI,{},\nS}\n}");
    EXPECT_EQ(ReadFile(m_dir.File("out.txt")), "{\n {\"Lower\",\nI,{},\nS}\n}");
}

TEST_F(TestOutputTest, SettingADifferentPathReplacesTheStoredOne) {
    UsePath(m_dir.File("a.txt"));
    UsePath(m_dir.File("b.txt"));
    EXPECT_EQ(TestOutputPath(), Wide(m_dir.File("b.txt")));
    Leaf(1, "R", "I", "S");
    EXPECT_FALSE(FileExists(m_dir.File("a.txt")));
    EXPECT_TRUE(FileExists(m_dir.File("b.txt")));
}

// Without memory for the new path the old one is not kept either: the caller
// has replaced it, so no record may go there.
TEST_F(TestOutputTest, ANewPathThatCannotBeStoredLeavesNoPath) {
    UsePath(m_dir.File("a.txt"));
    const std::u16string next = Wide(m_dir.File("b.txt"));
    trel::testing::allocationsBeforeFailure = 0;
    trel::testing::failingAllocations = 1;
    SetTestOutputPath(next.c_str());
    trel::testing::allocationsBeforeFailure = -1;
    EXPECT_TRUE(TestOutputPath().empty());
    Leaf(1, "R", "I", "S");
    EXPECT_FALSE(FileExists(m_dir.File("a.txt")));
    EXPECT_FALSE(FileExists(m_dir.File("b.txt")));
}

TEST_F(TestOutputTest, OnlyTheOpenerClosesTheFile) {
    UsePath(m_dir.File("out.txt"));
    TestOutputGuard outer(1);
    OpenTestOutput(outer);
    ASSERT_TRUE(outer.openedHere);
    {
        TestOutputGuard inner(1);
        OpenTestOutput(inner);
        EXPECT_FALSE(inner.openedHere);
        CloseTestOutput(inner);
    }
    EXPECT_TRUE(outer.Writing());
    CloseTestOutput(outer);
    EXPECT_FALSE(outer.Writing());
    EXPECT_TRUE(NoFileOpen());
}

// A file held by a call on one thread is not another thread's: each thread's
// outermost call opens (and frames) its own record.
TEST_F(TestOutputTest, AFileOpenOnAnotherThreadIsNotThisThreads) {
    UsePath(m_dir.File("out.txt"));
    TestOutputGuard outer(1);
    OpenTestOutput(outer);
    ASSERT_TRUE(outer.Writing());
    bool otherSawNone = false, otherOpened = false;
    std::thread([&] {
        otherSawNone = NoFileOpen();
        TestOutputGuard own(1);
        OpenTestOutput(own);
        otherOpened = own.openedHere;
    }).join();
    EXPECT_TRUE(otherSawNone);
    EXPECT_TRUE(otherOpened);
    EXPECT_TRUE(outer.Writing());
    CloseTestOutput(outer);
}

// Writing calls on four threads while the path is set again and again: no
// file is shared or closed twice, and the file ends with exactly the whole
// record of one call (the one that ended last), mixed with no other.
TEST_F(TestOutputTest, CallsOnSeveralThreadsLeaveOneWholeRecord) {
    UsePath(m_dir.File("out.txt"));
    const std::u16string path = Wide(m_path);
    auto expected = [](int t) {
        const std::string n = std::to_string(t);
        return "{\n {\"R" + n + "\",\nI" + n + ",{\n {\"G" + n + "\",\ni,{},\ns}\n,},\nS" + n + "}\n}";
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string n = std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                Routine(1, ("R" + n).c_str(), ("I" + n).c_str(), ("S" + n).c_str(),
                        [&] { Leaf(1, ("G" + n).c_str(), "i", "s"); });
                if (t == 0) SetTestOutputPath(path.c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::string last = Content();
    bool whole = false;
    for (int t = 0; t < 4; ++t) whole = whole || last == expected(t);
    EXPECT_TRUE(whole) << last;
    EXPECT_TRUE(NoFileOpen());
}

}  // namespace
