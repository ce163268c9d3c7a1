// CalibrationCurve end to end (weights, least-squares fit over LAPACK,
// covariance, inversion, confidence half-width, message conversion and the
// release of the result) for the straight line, the quadratic and the
// fourth-power model, weighted and not, on 5 to 50 standards.
#include <vector>

#include <benchmark/benchmark.h>

#include "Synthetic.h"
#include "calibration/TrelCalibration.h"

namespace {

// Model codes of the calibration library.
constexpr int kLinear = 2;
constexpr int kQuadratic = 4;
constexpr int kFourthPower = 6;

// Signal of concentration c (ug/L) under each model: rising over 0.5 .. 25
// so that every inversion has one solution.
double Signal(int model, double c) {
    switch (model) {
        case kQuadratic: return 0.05 + 0.40 * c - 0.004 * c * c;
        case kFourthPower: return 0.05 + 0.40 * c - 2.0e-6 * c * c * c * c;
        default: return 0.05 + 0.40 * c;
    }
}

struct Standards {
    std::vector<double> xcal, ycal, ym;
};

// n standards spread evenly over 0.5 .. 25 with 1 % signal noise, and three
// replicate sample signals in the middle of the range.
Standards MakeStandards(int model, int n) {
    bench::Noise rng(977 + n * 10 + model);
    Standards s;
    for (int i = 0; i < n; ++i) {
        const double c = 0.5 + 24.5 * i / (n - 1);
        s.xcal.push_back(c);
        s.ycal.push_back(Signal(model, c) * (1.0 + 0.01 * rng.Normal()));
    }
    for (int k = 0; k < 3; ++k) s.ym.push_back(Signal(model, 11.0) * (1.0 + 0.01 * rng.Normal()));
    return s;
}

// Times run(), each result released with release inside the loop. A
// benchmark of a calculation that aborts would time the error path: when the
// first call aborts, the benchmark is skipped with the text abortedText.
template <class Result, class Run>
void TimeCalculation(benchmark::State& state, const char* abortedText, const Run& run,
                     void (*release)(Result**)) {
    Result* check = run();
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    release(&check);
    if (aborted) {
        state.SkipWithError(abortedText);
        return;
    }
    for (auto _ : state) {
        Result* r = run();
        benchmark::DoNotOptimize(r->GetRes());
        release(&r);
    }
    state.SetItemsProcessed(state.iterations());
}

CalibrationCurveResult* Run(const Standards& s, int model, int weighted) {
    return CalibrationCurve(s.ym.data(), static_cast<int>(s.ym.size()), s.xcal.data(),
                            static_cast<int>(s.xcal.size()), s.ycal.data(),
                            static_cast<int>(s.ycal.size()), model, weighted, 0);
}

// Arguments: model code, number of standards, weighted (0 or 1).
void BM_CalibrationCurve(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int weighted = static_cast<int>(state.range(2));
    const Standards s = MakeStandards(model, n);
    TimeCalculation(
        state, "the calibration aborted", [&] { return Run(s, model, weighted); }, FreeCalibrationCurveResult);
}

BENCHMARK(BM_CalibrationCurve)
    ->ArgNames({"model", "standards", "weighted"})
    ->ArgsProduct({{kLinear, kQuadratic, kFourthPower}, {5, 10, 20, 50}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// ResponseCurve end to end: a response falling from its start level with the
// concentration, two replicates per concentration and three start readings
// on each side, fitted over the part below 95 % of the start level.

struct Responses {
    std::vector<double> xcal, Ical, Ismpl;
};

// n concentrations over 0.5 .. 25 (two readings each) after three start
// readings at 0, with 1 % noise; a sample of three start and three readings.
Responses MakeResponses(int model, int n) {
    bench::Noise rng(1313 + n * 10 + model);
    Responses r;
    const auto response = [model](double c) { return 12.0 - (Signal(model, c) - 0.05); };
    for (int k = 0; k < 3; ++k) {
        r.xcal.push_back(0);
        r.Ical.push_back(12.0 * (1.0 + 0.01 * rng.Normal()));
    }
    for (int i = 0; i < n; ++i) {
        const double c = 0.5 + 24.5 * i / (n - 1);
        for (int k = 0; k < 2; ++k) {
            r.xcal.push_back(c);
            r.Ical.push_back(response(c) * (1.0 + 0.01 * rng.Normal()));
        }
    }
    for (int k = 0; k < 3; ++k) r.Ismpl.push_back(6.0 * (1.0 + 0.01 * rng.Normal()));
    for (int k = 0; k < 3; ++k) r.Ismpl.push_back(response(11.0) / 2 * (1.0 + 0.01 * rng.Normal()));
    return r;
}

ResponseCurveResult* RunResponse(const Responses& r, int model, int weighted) {
    return ResponseCurve(r.Ical.data(), static_cast<int>(r.Ical.size()), 3, r.Ismpl.data(),
                         static_cast<int>(r.Ismpl.size()), 3, r.xcal.data(), static_cast<int>(r.xcal.size()), 0.95,
                         model, weighted, 0);
}

// Arguments: model code, number of concentrations, weighted (0 or 1).
void BM_ResponseCurve(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int weighted = static_cast<int>(state.range(2));
    const Responses r = MakeResponses(model, n);
    TimeCalculation(
        state, "the calibration aborted", [&] { return RunResponse(r, model, weighted); }, FreeResponseCurveResult);
}

BENCHMARK(BM_ResponseCurve)
    ->ArgNames({"model", "concentrations", "weighted"})
    ->ArgsProduct({{kLinear, kQuadratic}, {5, 10, 20, 50}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// DilutionTitration end to end: a standard and a sample curve of n additions
// each after three initial readings, falling with the volume fraction with
// 0.5 % noise, fitted from 95 % of the initial signal to half of it.

struct TitrationCurve {
    std::vector<double> q, vadd;
};

TitrationCurve MakeTitration(double q0, double k, double vvms, int n, unsigned seed) {
    bench::Noise rng(seed);
    TitrationCurve t;
    for (int i = -2; i <= n; ++i) {
        const double v = i < 0 ? 0.0 : 8.0 * i / n;
        t.vadd.push_back(v);
        t.q.push_back(q0 * (1.0 - k * v / (v + vvms)) * (1.0 + 0.005 * rng.Normal()));
    }
    return t;
}

// Arguments: model code of both curves, number of additions.
void BM_DilutionTitration(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const TitrationCurve standard = MakeTitration(10.0, 2.0, 10.0, n, 2027u + n);
    const TitrationCurve sample = MakeTitration(8.0, 2.5, 12.0, n, 3037u + n);
    const auto run = [&] {
        return DilutionTitration(standard.q.data(), static_cast<int>(standard.q.size()), sample.q.data(),
                                 static_cast<int>(sample.q.size()), standard.vadd.data(),
                                 static_cast<int>(standard.vadd.size()), sample.vadd.data(),
                                 static_cast<int>(sample.vadd.size()), 0.95, 0.95, 0.5, 10.0, 12.0, 2.5, model, model,
                                 0, 0);
    };
    TimeCalculation(state, "the titration aborted", run, FreeDilutionTitrationResult);
}

BENCHMARK(BM_DilutionTitration)
    ->ArgNames({"model", "additions"})
    ->ArgsProduct({{kLinear, kQuadratic}, {10, 20, 50}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// ---------------------------------------------------------------------------
// Standard addition, LAT and the internal standard method end to end, next
// to CalibrationCurve: the fixed two- and three-parameter designs on 4 to 20
// additions, and the internal standard's ratio fit on 5 to 50 standards.
namespace {

// A sample of 5 ug/L in 10 mL, additions of a 100 ug/L standard in steps of
// 0.25 mL, sensitivity 0.4 per ug/L, 1 % noise; LAT adds a blank of 0.05
// in a base volume of 10 mL.
struct Additions {
    std::vector<double> yblank, y, vadd;
};

Additions MakeAdditions(int n, double blank, double vbase, int blanks) {
    bench::Noise rng(4099 + n * 10 + blanks);
    Additions a;
    for (int i = 0; i < blanks; ++i) a.yblank.push_back(blank * (1.0 + 0.01 * rng.Normal()));
    for (int i = 0; i < n; ++i) {
        const double v = 0.25 * i;
        const double V = v + 10.0 + vbase;
        a.vadd.push_back(v);
        a.y.push_back((blank + 0.4 * (5.0 * 10.0 + 100.0 * v) / V) * (1.0 + 0.01 * rng.Normal()));
    }
    return a;
}

// Arguments: number of additions, weighted (0 or 1).
void BM_StandardAddition(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int weighted = static_cast<int>(state.range(1));
    const Additions a = MakeAdditions(n, 0.0, 0.0, 0);
    const auto run = [&] {
        return StandardAddition(a.y.data(), n, 100.0, a.vadd.data(), n, 10.0, weighted, 0);
    };
    TimeCalculation(state, "the standard addition aborted", run, FreeStandardAdditionResult);
}

BENCHMARK(BM_StandardAddition)
    ->ArgNames({"additions", "weighted"})
    ->ArgsProduct({{4, 10, 20}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Arguments: number of additions, weighted (0 or 1); three blanks.
void BM_LAT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int weighted = static_cast<int>(state.range(1));
    const Additions a = MakeAdditions(n, 0.05, 10.0, 3);
    const auto run = [&] {
        return LAT(a.yblank.data(), 3, a.y.data(), n, a.vadd.data(), n, 10.0, 10.0, 100.0, weighted, 0);
    };
    TimeCalculation(state, "LAT aborted", run, FreeLATResult);
}

BENCHMARK(BM_LAT)
    ->ArgNames({"additions", "weighted"})
    ->ArgsProduct({{4, 10, 20}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The standards of MakeStandards as ratios to a reference signal that
// drifts by 2 %, three replicate samples likewise.
struct RatioStandards {
    std::vector<double> Ical, Icalref, conccal, Ismpl, Ismplref;
};

RatioStandards MakeRatioStandards(int model, int n) {
    const Standards s = MakeStandards(model, n);
    bench::Noise rng(7919 + n * 10 + model);
    RatioStandards r;
    r.conccal = s.xcal;
    for (double y : s.ycal) {
        const double ref = 2.0 * (1.0 + 0.02 * rng.Normal());
        r.Icalref.push_back(ref);
        r.Ical.push_back(y * ref);
    }
    for (double y : s.ym) {
        const double ref = 2.0 * (1.0 + 0.02 * rng.Normal());
        r.Ismplref.push_back(ref);
        r.Ismpl.push_back(y * ref);
    }
    return r;
}

// Arguments: model code, number of standards, weighted (0 or 1).
void BM_InternalStandard(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int weighted = static_cast<int>(state.range(2));
    const RatioStandards s = MakeRatioStandards(model, n);
    const auto run = [&] {
        return InternalStandard(s.Ismpl.data(), 3, s.Ismplref.data(), 3, s.Ical.data(), n, s.Icalref.data(), n, 1.0,
                                s.conccal.data(), n, model, weighted, 0);
    };
    TimeCalculation(state, "the internal standard method aborted", run, FreeInternalStandardResult);
}

BENCHMARK(BM_InternalStandard)
    ->ArgNames({"model", "standards", "weighted"})
    ->ArgsProduct({{kLinear, kQuadratic, kFourthPower}, {5, 10, 20, 50}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
