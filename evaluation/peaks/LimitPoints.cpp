/*
 * Checks and corrects the left and right limits of found peaks in three stages, each reading one
 * result list and producing a new one for the next. The first stage treats each peak on its own:
 * it walks from the maximum along ds0 to pull the limits in, uses ds1 for shoulders, and drops
 * peaks that end up too narrow. The second goes through neighbouring pairs, cuts overlaps at one
 * common point and marks in the limit modes whether the pair shares a base line. Peaks to be
 * dropped are only noted by position during a stage and removed at its end, so indices stay valid
 * while it runs.
 */
#include "evaluation/peaks/LimitPoints.h"

#include <algorithm>
#include <cmath>

#include "containers/BasicString.h"
#include "evaluation/peaks/BellShape.h"
#include "evaluation/peaks/ResultListGuard.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

using peaks::ResultListGuard;

namespace {

using Curve = COneBasedNumericArray<double>;

// Called inside the loops at the point of use, so a null curve throws only once there is a peak or
// pair that needs it; an empty list passes without touching the curves.
const Curve& Data(const Curve* curve) {
    if (curve == nullptr) throw "COneBasedArray::const operator[] () invalid pointer";
    return *curve;
}

// "<name> foot left changed from/to: {old, new}".
void TraceFoot(TDebugList& debug, const TResult& r, const char16_t* label, double from, double to) {
    CBasicString<char16_t> line(r.substanceName);
    line += label;
    line += from;
    line += u", ";
    line += to;
    line += u"}";
    PushLine(debug, line.CopyToNewArray());
}

// Stage 1 on one peak: in holds the limits as they came, r is its copy.
// Returns whether the peak is wide enough to stay.
bool PullInLimits(const Curve& d0, const Curve& d1, const TResult& in, TResult& r, bool trace,
                  TDebugList& debug) {
    // Taken from in, not from r: the walks and the shoulder test below keep working with the
    // limits as they came, even after r has been changed.
    const double LF = in.limitXFrontCoarse;
    const double LR = in.limitXRearCoarse;

    // Front: off the left end of a flat top, down the flank, then past the
    // valley while the curve stays convex.
    int a = in.peakXCoarse;
    while (a > LF && peaks::Ge(d0[a - 1], d0[a])) --a;
    // The jump may land at or beyond LF; then neither of the next two walks runs and the front
    // limit stays as it came.
    a = a - 2;
    while (a > LF && peaks::Le(d0[a - 1], d0[a])) --a;
    while (a > LF && peaks::Ge(d0[a - 1], d0[a]) && peaks::Gt(d0[a + 1] + d0[a - 1] - 2 * d0[a], 0)) --a;
    // A walk that stopped before reaching LF gives two points back towards the maximum: with LF =
    // 20 and a stop at a = 30, the front limit becomes 32. A walk that ran all the way to LF
    // changes nothing.
    if (a > LF) {
        r.limitXFrontCoarse = a + 2;
        if (trace) TraceLine(debug, u"CheckLimitPoints: front limit changed to: %s", a + 2);
    }

    // Rear: the mirror image.
    a = in.peakXCoarse;
    while (a < LR && peaks::Le(d0[a], d0[a + 1])) ++a;
    a = a + 2;
    while (a < LR && peaks::Ge(d0[a], d0[a + 1])) ++a;
    while (a < LR && peaks::Le(d0[a], d0[a + 1]) && peaks::Gt(d0[a + 1] + d0[a - 1] - 2 * d0[a], 0)) ++a;
    if (a < LR) {
        r.limitXRearCoarse = a - 2;
        if (trace) TraceLine(debug, u"CheckLimitPoints: rear limit changed to: %s", a - 2);
    }

    // A slope of one sign all the way between the limits: a shoulder on the
    // flank of another peak. Its feet follow the extremes of ds1 beyond its
    // inflexion points.
    const int F = Round(LF);
    const int K = Round(LR);
    // Compares each step of ds0 with the next one; j reaches K only if no step between F and K
    // differs in sign from the one before it.
    int j = F + 1;
    while (j < K && peaks::ExactSign(d0[j] - d0[j - 1]) == peaks::ExactSign(d0[j + 1] - d0[j])) ++j;
    if (j == K) {
        if (trace) TraceLine(debug, u"Shoulder seen at: %s", K);
        // Looks outward from the front inflexion for the nearest strict local minimum of ds1. If
        // none turns up before F, the front limit keeps the value set above.
        for (j = in.inflexionXFrontCoarse - 1; j > F; --j) {
            if (peaks::Gt(d1[j - 1], d1[j]) && peaks::Lt(d1[j], d1[j + 1])) break;
        }
        if (j > F) {
            // Walks back from the minimum towards the inflexion while the increments of ds1 still
            // grow. With the minimum at 10, the inflexion at 15 and ds1 = 1, 1.2, 2, 2.5 from 10
            // on, the increments are 0.2, 0.8, 0.5, so a stops at 12.
            a = j + 1;
            while (a < in.inflexionXFrontCoarse && peaks::Lt(d1[a] - d1[a - 1], d1[a + 1] - d1[a])) ++a;
            const double from = r.limitXFrontCoarse;
            r.limitXFrontCoarse = a;
            if (trace) TraceFoot(debug, r, u" foot left changed from/to: {", from, a);
        }
        // On this side the slope recovers after the rear inflexion, so the search is for a local
        // maximum of ds1, again followed by a walk back towards the inflexion.
        for (j = in.inflexionXRearCoarse + 1; j < K; ++j) {
            if (peaks::Lt(d1[j - 1], d1[j]) && peaks::Gt(d1[j], d1[j + 1])) break;
        }
        if (j < K) {
            a = j - 1;
            while (a > in.inflexionXRearCoarse && peaks::Lt(d1[a + 1] - d1[a], d1[a] - d1[a - 1])) --a;
            const double from = r.limitXRearCoarse;
            r.limitXRearCoarse = a;
            if (trace) TraceFoot(debug, r, u" foot right changed from/to: {", from, a);
        }
    }

    // Measured on the corrected limits: 32 and 36 are too close, 32 and 37 just suffice.
    if (peaks::Lt(r.limitXRearCoarse - r.limitXFrontCoarse, 5)) {
        if (trace) {
            CBasicString<char16_t> line(u"Peak too narrow, eliminated: ");
            line += r.substanceName;
            PushLine(debug, line.CopyToNewArray());
        }
        return false;
    }
    return true;
}

// Strict on both sides, so a flat bottom such as 5, 3, 3, 4 has no local minimum here.
bool LocalMinimum(const Curve& y, int j) { return peaks::Gt(y[j - 1], y[j]) && peaks::Lt(y[j], y[j + 1]); }

// The point where neighbours d and e are split: the lowest point between
// their maxima when the overlap lies between them, else the steepest point
// after d's maximum; the midpoint of the maxima when there is none.
int SplitPoint(const Curve& d0, const Curve& d1, const TResult& d, const TResult& e, bool trace,
               TDebugList& debug) {
    const int lf = Round(e.limitXFrontCoarse);
    const int lr = Round(d.limitXRearCoarse);
    const int midpoint = Round((d.peakXCoarse + e.peakXCoarse) * 0.5);
    // True when neither overlapping limit reaches past the other peak's maximum. The scan then
    // takes the first local minimum after d's maximum.
    if (lf >= d.peakXCoarse && lr <= e.peakXCoarse) {
        if (trace && lf < lr) TraceLine(debug, u"Search lowest point, offset=: %s", lf - 1);
        int m = midpoint;
        for (int j = d.peakXCoarse + 1; j < e.peakXCoarse; ++j) {
            if (LocalMinimum(d0, j)) {
                m = j;
                break;
            }
        }
        if (trace) TraceLine(debug, u"x (lowest y)=%s", m);
        return m;
    }
    // A limit reaches past the neighbour's maximum, so the split follows the slope instead: the
    // first local maximum of |ds1|, whatever its sign. Values 0, 2, 5, 3 from d's maximum on put
    // the split at the 5.
    int m = midpoint;
    for (int c = d.peakXCoarse; c <= e.peakXCoarse; ++c) {
        if (peaks::Lt(std::fabs(d1[c - 1]), std::fabs(d1[c])) && peaks::Gt(std::fabs(d1[c]), std::fabs(d1[c + 1]))) {
            m = c;
            break;
        }
    }
    if (trace) TraceLine(debug, u"x-inflexion= %s", m);
    return m;
}

bool FusableType(int t) { return t == 1 || t == 3 || t == 5; }

// Stage 2 on the pair d, e = d + 1 of work (already split at m): do they
// share one base line?
bool FusedBase(const Curve& d0, const TSubstanceList* substances, const TResult& d,
               const TResult& e, int m, bool trace, TDebugList& debug) {
    const double x1 = d.limitXFrontCoarse;
    const double x2 = e.limitXRearCoarse;
    const double y1 = d0[Round(x1)];
    const double y2 = d0[Round(x2)];
    const double hd = d.peakYCoarse - (y2 - y1) * (d.peakXCoarse - x1) / (x2 - x1);
    const double he = e.peakYCoarse - (y2 - y1) * (e.peakXCoarse - x1) / (x2 - x1);
    const double v = d0[m];

    // A common base line must not cut through the data between the maxima.
    const int r1 = Round(x1);
    const int r2 = Round(x2);
    bool cut = false;
    for (int p = Round(d.peakXCoarse) + 1; p <= e.peakXCoarse; ++p) {
        // With feet at 10 and 50 and heights 10 and 20 there, the line at p = 30 is 10 + 10 * 20 /
        // 40 = 15, so a data value of 14 counts as a cut.
        const double line = d0[r1] + (d0[r2] - d0[r1]) * (p - r1) / (r2 - r1);
        if (peaks::Lt(d0[p], line)) {
            cut = true;
            break;
        }
    }
    if (cut && trace) TraceText(debug, u"CheckLimitPoints: basline cut, not fused");

    // A peak without a substance of the list (never in the chain) cannot
    // share a base line: its type is unknown.
    const TSubstance* sd = FindSubstance(debug, substances, d.substanceName);
    const TSubstance* se = FindSubstance(debug, substances, e.substanceName);
    if (sd == nullptr || se == nullptr) return false;
    // This test and the singleBase test come before the one for fused ions, so a fused ion cannot
    // override unequal types or a substance that demands its own base.
    if (!FusableType(sd->baseLineType) || se->baseLineType != sd->baseLineType) return false;
    if (sd->singleBase == 1 || se->singleBase == 1) return false;
    // A fused ion is accepted even if the line cuts the data. Otherwise the valley must exceed 5 %
    // of the smaller height: for 95 and 60, more than 3.
    return HasFusedIon(substances, d.substanceName, debug, e.substanceName) ||
           (!cut && peaks::Gt(v, Min(hd, he) * 0.05));
}

}  // namespace

