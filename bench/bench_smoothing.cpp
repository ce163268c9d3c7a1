// The preprocessing stages of DoSmooth and DoEval one by one, on the same
// synthetic voltammogram: spike removal, Savitzky-Golay pre-smoothing and
// the smoothing pass with its first derivative. The context (kernel tables)
// is built once, outside the timed loop; its own cost is measured apart.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Synthetic.h"
#include "common/MessageLists.h"
#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/SpikeElim.h"

namespace {

using Curve = COneBasedNumericArray<double>;

double Step(int n) { return (bench::kSweepEnd - bench::kSweepStart) / (n - 1); }

const std::vector<std::int64_t> kPoints = {500, 1000, 2000, 5000};

// Every DoEval and DoSmooth call builds one.
void BM_Context(benchmark::State& state) {
    for (auto _ : state) {
        CTrelEvaluation context;
        benchmark::DoNotOptimize(context.SavitzkyGolayKernels);
    }
}
BENCHMARK(BM_Context)->Unit(benchmark::kMicrosecond);

// Argument: points.
void BM_SpikeElim(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Curve data(bench::SweepCurve(n));
    CTrelEvaluation context;
    std::vector<char16_t*> debug;
    Curve* out = nullptr;
    COneBasedNumericArray<int>* spikes = nullptr;
    for (auto _ : state) {
        SpikeElim(context, &data, true, 0, spikes, debug, out);
        benchmark::DoNotOptimize(out);
    }
    SafeDeleteArray(out);
    SafeDeleteArray(spikes);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SpikeElim)->ArgName("points")->ArgsProduct({kPoints})->Unit(benchmark::kMicrosecond);

// Arguments: points, kernel level (half-width).
void BM_PreSmooth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto level = static_cast<std::int16_t>(state.range(1));
    const Curve data(bench::SweepCurve(n));
    CTrelEvaluation context;
    Curve* out = nullptr;
    for (auto _ : state) {
        PreSmooth(context, level, &data, out);
        benchmark::DoNotOptimize(out);
    }
    SafeDeleteArray(out);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PreSmooth)
    ->ArgNames({"points", "level"})
    ->ArgsProduct({kPoints, {2, 5, 10, 20}})
    ->Unit(benchmark::kMicrosecond);

// Argument: points; the step of the sweep picks the widest coefficient pair.
void BM_Smooth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Curve data(bench::SweepCurve(n));
    CTrelEvaluation context;
    MessageList* messages = new MessageList;
    DebugList* debug = new DebugList;
    Curve* ds0 = nullptr;
    Curve* ds1 = nullptr;
    for (auto _ : state) {
        Smooth(context, &data, 0, ds0, ds1, *messages, *debug, Step(n));
        benchmark::DoNotOptimize(ds1);
    }
    const bool failed = !messages->empty();
    SafeDeleteArray(ds0);
    SafeDeleteArray(ds1);
    ReleaseMessageVector(&messages);
    ReleaseDebugVector(&debug);
    if (failed) state.SkipWithError("Smooth recorded a message");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Smooth)->ArgName("points")->ArgsProduct({kPoints})->Unit(benchmark::kMicrosecond);

}  // namespace
