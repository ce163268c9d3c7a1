// The piecewise preprocessing of a CPVS curve and its spike removal.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "containers/Power.h"
#include "evaluation/peaks/PeakValues.h"
#include "evaluation/pipeline/ColumnLeastSquares.h"
#include "evaluation/pipeline/Cpvs.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/DriverSupport.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

using Curve = COneBasedNumericArray<double>;
using Positions = COneBasedNumericArray<int>;

namespace {

// The quadratic 7-point smoothing weights (3/21 kept as 0.1428571428571429).
const double kResidualKernel[7] = {-0.09523809523809523, 0.1428571428571429, 0.2857142857142857,
                                   0.3333333333333333,  0.2857142857142857, 0.1428571428571429,
                                   -0.09523809523809523};

// A point is flagged when it strays this far from the smoothed segment.
const double kResidualLimit = 0.001;
// Values this close repeat one another (the converter held its output).
const double kRepeatTolerance = 1e-9;
// Repetitions are looked for up to this position only.
const int kRepeatScanEnd = 50;
// Runs of this many flagged points or more are reported but kept.
const int kLongRun = 7;

using drivers::OwnedCurve;
using drivers::OwnedPositions;

bool Tracing(int traceFlags) { return traceFlags > 0; }

// Hands the two finished arrays to the caller's slots.
void Deliver(std::unique_ptr<Curve>& out, std::unique_ptr<Positions>& found, Curve*& cleaned,
             Positions*& positions) {
    SafeDeleteArray(cleaned);
    cleaned = out.release();
    SafeDeleteArray(positions);
    positions = found.release();
}

// Residual flags: 1 where s strays from its 7-point smoothing by more than
// kResidualLimit. The smoothing runs over s extended linearly by three points
// at each end; the first three points are never flagged.
void ResidualFlags(const Curve& s, Positions& f) {
    const int n = s.Count();
    Curve ext(s);
    for (int k = 0; k < 3; ++k) ext.PrependTo(2 * ext[1] - ext[2]);
    for (int k = 0; k < 3; ++k) ext.AppendTo(2 * ext[-1] - ext[-2]);
    const Curve kernel(std::begin(kResidualKernel), std::end(kResidualKernel));
    std::unique_ptr<Curve> smoothed(Correlate(&ext, &kernel));
    Curve r(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i <= n; ++i) r[i] = std::fabs(s[i] - (*smoothed)[i]);
    r[1] = 0.0;
    r[2] = 0.0;
    r[3] = 0.0;
    f.assign(static_cast<std::size_t>(n), 0);
    for (int i = 1; i <= n; ++i) f[i] = r[i] > kResidualLimit ? 1 : 0;
}

// Short repetitions (2 or 3 equal values) starting at positions 3..50 flag
// all but their first point. Returns true when a repetition of 4 or more
// values is found there: the segment is then left alone.
bool ScanRepetitions(const Curve& y, Positions& f) {
    const int n = y.Count();
    const int last = std::min(n, kRepeatScanEnd);
    int t = 3;
    while (t <= last) {
        int e = t;
        while (e < n && std::fabs(y[e + 1] - y[t]) <= kRepeatTolerance) ++e;
        if (e - t >= 3) return true;
        for (int k = t + 1; k <= e; ++k) f[k] = 1;
        t = e + 1;
    }
    return false;
}

// End of the run of value v that begins at u.
int RunEnd(const Positions& f, int u, int v) {
    int e = u;
    while (e < f.Count() && f[e + 1] == v) ++e;
    return e;
}

// A single unflagged point between flagged ones (or at an end) is flagged;
// then each run of 4 or more flagged points gives its two ends back.
void CloseAndTrimRuns(Positions& f) {
    const int n = f.Count();
    for (int u = 1; u <= n;) {
        const int e = RunEnd(f, u, f[u]);
        if (f[u] == 0 && e == u) f[u] = 1;
        u = e + 1;
    }
    for (int u = 1; u <= n;) {
        const int e = RunEnd(f, u, f[u]);
        if (f[u] == 1 && e - u + 1 >= 4) {
            f[u] = 0;
            f[e] = 0;
        }
        u = e + 1;
    }
}

// The cubic through (x_k, b_k), k = 1..4, evaluated at u..e into out.
// Returns the solver's code; out is unchanged unless it is 0.
int InterpolateRun(Curve& out, int u, int e, const int x[4], const double b[4]) {
    CColumnMatrix A;
    CColumnVector rhs;
    for (int k = 0; k < 4; ++k) {
        const double xk = x[k];
        A.AppendTo(CColumnVector{PowerBySquaring(xk, 3u), PowerBySquaring(xk, 2u), xk, 1.0});
        rhs.AppendTo(b[k]);
    }
    CColumnVector c;
    const int rc = SolveLeastSquares(&A, &rhs, c);
    if (rc != 0) return rc;
    for (int p = u; p <= e; ++p) {
        const double x1 = p;
        out[p] = ((PowerBySquaring(x1, 3u) * c[1] + PowerBySquaring(x1, 2u) * c[2]) + x1 * c[3]) + c[4];
    }
    return 0;
}

}  // namespace

