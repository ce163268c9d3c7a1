#include "common/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trel::common {

InputFile::InputFile(const std::string& path)
    : fd_(path.find('\0') != std::string::npos ? -1
                                                : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}

InputFile::~InputFile() {
    if (fd_ >= 0) close(fd_);
}

bool InputFile::IsRegular(std::uint64_t* size) const {
    struct stat st{};
    // After a failed open this returns false and leaves *size untouched.
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

}  // namespace trel::common
