// Technique 5: AC2. Each signal is a lobe pair; the standard evaluation finds
// the peaks on the running integral of the curve, and each is then measured
// on the smoothed curve itself: base ends, peak-to-peak height, the area of
// both lobes and the zero crossing between them.
#include "evaluation/pipeline/DoAC2.h"

#include <cmath>
#include <memory>
#include <vector>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/peaks/PeakChecks.h"
#include "evaluation/peaks/PeakValues.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/Tolerant.h"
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
using peaks::Ge;
using peaks::Gt;
using peaks::Le;
using peaks::Lt;

namespace {

const int kPasses = 9;
const int kMinimumGap = 5;
// Zeros behind the curve for the areas, which read one point past a
// fractional end.
const int kAreaPadding = 12;

double Interpolated(const Curve& s, double x) {
    const int f = FloorToInt(x);
    const int c = CeilToInt(x);
    return s[f] + (x - f) * (s[c] - s[f]);
}

// The area above a two-point base line from (x1, y1) to (x2, y2).
double AreaAbove(const Curve& y, double x1, double y1, double x2, double y2) {
    TPoint points[2] = {{x1, y1}, {x2, y2}};
    TResult chord;
    chord.baseLine.startX = x1;
    chord.baseLine.endX = x2;
    chord.baseLine.functionPoints = points;
    chord.baseLine.functionPointCount = 2;
    return PeakAreaBetween(chord, &y);
}

}  // namespace

double ChordValueAt(const COneBasedNumericArray<double>& c, int k, int a, int b) {
    return (k - a) * (c[b] - c[a]) / (b - a) + c[a];
}

double Ac2Offset(const COneBasedNumericArray<double>& d0, const COneBasedNumericArray<double>& d1) {
    const int n = d1.Count();
    Curve magnitude(d1);
    for (double& v : magnitude) v = std::fabs(v);
    const int top = ArgMaxTolerant(&magnitude);
    if (top == 0) return 0.0;
    const double limit = magnitude[top] / 25;
    int best = 0;
    int bestFirst = 0;
    int first = 0;  // first position of the current run, 0 outside a run
    for (int i = 1; i <= n + 1; ++i) {
        const bool flat = i <= n && Le(magnitude[i], limit);
        if (flat && first == 0) first = i;
        if (!flat && first != 0) {
            const int length = (i - 1) - first;
            if (Gt(length, best)) {
                best = length;
                bestFirst = first;
            }
            first = 0;
        }
    }
    if (!Gt(best, n / 15)) return 0.0;
    double sum = 0.0;
    for (int i = bestFirst; i <= bestFirst + best; ++i) sum += d0[i];
    return sum / (best + 1);
}

void WidenBase(const COneBasedNumericArray<double>& s, int a, int& an, int& ao) {
    const int n = s.Count();
    for (int pass = 1; pass <= kPasses && ao - an >= kMinimumGap; ++pass) {
        if (an > a && Lt(std::fabs(s[an - 1] - s[an - 2]), std::fabs(s[an] - s[an - 1]))) --an;
        if (ao < n && Lt(std::fabs(s[ao + 1] - s[ao]), std::fabs(s[ao] - s[ao - 1]))) ++ao;
    }
}

void TangentBase(const COneBasedNumericArray<double>& s, int a, int& an, int& ao) {
    const int n = s.Count();
    // Whether the step at i follows the chord of the current ends more
    // closely than the step at j.
    auto closer = [&](int i, int j) {
        const double k = (s[ao] - s[an]) / (ao - an);
        return Lt(std::fabs(s[i] - s[i - 1] - k), std::fabs(s[j] - s[j - 1] - k));
    };
    for (int pass = 1; pass <= kPasses && ao - an >= kMinimumGap; ++pass) {
        if (an > a && closer(an - 1, an)) --an;
        if (an < ao) {
            if (closer(an + 1, an)) ++an;
            if (closer(ao - 1, ao)) --ao;
        }
        if (ao < n && closer(ao + 1, ao)) ++ao;
    }
}

void CutBase(const COneBasedNumericArray<double>& s, double v, int& an, int& ao) {
    // Each loop takes the first point at or past its mark too; it never
    // reaches the other end, so the chord keeps a length.
    const double L1 = an + (v - an) * 0.4;
    if (Lt(an, L1)) {
        int k = an;
        do {
            ++k;
            if (k >= ao) break;
            if (Lt(s[k], ChordValueAt(s, k, an, ao))) an = k;
        } while (Lt(k, L1));
    }
    const double L2 = v + (ao - v) * 0.4;
    if (Gt(ao, L2)) {
        int k = ao;
        do {
            --k;
            if (k <= an) break;
            if (Gt(s[k], ChordValueAt(s, k, an, ao))) ao = k;
        } while (Gt(k, L2));
    }
}

