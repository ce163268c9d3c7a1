// The comparison and numeric exports. The engines pass 15 digits nearly
// everywhere and a negative count where they want an exact answer.
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "common/Comparison.h"
#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"

using trel::common::CompareValues;

namespace {

constexpr int kArrayDigits = 15;

}  // namespace

extern "C" {

int AreEqual(double a, double b, int digits) { return CompareValues(a, b, digits) == 0 ? 1 : 0; }
int IsGreater(double a, double b, int digits) { return CompareValues(a, b, digits) > 0 ? 1 : 0; }
int IsSmaller(double a, double b, int digits) { return CompareValues(a, b, digits) < 0 ? 1 : 0; }
int IsGreaterOrEqual(double a, double b, int digits) { return CompareValues(a, b, digits) >= 0 ? 1 : 0; }
int IsSmallerOrEqual(double a, double b, int digits) { return CompareValues(a, b, digits) <= 0 ? 1 : 0; }
int Sign(double x, int digits) { return CompareValues(x, 0.0, digits); }

int CompareDouble(const char16_t* a, const char16_t* b, int digits) {
    const std::u16string ta = a == nullptr ? std::u16string() : std::u16string(a);
    const std::u16string tb = b == nullptr ? std::u16string() : std::u16string(b);
    return trel::common::CompareValueTexts(ta, tb, digits);
}

double Min(double a, double b) { return a < b ? a : b; }
double Max(double a, double b) { return a > b ? a : b; }

double MinVal(const double* v, int n) {
    if (v == nullptr || n < 1) return std::numeric_limits<double>::quiet_NaN();
    double m = v[0];
    for (int i = 1; i < n; ++i)
        if (CompareValues(v[i], m, kArrayDigits) < 0) m = v[i];
    return m;
}

double MaxVal(const double* v, int n) {
    if (v == nullptr || n < 1) return std::numeric_limits<double>::quiet_NaN();
    double m = v[0];
    for (int i = 1; i < n; ++i)
        if (CompareValues(v[i], m, kArrayDigits) > 0) m = v[i];
    return m;
}

int LessEqual(const double* v, int n) {
    if (v == nullptr) return 1;
    for (int i = 0; i + 1 < n; ++i)
        if (CompareValues(v[i], v[i + 1], kArrayDigits) > 0) return 0;
    return 1;
}

int GreaterEqual(const double* v, int n) {
    if (v == nullptr) return 1;
    for (int i = 0; i + 1 < n; ++i)
        if (CompareValues(v[i], v[i + 1], kArrayDigits) < 0) return 0;
    return 1;
}

int Round(double x) {
    if (std::isnan(x)) return 0;
    // Beyond the int range the result saturates (a cast would be undefined).
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    const long long t = static_cast<long long>(x);  // toward zero
    const double c = std::fabs(x - static_cast<double>(t));
    long long r = t;
    const long long away = x < 0 ? t - 1 : t + 1;
    if (c > 0.5) r = away;
    else if (c == 0.5 && t % 2 != 0) r = away;
    if (r > INT_MAX) return INT_MAX;
    if (r < INT_MIN) return INT_MIN;
    return static_cast<int>(r);
}

double* ListCorrelate(const double* kernel, int k, const double* list, int n, double** out,
                      int* outCount) {
    if (out == nullptr || outCount == nullptr) {
        if (outCount != nullptr) *outCount = 0;
        return nullptr;
    }
    // A list shorter than its kernel (or no kernel or list at all) has no
    // correlation: nothing is read and nothing is allocated.
    if (kernel == nullptr || list == nullptr || k < 1 || n < 1 || n < k) {
        *out = nullptr;
        *outCount = 0;
        return nullptr;
    }
    const int count = n - k + 1;
    double* result = new double[count];
    // Four outputs at a time, each still summed from 0 in ascending j: the
    // four sums are independent, so they overlap in the pipeline while every
    // one keeps its own order of roundings.
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        const double* l = list + i;
        for (int j = 0; j < k; ++j) {
            const double w = kernel[j];
            s0 += w * l[j];
            s1 += w * l[j + 1];
            s2 += w * l[j + 2];
            s3 += w * l[j + 3];
        }
        result[i] = s0;
        result[i + 1] = s1;
        result[i + 2] = s2;
        result[i + 3] = s3;
    }
    for (; i < count; ++i) {
        double sum = 0.0;
        for (int j = 0; j < k; ++j) sum += kernel[j] * list[i + j];
        result[i] = sum;
    }
    *out = result;
    *outCount = count;
    return result;
}

void ToString(double x, char16_t** out) {
    if (out == nullptr) return;
    CBasicString<char16_t> text;
    text = x;
    *out = text.CopyToNewArray();
}

void FreeCorrelatedData(double** p) {
    if (p == nullptr || *p == nullptr) return;
    delete[] *p;
    *p = nullptr;
}

void FreeString(char16_t** p) {
    if (p == nullptr || *p == nullptr) return;
    delete[] *p;
    *p = nullptr;
}

}  // extern "C"
