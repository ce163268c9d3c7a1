/*
 * Filters the finished peaks against the limits of their substances and turns peaks into output
 * records in x units. CheckPeaks copies the accepted peaks into a new list and runs its two later
 * groups of warnings on that list, so a rejected peak counts as absent there. BuildOutputs makes
 * one record per peak through FillOutput. New lists reach the caller's pointer before the work
 * that may throw, so the caller owns them even after a failure.
 */
#include "evaluation/peaks/PeakChecks.h"

#include <memory>

#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "evaluation/peaks/ResultListGuard.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "platform/wide_text.h"

using peaks::Eq;
using peaks::Le;
using peaks::ResultListGuard;

namespace {

using CWide = CBasicString<char16_t>;

bool SameName(const char16_t* a, const char16_t* b) {
    return trel::platform::WideCompareNoCase(a, b) == 0;
}


double Width(const TResult& r) { return r.baseLine.endX - r.baseLine.startX; }

}  // namespace

bool CompareBaseLines(const TBaseLine& a, const TBaseLine& b) {
    if (a.functionPointCount != b.functionPointCount) return false;
    if (Eq(a.startX, b.startX)) return false;
    if (Eq(a.endX, b.endX)) return false;
    for (int k = 0; k < a.functionPointCount; ++k) {
        // When either side has no point array, the ends alone decide and the result is true.
        if (a.functionPoints == nullptr || b.functionPoints == nullptr) break;
        if (Eq(a.functionPoints[k].x, b.functionPoints[k].x)) return false;
        if (Eq(a.functionPoints[k].y, b.functionPoints[k].y)) return false;
    }
    return true;
}

void CheckPeaks(const TResultList* peaks, const TSubstanceList* substances, int traceFlags,
                TResultList*& out, TNameList& names, TMessageList& messages, TDebugList& debug) {
    out = new TResultList();
    if ((traceFlags & TraceCheckPeaks) != 0) {
        TraceText(debug, u"CheckPeaks In: ");
        DumpResults(debug, peaks);
    }
    const int count = Checked(peaks).Count();
    out->reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const TResult& P = (*peaks)[i];
        const TSubstance& S = SubstanceOfPeak(debug, substances, P);
        const double w = Width(P);
        // The window for the maximum includes its ends: Umid 120 and Tol 5 accept 115 to 125,
        // compared with the same tolerance as the width and height limits.
        const double lo = S.Umid - S.Tol;
        const double hi = S.Tol + S.Umid;
        const bool accepted = Le(S.WMin, w) && Le(w, S.WMax) && Le(S.Ithr, P.peakHeight) &&
                              Le(lo, P.maxPeakX) && Le(P.maxPeakX, hi);
        if (accepted) {
            TResult copy;
            CopyResult(copy, P);
            out->AppendTo(copy);  // room reserved: cannot fail
            continue;
        }
        AddMessageValues(messages, trel::kMessageWarning, 10006, P.substanceName, P.peakXCoarse, S.WMin,
                         w, S.WMax, S.Ithr, P.peakHeight, lo, P.maxPeakX, hi);
        // A negative mode marks a limit that overlapped a neighbour. The name copy stays guarded
        // until push_back has succeeded; from then on names holds it.
        if (P.limitModeFront < 0 || P.limitModeRear < 0) {
            std::unique_ptr<char16_t[]> name(DuplicateText(P.substanceName));
            names.push_back(name.get());
            name.release();
        }
    }

    const TResultList& R = *out;
    // Pairs come from the accepted list, so two peaks become neighbours when the one between them
    // was rejected.
    for (int p = 1; p <= R.Count() - 1; ++p) {
        const TResult& A = R[p];
        const TResult& B = R[p + 1];
        const TSubstance& S = SubstanceOfPeak(debug, substances, A);
        if (ListsFusedIon(S, B.substanceName) && !CompareBaseLines(B.baseLine, A.baseLine))
            AddMessageValues(messages, trel::kMessageWarning, 10007, A.substanceName, B.substanceName);
    }

    Checked(substances).Count();
    for (const TSubstance& S : *substances) {
        bool found = false;
        // A substance whose peak was rejected above is not found here, so it gets 10005 on top of
        // the 10006 of its peak.
        for (const TResult& r : R) found = found || SameName(r.substanceName, S.name);
        if (!found) AddMessageValues(messages, trel::kMessageWarning, 10005, S.name);
    }
}

void FillOutput(double ustart, double ustep, const TResult& r, TOutput& o) {
    // Index 1 maps to ustart: with ustart -1 and ustep 0.5, index 3 gives (3 - 1) * 0.5 - 1 = 0.
    auto X = [&](double v) { return (v - 1) * ustep + ustart; };
    // Both copies are made before o is written, so a failed allocation frees them and leaves o as
    // it was.
    std::unique_ptr<char16_t[]> name(r.substanceName == nullptr ? nullptr : DuplicateText(r.substanceName));
    std::unique_ptr<TPoint[]> points;
    const int count = r.baseLine.functionPointCount;
    if (count > 0 && r.baseLine.functionPoints != nullptr) {
        points.reset(new TPoint[count]);
        for (int k = 0; k < count; ++k)
            points[k] = TPoint{X(r.baseLine.functionPoints[k].x), r.baseLine.functionPoints[k].y};
    }
    o.baseStartVoltage = X(r.baseLine.startX);
    o.peakVoltage = X(r.maxPeakX);
    o.baseEndVoltage = X(r.baseLine.endX);
    o.peakY = r.maxPeakY;
    o.peakHeight = r.peakHeight;
    o.peakArea = r.peakArea * ustep;
    // A slope per point step becomes a slope per x unit: with ustep 0.5, a span of 3 becomes 6.
    o.diffFirstDeriv = r.diffFirstDeriv / ustep;
    o.baseLineFunctionPointCount = count;
    if (points) o.baseLineFunctionPoints = points.release();
    o.substanceName = name.release();
}

void BuildOutputs(const TResultList* peaks, TOutputList*& out, double ustart, double ustep) {
    out = new TOutputList();
    const int count = Checked(peaks).Count();
    out->reserve(static_cast<std::size_t>(count));
    for (const TResult& r : *peaks) {
        TOutput o;
        FillOutput(ustart, ustep, r, o);
        out->AppendTo(o);  // room reserved: cannot fail
    }
}

void RunningIntegral(const COneBasedNumericArray<double>* x, COneBasedNumericArray<double>*& out) {
    const int count = Checked(x).Count();
    out = new COneBasedNumericArray<double>{0.0};
    // An empty curve has no first value to integrate from.
    (void)(*x)[-1];
    out->reserve(static_cast<std::size_t>(count));
    double s = 0.0;
    // The result has as many elements as x: {2, 4, 6} gives {0, 3, 8}, adding 3 for the first step
    // and 5 for the second.
    for (int i = 2; i <= count; ++i) {
        s = ((*x)[i] * 0.5 + (*x)[i - 1] * 0.5) + s;
        out->AppendTo(s);
    }
}
