// Small helpers of the calibration tests: a fresh temporary directory, whole
// files, and UTF-16 text.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <ftw.h>
#include <unistd.h>

#include "platform/wide_text.h"

namespace calibration_test {

// A directory made with mkdtemp, removed with its content at the end.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/trelcal-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempDir() {
        if (!m_path.empty())
            ::nftw(m_path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
                   16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string Wide(const std::string& utf8) { return trel::platform::Utf8ToUtf16(utf8); }
inline std::string Narrow(const char16_t* text) {
    return text == nullptr ? std::string("<null>") : trel::platform::Utf16ToUtf8(text);
}

}  // namespace calibration_test
