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

    // A benchmark of a calculation that aborts would time the error path.
    CalibrationCurveResult* check = Run(s, model, weighted);
    const bool aborted = check == nullptr || check->HasAborted() != 0;
    FreeCalibrationCurveResult(&check);
    if (aborted) {
        state.SkipWithError("the calibration aborted");
        return;
    }

    for (auto _ : state) {
        CalibrationCurveResult* r = Run(s, model, weighted);
        benchmark::DoNotOptimize(r->GetRes());
        FreeCalibrationCurveResult(&r);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CalibrationCurve)
    ->ArgNames({"model", "standards", "weighted"})
    ->ArgsProduct({{kLinear, kQuadratic, kFourthPower}, {5, 10, 20, 50}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
