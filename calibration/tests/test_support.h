// Small helpers of the calibration tests: a fresh temporary directory, whole
// files, UTF-16 text, catalogue files, and the messages and debug lines of a
// result.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/wide_text.h"
#include "testsupport/TempDir.h"
#include "testsupport/Utf16File.h"

namespace calibration_test {

using TempDir = trel::testing::TempDir;

inline bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string Wide(const std::string& utf8) { return trel::platform::Utf8ToUtf16(utf8); }
inline std::string Narrow(const char16_t* text) {
    return text == nullptr ? std::string("<null>") : trel::platform::Utf16ToUtf8(text);
}

// A catalogue file: UTF-16 little endian with a byte-order mark, then the
// text (UTF-8) as it is.
inline void WriteCatalogue(const std::string& path, const std::string& lines) {
    trel::testing::WriteUtf16File(path, Wide(lines));
}

// One converted message of a result.
struct ResultMessage {
    int type;
    std::string text;
    bool operator==(const ResultMessage& o) const { return type == o.type && text == o.text; }
};
inline std::ostream& operator<<(std::ostream& os, const ResultMessage& m) {
    return os << "{" << m.type << ", '" << m.text << "'}";
}

template <class R>
std::vector<ResultMessage> MessagesOf(const R* r) {
    std::vector<ResultMessage> out;
    for (int i = 0; i < r->GetMessagesNumber(); ++i)
        out.push_back({r->GetMessages()[i].type, Narrow(r->GetMessages()[i].text)});
    return out;
}

template <class R>
std::vector<std::string> DebugOf(const R* r) {
    std::vector<std::string> out;
    for (int i = 0; i < r->GetDebugNumber(); ++i) out.push_back(Narrow(r->GetDebug()[i]));
    return out;
}

// The numbers of a brace list "{a, b, ...}" of number texts, up to its
// closing brace (the opening brace may be left out).
inline std::vector<double> NumbersOfList(const std::string& text) {
    std::vector<double> values;
    const char* at = text.c_str();
    if (*at == '{') ++at;
    while (*at != 0 && *at != '}') {
        char* end = nullptr;
        values.push_back(std::strtod(at, &end));
        if (end == at) break;
        at = end;
        while (*at == ',' || *at == ' ') ++at;
    }
    return values;
}

// One record head of a test-output file and its nesting level (0 for the
// outermost record).
struct RecordHead {
    std::string name;
    int level;
    bool operator==(const RecordHead& o) const { return name == o.name && level == o.level; }
};
inline std::ostream& operator<<(std::ostream& os, const RecordHead& h) { return os << h.name << "@" << h.level; }

// The record heads of a test-output file in order, and the brace depth at its
// end (0 when every record was closed).
inline std::vector<RecordHead> RecordHeadsOf(const std::string& content, int& depthAtEnd) {
    std::vector<RecordHead> heads;
    int depth = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content.compare(i, 4, "\n {\"") == 0) {
            const std::size_t end = content.find('"', i + 4);
            heads.push_back({content.substr(i + 4, end - i - 4), (depth - 1) / 2});
        }
        if (content[i] == '{') ++depth;
        if (content[i] == '}') --depth;
    }
    depthAtEnd = depth;
    return heads;
}

}  // namespace calibration_test