void SpikeElimCPVS(const COneBasedNumericArray<double>* data, int traceFlags,
                   COneBasedNumericArray<double>*& cleaned, COneBasedNumericArray<int>*& positions,
                   TDebugList& debug) {
    const int n = Checked(data).Count();
    const Curve& s = *data;
    const double eps = 1.0 / 1e15;
    const double base = 90.0 * 1e-12;

    auto out = std::make_unique<Curve>(s);
    auto found = std::make_unique<Positions>();
    Positions f;
    ResidualFlags(s, f);
    if (ScanRepetitions(*out, f)) {
        Deliver(out, found, cleaned, positions);
        return;
    }
    CloseAndTrimRuns(f);
    for (int i = 1; i <= n; ++i)
        if (f[i] > 0) found->AppendTo(i);

    // Runs of flagged points: replaced by the cubic through two points on
    // each side.
    Curve& y = *out;
    for (int u = 1; u <= n;) {
        if (f[u] != 1) {
            ++u;
            continue;
        }
        const int e = RunEnd(f, u, 1);
        if (e - u + 1 < kLongRun) {
            int x[4] = {std::max(u - 1, 1), std::max(u - 2, 1), std::min(e + 1, n), std::min(e + 2, n)};
            double b[4] = {0, 0, 0, 0};
            bool determined = true;
            if (x[1] < x[0] && x[0] < u && e < x[2] && x[2] < x[3]) {
                b[0] = y[x[0]];
                b[1] = f[x[1]] == 1 ? y[x[0]] : y[x[1]];
                b[2] = y[x[2]];
                b[3] = f[x[3]] == 1 ? y[x[2]] : y[x[3]];
            } else if (e + 1 == n && u >= 4 && f[u - 3] == 0 && f[u - 2] == 0) {
                // The run ends one before the segment's last point: the two
                // support points behind it would both be that point and leave
                // the cubic undetermined. Three distinct points before the
                // run and the last one behind it still bracket it.
                x[0] = u - 1;
                x[1] = u - 2;
                x[2] = u - 3;
                x[3] = n;
                for (int k = 0; k < 4; ++k) b[k] = y[x[k]];
            } else {
                // No unflagged point behind the run (or too few before it):
                // it keeps its values and stays reported.
                determined = false;
            }
            if (determined) {
                const int rc = InterpolateRun(y, u, e, x, b);
                if (rc != 0) {
                    TraceLine(debug,
                              u"SpikeElimCPVS: Solving of A*parameters=b FAILED, no interpolation possible. "
                              u"Return value = %s",
                              rc);
                    Deliver(out, found, cleaned, positions);
                    return;
                }
                for (int p = u; p <= e; ++p) f[p] = 0;
            }
        }
        u = e + 1;
    }

    // Single spikes behind the last flagged point, on falling stretches: the
    // walk of SpikeElim with the narrow limit.
    int p0 = found->empty() ? 2 : (*found)[-1];
    p0 = std::min(std::max(p0, 2), n - 2);
    double d = std::fabs(s[p0 + 1] - s[p0]) + std::fabs(s[p0] - s[p0 - 1]) - std::fabs(s[p0 + 1] - s[p0 - 1]);
    double pv = std::fabs(s[p0] - s[p0 - 1]);
    for (int p = p0; p <= n - 2; ++p) {
        const double a = std::fabs(y[p + 1] - y[p - 1]);
        const double b = std::fabs(y[p + 1] - y[p]);
        const double z = Max(0.0, pv + b - a);
        bool spike = IsSmaller(d + eps, z, 15) && IsSmaller(a, (pv + eps) * 1.5, 15) && y[p + 1] < y[p - 1];
        if (spike) {
            const double m = (y[p - 1] + y[p + 1]) * 0.5;
            spike = IsGreater(std::fabs(y[p] - m), 0.06 * std::fabs(m) + base, 15);
        }
        if (spike) {
            y[p] = (y[p + 1] + y[p - 1]) * 0.5;
            d = std::fabs(y[p + 1] - y[p]) + std::fabs(y[p + 2] - y[p + 1]) - std::fabs(y[p + 2] - y[p]);
            pv = std::fabs(y[p + 1] - y[p]);
            // The first candidate may be the last flagged point itself: it is
            // listed once.
            if (found->empty() || (*found)[-1] != p) found->AppendTo(p);
            if (traceFlags & TraceSpikeElim) TraceLine(debug, u"SpikeElim: spike at: %s", p);
        } else {
            d = z;
            pv = b;
        }
    }
    Deliver(out, found, cleaned, positions);
}