bool IsInList(int key, const TPositionList& list) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

void CheckLimitPoints1(const COneBasedNumericArray<double>* ds1, TResultList*& out,
                       const COneBasedNumericArray<double>* ds0, const TResultList* peaks,
                       bool trace, TDebugList& debug) {
    // The copy takes the changes while peaks stays as it came, which PullInLimits relies on to
    // read the incoming limits.
    ResultListGuard work(peaks::CopyResults(peaks));
    TPositionList dropped;
    for (int e = 1; e <= work->Count(); ++e) {
        if (!PullInLimits(Data(ds0), Data(ds1), (*peaks)[e], (*work)[e], trace, debug)) dropped.AppendTo(e);
    }
    out = peaks::WithoutPositions(work.Get(), dropped);
}

void CheckLimitPoints2(const COneBasedNumericArray<double>* ds0,
                       const COneBasedNumericArray<double>* ds1, const TResultList* peaks,
                       const TSubstanceList* substances, bool trace, TResultList*& out,
                       TDebugList& debug) {
    ResultListGuard work(peaks::CopyResults(peaks));
    TPositionList dropped;
    const int n = work->Count();
    for (int i = 1; i < n; ++i) {
        const Curve& d0 = Data(ds0);
        TResult& d = (*work)[i];
        TResult& e = (*work)[i + 1];
        // An overlap of one point is tolerated: a rear limit of 50 against a front limit of 49 is
        // left alone, against 48 it is examined. Fused ions are examined even without overlap.
        const bool examine = peaks::Gt(d.limitXRearCoarse - e.limitXFrontCoarse, 1) ||
                             HasFusedIon(substances, d.substanceName, debug, e.substanceName);
        if (examine) {
            if (trace) TraceLine(debug, u"Overlap= %s", d.limitXRearCoarse, e.limitXFrontCoarse);
            // Must run before the two assignments below, because SplitPoint chooses its search by
            // the limits that still overlap.
            const int m = SplitPoint(d0, Data(ds1), d, e, trace, debug);
            d.limitXRearCoarse = m;
            e.limitXFrontCoarse = m;
            if (FusedBase(d0, substances, d, e, m, trace, debug)) {
                // Mode -2 on both sides of the split marks a common base line, -1 a split without
                // one; a pair that was not examined keeps its modes.
                d.limitModeRear = -2;
                e.limitModeFront = -2;
                if (trace) TraceLine(debug, u"Fused base found, peakno %s", i, i + 1);
            } else {
                d.limitModeRear = -1;
                e.limitModeFront = -1;
            }
        }
        // The maximum must lie strictly between the limits.
        if (!(peaks::Lt(d.limitXFrontCoarse, d.peakXCoarse) && peaks::Lt(d.peakXCoarse, d.limitXRearCoarse))) {
            if (trace) TraceLine(debug, u"CheckLimitPoints: Peak deleted: %s", d.limitXFrontCoarse, d.limitXRearCoarse);
            // With peak i gone, the sides facing it no longer border a split, so their modes
            // return to 1; the limit positions themselves stay. A predecessor already dropped
            // needs no update.
            if (i > 1 && !IsInList(i - 1, dropped)) (*work)[i - 1].limitModeRear = 1;
            e.limitModeFront = 1;
            dropped.AppendTo(i);
        }
    }
    out = peaks::WithoutPositions(work.Get(), dropped);
}

