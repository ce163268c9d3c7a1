/*
 * Converts text between UTF-8 and UTF-16 and offers C-style helpers for NUL-terminated char16_t
 * strings. Each decoder turns its input into code points and hands the multi-unit results to
 * PutUtf16 or PutUtf8, putting U+FFFD in place of whatever is ill-formed, so a conversion has no
 * error result. The helpers that take a pointer accept null. Case folding, blanks and digits cover
 * ASCII only and do not depend on the locale.
 */
#include "platform/wide_text.h"

#include <cstring>
#include <limits>

namespace trel::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a scalar value up to U+10FFFF and does not check it. Above U+FFFF the remaining 20 bits
// are split into two halves of ten: U+10FFFF leaves 0xFFFFF and gives DBFF DFFF.
void PutUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
// Surrogates are not filtered here, so the caller must replace them first.
void PutUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsAsciiSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

// The reserved size is enough, since no input byte yields more than one unit: four bytes give at
// most a pair.
std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // Sequence length and the allowed range of the second byte; the
        // narrow ranges exclude overlong forms, surrogates and values above
        // U+10FFFF, so that each maximal invalid subpart is found.
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        // C0 and C1 are left out because they could only begin overlong forms. They reach the last
        // branch together with stray continuation bytes and F5 to FF.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2; cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3; cp = b0 & 0x0F;
            // A second byte below A0 after E0 would encode a value under U+0800, and one above 9F
            // after ED a surrogate.
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4; cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j < len; ++j) {
            if (i + j >= n) break;
            const unsigned char c = static_cast<unsigned char>(text[i + j]);
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
            // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
            lo = 0x80;
            hi = 0xBF;
        }
        if (j == len) {
            PutUtf16(out, cp);
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
        }
        // j counts the accepted bytes including the lead, so the loop always advances. The byte
        // that failed is not skipped but read again as a possible start: E2 82 41 gives one U+FFFD
        // and then A.
        i += j;
    }
    return out;
}

// The reservation is only a starting size, as one unit can need three bytes.
std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x3D << 10 = 0xF400, plus 0x200 and 0x10000, which is U+1F600.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            PutUtf8(out, cp);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Replaces this unit alone; the next one is examined on its own and may still begin a
            // valid pair.
            PutUtf8(out, kReplacement);
        } else {
            PutUtf8(out, u);
        }
    }
    return out;
}

std::size_t WideLength(const char16_t* text) {
    if (text == nullptr) return 0;
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

char16_t* WideCopyToNew(const char16_t* text) {
    if (text == nullptr) return nullptr;
    return WideCopyToNew(std::u16string_view(text, WideLength(text)));
}

// The caller owns the array and must release it with delete[]. Text after the first NUL is
// dropped.
char16_t* WideCopyToNew(std::u16string_view text) {
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) text = text.substr(0, nul);
    char16_t* copy = new char16_t[text.size() + 1];
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    copy[text.size()] = 0;
    return copy;
}

int WideCompareNoCase(const char16_t* a, const char16_t* b) {
    static const char16_t empty[1] = {0};
    if (a == nullptr) a = empty;
    if (b == nullptr) b = empty;
    auto fold = [](char16_t c) -> int { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; };
    for (;; ++a, ++b) {
        const int fa = fold(*a), fb = fold(*b);
        // Zero is tested only once the units are equal, so both texts end here. A shorter text
        // differs earlier, its terminator being less than any other unit.
        if (fa != fb || fa == 0) return fa - fb;
    }
}

std::int32_t WideToLong(const char16_t* text, const char16_t** end) {
    // Set before any return, so that every failure leaves *end at the start of the text, or null
    // for a null text.
    if (end != nullptr) *end = text;
    if (text == nullptr) return 0;
    const char16_t* p = text;
    while (IsAsciiSpace(*p)) ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = (*p == u'-');
        ++p;
    }
    if (*p < u'0' || *p > u'9') return 0;  // no conversion: *end stays at text
    // Accumulate the magnitude, stopping growth once it is past the range.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        // Growth stops past the limit, so the magnitude stays below about 2.2e10 and fits 64 bits.
        // The loop still runs on, to leave *end behind the last digit.
        if (magnitude <= limit) magnitude = magnitude * 10 + (*p - u'0');
    }
    if (end != nullptr) *end = p;
    if (magnitude > limit) magnitude = limit;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::u16string WideFromInt(long long value) {
    // Through the unsigned magnitude, so that the most negative value works.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // The largest 64-bit magnitude has 20 digits; the sign is not stored here.
    char16_t digits[24];
    int n = 0;
    // Runs at least once so that 0 gives one digit. Digits come out lowest first, 12 as 2 then 1,
    // and are therefore read backwards below.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::u16string out;
    if (value < 0) out.push_back(u'-');
    while (n > 0) out.push_back(digits[--n]);
    return out;
}

}  // namespace trel::platform
