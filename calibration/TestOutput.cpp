#include "calibration/TestOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "calibration/TrelCalibration.h"
#include "platform/wide_text.h"

namespace {

// Guards the stored path and every write of a whole record to a file.
std::mutex g_testOutputLock;
// Constructed empty when the library is loaded, destroyed when it unloads.
CBasicString<char16_t> g_testOutputPath;

// The record of the outermost writing call on this thread: the file it
// recreated and the record so far. Kept per thread and written whole when
// that call ends, so that calls on several threads never share (or close) one
// open file; the record of the call that ends last stays in the file.
struct ThreadRecord {
    int fd = -1;  // -1 while no call of this thread writes
    std::string text;
};
thread_local ThreadRecord t_record;

// Creates (or truncates) the file for writing. A FIFO without a reader fails
// at once instead of blocking the calculation.
int OpenForWriting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The whole record, from the start of the file; a short write is not
// reported. Another thread may have written its record through its own
// descriptor since this one was opened: cutting the file first keeps one
// record whole (a FIFO cannot be cut and just receives the text).
void WriteRecord(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) {
        // Not a regular file.
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ESPIPE) {
            const ssize_t m = ::write(fd, text.data() + done, text.size() - done);
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) break;
            done += static_cast<std::size_t>(m);
            continue;
        }
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void AppendPiece(const std::string& piece) {
    if (t_record.fd >= 0) t_record.text += piece;
}

}  // namespace

TestOutputGuard::~TestOutputGuard() { CloseTestOutput(*this); }

bool TestOutputGuard::Writing() const noexcept { return enabled && t_record.fd >= 0; }

void OpenTestOutput(TestOutputGuard& guard) noexcept {
    if (!guard.enabled || t_record.fd >= 0) return;
    try {
        std::lock_guard<std::mutex> lock(g_testOutputLock);
        if (g_testOutputPath.empty()) return;
        // Sized from the conversion itself: a non-ASCII path needs more bytes
        // than it has units.
        const std::string path = trel::platform::Utf16ToUtf8(g_testOutputPath);
        const int fd = OpenForWriting(path);
        if (fd < 0) return;
        t_record.fd = fd;
        t_record.text.clear();
        guard.openedHere = true;
    } catch (...) {
        // No file: the calculation goes on without records.
    }
}

void CloseTestOutput(TestOutputGuard& guard) noexcept {
    if (guard.openedHere && t_record.fd >= 0) {
        {
            std::lock_guard<std::mutex> lock(g_testOutputLock);
            WriteRecord(t_record.fd, t_record.text);
        }
        ::close(t_record.fd);
        t_record.fd = -1;
        std::string().swap(t_record.text);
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
        AppendPiece(piece);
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
        AppendPiece(piece);
    } catch (...) {
    }
}

void StoreTestOutputPath(const char16_t* path) {
    // Exact comparison: a path that differs only in letter case names another
    // file on Linux.
    const CBasicString<char16_t> text(path);
    std::lock_guard<std::mutex> lock(g_testOutputLock);
    if (text != g_testOutputPath) g_testOutputPath = text;
}

CBasicString<char16_t> TestOutputPath() {
    std::lock_guard<std::mutex> lock(g_testOutputLock);
    return g_testOutputPath;
}

extern "C" void SetTestOutputPath(const char16_t* path) {
    try {
        StoreTestOutputPath(path);
    } catch (...) {
        // Out of memory for the new path: no path is kept, so that no record
        // goes to the file the caller has just replaced.
        std::lock_guard<std::mutex> lock(g_testOutputLock);
        g_testOutputPath.clear();
    }
}
