#include "evaluation/pipeline/SpikeElim.h"

#include <cmath>
#include <memory>

#include "common/TrelCommonDLL.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

void SpikeElim(CTrelEvaluation& /*context*/, const COneBasedNumericArray<double>* data,
               bool limitSwitch, int traceFlags, COneBasedNumericArray<int>*& spikes,
               std::vector<char16_t*>& debug, COneBasedNumericArray<double>*& out)
{
    const int n = Checked(data).Count();
    const double eps = 1.0 / 1e15;
    const double base = 300.0 / 1e12;

    // All reads go to the cleaned copy, so a replacement is seen by the
    // tests of the following positions.
    std::unique_ptr<COneBasedNumericArray<double>> cleaned(new COneBasedNumericArray<double>(*data));
    std::unique_ptr<COneBasedNumericArray<int>> found(new COneBasedNumericArray<int>());
    COneBasedNumericArray<double>& y = *cleaned;

    // Fewer than 3 points throw the container's index text here.
    double d = std::fabs(y[2] - y[1]) + std::fabs(y[3] - y[2]) - std::fabs(y[3] - y[1]);
    double p = std::fabs(y[2] - y[1]);

    // Positions k - 1 .. k + 2 of the loop all lie in 1..n: read the values
    // in place, one-based, without the container's per-access checks.
    double* const values = y.data();
    auto v = [values](int i) -> double& { return values[i - 1]; };
    for (int k = 2; k <= n - 2; ++k) {
        const double a = std::fabs(v(k + 1) - v(k - 1));
        const double b = std::fabs(v(k + 1) - v(k));
        // Excess of the path through y[k] over the direct step.
        const double z = Max(0.0, p + b - a);

        bool spike = peaks::Lt(d + eps, z) && peaks::Lt(a, (p + eps) * 1.5);
        if (spike) {
            const double mean = (v(k - 1) + v(k + 1)) * 0.5;
            const double limit = limitSwitch ? 0.18 * std::fabs(mean) + base
                                             : 0.06 * std::fabs(mean) + 0.3 * base;
            spike = peaks::Gt(std::fabs(v(k) - mean), limit);
        }

        if (spike) {
            v(k) = (v(k + 1) + v(k - 1)) * 0.5;
            d = std::fabs(v(k + 1) - v(k)) + std::fabs(v(k + 2) - v(k + 1)) - std::fabs(v(k + 2) - v(k));
            p = std::fabs(v(k + 1) - v(k));
            found->AppendTo(k);
            if (traceFlags & TraceSpikeElim) {
                TraceLine(debug, u"SpikeElim: spike at: %s", k);
            }
        } else {
            d = z;
            p = b;
        }
    }

    SafeDeleteArray(spikes);
    spikes = found.release();
    SafeDeleteArray(out);
    out = cleaned.release();
}
