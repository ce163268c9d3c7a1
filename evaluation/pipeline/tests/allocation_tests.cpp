// Spike elimination allocates per call (the cleaned curve, the positions),
// never per point: its three tolerant tests per point write no texts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "testsupport/AllocationCount.h"

namespace {

using trel::testing::AllocationsOf;

long SpikeElimAllocations(int n, bool limitSwitch) {
    std::vector<double> values;
    // Small wiggles: every point runs the tests, none is a spike.
    for (int i = 1; i <= n; ++i) values.push_back(1.0 + 0.05 * std::sin(i * 0.9) + ((i % 3) == 0 ? 0.001 : 0.0));
    const COneBasedNumericArray<double> data(values);
    CTrelEvaluation context;
    COneBasedNumericArray<int>* spikes = nullptr;
    COneBasedNumericArray<double>* out = nullptr;
    std::vector<char16_t*> debug;
    const long count = AllocationsOf([&] { SpikeElim(context, &data, limitSwitch, 0, spikes, debug, out); });
    EXPECT_EQ(spikes->Count(), 0);
    SafeDeleteArray(spikes);
    SafeDeleteArray(out);
    return count;
}

TEST(HotPathAllocations, SpikeElimAllocatesNothingPerPoint) {
    for (bool limitSwitch : {true, false})
        EXPECT_EQ(SpikeElimAllocations(20000, limitSwitch), SpikeElimAllocations(50, limitSwitch)) << limitSwitch;
}

}  // namespace
