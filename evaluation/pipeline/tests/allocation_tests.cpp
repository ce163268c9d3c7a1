// Spike elimination allocates per call (the cleaned curve, the positions),
// never per point: its three tolerant tests per point write no texts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DriverSlots.h"
#include "evaluation/pipeline/Drivers.h"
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

// A curve that would be resampled beyond the limit is refused before its
// resampled copy exists: no allocation of that size (32 MB) is made. At the
// limit the resampled curve is allocated and used.
TEST(ResamplingLimit, RefusedBeforeTheResampledCurveIsAllocated) {
    struct Case {
        int n;
        double ustep;        // resampling factor K = ceil(ustep / 0.03)
        std::size_t points;  // (n - 1) K + 1
    } cases[] = {{5, 31457.265, 4194305}, {90, 1413.795, 4194304}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const COneBasedNumericArray<double> y(std::vector<double>(static_cast<std::size_t>(c.n), 1.0));
        const TSubstanceList substances;
        synthetic::DriverSlots f;
        const std::size_t largest = trel::testing::LargestAllocationOf([&] {
            DoEvalIn(f.context, TechniqueDoCP, &y, 0.0, c.ustep * (c.n - 1), &substances, 0, 0, 0, nullptr,
                     f.results, f.outputs, f.smoothed, f.spikes, f.messages, f.debug);
        });
        const bool refused = c.points > static_cast<std::size_t>(ResampledPointLimit);
        EXPECT_EQ(f.MessageCodes(), refused ? std::vector<int>{30000} : std::vector<int>{});
        if (refused) {
            EXPECT_LT(largest, std::size_t{1} << 20);
            EXPECT_EQ(f.smoothed, nullptr);
        } else {
            EXPECT_GE(largest, c.points * sizeof(double));
            ASSERT_NE(f.smoothed, nullptr);
            EXPECT_EQ(f.smoothed->Count(), c.n);
        }
    }
}

}  // namespace
