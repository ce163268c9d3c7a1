// Small helpers shared by the one-based array and matrix tests.
#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/ThrownText.h"

namespace onebased_test {

using trel::testing::ThrownText;

inline const std::string kNoThrow = "no exception";
inline const std::string kIndexText = "Index out of range. Make sure that you pass a one based index!";
inline const std::string kTakePositions =
    "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";
inline const std::string kTakePrefix = "COneBasedArray::Internal_Take(int nStartIdx, int nEndIdx)";
inline const std::string kCountNull = "COneBasedArray::Count() invalid pointer";
inline const std::string kIncompatible = "COneBasedNumericArray::DotProduct() input tensors have incompatible shapes";

// Plain vector copy of any one-based array (for EXPECT_EQ against a list).
template <class A>
std::vector<typename A::value_type> Values(const A& a) {
    return std::vector<typename A::value_type>(a.begin(), a.end());
}

// A new[] wide text as UTF-8-free ASCII std::string (the tests only compare
// ASCII texts); releases the text.
inline std::string Narrow(char16_t* text) {
    std::unique_ptr<char16_t[]> owned(text);
    std::string out;
    for (const char16_t* p = owned.get(); *p != 0; ++p) out.push_back(static_cast<char>(*p));
    return out;
}

}  // namespace onebased_test
