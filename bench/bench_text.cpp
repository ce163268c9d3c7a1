// The 16-digit number text of doubles and the tolerant comparisons at 15
// digits: both sit under every trace line, message parameter and peak or
// calibration decision, so their cost is paid per point and per comparison.
#include <cmath>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "Synthetic.h"
#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"

namespace {

constexpr std::size_t kValues = 4096;  // a power of two: the index wraps by masking

// Signed values m * 10^e with m uniform in [1, 10) and e uniform in
// [minExp, maxExp], plus the values the digit search treats specially.
std::vector<double> Spread(int minExp, int maxExp, std::uint64_t seed) {
    bench::Noise rng(seed);
    std::vector<double> v = {0.0, 1e-8, 0.1, 1.0, 100.0, -2.5, 1e-300, 1.7976931348623157e308};
    while (v.size() < kValues) {
        const double m = 1.0 + 9.0 * rng.Uniform();
        const int e = minExp + static_cast<int>(rng.Uniform() * (maxExp - minExp + 1));
        const double x = m * std::pow(10.0, e);
        v.push_back(rng.Uniform() < 0.5 ? -x : x);
    }
    return v;
}

// Measured signals and potentials: currents down to nA, potentials in V.
const std::vector<double>& Typical() {
    static const std::vector<double> v = Spread(-12, 3, 1);
    return v;
}
// The whole exponent range of a double.
const std::vector<double>& FullRange() {
    static const std::vector<double> v = Spread(-300, 300, 2);
    return v;
}

void NumberText(benchmark::State& state, const std::vector<double>& values) {
    CBasicString<char16_t> s;
    std::size_t i = 0;
    for (auto _ : state) {
        s = values[i];
        benchmark::DoNotOptimize(s.data());
        i = (i + 1) & (kValues - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NumberTextTypical(benchmark::State& state) { NumberText(state, Typical()); }
void BM_NumberTextFullRange(benchmark::State& state) { NumberText(state, FullRange()); }
BENCHMARK(BM_NumberTextTypical);
BENCHMARK(BM_NumberTextFullRange);

// Pairs (a, b) of the kinds the engines compare: identical, one unit in the
// last place apart (equal at 15 digits), apart in the 10th digit, unrelated.
struct Pairs {
    std::vector<double> a, b;
};
const Pairs& ComparisonPairs() {
    static const Pairs pairs = [] {
        Pairs p;
        const std::vector<double>& v = Typical();
        for (std::size_t k = 0; k < kValues; ++k) {
            const double x = v[k];
            double y = x;
            switch (k % 4) {
                case 0: break;
                case 1: y = std::nextafter(x, 2.0 * x + 1.0); break;
                case 2: y = x * (1.0 + 1e-10); break;
                default: y = v[(k * 7 + 3) & (kValues - 1)]; break;
            }
            p.a.push_back(x);
            p.b.push_back(y);
        }
        return p;
    }();
    return pairs;
}

// Compare at 15 digits on the pairs p in turn.
template <int (*Compare)(double, double, int)>
void Comparison(benchmark::State& state, const Pairs& p) {
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += Compare(p.a[i], p.b[i], 15);
        benchmark::DoNotOptimize(hits);
        i = (i + 1) & (kValues - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AreEqual15(benchmark::State& state) { Comparison<AreEqual>(state, ComparisonPairs()); }
void BM_IsGreater15(benchmark::State& state) { Comparison<IsGreater>(state, ComparisonPairs()); }
BENCHMARK(BM_AreEqual15);
BENCHMARK(BM_IsGreater15);

// IsGreater at 15 digits on pairs of one kind each.
void ComparePairs(benchmark::State& state, const Pairs& p) { Comparison<IsGreater>(state, p); }

// Values apart in the 10th digit, of equal sign: decided from the digits the
// binary exponent and one multiplication give.
void BM_IsGreaterFastPath(benchmark::State& state) {
    static const Pairs pairs = [] {
        Pairs p;
        for (double x : Typical()) {
            p.a.push_back(x);
            p.b.push_back(x * (1.0 + 1e-10));
        }
        return p;
    }();
    ComparePairs(state, pairs);
}
BENCHMARK(BM_IsGreaterFastPath);

// Near a tie where the number text's exponent may turn: neighbours of powers
// of ten, which take the number text's full digit search.
void BM_IsGreaterNearTie(benchmark::State& state) {
    static const Pairs pairs = [] {
        Pairs p;
        bench::Noise rng(3);
        for (std::size_t k = 0; k < kValues; ++k) {
            const double x = std::pow(10.0, -12 + static_cast<int>(rng.Uniform() * 16));
            p.a.push_back(std::nextafter(x, 0.0));
            p.b.push_back(std::nextafter(x, 2.0 * x));
        }
        return p;
    }();
    ComparePairs(state, pairs);
}
BENCHMARK(BM_IsGreaterNearTie);

}  // namespace
