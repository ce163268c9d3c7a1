// Reading a library's own sources in tests (the message-number tests check
// every number a recording call hands on): the text without comments, the
// arguments of a call, the source files of a folder.
#pragma once
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trel::testing {

// The text without comments; string and character literals are kept, so a
// "//" inside a text stays.
inline std::string WithoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
            out += ' ';
        } else if (c == '"' || c == '\'') {
            out += c;
            ++i;
            while (i < text.size() && text[i] != c) {
                if (text[i] == '\\' && i + 1 < text.size()) out += text[i++];
                out += text[i++];
            }
            if (i < text.size()) out += text[i++];
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The position just after the bracket that closes the one at open (round,
// curly or square), skipping literals; npos when it is not closed.
inline std::size_t AfterClosing(const std::string& text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (--depth == 0) return i + 1;
        }
    }
    return std::string::npos;
}

inline std::string Trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The arguments between text[open] = '(' (or '{') and its closing bracket,
// split at the commas outside any bracket or literal.
inline std::vector<std::string> Arguments(const std::string& text, std::size_t open) {
    std::vector<std::string> args;
    const std::size_t end = AfterClosing(text, open);
    if (end == std::string::npos) return args;
    std::string current;
    int depth = 0;
    for (std::size_t i = open + 1; i + 1 < end; ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            current += c;
            for (++i; i + 1 < end && text[i] != c; ++i) {
                if (text[i] == '\\') current += text[i++];
                current += text[i];
            }
            current += c;
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            args.push_back(Trimmed(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!Trimmed(current).empty() || !args.empty()) args.push_back(Trimmed(current));
    return args;
}

struct SourceFile {
    std::string name;
    std::string text;  // without comments
};

// The .cpp and .h files of a folder (not its subfolders), by name.
inline std::vector<SourceFile> ReadSources(const std::string& dir) {
    std::vector<SourceFile> files;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        const bool source = name.size() > 4 && (name.compare(name.size() - 4, 4, ".cpp") == 0 ||
                                                name.compare(name.size() - 2, 2, ".h") == 0);
        if (!source) continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        files.push_back({name, WithoutComments(content.str())});
    }
    closedir(d);
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return files;
}

}  // namespace trel::testing
