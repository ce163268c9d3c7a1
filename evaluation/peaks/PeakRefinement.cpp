// RefineP: fine inflexion points on ds1 and the peak maximum on ds0.
#include <cmath>

#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/peaks/ResultListGuard.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

using peaks::ResultListGuard;

namespace {

bool StrictlyInside(double p, const TResult& r) {
    return p > r.inflexionXFrontFine && p < r.inflexionXRearFine;
}

// Places the maximum of peak i of work; false when it cannot be placed
// strictly between the fine inflexion points.
bool RefineOne(CTrelEvaluation& context, const COneBasedNumericArray<double>& ds0,
               const COneBasedNumericArray<double>& ds1, TResultList& work, int i, bool trace,
               TMessageList& messages, TDebugList& debug) {
    TResult& r = work[i];
    const int h = context.HWFIL;
    const int len0 = ds0.Count();

    FitLocalExtremum(r.inflexionXFrontCoarse, &ds1, r.inflexionXFrontFine, r.inflexionYFrontFine,
                     messages);
    FitLocalExtremum(r.inflexionXRearCoarse, &ds1, r.inflexionXRearFine, r.inflexionYRearFine,
                     messages);

    // Fits over values near the ends of the double range give no position
    // (NaN or infinity): such a peak has no place for its maximum.
    if (!std::isfinite(r.inflexionXFrontFine) || !std::isfinite(r.inflexionXRearFine) ||
        !std::isfinite(r.inflexionYFrontFine) || !std::isfinite(r.inflexionYRearFine)) {
        if (trace) {
            TraceLine(debug, u"RefineP: Peak rejected infl,peak,infr= %s", r.inflexionXFrontCoarse, 0,
                      r.inflexionXRearCoarse);
        }
        return false;
    }

    // The maximum lies about where ds1 passes the mean of its two extremes.
    int jrm = FloorToInt((r.inflexionXFrontFine + r.inflexionXRearFine) * 0.5);
    const double drm = (r.inflexionYRearFine + r.inflexionYFrontFine) * 0.5;
    while (jrm > h && peaks::Gt(drm, ds1[jrm])) --jrm;
    while (jrm <= len0 - h && peaks::Lt(drm, ds1[jrm + 1])) ++jrm;
    if (jrm < r.inflexionXFrontFine || jrm > r.inflexionXRearFine) {
        jrm = Round((r.inflexionXFrontCoarse + r.inflexionXRearCoarse) * 0.5);
        if (trace) TraceLine(debug, u"RefineP: jrm guessed from inflex. points: %s", jrm);
    }
    if (trace) TraceLine(debug, u"jrm, drm = %s", jrm, drm);

    // Climb to the top; only a strictly higher neighbour moves p.
    int p = jrm;
    for (int pass = 0; pass < 20; ++pass) {
        if (p <= h || p >= len0 - h || !StrictlyInside(p, r)) break;
        if (peaks::Gt(ds0[p - 1], ds0[p])) --p;
        if (peaks::Gt(ds0[p + 1], ds0[p])) ++p;
    }
    // A peak on a slope may have no top of its own: climb its height above
    // the chord between the coarse inflexion points instead.
    if (peaks::Ge(r.inflexionXFrontFine, p) || peaks::Ge(p, r.inflexionXRearFine)) {
        p = jrm;
        for (int pass = 0; pass < 3; ++pass) {
            if (p <= h || p >= len0 - h) break;
            if (peaks::Gt(PeakChordDistance(&ds0, &work, i, p - 1), PeakChordDistance(&ds0, &work, i, p))) --p;
            if (peaks::Gt(PeakChordDistance(&ds0, &work, i, p + 1), PeakChordDistance(&ds0, &work, i, p))) ++p;
        }
    }
    r.peakXCoarse = p;
    r.peakYCoarse = ds0[p];
    if (trace) {
        TraceLine(debug, u"inflex l<peak<inflexr = %s", r.inflexionXFrontFine, r.peakXCoarse,
                  r.inflexionXRearFine);
    }
    if (peaks::Gt(p, r.inflexionXFrontFine) && peaks::Lt(p, r.inflexionXRearFine)) return true;

    // Last resort: the first largest height above the chord between the
    // rounded fine inflexion points.
    const int a = Round(r.inflexionXFrontFine);
    const int b = Round(r.inflexionXRearFine);
    p = a;
    for (int k = a + 1; k <= b; ++k) {
        if (peaks::Lt(ChordDistance(&ds0, a, b, p), ChordDistance(&ds0, a, b, k))) p = k;
    }
    if (StrictlyInside(p, r)) {
        r.peakXCoarse = p;
        r.peakYCoarse = ds0[p];
        return true;
    }
    if (trace) {
        TraceLine(debug, u"RefineP: Peak rejected infl,peak,infr= %s", r.inflexionXFrontCoarse, p,
                  r.inflexionXRearCoarse);
    }
    return false;
}

}  // namespace

void RefineP(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
             const COneBasedNumericArray<double>* ds1, const TResultList* peaks, int traceFlags,
             TResultList*& out, TMessageList& messages, TDebugList& debug) {
    const bool trace = (traceFlags & TraceRefineP) != 0;
    if (trace) {
        TraceText(debug, u"RefineP in=");
        DumpResults(debug, peaks);
    }
    ResultListGuard work(peaks::CopyResults(peaks));
    TPositionList rejected;
    for (int i = 1; i <= work->Count(); ++i) {
        if (ds0 == nullptr || ds1 == nullptr) throw "COneBasedArray::Count() invalid pointer";
        if (!RefineOne(context, *ds0, *ds1, *work, i, trace, messages, debug)) rejected.AppendTo(i);
    }
    ResultListGuard result(peaks::WithoutPositions(work.Get(), rejected));
    if (trace) {
        TraceText(debug, u"RefineP out=");
        DumpResults(debug, result.Get());
    }
    out = result.Release();
}
