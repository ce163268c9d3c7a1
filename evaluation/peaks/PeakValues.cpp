/*
 * Measures peaks against their base lines: where the maximum lies above a sloping base, and the
 * height, area and derivative span. CorrectPeakMax writes maxPeakX and maxPeakY, and GetOutValues
 * reads them for the height, so a correction has to run first to count. Areas are summed step by
 * step with SegmentArea, while BaseLineWalk supplies the base value at each position. Both chain
 * steps work on copies and leave the input list unchanged.
 */
#include "evaluation/peaks/PeakValues.h"

#include <cmath>
#include <memory>

#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/peaks/ResultListGuard.h"
#include "evaluation/peaks/SpecialBase.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

using peaks::Gt;
using peaks::Le;
using peaks::Lt;
using peaks::ResultListGuard;

namespace {

using Curve = COneBasedNumericArray<double>;

template <class Better>
int ArgBest(const Curve* a, Better better) {
    if (a == nullptr || a->Count() == 0) return 0;
    double best = (*a)[1];
    int p = 1;
    for (int i = 2; i <= a->Count(); ++i) {
        // Only a strictly better value replaces best, so equal values keep the earliest position:
        // {1, 3, 3} gives 2.
        if (better((*a)[i], best)) {
            p = i;
            best = (*a)[i];
        }
    }
    return p;
}

}  // namespace

int ArgMaxTolerant(const COneBasedNumericArray<double>* a) {
    return ArgBest(a, [](double x, double best) { return peaks::Gt(x, best); });
}
int ArgMinTolerant(const COneBasedNumericArray<double>* a) {
    return ArgBest(a, [](double x, double best) { return peaks::Lt(x, best); });
}

double SegmentArea(double y1, double y2, double b1, double b2) {
    // l is the height above the base at the end minus the height at the start. It divides only
    // where the data cross the base; with both ends below it can be 0, so that case returns first.
    const double l = y2 + (b1 - b2 - y1);
    const bool startBelow = Le(y1, b1);
    const bool endBelow = Le(y2, b2);
    if (startBelow && endBelow) return 0.0;
    // The part above the base is a triangle. With y 0 to 3 over a flat base of 1, the crossing
    // lies at 1/3 and the area is (1 - 1/3) * 1 = 2/3.
    if (startBelow) return (1 - (b1 - y1) / l) * ((y2 - b2) * 0.5);
    if (endBelow) return ((b1 - y1) * 0.5 * (y1 - b1)) / l;
    return (y1 - b1 + y2 - b2) * 0.5;
}

double PeakAreaBetween(const TResult& peak, const COneBasedNumericArray<double>* data) {
    Checked(data).Count();
    const Curve& y = *data;
    const TBaseLine& base = peak.baseLine;
    BaseLineWalk walk(base);
    auto B = [&walk](double x) { return walk.At(x); };
    const double a = base.startX;
    const double b = base.endX;
    const int ca = CeilToInt(a);
    const int fb = FloorToInt(b);
    if (fb < ca && a <= b) {
        // Both ends inside one segment: the one interval between them, with
        // the data interpolated at both ends.
        const int f = fb;
        // SegmentArea assumes width 1. Multiplying data and base by w scales the area by w, which
        // gives the area of the narrower piece. For a = 3.2 and b = 3.7, f is 3 and w is 0.5.
        const double w = b - a;
        const double ya = y[f] + (a - f) * (y[f + 1] - y[f]);
        const double yb = y[f] + (b - f) * (y[f + 1] - y[f]);
        return SegmentArea(w * ya, w * yb, w * B(a), w * B(b));
    }
    double sum = 0.0;
    // Whole steps come first and the fractional ends are added after them; with ca equal to fb
    // there is no whole step.
    if (ca <= fb - 1) {
        // The base at the end of one segment is the base at the start of the next.
        double bk = B(ca);
        for (int k = ca; k <= fb - 1; ++k) {
            const double next = B(k + 1);
            sum = sum + SegmentArea(y[k], y[k + 1], bk, next);
            bk = next;
        }
    }
    // Runs only for a fractional start, so y[ca - 1] is not read when the base begins on a point.
    // A start of 3.25 adds a piece of width 0.75. B goes back to a here, which makes the walk
    // start over.
    if (Lt(a, std::ceil(a))) {
        const double w = ca - a;
        const double ya = y[ca - 1] + (a - (ca - 1)) * (y[ca] - y[ca - 1]);
        sum = sum + SegmentArea(w * ya, w * y[ca], w * B(a), w * B(ca));
    }
    // The same guard at the rear keeps y[fb + 1] from being read when the base ends exactly on the
    // last point.
    if (Gt(b, std::floor(b))) {
        const double w = b - fb;
        const double yb = y[fb] + w * (y[fb + 1] - y[fb]);
        sum = sum + SegmentArea(w * y[fb], w * yb, w * B(fb), w * B(b));
    }
    return sum;
}