void CheckLimitPoints(TDebugList& debug, CTrelEvaluation& context,
                      const COneBasedNumericArray<double>* ds0,
                      const COneBasedNumericArray<double>* ds1, const TResultList* peaks,
                      const TSubstanceList* substances, int traceFlags, TResultList*& out,
                      TMessageList& messages) {
    const bool trace = (traceFlags & TraceCheckLimitPoints) != 0;
    if (trace) {
        TraceText(debug, u"CheckLimitPoints In:");
        DumpResults(debug, peaks);
    }
    // Each guard owns one intermediate list, so a throw in a later stage frees the earlier ones.
    ResultListGuard first;
    CheckLimitPoints1(ds1, first.Slot(), ds0, peaks, trace, debug);
    if (trace) {
        TraceText(debug, u"CheckLimitPoints1 res=");
        DumpResults(debug, first.Get());
    }
    ResultListGuard second;
    // Needs the limits already pulled in by the first stage, since the overlap is measured between
    // them.
    CheckLimitPoints2(ds0, ds1, first.Get(), substances, trace, second.Slot(), debug);
    if (trace) {
        TraceText(debug, u"CheckLimitPoints2 res=");
        DumpResults(debug, second.Get());
    }
    ResultListGuard third;
    CheckLimitPoints3(ds0, ds1, context, second.Get(), trace, third.Slot(), messages, debug);
    if (trace) {
        TraceText(debug, u"CheckLimitPoints Out:");
        DumpResults(debug, third.Get());
    }
    // Assigned only after all stages succeeded; if one throws, the caller's out is unchanged.
    out = third.Release();
}
