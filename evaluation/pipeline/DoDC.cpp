// Technique 6: DC waves. The derivative of the smoothed curve turns each wave
// into a peak for the standard evaluation; the wave itself is then measured
// on the smoothed curve between two tangents through its feet.
#include "evaluation/pipeline/DoDC.h"

#include <cmath>
#include <memory>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/DriverSupport.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

using Curve = COneBasedNumericArray<double>;
using CWide = CBasicString<char16_t>;
using drivers::OwnedCurve;
using drivers::OwnedOutputs;
using drivers::OwnedPositions;
using drivers::OwnedResults;
using drivers::OwnedSubstances;

double WaveBaseValue(int s, int e, double x, double xp, double ustart, double ustep, double d1s,
                     double d1e, const COneBasedNumericArray<double>& ds0) {
    const double k = (x - ustart) / ustep + 1;
    if (IsSmaller(k, xp, 15)) return (k - s) * d1s + ds0[s];
    return (k - e) * d1e + ds0[e];
}

void EvaluateWaves(const COneBasedNumericArray<double>& ds0, const COneBasedNumericArray<double>& ds1,
                   const TResultList& results, TOutputList& outputs, int traceFlags, TDebugList& debug,
                   double ustart, double ustep) {
    const bool trace = (traceFlags & TraceDoDC) != 0;
    auto X = [&](int i) { return (i - 1) * ustep + ustart; };
    // The tangents are compared this far on either side of the position.
    const double h = 1 / std::pow(10.0, 5);
    for (int j = 1; j <= results.Count(); ++j) {
        const TResult& r = results[j];
        TOutput& o = outputs[j];
        const double xp = r.maxPeakX;
        const int i = FloorToInt(xp);
        o.peakY = ds0[i] + (xp - i) * (ds0[i + 1] - ds0[i]);

        int s = Round(r.baseLine.startX);
        int e = Round(r.baseLine.endX);
        if (trace) TraceLine(debug, u"start/end before cut elimination = %s", s, e);
        const double d1s = ds1[s];
        const double d1e = ds1[e];
        if (r.baseLineType == 1) {
            // A foot whose tangent cuts into the wave moves in, but never to
            // within two points of the position.
            while (IsGreater(ds0[s] + d1s, ds0[s + 1], 15) && s < xp - 2) ++s;
            while (IsSmaller(ds0[e] - d1e, ds0[e - 1], 15) && e > xp + 2) --e;
            o.baseStartVoltage = X(s);
            o.baseEndVoltage = X(e);
            if (trace) TraceLine(debug, u"start/end after cut elimination = %s", s, e);
        }
        auto base = [&](double x) { return WaveBaseValue(s, e, x, xp, ustart, ustep, d1s, d1e, ds0); };
        drivers::SetTwoPointBase(o, TPoint{o.baseStartVoltage, base(o.baseStartVoltage)},
                                 TPoint{o.baseEndVoltage, base(o.baseEndVoltage)});
        o.peakHeight = base(o.peakVoltage + h) - base(o.peakVoltage - h);
    }
}

TPositionList* WavesBelowThreshold(const TOutputList& outputs, const TSubstanceList& substances,
                                   TMessageList& messages, TDebugList& debug) {
    std::unique_ptr<TPositionList> low(new TPositionList());
    for (int k = 1; k <= outputs.Count(); ++k) {
        const TOutput& o = outputs[k];
        const TSubstance* s = FindSubstance(debug, &substances, o.substanceName);
        // Every wave comes from a substance of the list; one that does not is
        // measured against no threshold.
        if (s == nullptr) continue;
        if (IsGreater(s->Ithr, o.peakHeight, 15)) {
            AddMessage(messages, trel::kMessageWarning, 10009,
                       {CWide(o.substanceName == nullptr ? u"" : o.substanceName), CWide(o.peakHeight),
                        CWide(s->Ithr)});
            low->AppendTo(k);
        }
    }
    return low.release();
}

void DoDC(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
          const TSubstanceList* substances, int16_t preSmoothLevel, int traceFlags, double ustart,
          double ustep, TResultList*& results, TOutputList*& outputs,
          COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
          TMessageList& messages, TDebugList& debug) {
    Checked(substances).Count();
    for (const TSubstance& s : *substances) {
        if (s.baseLineType != 1 && s.baseLineType != 2) {
            AddMessage(messages, trel::kMessageError, 20010);
            return;
        }
    }

    OwnedCurve work;
    if (!CleanCurve(context, curve, false, preSmoothLevel, traceFlags, (traceFlags & TraceDoDC) != 0, spikes,
                    work.p, messages, debug))
        return;

    // The derivative peaks are found whatever their height; the thresholds
    // apply to the waves.
    OwnedSubstances unlimited;
    CopySubstances(substances, unlimited.p);
    for (TSubstance& s : *unlimited.p) s.Ithr = 0;

    OwnedCurve ds1;
    Smooth(context, work.p, traceFlags, smoothed, ds1.p, messages, debug, ustep);
    // Too few points to smooth (20017 recorded): no derivative to search.
    if (ds1.p == nullptr) return;

    OwnedResults waves;
    OwnedOutputs measured;
    OwnedCurve trelSmoothed;
    OwnedPositions trelSpikes;
    const std::size_t before = messages.size();
    DoTrel(context, ds1.p, unlimited.p, preSmoothLevel, traceFlags, ustart, ustep, waves.p, measured.p,
           trelSmoothed.p, trelSpikes.p, messages, debug);
    // DoTrel refused a value of the derivative that is not finite: nothing
    // to measure (the refusal says why).
    if (waves.p == nullptr && RefusedSince(messages, before)) return;
    Checked(waves.p).Count();
    Checked(measured.p).Count();

    EvaluateWaves(*smoothed, *ds1.p, *waves.p, *measured.p, traceFlags, debug, ustart, ustep);
    OwnedPositions low(WavesBelowThreshold(*measured.p, *substances, messages, debug));

    OwnedResults kept;
    OwnedOutputs keptOutputs;
    RemoveResults(waves.p, low.p, kept.p);
    RemoveOutputs(measured.p, low.p, keptOutputs.p);
    results = kept.Release();
    outputs = keptOutputs.Release();
}