double RangeSpan(const COneBasedNumericArray<double>* a, double x0, double x1) {
    std::unique_ptr<Curve> s(Checked(a).Take(CeilToInt(x0), FloorToInt(x1)));
    // For an empty range both positions are 0, and indexing with 0 raises the error. Limits 2.3
    // and 5.8 take elements 3 to 5.
    return (*s)[ArgMaxTolerant(s.get())] - (*s)[ArgMinTolerant(s.get())];
}

COneBasedNumericArray<int>* FloorDivide(const COneBasedNumericArray<double>* a, double divisor) {
    Checked(a).Count();
    Curve copy(*a);
    copy.DivideValue(divisor);
    auto result = std::make_unique<COneBasedNumericArray<int>>();
    result->reserve(copy.size());
    // Rounds down, not toward zero: -3 divided by 2 becomes -2.
    for (double v : copy) result->AppendTo(FloorToInt(v));
    return result.release();
}

void CorrectPeakMax(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                    const TResultList* peaks, int traceFlags, TResultList*& out,
                    TMessageList& messages, TDebugList& debug) {
    const bool trace = (traceFlags & TraceCorrectPeakMax) != 0;
    const int h = context.HWFIL;
    out = new TResultList();
    if (trace) {
        TraceText(debug, u"CorrectPeakMax In: ");
        DumpResults(debug, peaks);
    }
    const int count = Checked(peaks).Count();
    const int n = Checked(ds0).Count();
    out->reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        TResult r;
        CopyResult(r, (*peaks)[i]);
        // out reserved room for every peak: the append cannot fail, so the
        // list owns the copy from here on.
        out->AppendTo(r);
        TResult& c = (*out)[out->Count()];
        // GetSpecBase places the maximum of these types together with their base, so their values
        // stay as copied.
        if (c.baseLineType >= 7 && c.baseLineType <= 14) continue;
        int j = CeilToInt(c.baseLine.startX);
        int e = FloorToInt(c.baseLine.endX);
        if (j < h) j = h;
        if (e > n - h) e = n - h + 1;
        std::unique_ptr<Curve> l(ds0->Take(j, e));
        BaseLineWalk walk(c.baseLine);
        // l now holds heights above the base, so a sloping base no longer shifts the top. Its
        // element d belongs to index j + d - 1.
        for (int k = j; k <= e; ++k) (*l)[k - j + 1] = (*l)[k - j + 1] - walk.At(k);
        if (trace) TraceLine(debug, u"CorrectPeakMax: {x1,x2}= %s", j, e);
        const int d = ArgMaxTolerant(l.get());
        // A largest height at either edge is no top inside the base, so the copied maximum stays.
        if (j + d - 1 == j || j + d - 1 == e) continue;
        double x = 0.0;
        double y = 0.0;
        // Fits only where two points lie on both sides of d; nearer the edge the fit would move
        // its window off d, so the point itself is taken.
        if (d > 2 && d < l->Count() - 1) {
            FitLocalExtremum(d, l.get(), x, y, messages);
        } else {
            x = d;
            y = (*l)[d];
        }
        // Back from positions in l to curve indices: j = 40 and x = 6.5 give 45.5. The base value
        // there is added again because y is a height.
        c.maxPeakX = j - 1 + x;
        c.maxPeakY = walk.At(j + x - 1) + y;
        if (trace)
            TraceLine(debug, u"Max changed from: peakxc, peakyc, peakmax-x, peakmax-y = %s", c.peakXCoarse,
                      c.peakYCoarse, c.maxPeakX, c.maxPeakY);
    }
}

void GetOutValues(const COneBasedNumericArray<double>* ds0,
                  const COneBasedNumericArray<double>* ds1, const TResultList* peaks,
                  TResultList*& out) {
    ResultListGuard copy(peaks::CopyResults(peaks));
    // The caller's pointer gets the list before the loop, so the list is not lost when an area or
    // span throws.
    out = copy.Release();
    for (TResult& r : *out) {
        r.peakHeight = r.maxPeakY - BaselineValueAt(r.baseLine, r.maxPeakX);
        r.peakArea = PeakAreaBetween(r, ds0);
        r.diffFirstDeriv = RangeSpan(ds1, r.baseLine.startX, r.baseLine.endX);
    }
}