LobeVerdict MeasureLobes(const COneBasedNumericArray<double>& s,
                         const COneBasedNumericArray<double>& extended,
                         const COneBasedNumericArray<double>& negatedExtended, TOutput& o, double o0,
                         double v0, double h0, double ustart, double ustep) {
    const int n = s.Count();
    auto index = [&](double x) { return (x - ustart) / ustep + 1; };
    // Windows kept inside the curve, so the five-point tests read no point
    // outside it.
    const int vr = Round(v0);
    int f = 0;
    for (int i = std::max(Round(o0) + 2, 3); i <= std::min(vr - 1, n - 2) && f == 0; ++i)
        if (Le(s[i - 2], s[i - 1]) && Le(s[i - 1], s[i]) && Ge(s[i], s[i + 1]) && Ge(s[i + 1], s[i + 2])) f = i;
    int r = 0;
    for (int i = std::max(vr, 3); i <= std::min(Round(h0) - 3, n - 2) && r == 0; ++i)
        if (Ge(s[i - 2], s[i - 1]) && Ge(s[i - 1], s[i]) && Le(s[i], s[i + 1]) && Le(s[i + 1], s[i + 2])) r = i;
    if (f == 0 || r == 0) return LobeVerdict::NoLobes;

    const double ox = index(o.baseStartVoltage);
    const double hx = index(o.baseEndVoltage);
    // A base that does not reach from inside the curve forward over the
    // peak gives no chord.
    if (!(ox >= 1 && hx <= n && hx > ox)) return LobeVerdict::NoLobes;
    const double t = Interpolated(s, ox);
    const double u = Interpolated(s, hx);
    auto B = [&](double x) { return t + (x - ox) * (u - t) / (hx - ox); };

    o.peakHeight = s[f] - s[r];
    o.diffFirstDeriv = s[f] - B(f) + B(r) - s[r];

    // The zero crossing near the peak voltage; without a change of sign
    // there the lobes do not straddle the base.
    double xc = 0.0;
    bool crossed = false;
    for (int k = std::max(vr - 5, 1); k < vr + 5 && k + 1 <= n; ++k) {
        if (Sign(s[k + 1] - B(k + 1), -1) != Sign(s[k] - B(k), -1)) {
            const double d1 = s[k] - B(k);
            const double d2 = s[k + 1] - B(k + 1);
            xc = std::fabs(d1 / (d2 - d1)) + k;
            crossed = true;
            break;
        }
    }
    if (!crossed) return LobeVerdict::NotStraddling;

    const double a1 = AreaAbove(extended, ox, t, xc, B(xc));
    const double a2 = AreaAbove(negatedExtended, xc, -B(xc), hx, -u);
    o.peakArea = (a1 + a2) * ustep;
    drivers::SetTwoPointBase(o, TPoint{o.baseStartVoltage, t}, TPoint{o.baseEndVoltage, u});

    const double m1 = index((o.baseStartVoltage + o.peakVoltage) / 2);
    const double m2 = index((o.peakVoltage + o.baseEndVoltage) / 2);
    if (Lt(B(m1), s[Round(m1)]) && Gt(B(m2), s[Round(m2)])) return LobeVerdict::Kept;
    return LobeVerdict::NotStraddling;
}

