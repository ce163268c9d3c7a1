// DoSmooth and DoEval through the exported interface, as the bridge calls
// them: a synthetic voltammogram of 500 to 5000 points (two Gaussian peaks
// on a sloped line with fixed-seed noise), and the three-peak curve of the
// SciPy peer script at 1000 and 10000 points; every result released with its
// Free function inside the timed loop.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Synthetic.h"
#include "evaluation/api/TrelEvaluation.h"

namespace {

constexpr int kDoTrel = 1;

// The two substances of the sweep, in volts, as the bridge hands them over.
class SweepSubstances {
public:
    SweepSubstances() {
        Add(names_[0], -0.60);
        Add(names_[1], -0.40);
    }
    SweepSubstances(const SweepSubstances&) = delete;
    SweepSubstances& operator=(const SweepSubstances&) = delete;

    TSubstance* data() { return list_.data(); }
    int size() const { return static_cast<int>(list_.size()); }

private:
    void Add(std::u16string& name, double umid) {
        TSubstance s;
        s.name = name.data();
        s.Umid = umid;
        s.Tol = 0.05;
        s.WMin = 0.01;
        s.WMax = 0.2;
        s.Ithr = 0.1;
        s.baseLineType = 1;  // linear, automatic
        list_.push_back(s);
    }

    std::u16string names_[2] = {u"Cd", u"Pb"};
    std::vector<TSubstance> list_;
};

// The three substances of the peer curve, one per peak, tangent base lines.
class PeerSubstances {
public:
    PeerSubstances() {
        for (std::size_t k = 0; k < bench::PeerPeaks().size(); ++k) {
            TSubstance s;
            s.name = names_[k].data();
            s.Umid = bench::PeerPeaks()[k].centre;
            s.Tol = 0.05;
            s.WMin = 0.01;
            s.WMax = 0.2;
            s.Ithr = 0.1;
            s.baseLineType = 1;  // linear, automatic
            list_.push_back(s);
        }
    }
    PeerSubstances(const PeerSubstances&) = delete;
    PeerSubstances& operator=(const PeerSubstances&) = delete;

    TSubstance* data() { return list_.data(); }
    int size() const { return static_cast<int>(list_.size()); }

private:
    std::u16string names_[3] = {u"A", u"B", u"C"};
    std::vector<TSubstance> list_;
};

double Step(int n) { return (bench::kSweepEnd - bench::kSweepStart) / (n - 1); }

// Arguments: points, pre-smoothing level (0 = none).
void BM_DoSmooth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    const std::vector<double> y = bench::SweepCurve(n);
    for (auto _ : state) {
        DoSmoothResult* r = DoSmooth(kDoTrel, y.data(), n, Step(n), nullptr, 0, level, 0);
        benchmark::DoNotOptimize(r->despikedSmoothedData);
        FreeDoSmoothResult(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DoSmooth)
    ->ArgNames({"points", "level"})
    ->ArgsProduct({{500, 1000, 2000, 5000}, {0, 5}})
    ->Unit(benchmark::kMicrosecond);

// Arguments: points, pre-smoothing level (0 = none).
void BM_DoEval(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    const std::vector<double> y = bench::SweepCurve(n);
    SweepSubstances substances;

    // Timing an aborted evaluation would measure the error path.
    DoEvalResult* check = DoEval(kDoTrel, y.data(), n, bench::kSweepStart, bench::kSweepEnd,
                                 substances.data(), substances.size(), nullptr, 0, level, 0, 0);
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    const int peaks = check == nullptr ? 0 : check->GetResultsNumber();
    FreeDoEvalResult(&check);
    if (aborted) {
        state.SkipWithError("the evaluation aborted");
        return;
    }

    for (auto _ : state) {
        DoEvalResult* r = DoEval(kDoTrel, y.data(), n, bench::kSweepStart, bench::kSweepEnd,
                                 substances.data(), substances.size(), nullptr, 0, level, 0, 0);
        benchmark::DoNotOptimize(r->results);
        FreeDoEvalResult(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["peaks"] = peaks;
}
BENCHMARK(BM_DoEval)
    ->ArgNames({"points", "level"})
    ->ArgsProduct({{500, 1000, 2000, 5000}, {0, 5}})
    ->Unit(benchmark::kMicrosecond);

// The peer script's job: the three-peak curve, DoTrel with tangent base
// lines. Arguments: points, pre-smoothing level (0 = none). At 10000 points
// the derivative needs pre-smoothing level 36 before the noise leaves the
// three inflexion pairs whole (level 0 finds no peak there).
void BM_DoEvalPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    const std::vector<double> y = bench::PeerCurve(n);
    PeerSubstances substances;

    DoEvalResult* check = DoEval(kDoTrel, y.data(), n, bench::kPeerStart, bench::kPeerEnd,
                                 substances.data(), substances.size(), nullptr, 0, level, 0, 0);
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    const int peaks = check == nullptr ? 0 : check->GetResultsNumber();
    FreeDoEvalResult(&check);
    if (aborted) {
        state.SkipWithError("the evaluation aborted");
        return;
    }

    for (auto _ : state) {
        DoEvalResult* r = DoEval(kDoTrel, y.data(), n, bench::kPeerStart, bench::kPeerEnd,
                                 substances.data(), substances.size(), nullptr, 0, level, 0, 0);
        benchmark::DoNotOptimize(r->results);
        FreeDoEvalResult(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["peaks"] = peaks;
}
BENCHMARK(BM_DoEvalPeer)
    ->ArgNames({"points", "level"})
    ->Args({1000, 0})
    ->Args({1000, 8})
    ->Args({10000, 0})
    ->Args({10000, 36})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
