// Technique "DoCPVS": each substance names a window of the preprocessed curve
// in which one stripping signal is measured above a horizontal base line.
#include <cmath>
#include <memory>
#include <utility>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/PeakChecks.h"
#include "evaluation/peaks/PeakValues.h"
#include "evaluation/pipeline/Cpvs.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

using Curve = COneBasedNumericArray<double>;
using Positions = COneBasedNumericArray<int>;

namespace {

const int kAutomatic = 15;
const int kManual = 16;
const int kAutomatic0 = 17;
const int kManual0 = 18;

bool Gt(double a, double b) { return IsGreater(a, b, 15) != 0; }
bool Lt(double a, double b) { return IsSmaller(a, b, 15) != 0; }

struct ResultOwner {
    TResult* p = nullptr;
    ResultOwner() = default;
    ResultOwner(const ResultOwner&) = delete;
    ResultOwner& operator=(const ResultOwner&) = delete;
    ~ResultOwner() { DeleteCpvsResult(p); }
};

}  // namespace

void DeleteCpvsResult(TResult*& result) {
    if (result == nullptr) return;
    delete[] result->substanceName;
    delete[] result->baseLine.functionPoints;
    delete result;
    result = nullptr;
}

void MirrorCpvsWindows(TSubstanceList& substances) {
    for (TSubstance& s : substances) {
        s.Tol = -s.Tol;
        if (Gt(s.Umid, s.Tol)) std::swap(s.Umid, s.Tol);
    }
}

void DoCPVS1(int a, int traceFlags, TResult*& result, double start, double end, TMessageList& messages,
             TDebugList& debug, const COneBasedNumericArray<double>* curve) {
    const int n = Checked(curve).Count();
    const Curve& c = *curve;
    const bool trace = (traceFlags & TraceDoCPVS1) != 0;
    const int e = Round(end);
    if (trace) TraceLine(debug, u"DoCPVS1 in: start0,end0,# data=%s", start, end, n);
    if (a < kAutomatic || a > kManual0) {
        AddMessage(messages, trel::kMessageError, 20014);
        return;
    }

    // Positions before the curve would count from its end (negative
    // positions do): they are refused like those behind it. Positions are
    // long long so that a saturated Round stays in range.
    auto at = [&c, n](long long k) -> double {
        if (k < 1) throw "Index out of range. Make sure that you pass a one based index!";
        if (k > n) throw "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";
        return c[static_cast<int>(k)];
    };

    double h = 0.0;
    double s1 = start;
    double e1 = end;
    if (a == kAutomatic || a == kAutomatic0) {
        // The first maximum of the window, then the first minimum after it:
        // the signal ends where the curve stops falling.
        const long long r = Round(start);
        long long j = r + 1;
        double g = at(j);
        for (long long k = r + 2; k <= e - 1LL; ++k)
            if (Gt(at(k), g)) {
                g = at(k);
                j = k;
            }
        long long q = j;
        for (long long k = j + 1; k <= e - 1LL; ++k)
            if (Lt(at(k), g)) {
                g = at(k);
                q = k;
            }
        s1 = start + 1;
        e1 = static_cast<double>(q);
        h = a == kAutomatic ? g : 0.0;
    } else {
        // The curve has no point before 1 nor after n.
        if (!(s1 >= 1)) s1 = 1;
        if (end >= n) e1 = n;
    }
    if (trace) TraceLine(debug, u"start,end= %s", s1, e1);
    // An empty or reversed window has no signal (and may lie off the curve).
    if (!(Round(e1) > Round(s1))) return;
    if (a == kManual) {
        // The curve at the window end, linearly interpolated.
        int m = FloorToInt(end);
        int t = CeilToInt(end);
        if (m >= n) m = n;
        if (t >= n) t = n;
        h = (e1 - m) * (c[t] - c[m]) + c[m];
    }

    auto r = std::make_unique<TResult>();
    std::unique_ptr<TPoint[]> points(new TPoint[2]{TPoint{s1, h}, TPoint{e1, h}});
    r->baseLine.startX = s1;
    r->baseLine.endX = e1;
    r->baseLine.functionPoints = points.get();
    r->baseLine.functionPointCount = 2;
    double area = 0.0;
    try {
        area = PeakAreaBetween(*r, curve);
    } catch (...) {
        r->baseLine.functionPoints = nullptr;
        throw;
    }
    points.release();
    ResultOwner owner;
    owner.p = r.release();

    long long p = Round(s1);
    double g = at(p);
    for (long long t = p; t <= e1; ++t)
        if (Lt(g, at(t))) {
            g = at(t);
            p = t;
        }

    owner.p->substanceName = DuplicateText(u"\"brightener\"");
    owner.p->baseLineType = a;
    owner.p->maxPeakX = static_cast<double>(p);
    owner.p->maxPeakY = at(p);
    owner.p->peakHeight = g - h;
    owner.p->peakArea = area;
    result = owner.p;
    owner.p = nullptr;
}

void DoCPVS(CTrelEvaluation& context, const TSubstanceList* substances, TResultList*& results,
            const COneBasedNumericArray<double>* curve, const COneBasedNumericArray<double>* second,
            int preSmoothLevel, int traceFlags, TOutputList*& outputs,
            COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
            TMessageList& messages, TDebugList& debug, double ustart, double ustep) {
    const bool trace = (traceFlags & TraceDoCPVS) != 0;
    // The preprocessing works in place on its own copy and hands that copy
    // over as the smoothed data: from then on the slot owns it.
    Checked(curve).Count();
    Curve* work = new Curve(*curve);
    try {
        PreprocessCPVS(context, traceFlags, static_cast<int16_t>(preSmoothLevel), work, second, smoothed, spikes,
                       messages, debug, ustep);
    } catch (...) {
        if (smoothed != work) delete work;
        throw;
    }
    if (smoothed != work) delete work;
    // The preprocessing refused a value it could not clean: nothing to measure.
    if (smoothed != nullptr && FirstNonFinite(*smoothed, true) != 0) return;

    results = new TResultList();
    outputs = new TOutputList();
    const int count = Checked(substances).Count();
    results->reserve(static_cast<std::size_t>(count));
    outputs->reserve(static_cast<std::size_t>(count));
    auto index = [ustart, ustep](double x) { return (x - ustart) / ustep + 1; };
    for (const TSubstance& s : *substances) {
        double start = s.Umid;
        double end = s.Tol;
        if (trace) TraceLine(debug, u"start,end,basetype = %s", s.Umid, s.Tol, s.baseLineType);
        if (s.baseLineType == kManual || s.baseLineType == kManual0) {
            start = s.manualStart;
            end = s.manualEnd;
        }
        ResultOwner r;
        DoCPVS1(s.baseLineType, traceFlags, r.p, index(start), index(end), messages, debug, smoothed);
        if (r.p == nullptr) continue;
        char16_t* name = DuplicateText(s.name);
        delete[] r.p->substanceName;
        r.p->substanceName = name;

        TOutput o;
        FillOutput(ustart, ustep, *r.p, o);
        o.diffFirstDeriv = 0.0;
        // Room for every substance was reserved: the appends cannot fail, and
        // the lists own the texts and points from here on.
        outputs->AppendTo(o);
        results->AppendTo(*r.p);
        delete r.p;
        r.p = nullptr;
    }
    if (trace) {
        TraceText(debug, u"DoCPVS: Out=\n");
        DumpResults(debug, results);
    }
}
