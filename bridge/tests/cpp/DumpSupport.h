// The C++ side of the bridge comparisons: reads the case files the Java
// tests read, and prints native results in the text form of the Java dumps
// (doubles as the hexadecimal bits of their value, texts escaped as UTF-8).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "containers/DefinedDouble.h"
#include "platform/wide_text.h"

namespace bridge_dump {

struct Param {
    std::string type;
    std::vector<std::string> words;
    bool IsNull() const { return words.size() == 1 && words[0] == "null"; }
};

struct Case {
    std::string name;
    std::string method;
    std::vector<Param> params;
};

inline std::vector<Case> ReadCases(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::vector<Case> cases;
    Case current;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "case") {
            current = Case{w.at(1), w.at(2), {}};
        } else if (w[0] == "end") {
            cases.push_back(current);
        } else {
            current.params.push_back(Param{w[0], std::vector<std::string>(w.begin() + 1, w.end())});
        }
    }
    return cases;
}

// The parsers of Java's Double.parseDouble and of strtod both round
// correctly, so both sides hold the same doubles.
inline double Number(const std::string& word) { return std::strtod(word.c_str(), nullptr); }

struct Array {
    bool isNull = false;
    std::vector<double> values;
    const double* Data() const { return isNull || values.empty() ? nullptr : values.data(); }
    int Count() const { return static_cast<int>(values.size()); }
};

inline Array ToArray(const Param& p) {
    Array a;
    if (p.IsNull()) {
        a.isNull = true;
        return a;
    }
    for (const std::string& w : p.words) a.values.push_back(Number(w));
    return a;
}

// The matrix as the bridge hands it on: rows of unequal length cut to the
// shortest, a null row an empty one, no rows a null table.
struct Matrix {
    std::vector<std::vector<double>> rows;
    std::vector<const double*> table;
    int columns = 0;
    const double* const* Rows() const { return table.empty() ? nullptr : table.data(); }
    int RowCount() const { return static_cast<int>(table.size()); }
};

inline std::vector<double> SplitNumbers(const std::string& word) {
    std::vector<double> v;
    std::stringstream s(word);
    for (std::string item; std::getline(s, item, ',');) v.push_back(Number(item));
    return v;
}

inline Matrix ToMatrix(const Param& p) {
    Matrix m;
    if (p.IsNull()) return m;
    for (const std::string& w : p.words) {
        if (w == "-" || w == "_") {
            m.rows.emplace_back();
        } else {
            m.rows.push_back(SplitNumbers(w));
        }
    }
    if (m.rows.empty()) return m;
    std::size_t shortest = m.rows[0].size();
    for (const auto& r : m.rows) shortest = r.size() < shortest ? r.size() : shortest;
    m.columns = static_cast<int>(shortest);
    for (const auto& r : m.rows) m.table.push_back(r.data());
    return m;
}

inline int Int(const Param& p) { return std::atoi(p.words.at(0).c_str()); }
inline double Double(const Param& p) { return Number(p.words.at(0)); }
inline int Bool(const Param& p) { return p.words.at(0) == "1" ? 1 : 0; }
// A null DefinedDouble argument is undefined.
inline DefinedDouble Defined(const Param& p) {
    if (p.IsNull()) return DefinedDouble{0, 0.0};
    DefinedDouble d{p.words.at(0) == "1" ? 1 : 0, 0.0};
    if (d.defined == 1) d.value = Number(p.words.at(1));
    return d;
}

// ---- Printing --------------------------------------------------------------------

inline std::string Hex(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(bits));
    return buffer;
}

inline std::string Escape(const char16_t* text) {
    const std::string utf8 = trel::platform::Utf16ToUtf8(text == nullptr ? u"" : text);
    std::string out;
    for (char c : utf8) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

class Printer {
public:
    void Line(const std::string& text) { out_ << text << '\n'; }
    void Value(const char* name, double v) { Line(std::string(name) + " " + Hex(v)); }
    void Values(const char* name, const double* v, int n) {
        std::string line = name;
        for (int i = 0; v != nullptr && i < n; ++i) line += " " + Hex(v[i]);
        Line(line);
    }
    // As the bridge builds it: a missing record is undefined, only 1 is defined.
    void Defined(const char* name, const DefinedDouble* d) {
        const bool defined = d != nullptr && d->defined == 1;
        Line(std::string(name) + " " + (defined ? "1" : "0") + " " + Hex(d != nullptr ? d->value : 0.0));
    }
    void Messages(const MessageText* m, int n, char16_t* const* debug, int nDebug) {
        for (int i = 0; m != nullptr && i < n; ++i) Line("message " + std::to_string(m[i].type) + " " + Escape(m[i].text));
        for (int i = 0; debug != nullptr && i < nDebug; ++i) Line("debug " + Escape(debug[i]));
    }
    std::string Text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

// A case handler prints the native result of one case; the test-output path
// (empty: none) is set before the call.
using Handler = void (*)(const Case&, Printer&);

inline std::map<std::string, Handler>& Handlers() {
    static std::map<std::string, Handler> handlers;
    return handlers;
}

struct RegisterHandler {
    RegisterHandler(const char* method, Handler h) { Handlers()[method] = h; }
};

}  // namespace bridge_dump
