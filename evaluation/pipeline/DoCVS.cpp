// Technique 2: cyclic voltammetric stripping. The standard evaluation runs
// with horizontal rear base lines in place of the CVS types; each peak then
// gets a horizontal base line of its own and its area under it.
#include "evaluation/pipeline/DoCVS.h"

#include <cmath>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/peaks/PeakValues.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/DriverSupport.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

using Curve = COneBasedNumericArray<double>;
using drivers::OwnedCurve;
using drivers::OwnedPositions;
using drivers::OwnedResults;
using drivers::OwnedSubstances;

namespace {

const int kAutomatic = 15;
const int kManual = 16;
const int kAutomatic0 = 17;
const int kManual0 = 18;

// The level at the valley behind the peak (types 15 and 17) and the first
// rise of the curve through it; false when the curve never rises through it
// before the valley.
bool PlaceAutomatic(const Curve& ds0, TBaseLine& base, bool zeroLevel, double& v) {
    const int n = ds0.Count();
    int k = Round(base.endX);
    while (k < n && IsGreater(ds0[k], ds0[k + 1], 15)) ++k;
    base.endX = k;
    v = zeroLevel ? 0.0 : ds0[k];
    int i = 1;
    while (i < k && !(IsSmallerOrEqual(ds0[i], v, 15) && IsSmallerOrEqual(v, ds0[i + 1], 15))) ++i;
    if (i >= k) return false;
    base.startX = AreEqual(ds0[i + 1], ds0[i], 15) ? i + 0.5 : i + (v - ds0[i]) / (ds0[i + 1] - ds0[i]);
    SetBaseLineLevel(base, v);
    return true;
}

// The manual limits in index units, kept on the curve.
void PlaceManual(const Curve& ds0, TBaseLine& base, const TSubstance& s, bool zeroLevel, double ustart,
                 double ustep, double& v) {
    const int n = ds0.Count();
    base.startX = (s.manualStart - ustart) / ustep + 1;
    base.endX = (s.manualEnd - ustart) / ustep + 1;
    if (IsSmaller(base.startX, 1, 15)) base.startX = 1;
    if (IsGreater(base.endX, n, 15)) base.endX = n;
    // Limits beyond the other end of the curve: the base shrinks to that end
    // rather than reading outside the curve.
    if (base.startX > n) base.startX = n;
    if (base.endX < 1) base.endX = 1;
    if (zeroLevel) {
        v = 0.0;
    } else {
        const int f = FloorToInt(base.endX);
        const int c = CeilToInt(base.endX);
        v = (base.endX - f) * (ds0[c] - ds0[f]) + ds0[f];
    }
    SetBaseLineLevel(base, v);
}

}  // namespace

int CvsChainType(int baseLineType) {
    switch (baseLineType) {
        case kAutomatic:
        case kAutomatic0:
            return 8;
        case kManual:
        case kManual0:
            return 10;
        default:
            return 0;
    }
}

void SetBaseLineLevel(TBaseLine& base, double y) {
    const int count = base.functionPoints == nullptr ? 0 : base.functionPointCount;
    for (int k = 0; k < count; ++k) {
        if (k == 0) {
            base.functionPoints[k].x = base.startX;
        } else if (k == count - 1) {
            base.functionPoints[k].x = base.endX;
        }
        base.functionPoints[k].y = y;
    }
}

bool PlaceCvsBaseLines(const COneBasedNumericArray<double>& ds0, TResultList& results,
                       const TSubstanceList& callers, const TSubstanceList& chain, double ustart,
                       double ustep, int traceFlags, TPositionList& dropped, TMessageList& messages,
                       TDebugList& debug) {
    const bool trace = (traceFlags & TraceDoCVS) != 0;
    for (int t = 1; t <= results.Count(); ++t) {
        TResult& peak = results[t];
        const int u = GetSubsProp(debug, &chain, peak.substanceName);
        if (u == SubstanceNotFound) return false;
        const TSubstance& s = callers[u];
        peak.baseLineType = s.baseLineType;
        double v = 0.0;
        switch (s.baseLineType) {
            case kAutomatic:
            case kAutomatic0:
                if (!PlaceAutomatic(ds0, peak.baseLine, s.baseLineType == kAutomatic0, v)) {
                    dropped.AppendTo(t);
                    continue;
                }
                if (trace) {
                    TraceText(debug, u"new base=");
                    TraceLine(debug, u"{xa,xe,y} = {%s}", peak.baseLine.startX, peak.baseLine.endX, v);
                }
                break;
            case kManual:
            case kManual0:
                PlaceManual(ds0, peak.baseLine, s, s.baseLineType == kManual0, ustart, ustep, v);
                break;
            default:
                AddMessage(messages, trel::kMessageError, 20012);
                return false;
        }
        peak.peakArea = PeakAreaBetween(peak, &ds0);
        // The height is measured from the base that is returned.
        peak.peakHeight = peak.maxPeakY - v;
    }
    return true;
}

void DoCVS(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
           const TSubstanceList* substances, int preSmoothLevel, int traceFlags, double ustart,
           double ustep, TResultList*& results, TOutputList*& outputs,
           COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
           TMessageList& messages, TDebugList& debug) {
    const bool trace = (traceFlags & TraceDoCVS) != 0;
    OwnedSubstances chain;
    CopySubstances(substances, chain.p);
    if (trace) {
        TraceLine(debug, u"ustart,ustep= %s", ustart, ustep);
        DumpSubstances(debug, substances);
    }

    OwnedCurve c1;
    if (!CleanCurve(context, curve, true, 0, traceFlags, false, spikes, c1.p, messages, debug)) return;
    OwnedCurve s1;
    OwnedCurve d1;
    Smooth(context, c1.p, traceFlags, s1.p, d1.p, messages, debug, ustep);
    // Too few points to smooth (20017 recorded): nothing to evaluate.
    if (s1.p == nullptr) return;

    for (TSubstance& s : *chain.p) {
        s.baseLineType = CvsChainType(s.baseLineType);
        if (s.baseLineType == 0) {
            AddMessage(messages, trel::kMessageError, 20012);
            return;
        }
    }

    OwnedResults found;
    OwnedPositions secondSpikes;
    DoTrel(context, s1.p, chain.p, preSmoothLevel, traceFlags, ustart, ustep, found.p, outputs, smoothed,
           secondSpikes.p, messages, debug);
    // The outputs are built again from the peaks with their new base lines.
    if (outputs != nullptr) DeleteOutputs(outputs);

    // Both spike removals are reported, in their order, repetitions kept.
    if (secondSpikes.p != nullptr) {
        if (spikes == nullptr) {
            spikes = secondSpikes.Release();
        } else {
            spikes->Join(*secondSpikes.p);
        }
    }
    // DoTrel found no peak list (its own message recorded): nothing to place.
    if (found.p == nullptr || smoothed == nullptr) return;
    if (trace) {
        TraceText(debug, u"DoTrel Out:");
        DumpResults(debug, found.p);
    }

    TPositionList dropped;
    if (!PlaceCvsBaseLines(*smoothed, *found.p, *substances, *chain.p, ustart, ustep, traceFlags, dropped,
                           messages, debug))
        return;
    OwnedResults kept;
    RemoveResults(found.p, &dropped, kept.p);
    BuildOutputs(kept.p, outputs, ustart, ustep);
    results = kept.Release();
}
