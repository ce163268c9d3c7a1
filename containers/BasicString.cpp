#include "containers/BasicString.h"
#include "containers/Power.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace trel {

namespace {

constexpr std::int64_t kLowest16Digits = 1000000000000000LL;    // 10^15
constexpr std::int64_t kBeyond16Digits = 10000000000000000LL;   // 10^16
constexpr int kLargestDoublePower = 308;                         // 10^308 < DBL_MAX

// 10^m; the rounding of each squaring is part of the result (the number
// text of e.g. 1e100 depends on it).
template <class F>
F PowerOfTen(int m) {
    return PowerBySquaring<F>(10, static_cast<unsigned>(m));
}

// The 16-digit candidate of |x| for first-digit exponent d: the cut of the
// rounded product |x| * 10^(15-d), in double. Below about 1e-293 the power
// leaves the double range, and the product is formed in long double instead.
std::int64_t CutMantissa(double ax, int d) {
    const int n = 15 - d;
    double s;
    if (n > kLargestDoublePower) {
        const long double wide = static_cast<long double>(ax) * PowerOfTen<long double>(n);
        // Well inside int64 for any d that the search can reach.
        return wide < 1e18L ? static_cast<std::int64_t>(wide) : std::int64_t(1000000000000000000LL);
    }
    if (n >= 0) {
        s = ax * PowerOfTen<double>(n);
    } else {
        const double reciprocal = 1.0 / PowerOfTen<double>(-n);
        s = ax * reciprocal;
    }
    return s < 1e18 ? static_cast<std::int64_t>(s) : std::int64_t(1000000000000000000LL);
}

}  // namespace

void NumberTextDigits(double x, int& exponent, std::int64_t& mantissa) {
    const double ax = std::fabs(x);
    int d = static_cast<int>(std::floor(std::log10(ax)));
    std::int64_t h = CutMantissa(ax, d);
    // Exponent correction. When the product at d falls short of 16 digits and
    // the one at d - 1 reaches 17 (the rounded product at d - 1 is 10^16), the
    // search would swing for ever; the cut of that rounded product, written at
    // the higher exponent d, wins: 1e-8 prints 1.000000000000000e-008.
    // A step never reaches beyond the neighbouring exponent (log10 is off by
    // at most one), so the guard only bounds the loop.
    for (int guard = 0; guard < 8; ++guard) {
        if (h < kLowest16Digits) {
            const std::int64_t lower = CutMantissa(ax, d - 1);
            if (lower >= kBeyond16Digits) {
                h = lower / 10;
                break;
            }
            --d;
            h = lower;
        } else if (h >= kBeyond16Digits) {
            const std::int64_t higher = CutMantissa(ax, d + 1);
            if (higher < kLowest16Digits) {
                h = h / 10;
                ++d;
                break;
            }
            ++d;
            h = higher;
        } else {
            break;
        }
    }
    exponent = d;
    mantissa = h;
}

std::string NumberText(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
    if (x == 0) return "0.0";

    int d = 0;
    std::int64_t h = 0;
    NumberTextDigits(x, d, h);

    char digits[17];
    for (int i = 15; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + h % 10);
        h /= 10;
    }
    std::string text;
    text.reserve(24);
    if (x < 0) text.push_back('-');
    text.push_back(digits[0]);
    text.push_back('.');
    text.append(digits + 1, 15);
    if (d != 0) {
        text.append(d > 0 ? "e+" : "e-");
        const std::string e = std::to_string(std::abs(d));
        if (e.size() < 3) text.append(3 - e.size(), '0');
        text.append(e);
    }
    return text;
}

}  // namespace trel

template <class T>
std::string CBasicString<T>::IntText(int value) {
    const std::u16string wide = trel::platform::WideFromInt(value);
    return std::string(wide.begin(), wide.end());
}

template <class T>
int CBasicString<T>::Replace(const CBasicString& from, const CBasicString& to) {
    const std::size_t f = from.size();
    // An empty search text would match everywhere without advancing.
    if (f == 0) return 0;
    const std::size_t n = Base::size();
    Base result;
    result.reserve(n);
    int count = 0;
    std::size_t p = 0;
    while (n - p >= f) {
        const std::size_t match = Base::find(from, p);
        if (match == Base::npos) break;
        result.append(*this, p, match - p);
        result.append(to);
        ++count;
        p = match + f;
    }
    result.append(*this, p, Base::npos);
    AssignSame(result.c_str());
    return count;
}

template <class T>
int CBasicString<T>::Split(T separator, std::vector<CBasicString>& parts) const {
    const int length = static_cast<int>(Base::size());
    int b = 0;
    for (;;) {
        const std::size_t found = Base::find(separator, static_cast<std::size_t>(b));
        if (found == Base::npos) break;
        const int a = static_cast<int>(found);
        if (b < a) parts.push_back(Mid(b, a));
        b = a + 1;
    }
    if (b < length) parts.push_back(Mid(b));
    return static_cast<int>(parts.size());
}

template <class T>
CBasicString<T> CBasicString<T>::Mid(int from, int to) const {
    if (from < 0 || static_cast<std::size_t>(from) > Base::size())
        throw std::out_of_range("CBasicString::Mid: position out of range");
    const std::size_t count = to > from ? static_cast<std::size_t>(to - from) : 0;
    CBasicString part(Base::substr(static_cast<std::size_t>(from), count));
    part.Trim();
    return part;
}

template <class T>
CBasicString<T> CBasicString<T>::Mid(int from) const {
    if (from < 0 || static_cast<std::size_t>(from) > Base::size())
        throw std::out_of_range("CBasicString::Mid: position out of range");
    CBasicString part(Base::substr(static_cast<std::size_t>(from)));
    part.Trim();
    return part;
}

template <class T>
CBasicString<T>& CBasicString<T>::TrimLeft(const CBasicString& set) {
    std::size_t count = 0;
    while (count < Base::size() && set.find(Base::operator[](count)) != Base::npos) ++count;
    if (count > 0) Base::erase(0, count);
    return *this;
}

template <class T>
CBasicString<T>& CBasicString<T>::TrimRight(const CBasicString& set) {
    std::size_t keep = Base::size();
    while (keep > 0 && set.find(Base::operator[](keep - 1)) != Base::npos) --keep;
    if (keep < Base::size()) Base::erase(keep);
    return *this;
}

template <class T>
CBasicString<T>& CBasicString<T>::Trim() {
    const CBasicString set = DefaultTrimSet();
    TrimLeft(set);
    return TrimRight(set);
}

template <class T>
CBasicString<T> CBasicString<T>::DefaultTrimSet() {
    static const T set[] = {T(' '), T('\r'), T('\n'), T('\t'), T()};
    return CBasicString(set);
}

template class CBasicString<char16_t>;
template class CBasicString<char>;
