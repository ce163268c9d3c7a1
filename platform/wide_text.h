// UTF-16 text helpers: the stand-ins for the Windows code-page conversions
// (our "ANSI code page" is UTF-8) and for the runtime's wide-string
// functions. Linux's 32-bit wchar_t never appears: wide text is char16_t.
// Everything here is locale-independent (the JVM may set a locale).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trel::platform {

// UTF-8 to UTF-16. Never fails: every maximal invalid subpart of the input
// (a stray continuation byte, a truncated sequence, an overlong or surrogate
// encoding, a value above U+10FFFF) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. Never fails: an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Number of units before the terminator; 0 for a null pointer.
std::size_t WideLength(const char16_t* text);

// new[] copy of the text up to its first NUL, with the terminator; the caller
// releases it with delete[]. A null pointer gives a null pointer.
char16_t* WideCopyToNew(const char16_t* text);
// new[] copy of the text up to its first NUL, with the terminator.
char16_t* WideCopyToNew(std::u16string_view text);

// Case-insensitive compare like _wcsicmp in the default locale: only A-Z
// fold to a-z, every other unit must be equal. Returns the difference of the
// first differing folded units (<0, 0, >0). A null pointer is the empty text.
int WideCompareNoCase(const char16_t* a, const char16_t* b);

// Decimal parse like wcstol(text, end, 10) with Windows' 32-bit long: skips
// leading ASCII white space, takes an optional sign and decimal digits, and
// saturates at INT32_MIN / INT32_MAX. Without digits the result is 0 and *end
// is text. end may be null; a null text gives 0.
std::int32_t WideToLong(const char16_t* text, const char16_t** end = nullptr);

// Decimal text of an int: base-10 digits with a leading '-' for negatives.
std::u16string WideFromInt(long long value);

}  // namespace trel::platform
