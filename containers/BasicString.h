// CBasicString: the string class of every library, wide (char16_t, UTF-16)
// and narrow (char). A std::basic_string with a virtual destructor that also
// takes ints (decimal), doubles (the 16-digit number text) and text of the
// other width (converted through the "ANSI code page", which is UTF-8 here).
//
// Every source text is taken up to its first NUL, and a null pointer is the
// empty text. Conversions never throw on bad input: invalid UTF-8 and unpaired
// surrogates become U+FFFD.
//
// Both instances are compiled once (BasicString.cpp) into trel_containers and
// linked into each library with hidden visibility; nothing here is exported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/wide_text.h"

namespace trel {

// The number text of a double (16 significant digits, cut, three-digit
// exponent; "0.0", "NaN", "Infinity", "-Infinity"), as ASCII.
std::string NumberText(double x);

// The two numbers the number text of a finite x != 0 is written from:
// exponent, the decimal exponent of its first digit, and mantissa, its 16
// digits (10^15 <= mantissa < 10^16), for |x|. No text is built.
void NumberTextDigits(double x, int& exponent, std::int64_t& mantissa);

}  // namespace trel

template <class T>
class CBasicString : public std::basic_string<T> {
    static_assert(std::is_same_v<T, char16_t> || std::is_same_v<T, char>,
                  "CBasicString is the wide (char16_t) or the narrow (char) text");

public:
    using Base = std::basic_string<T>;
    // The character type of the other width; appending one of those would
    // silently append its code as a number, so it is refused at compile time.
    using OtherChar = std::conditional_t<std::is_same_v<T, char16_t>, char, char16_t>;

    CBasicString() = default;
    virtual ~CBasicString() = default;

    CBasicString(const CBasicString& other) : Base(other.c_str()) {}
    CBasicString(CBasicString&& other) noexcept : Base(std::move(other)) { CutAtNul(); }
    CBasicString(const T* text) { AssignSame(text); }
    CBasicString(const OtherChar* text) { AssignOther(text); }
    CBasicString(const std::basic_string<T>& text) : Base(text.c_str()) {}
    // Text of the other width (a CBasicString of it too), converted.
    CBasicString(const std::basic_string<OtherChar>& text) { AssignOther(text.c_str()); }
    explicit CBasicString(int value) { Base::operator=(FromAscii(IntText(value))); }
    explicit CBasicString(double value) { Base::operator=(FromAscii(trel::NumberText(value))); }

    // Assigning a text to itself changes nothing.
    CBasicString& operator=(const CBasicString& other) {
        if (this != &other) Base::operator=(other.c_str());
        return *this;
    }
    CBasicString& operator=(CBasicString&& other) noexcept {
        if (this != &other) {
            Base::operator=(std::move(other));
            CutAtNul();
        }
        return *this;
    }
    CBasicString& operator=(const T* text) { AssignSame(text); return *this; }
    CBasicString& operator=(const OtherChar* text) { AssignOther(text); return *this; }
    CBasicString& operator=(const std::basic_string<T>& text) {
        if (static_cast<const Base*>(this) != &text) Base::operator=(text.c_str());
        return *this;
    }
    CBasicString& operator=(const std::basic_string<OtherChar>& text) { AssignOther(text.c_str()); return *this; }
    CBasicString& operator=(int value) { Base::operator=(FromAscii(IntText(value))); return *this; }
    // The number text of the value.
    CBasicString& operator=(double value) { Base::operator=(FromAscii(trel::NumberText(value))); return *this; }
    CBasicString& operator=(T) = delete;          // not a text: use a one-character text
    CBasicString& operator=(OtherChar) = delete;

    // Appending: the text becomes its old text followed by the argument.
    CBasicString& operator+=(const CBasicString& text) { AppendSame(text.c_str()); return *this; }
    CBasicString& operator+=(const T* text) { AppendSame(text); return *this; }
    CBasicString& operator+=(const OtherChar* text) { AppendOther(text); return *this; }
    CBasicString& operator+=(const std::basic_string<T>& text) { AppendSame(text.c_str()); return *this; }
    CBasicString& operator+=(const std::basic_string<OtherChar>& text) { AppendOther(text.c_str()); return *this; }
    CBasicString& operator+=(int value) { Base::append(FromAscii(IntText(value))); return *this; }
    CBasicString& operator+=(double value) { Base::append(FromAscii(trel::NumberText(value))); return *this; }
    // One character (a NUL character appends nothing: texts end at NUL).
    CBasicString& operator+=(T c) { if (c != T()) Base::push_back(c); return *this; }
    CBasicString& operator+=(OtherChar) = delete;

