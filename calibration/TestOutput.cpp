#include "calibration/TestOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "calibration/TrelCalibration.h"
#include "platform/wide_text.h"

namespace {

// Constructed empty when the library is loaded, destroyed when it unloads.
CBasicString<char16_t> g_testOutputPath;
// The open test-output file; null while none is open.
std::FILE* g_testOutputFile = nullptr;

// Opens (creates or truncates) the file for writing. A FIFO without a reader
// fails at once instead of blocking the calculation.
std::FILE* OpenForWriting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) ::close(fd);
    return file;
}

// One unformatted write of the piece; a short write is not reported.
void WritePiece(const std::string& piece) {
    if (g_testOutputFile != nullptr && !piece.empty()) std::fwrite(piece.data(), 1, piece.size(), g_testOutputFile);
}

}  // namespace

TestOutputGuard::~TestOutputGuard() { CloseTestOutput(*this); }

bool TestOutputGuard::Writing() const noexcept { return enabled && g_testOutputFile != nullptr; }

void OpenTestOutput(TestOutputGuard& guard) noexcept {
    if (!guard.enabled || g_testOutputFile != nullptr || g_testOutputPath.empty()) return;
    try {
        // Sized from the conversion itself: a non-ASCII path needs more bytes
        // than it has units.
        const std::string path = trel::platform::Utf16ToUtf8(g_testOutputPath);
        std::FILE* file = OpenForWriting(path);
        if (file == nullptr) return;
        g_testOutputFile = file;
        guard.openedHere = true;
    } catch (...) {
        // No file: the calculation goes on without records.
    }
}

void CloseTestOutput(TestOutputGuard& guard) noexcept {
    if (guard.openedHere && g_testOutputFile != nullptr) {
        std::fclose(g_testOutputFile);
        g_testOutputFile = nullptr;
    }
    guard.openedHere = false;
}

void WriteTestRecordHead(const TestOutputGuard& guard, const CBasicString<char>& name,
                         const CBasicString<char>& inputs) noexcept {
    if (!guard.Writing()) return;
    try {
        std::string piece = guard.openedHere ? "{" : "";
        piece += "\n {\"";
        piece += name;
        piece += "\",\n";
        piece += inputs;
        piece += ",{";
        WritePiece(piece);
    } catch (...) {
        // Out of memory: the record is incomplete, the calculation goes on.
    }
}

void WriteTestRecordTail(const TestOutputGuard& guard, const CBasicString<char>& results) noexcept {
    if (!guard.Writing()) return;
    try {
        std::string piece = "},\n";
        piece += results;
        piece += "}\n";
        piece += guard.openedHere ? "}" : ",";
        WritePiece(piece);
    } catch (...) {
    }
}

void StoreTestOutputPath(const char16_t* path) {
    // Exact comparison: a path that differs only in letter case names another
    // file on Linux.
    const CBasicString<char16_t> text(path);
    if (text != g_testOutputPath) g_testOutputPath = text;
}

const CBasicString<char16_t>& TestOutputPath() { return g_testOutputPath; }

extern "C" void SetTestOutputPath(const char16_t* path) {
    try {
        StoreTestOutputPath(path);
    } catch (...) {
        // Out of memory: the stored path stays as it was.
    }
}
