// Writes a text file as the message catalogue is stored: a byte-order mark,
// then 16-bit little-endian units.
#pragma once
#include <fstream>
#include <string>

namespace trel::testing {

inline bool WriteUtf16File(const std::string& path, const std::u16string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (char16_t unit : u"\uFEFF" + text) {
        out.put(static_cast<char>(unit & 0xFF));
        out.put(static_cast<char>(unit >> 8));
    }
    return static_cast<bool>(out);
}

}  // namespace trel::testing