void CpvsSegmentLimits(const COneBasedNumericArray<double>& y,
                       const COneBasedNumericArray<double>* rangeLimits, double ustep,
                       COneBasedNumericArray<int>& starts, COneBasedNumericArray<int>& ends) {
    const int n = y.Count();
    std::unique_ptr<Positions> B(FloorDivide(rangeLimits, ustep));
    B->AppendTo(n);
    // A change within the first ten points leaves too short a range to cut.
    if ((*B)[1] <= 10) B->Drop(1);
    starts.assign(1, 1);
    ends.clear();
    for (int m = 1; m <= B->Count() - 1; ++m) {
        const int bm = (*B)[m];
        // Saturated boundaries of limits far off the curve must not overflow.
        const long long d = static_cast<long long>((*B)[m + 1]) - bm;
        if (d <= 2) {
            starts.AppendTo(bm);
            ends.AppendTo(bm);
            continue;
        }
        const int h = static_cast<int>(d / 2);  // bm + h <= B[m + 1]
        double hi = y[bm];
        double lo = y[bm];
        for (int k = bm; k <= bm + h; ++k) {
            hi = std::max(hi, y[k]);
            lo = std::min(lo, y[k]);
        }
        const double mid = (hi + lo) / 2;
        // The top of the relaxation after the jump starts the next segment.
        int j = bm + h;
        for (int k = bm; k < bm + h; ++k) {
            if (y[k] > mid && y[k + 1] - y[k] <= 0) {
                j = k;
                break;
            }
        }
        const int previousStart = starts[-1];
        starts.AppendTo(j);
        // The foot of the rise ends the segment before.
        int k = j - 1;
        while (!(k <= previousStart || y[k + 1] - y[k] <= 0)) --k;
        ends.AppendTo(k);
    }
    ends.AppendTo(n);
}

void PreprocessCPVS(CTrelEvaluation& context, int traceFlags, int16_t preSmoothLevel,
                    COneBasedNumericArray<double>* curve, const COneBasedNumericArray<double>* second,
                    COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
                    TMessageList& messages, TDebugList& debug, double ustep) {
    Checked(curve).Count();
    Curve& y = *curve;
    const bool trace = Tracing(traceFlags);
    SafeDeleteArray(spikes);
    const int L = preSmoothLevel;
    if (L >= 1) {
        if (trace) TraceText(debug, u"Next: PreSmooth");
        Positions starts, ends;
        CpvsSegmentLimits(y, second, ustep, starts, ends);
        for (int t = 1; t <= starts.Count(); ++t) {
            const int a = starts[t];
            const int e = ends[t];
            if (spikes == nullptr) spikes = new Positions();
            if (trace) TraceLine(debug, u"piecewise SpikeElim between positions: (start,end) = (%s,%s)", a, e);

            std::unique_ptr<Curve> segment(y.Take(a, e));
            OwnedCurve cleaned;
            OwnedPositions found;
            SpikeElimCPVS(segment.get(), traceFlags, cleaned.p, found.p, debug);
            for (int q : *found.p) {
                const int p = q + a - 1;
                spikes->AppendTo(p);
                y[p] = (*cleaned.p)[q];
                if (trace)
                    TraceLine(debug, u"Spike in pData at: %s, (in the actual stripping/plating range at: %s)", p,
                              q);
            }

            // Position a is never pre-smoothed; the back end of the range is
            // padded with its last value so that the tapered kernel reaches it.
            const int level = std::min(L, static_cast<int>(std::floor((e - a - 1) / 2.0)));
            if (level >= 2) {
                std::unique_ptr<Curve> part(y.Take(a + 1, e));
                part->PadRight(level, y[e]);
                OwnedCurve presmoothed;
                PreSmoothTapered(context, static_cast<int16_t>(level), part.get(), presmoothed.p);
                for (int k = 1; k <= e - a; ++k) y[a + k] = (*presmoothed.p)[k];
            }
        }
    }
    smoothed = curve;
    // An infinite value that the piecewise spike removal left (none is
    // removed below level 1) stands in the data or has spread through the
    // pre-smoothing of its range: refused with the first position it holds,
    // so that the caller stops instead of measuring NaN.
    if (RefuseNonFinite(y, CurveStage::CpvsPreprocessed, messages, true, context.ResampleFactor)) return;
    if (IsSmaller(y.Max() - y.Min(), 1e-7, 15)) AddMessage(messages, trel::kMessageWarning, 10012);
}