    // Concatenation: a new text of this text followed by the argument.
    CBasicString operator+(const CBasicString& text) const { CBasicString r(*this); r += text; return r; }
    CBasicString operator+(const std::basic_string<T>& text) const { CBasicString r(*this); r += text; return r; }
    // Without it, a temporary standard string would make the standard
    // library's own operator+ an equal candidate.
    CBasicString operator+(std::basic_string<T>&& text) const { CBasicString r(*this); r += text; return r; }
    CBasicString operator+(const std::basic_string<OtherChar>& text) const { CBasicString r(*this); r += text; return r; }
    CBasicString operator+(const T* text) const { CBasicString r(*this); r += text; return r; }
    CBasicString operator+(const OtherChar* text) const { CBasicString r(*this); r += text; return r; }
    CBasicString operator+(int value) const { CBasicString r(*this); r += value; return r; }
    CBasicString operator+(double value) const { CBasicString r(*this); r += value; return r; }
    CBasicString operator+(T c) const { CBasicString r(*this); r += c; return r; }
    CBasicString operator+(OtherChar) const = delete;

    // new[] copy of the text with its terminator (length + 1 units); the
    // caller releases it with delete[].
    T* CopyToNewArray() const {
        T* copy = new T[Base::size() + 1];
        Base::copy(copy, Base::size());
        copy[Base::size()] = T();
        return copy;
    }

    // Replaces every occurrence of from by to, left to right; replaced text is
    // not rescanned. Returns the number of replacements. An empty from
    // replaces nothing and returns 0.
    int Replace(const CBasicString& from, const CBasicString& to);

    // The first item, then separator and item for every further one; an empty
    // list gives the empty text. A null item is the empty text.
    template <class List>
    void Join(const List& items, const CBasicString& separator) {
        CBasicString result;
        bool first = true;
        for (const auto& item : items) {
            if (!first) result.AppendSame(separator.c_str());
            result.AppendSame(item);
            first = false;
        }
        Base::swap(result);
    }
    void Join(std::initializer_list<const T*> items, const CBasicString& separator) {
        Join<std::initializer_list<const T*>>(items, separator);
    }

    // Appends to parts every non-empty stretch between separators (and before
    // the first and after the last one), each trimmed; returns parts' count.
    int Split(T separator, std::vector<CBasicString>& parts) const;

    // The characters at zero-based positions from .. to-1 (to the end for the
    // one-argument form), trimmed. from beyond the text throws
    // std::out_of_range; to is clipped to the text.
    CBasicString Mid(int from, int to) const;
    CBasicString Mid(int from) const;

    CBasicString& TrimLeft(const CBasicString& set);
    CBasicString& TrimRight(const CBasicString& set);
    // TrimLeft then TrimRight with DefaultTrimSet.
    CBasicString& Trim();
    // Space, carriage return, line feed and tab.
    static CBasicString DefaultTrimSet();

    // New[] wide conversion of a narrow text with its terminator, released
    // by the caller with delete[]; null for a null text or when memory runs
    // out. Invalid UTF-8 becomes U+FFFD.
    static char16_t* ToWideAnsi(const char* text) noexcept {
        if (text == nullptr) return nullptr;
        try {
            const std::u16string wide = trel::platform::Utf8ToUtf16(text);
            return trel::platform::WideCopyToNew(std::u16string_view(wide));
        } catch (const std::bad_alloc&) {
            return nullptr;
        } catch (const std::length_error&) {
            return nullptr;
        }
    }

    // Decimal text of an int as ASCII (the runtime's radix-10 conversion).
    static std::string IntText(int value);

private:
    static Base FromAscii(const std::string& ascii) { return Base(ascii.begin(), ascii.end()); }

    void CutAtNul() noexcept {
        const auto nul = Base::find(T());
        if (nul != Base::npos) Base::resize(nul);
    }
    void AssignSame(const T* text) {
        if (text == nullptr) Base::clear();
        else Base::operator=(text);
    }
    void AppendSame(const T* text) {
        if (text != nullptr) Base::append(text);
    }
    // Text of the other width, converted; a failed conversion (out of memory)
    // leaves the text as it was.
    void AssignOther(const OtherChar* text) {
        Base converted;
        if (Convert(text, converted)) Base::swap(converted);
    }
    void AppendOther(const OtherChar* text) {
        Base converted;
        if (Convert(text, converted)) Base::append(converted);
    }
    static bool Convert(const OtherChar* text, Base& out) noexcept {
        try {
            if (text == nullptr) {
                out.clear();
            } else if constexpr (std::is_same_v<T, char16_t>) {
                out = trel::platform::Utf8ToUtf16(text);
            } else {
                out = trel::platform::Utf16ToUtf8(text);
            }
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }

    template <class U>
    friend class CBasicString;
};

extern template class CBasicString<char16_t>;
extern template class CBasicString<char>;

using CWideString = CBasicString<char16_t>;
using CNarrowString = CBasicString<char>;
