// Formatters that turn one value into the text the calibration library writes
// into its debug lines (wide) and test-output records (narrow): model names,
// possibly undefined statistics, booleans, quoted texts, brace lists, arrays
// and matrices. Doubles always appear in the number text.
//
// The forms available in both widths take the character type as a template
// argument, wide by default: ModelName(2) is wide, ModelName<char>(2) narrow.
#pragma once
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"

template <class T>
class COneBasedArray;
template <class T>
class COneBasedMatrix;

// The quoted name of a CalibrationModel code 1..7 ("\"lin\"" for 2); any
// other code gives the empty text.
template <class T = char16_t>
CBasicString<T> ModelName(int model) {
    static const char* const names[] = {"\"0lin\"", "\"lin\"", "\"0quadr\"", "\"quadr\"",
                                        "\"0nlin\"", "\"nlin\"", "\"linint\""};
    CBasicString<T> text;
    if (model >= 1 && model <= 7) {
        for (const char* c = names[model - 1]; *c != 0; ++c) text += static_cast<T>(*c);
    }
    return text;
}

// The number text of the value when it is defined, otherwise "NA".
template <class T = char16_t>
CBasicString<T> DefinedDoubleText(const DefinedDouble& d) {
    if (d.defined != 0) return CBasicString<T>(d.value);
    CBasicString<T> text;
    text += T('N');
    text += T('A');
    return text;
}

// "\"" + text + "\"".
template <class T>
CBasicString<T> QuotedText(const CBasicString<T>& text) {
    CBasicString<T> quoted;
    quoted += T('"');
    quoted += text;
    quoted += T('"');
    return quoted;
}

// "{" + first + ", " + second + ... + "}": a list has at least one item. The
// items are texts (CBasicString or text pointers of this width; a null
// pointer is the empty text). The character type follows the first item.
template <class T, class... More>
CBasicString<T> ListText(const CBasicString<T>& first, const More&... more) {
    CBasicString<T> text;
    text += T('{');
    text += first;
    ((text += T(','), text += T(' '), text += more), ...);
    text += T('}');
    return text;
}
template <class T, class... More>
CBasicString<T> ListText(const T* first, const More&... more) {
    return ListText(CBasicString<T>(first), more...);
}

// "True" or "False".
CBasicString<char> BoolText(bool value);

// The array's brace list of number texts; the empty text for an empty array.
CBasicString<char16_t> ArrayText(const COneBasedArray<double>& array);
// The same for an array that may be missing: a null array throws the array's
// "COneBasedArray::ToString() invalid pointer" text.
CBasicString<char16_t> ArrayText(const COneBasedArray<double>* array);

// "NULL" for a null matrix, otherwise the matrix's brace list of row lists
// (the empty text for a matrix without rows).
CBasicString<char16_t> MatrixText(const COneBasedMatrix<double>* matrix);

// The narrow conversion of a new[] wide text, which is then released with
// delete[]; a null pointer gives the empty text.
CBasicString<char> AdoptWideText(char16_t* text);
