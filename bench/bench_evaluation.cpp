// DoSmooth and DoEval through the exported interface, as the bridge calls
// them: a synthetic voltammogram of 500 to 5000 points (two Gaussian peaks
// on a sloped line with fixed-seed noise), and the three-peak curve of the
// SciPy peer script at 1000 and 10000 points; every result released with its
// Free function inside the timed loop.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "Synthetic.h"
#include "evaluation/api/TrelEvaluation.h"

namespace {

constexpr int kDoTrel = 1;

// Substances of one name and centre (volts) each, linear automatic base
// lines, as the bridge hands them over.
class Substances {
public:
    Substances(std::vector<std::u16string> names, const std::vector<double>& centres) : names_(std::move(names)) {
        for (std::size_t k = 0; k < names_.size(); ++k) {
            TSubstance s;
            s.name = names_[k].data();
            s.Umid = centres[k];
            s.Tol = 0.05;
            s.WMin = 0.01;
            s.WMax = 0.2;
            s.Ithr = 0.1;
            s.baseLineType = 1;  // linear, automatic
            list_.push_back(s);
        }
    }
    Substances(const Substances&) = delete;
    Substances& operator=(const Substances&) = delete;

    TSubstance* data() { return list_.data(); }
    int size() const { return static_cast<int>(list_.size()); }

private:
    std::vector<std::u16string> names_;
    std::vector<TSubstance> list_;
};

// The two substances of the sweep.
struct SweepSubstances : Substances {
    SweepSubstances() : Substances({u"Cd", u"Pb"}, {-0.60, -0.40}) {}
};

// The three substances of the peer curve, one per peak, tangent base lines.
struct PeerSubstances : Substances {
    PeerSubstances() : Substances({u"A", u"B", u"C"}, Centres()) {}
    static std::vector<double> Centres() {
        std::vector<double> centres;
        for (const bench::Peak& p : bench::PeerPeaks()) centres.push_back(p.centre);
        return centres;
    }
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

// Times DoEval of y from start to end, result released inside the loop; the
// counter "peaks" tells how many peaks it found. Timing an aborted evaluation
// would measure the error path, so that is reported instead.
void TimeDoEval(benchmark::State& state, const std::vector<double>& y, double start, double end,
                Substances& substances, int level) {
    const int n = static_cast<int>(y.size());
    DoEvalResult* check =
        DoEval(kDoTrel, y.data(), n, start, end, substances.data(), substances.size(), nullptr, 0, level, 0, 0);
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    const int peaks = check == nullptr ? 0 : check->GetResultsNumber();
    FreeDoEvalResult(&check);
    if (aborted) {
        state.SkipWithError("the evaluation aborted");
        return;
    }

    for (auto _ : state) {
        DoEvalResult* r =
            DoEval(kDoTrel, y.data(), n, start, end, substances.data(), substances.size(), nullptr, 0, level, 0, 0);
        benchmark::DoNotOptimize(r->results);
        FreeDoEvalResult(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["peaks"] = peaks;
}

// Arguments: points, pre-smoothing level (0 = none).
void BM_DoEval(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    const std::vector<double> y = bench::SweepCurve(n);
    SweepSubstances substances;
    TimeDoEval(state, y, bench::kSweepStart, bench::kSweepEnd, substances, level);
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
    TimeDoEval(state, y, bench::kPeerStart, bench::kPeerEnd, substances, level);
}
BENCHMARK(BM_DoEvalPeer)
    ->ArgNames({"points", "level"})
    ->Args({1000, 0})
    ->Args({1000, 8})
    ->Args({10000, 0})
    ->Args({10000, 36})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Curved base lines -------------------------------------------------------
// DoEval of the sweep on a convex background (a valley of two exponentials
// added to the sloped line, lowest near the second peak), the substances'
// base line tangent (1), exponential (3) or polynomial (5), so the cost of
// the curved bases' subdivision shows next to the tangent base. The counter
// "kept" tells how many peaks kept the requested type (the others fell back
// to the tangent).
namespace {

std::vector<double> ConvexSweep(int n) {
    std::vector<double> y = bench::SweepCurve(n);
    const double step = (bench::kSweepEnd - bench::kSweepStart) / (n - 1);
    for (int i = 0; i < n; ++i) {
        const double t = (bench::kSweepStart + i * step + 0.40) / 0.12;
        y[static_cast<std::size_t>(i)] += 0.5 * (std::exp(t) + std::exp(-t));
    }
    return y;
}

// Arguments: points, base-line type.
void BM_DoEvalBaseLine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int type = static_cast<int>(state.range(1));
    const std::vector<double> y = ConvexSweep(n);
    std::u16string names[2] = {u"Cd", u"Pb"};
    std::vector<TSubstance> substances(2);
    const double umid[2] = {-0.60, -0.40};
    for (int k = 0; k < 2; ++k) {
        TSubstance& s = substances[static_cast<std::size_t>(k)];
        s.name = names[k].data();
        s.Umid = umid[k];
        s.Tol = 0.05;
        s.WMin = 0.01;
        s.WMax = 0.2;
        s.Ithr = 0.1;
        s.baseLineType = type;
    }
    auto evaluate = [&]() {
        return DoEval(kDoTrel, y.data(), n, bench::kSweepStart, bench::kSweepEnd, substances.data(), 2, nullptr,
                      0, 0, 0, 0);
    };

    DoEvalResult* check = evaluate();
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    int kept = 0;
    if (!aborted) {
        for (int i = 0; i < check->GetResultsNumber(); ++i) kept += check->GetResults()[i].baseLineType == type;
    }
    FreeDoEvalResult(&check);
    if (aborted) {
        state.SkipWithError("the evaluation aborted");
        return;
    }

    for (auto _ : state) {
        DoEvalResult* r = evaluate();
        benchmark::DoNotOptimize(r->results);
        FreeDoEvalResult(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["kept"] = kept;
}
BENCHMARK(BM_DoEvalBaseLine)
    ->ArgNames({"points", "type"})
    ->ArgsProduct({{1000, 5000}, {1, 3, 5}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Technique 3 ("DoCPVS"): the piecewise preprocessing alone ----------------
namespace {

constexpr int kDoCpvs = 3;

// A CPVS curve of four ranges: in each the signal jumps, then relaxes, with a
// small fixed ripple and a spike; the range limits lie at the jumps.
struct CpvsCurve {
    std::vector<double> y;
    std::vector<double> limits;
    double step = 0.0;
};

CpvsCurve MakeCpvsCurve(int n) {
    CpvsCurve c;
    c.step = 1.0 / 256;
    const int range = n / 4;
    for (int i = 1; i <= n; ++i) {
        const int r = (i - 1) / range;
        const int k = (i - 1) % range;
        double v = 0.2 + 0.1 * r + 1.5 * std::exp(-k / 25.0) + 0.0005 * std::sin(0.7 * i);
        if (k == range / 2) v += 0.05;
        c.y.push_back(v);
    }
    for (int r = 1; r < 4; ++r) c.limits.push_back(r * range * c.step);
    return c;
}

// Arguments: points, pre-smoothing level.
void BM_DoSmoothCpvs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    const CpvsCurve c = MakeCpvsCurve(n);
    DoSmoothResult* check = DoSmooth(kDoCpvs, c.y.data(), n, c.step, c.limits.data(),
                                     static_cast<int>(c.limits.size()), level, 0);
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    FreeDoSmoothResult(&check);
    if (aborted) {
        state.SkipWithError("the preprocessing aborted");
        return;
    }
    for (auto _ : state) {
        DoSmoothResult* r = DoSmooth(kDoCpvs, c.y.data(), n, c.step, c.limits.data(),
                                     static_cast<int>(c.limits.size()), level, 0);
        benchmark::DoNotOptimize(r->despikedSmoothedData);
        FreeDoSmoothResult(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DoSmoothCpvs)
    ->ArgNames({"points", "level"})
    ->ArgsProduct({{500, 1000, 2000, 5000}, {3, 8}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- DoEval per technique ----------------------------------------------------
// Each technique but DoCPVS on a 1000-point curve it is made for (the
// synthetic recordings of the technique tests), one substance, result
// released inside the timed loop.
#include "evaluation/tests/TechniqueCurves.h"

namespace technique_bench {

struct TechniqueCase {
    int technique;
    int baseLineType;
    int level;
    double umid;
    double wmax;
};

// Argument: the technique code.
TechniqueCase CaseOf(int technique) {
    switch (technique) {
        case 2:
            return {2, 15, 0, 0.5, 0.3};
        case 4:
            return {4, 1, 5, 0.5, 0.3};
        case 5:
            return {5, 1, 0, 0.5, 0.8};
        case 6:
            return {6, 1, 0, 0.5, 0.4};
        case 7:
            return {7, 1, 0, 0.3, 0.2};
        default:
            return {1, 1, 0, 0.5, 0.3};
    }
}

std::vector<double> CurveOf(int technique, int n, double step) {
    switch (technique) {
        case 2:
            return technique_curves::CvsCurve{0.0, step}.Sampled(n);
        case 5:
            return technique_curves::LobeCurve{0.0, step, 0.3, 1.0, 0.5, 0.04, 1.0}.Sampled(n);
        case 6:
            return technique_curves::WaveCurve{0.0, step, 1.0, 0.0, 2.0, 0.5, 0.02}.Sampled(n);
        case 7:
            return technique_curves::PsaCurve{}.Sampled(n);
        default:
            return technique_curves::PeakCurve{0.0, step, 0.5, {{2.0, 0.5, 0.02}}}.Sampled(n);
    }
}

void BM_DoEvalTechnique(benchmark::State& state) {
    const TechniqueCase c = CaseOf(static_cast<int>(state.range(0)));
    const int n = 1000;
    const double step = 1.0 / (n - 1);
    const std::vector<double> y = CurveOf(c.technique, n, step);
    std::u16string name = u"Pb";
    TSubstance s;
    s.name = name.data();
    s.Umid = c.umid;
    s.Tol = 0.05;
    s.WMin = 0.01;
    s.WMax = c.wmax;
    s.Ithr = 0.1;
    s.baseLineType = c.baseLineType;

    // Timing an aborted or empty evaluation would measure the error path.
    DoEvalResult* check = DoEval(c.technique, y.data(), n, 0.0, 1.0, &s, 1, nullptr, 0, c.level, 0, 0);
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    const int peaks = check == nullptr ? 0 : check->GetResultsNumber();
    const bool empty = check == nullptr || (c.technique == 4 ? check->GetSmoothedDataNumber() == 0 : peaks == 0);
    FreeDoEvalResult(&check);
    if (aborted || empty) {
        state.SkipWithError("the evaluation aborted or found nothing");
        return;
    }

    for (auto _ : state) {
        DoEvalResult* r = DoEval(c.technique, y.data(), n, 0.0, 1.0, &s, 1, nullptr, 0, c.level, 0, 0);
        benchmark::DoNotOptimize(r->results);
        FreeDoEvalResult(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["peaks"] = peaks;
}
BENCHMARK(BM_DoEvalTechnique)
    ->ArgNames({"technique"})
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Unit(benchmark::kMicrosecond);

}  // namespace technique_bench

// ---- DoEval at the resampling limit ---------------------------------------------
// 90 points whose step (1413.795) is resampled 47127 times finer: 4194304
// points, the most a call resamples to. Time of one call per technique, and
// its peak memory: the call runs once more in a child process, whose peak
// resident set (getrusage of the child) less that of a child that does
// nothing is the counter peak_MiB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace limit_bench {

constexpr int kPoints = 90;
constexpr double kStep = 1413.795;  // factor ceil(kStep / 0.03) = 47127

struct Call {
    int technique;
    std::vector<double> y;
    double uend;
    TSubstance substance;
    std::vector<double> second;
    std::u16string name = u"Pb";

    explicit Call(int t) : technique(t), uend(kStep * (kPoints - 1)) {
        const technique_bench::TechniqueCase c = technique_bench::CaseOf(t);
        // The shapes of the technique curves over 0..1, stretched to the span.
        y = technique_bench::CurveOf(t == 3 ? 1 : t, kPoints, 1.0 / (kPoints - 1));
        substance.name = name.data();
        substance.Umid = c.umid * uend;
        substance.Tol = 0.05 * uend;
        substance.WMin = 0.01 * uend;
        substance.WMax = c.wmax * uend;
        substance.Ithr = 0.1;
        substance.baseLineType = t == 3 ? 15 : c.baseLineType;
        if (t == 3) {
            // One window over the peak.
            substance.Umid = 0.3 * uend;
            substance.Tol = 0.7 * uend;
        }
    }
    DoEvalResult* Run() {
        return DoEval(technique, y.data(), kPoints, 0.0, uend, &substance, 1, second.empty() ? nullptr : second.data(),
                      static_cast<int>(second.size()), technique == 4 ? 5 : 0, 0, 0);
    }
};

// Peak resident set in KiB of a child that runs f once.
template <class F>
long ChildPeakKiB(F f) {
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    return usage.ru_maxrss;
}

void BM_DoEvalAtResampleLimit(benchmark::State& state) {
    Call call(static_cast<int>(state.range(0)));
    DoEvalResult* check = call.Run();
    const int aborted = check == nullptr ? 1 : check->HasAborted();
    const int peaks = check == nullptr ? 0 : check->GetOutputsNumber();
    FreeDoEvalResult(&check);
    for (auto _ : state) {
        DoEvalResult* r = call.Run();
        benchmark::DoNotOptimize(r->results);
        FreeDoEvalResult(&r);
    }
    const long idle = ChildPeakKiB([] {});
    const long busy = ChildPeakKiB([&call] {
        DoEvalResult* r = call.Run();
        FreeDoEvalResult(&r);
    });
    state.counters["peak_MiB"] = static_cast<double>(busy - idle) / 1024.0;
    state.counters["aborted"] = aborted;
    state.counters["peaks"] = peaks;
    state.SetItemsProcessed(state.iterations() * (static_cast<int64_t>(kPoints - 1) * 47127 + 1));
}
BENCHMARK(BM_DoEvalAtResampleLimit)
    ->ArgNames({"technique"})
    ->DenseRange(1, 7)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace limit_bench