void EvaluateLobePairs(const COneBasedNumericArray<double>& s, const TResultList& results,
                       TOutputList& outputs, const TSubstanceList& chain,
                       const TSubstanceList& substances, double ustart, double ustep, int traceFlags,
                       TResultList*& keptResults, TOutputList*& keptOutputs, TMessageList& messages,
                       TDebugList& debug) {
    const bool trace = (traceFlags & TraceDoAC2) != 0;
    const int n = s.Count();
    auto index = [&](double x) { return (x - ustart) / ustep + 1; };
    auto X = [&](int i) { return (i - 1) * ustep + ustart; };

    Curve extended(s);
    extended.PadRight(kAreaPadding, 0.0);
    Curve negatedExtended(extended);
    for (double& y : negatedExtended) y = -y;

    TPositionList dropped;
    int a = 2;  // no base starts before the end of the one before
    for (int j = 1; j <= outputs.Count(); ++j) {
        TOutput& o = outputs[j];
        const TSubstance* S = FindSubstance(debug, &chain, o.substanceName);
        if (S == nullptr) {
            dropped.AppendTo(j);
            continue;
        }
        const double o0 = index(o.baseStartVoltage);
        const double v0 = index(o.peakVoltage);
        const double h0 = index(o.baseEndVoltage);
        if (S->baseLineType == 1) {
            int an = std::max(Round(o0), a);
            int ao = Round(h0);
            // A start carried past the end leaves no chord to refine.
            if (ao <= an || ao > n) {
                dropped.AppendTo(j);
                continue;
            }
            WidenBase(s, a, an, ao);
            TangentBase(s, a, an, ao);
            CutBase(s, v0, an, ao);
            a = ao;
            o.baseStartVoltage = X(an);
            o.baseEndVoltage = X(ao);
            if (trace)
                TraceLine(debug, u"start, end (pts/U)= %s", an, ao, o.baseStartVoltage, o.baseEndVoltage);
        } else {
            a = CeilToInt(h0);
        }
        switch (MeasureLobes(s, extended, negatedExtended, o, o0, v0, h0, ustart, ustep)) {
            case LobeVerdict::Kept:
                break;
            case LobeVerdict::NoLobes:
                dropped.AppendTo(j);
                break;
            case LobeVerdict::NotStraddling:
                if (trace)
                    TraceLine(debug, u"Removed peak, ustart, uend = %s", o.baseStartVoltage, o.baseEndVoltage);
                AddMessage(messages, trel::kMessageWarning, 10010,
                           {CWide(o.substanceName == nullptr ? u"" : o.substanceName)});
                dropped.AppendTo(j);
                break;
        }
    }

    OwnedResults shaped;
    OwnedOutputs shapedOutputs;
    RemoveResults(&results, &dropped, shaped.p);
    RemoveOutputs(&outputs, &dropped, shapedOutputs.p);

    TPositionList low;
    for (int k = 1; k <= shapedOutputs.p->Count(); ++k) {
        const TOutput& o = (*shapedOutputs.p)[k];
        const TSubstance* S = FindSubstance(debug, &substances, o.substanceName);
        if (S != nullptr && Gt(S->Ithr, o.peakHeight)) {
            AddMessage(messages, trel::kMessageWarning, 10011,
                       {CWide(o.substanceName == nullptr ? u"" : o.substanceName), CWide(o.peakHeight),
                        CWide(S->Ithr)});
            low.AppendTo(k);
        }
    }
    OwnedResults kept;
    OwnedOutputs keptOut;
    RemoveResults(shaped.p, &low, kept.p);
    RemoveOutputs(shapedOutputs.p, &low, keptOut.p);
    keptResults = kept.Release();
    keptOutputs = keptOut.Release();
}

void DoAC2(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
           TSubstanceList* substances, int16_t preSmoothLevel, int traceFlags,
           TResultList*& results, TOutputList*& outputs, COneBasedNumericArray<double>*& smoothed,
           COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug,
           double ustart, double ustep) {
    const bool trace = (traceFlags & TraceDoAC2) != 0;
    Checked(substances).Count();
    for (const TSubstance& s : *substances) {
        if (s.baseLineType != 1 && s.baseLineType != 2) {
            AddMessage(messages, trel::kMessageError, 20011);
            return;
        }
    }
    // Each lobe pair gets a base of its own; the integral's peaks are found
    // whatever their height (the threshold applies to the lobes).
    for (TSubstance& s : *substances) s.singleBase = 1;
    OwnedSubstances chain;
    CopySubstances(substances, chain.p);
    for (TSubstance& s : *chain.p) s.Ithr = 0;

    OwnedCurve p;
    if (!CleanCurve(context, curve, true, preSmoothLevel, traceFlags, trace, spikes, p.p, messages, debug)) return;

    OwnedCurve d0;
    OwnedCurve d1;
    Smooth(context, p.p, traceFlags, d0.p, d1.p, messages, debug, ustep);
    // Too few points to smooth (20017 recorded): nothing to evaluate.
    if (d1.p == nullptr) return;
    const int hwfil = context.HWFIL;

    const double offset = Ac2Offset(*d0.p, *d1.p);
    if (trace) TraceLine(debug, u"offset= %s", offset);

    OwnedCurve q(new Curve(*p.p));
    for (double& y : *q.p) y = y - offset;
    OwnedCurve integral;
    RunningIntegral(q.p, integral.p);
    // A sum of values near the ends of the double range overflows.
    if (RefuseNonFinite(*integral.p, CurveStage::Integral, messages, true, context.ResampleFactor)) return;

    OwnedResults found;
    OwnedOutputs foundOutputs;
    OwnedCurve trelSmoothed;
    OwnedPositions trelSpikes;
    DoTrel(context, integral.p, chain.p, preSmoothLevel, traceFlags, ustart, ustep, found.p, foundOutputs.p,
           trelSmoothed.p, trelSpikes.p, messages, debug);

    // The lobes are measured on the smoothed curve itself: the same smoothing
    // of p as above, so its result and margin are taken over.
    smoothed = d0.Release();
    context.HWFIL = hwfil;
    // No peak list from the integral (DoTrel recorded why): nothing to measure.
    if (found.p == nullptr || foundOutputs.p == nullptr) return;

    EvaluateLobePairs(*smoothed, *found.p, *foundOutputs.p, *chain.p, *substances, ustart, ustep, traceFlags,
                      results, outputs, messages, debug);
}
