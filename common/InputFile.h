// A library file opened for reading: the message catalogue and the version
// record are read the same careful way.
#pragma once
#include <cstdint>
#include <string>

namespace trel::common {

// The file at path (UTF-8), opened read-only and closed when this goes out of
// scope. The open does not block on a FIFO or device (O_NONBLOCK), and the
// descriptor is not inherited by a child process. A path that holds a NUL
// byte is not opened: the system would take it only up to the NUL and open
// another file than the one named.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The descriptor; -1 when the file could not be opened.
    int get() const { return fd_; }

    // Whether the open file is a regular one (a directory cannot be read, and
    // reading a FIFO or device could block for ever); its size into *size.
    bool IsRegular(std::uint64_t* size = nullptr) const;

private:
    int fd_;
};

}  // namespace trel::common
