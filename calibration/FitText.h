// Texts of the debug lines (wide) and test-output records (narrow) of the
// model-based calibration routines, over the value formatters.
#pragma once
#include <cmath>

#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/ValueText.h"

// The number text of a double, wide.
inline CBasicString<char16_t> DoubleText(double value) { return CBasicString<char16_t>(value); }
// An int in decimal, wide.
inline CBasicString<char16_t> IntegerText(int value) { return CBasicString<char16_t>(value); }

// A wide text converted through the ANSI code page; narrow text unchanged.
inline CBasicString<char> Narrow(const CBasicString<char16_t>& text) { return CBasicString<char>(text); }
inline const CBasicString<char>& Narrow(const CBasicString<char>& text) { return text; }

// The brace list of the items (wide or narrow texts) as a narrow record text.
template <class... Items>
CBasicString<char> NarrowList(const Items&... items) {
    return ListText(Narrow(items)...);
}

// The result line of a sample step's trace: the warning text, then
// "<first>=.., <second>=..\r\nres=..+/- Std" with the roots of the two
// variance terms (each method names them in its own words).
inline CBasicString<char16_t> VarianceResultLine(const CBasicString<char16_t>& warningText, const char16_t* first,
                                                 const char16_t* second, double stdm, double stdc, double res,
                                                 const DefinedDouble& Std) {
    CBasicString<char16_t> line(warningText);
    line += first;
    line += u"=";
    line += std::sqrt(stdm);
    line += u", ";
    line += second;
    line += u"=";
    line += std::sqrt(stdc);
    line += u"\r\nres=";
    line += res;
    line += u"+/- ";
    line += DefinedDoubleText(Std);
    return line;
}
