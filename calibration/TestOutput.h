// The test-output file: with bit 0 of its flags set, every calibration
// routine writes a record of its inputs and results to the file named by
// SetTestOutputPath, the records of the routines it calls nested inside its
// own. The outermost routine (the one that opened the file) recreates it and
// closes it when it ends, so the file keeps the record of the last call.
//
// In each routine that writes a record:
//
//     TestOutputGuard guard(flags);
//     OpenTestOutput(guard);
//     if (guard.Writing()) WriteTestRecordHead(guard, "getfit", ListText({...}));
//     ... calculation; called routines write their records ...
//     if (guard.Writing()) WriteTestRecordTail(guard, ListText({...}));
//
// The guard closes the file on every exit if it opened it; when an exception
// leaves the routine its tail is not written, and the file ends after the
// heads and records completed so far.
//
// The path is process-wide; the record is per thread. Each outermost writing
// call recreates the file when it starts, collects its record (with the
// nested ones) on its own thread, and writes it whole, under one lock, when it
// ends. Calls on several threads and SetTestOutputPath may thus run at the
// same time: the file keeps the whole record of the call that ended last.
#pragma once
#include "containers/BasicString.h"

class TestOutputGuard {
public:
    // enabled: bit 0 of the flags is set.
    explicit TestOutputGuard(int flags) noexcept : enabled((flags & 1) == 1) {}
    // CloseTestOutput.
    ~TestOutputGuard();
    TestOutputGuard(const TestOutputGuard&) = delete;
    TestOutputGuard& operator=(const TestOutputGuard&) = delete;

    // Records are written: this routine is enabled and a call of this thread
    // holds a file.
    bool Writing() const noexcept;

    bool enabled;
    bool openedHere = false;  // this routine opened the file
};

// When enabled and no call of this thread holds a file: creates (or
// truncates) the file at the stored path; on success the guard owns it. An empty path or a path that
// cannot be opened leaves no file open, and the calculation goes on.
void OpenTestOutput(TestOutputGuard& guard) noexcept;
// When the guard opened the file: writes the record whole and closes it.
void CloseTestOutput(TestOutputGuard& guard) noexcept;

// The head of a record: "{" when the guard opened the file, then
// "\n {\"" name "\",\n" inputs ",{". Written only while Writing().
void WriteTestRecordHead(const TestOutputGuard& guard, const CBasicString<char>& name,
                         const CBasicString<char>& inputs) noexcept;
// The tail: "},\n" results "}\n", then "}" when the guard opened the file and
// "," otherwise. Written only while Writing().
void WriteTestRecordTail(const TestOutputGuard& guard, const CBasicString<char>& results) noexcept;

// The stored path; a null path is the empty path. Compared exactly (Linux
// file names are case-sensitive).
void StoreTestOutputPath(const char16_t* path);
CBasicString<char16_t> TestOutputPath();  // a copy

// SetTestOutputPath is an export, declared in calibration/TrelCalibration.h.
