/*
 * Builds string objects from booleans, arrays and matrices; the new[] buffers returned by ToString
 * pass straight into a helper that copies and frees them.
 */
#include "containers/ValueText.h"

#include <memory>

#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

CBasicString<char> BoolText(bool value) {
    return CBasicString<char>(value ? "True" : "False");
}

namespace {

// Takes over a new[] wide text: copied into a CBasicString, then released.
CBasicString<char16_t> TakeWide(char16_t* text) {
    // Owned before the copy is made, so the buffer is released with delete[] even if building the
    // string throws.
    const std::unique_ptr<char16_t[]> owned(text);
    return CBasicString<char16_t>(owned.get());
}

}  // namespace

CBasicString<char16_t> ArrayText(const COneBasedArray<double>& array) {
    return TakeWide(array.ToString());
}

CBasicString<char16_t> ArrayText(const COneBasedArray<double>* array) {
    return TakeWide(Checked(array).ToString());
}

CBasicString<char16_t> MatrixText(const COneBasedMatrix<double>* matrix) {
    // Handled here because going through Checked, as the array overload does, would throw.
    if (matrix == nullptr) return CBasicString<char16_t>(u"NULL");
    return TakeWide(matrix->ToString());
}

CBasicString<char> AdoptWideText(char16_t* text) {
    const std::unique_ptr<char16_t[]> owned(text);
    return CBasicString<char>(static_cast<const char16_t*>(owned.get()));
}
