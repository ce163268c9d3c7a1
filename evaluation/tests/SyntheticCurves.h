// Test harness of the peak chain: synthetic curves made of Gaussian peaks on
// a straight background, with their exact first derivative, and a fixture
// that runs single steps of the chain on a given smoothed curve ds0 and
// derivative ds1, so that each step is checked without the smoothing.
//
// Positions are one-based indices; the derivative is per index step, as the
// smoothing leaves it.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"
#include "evaluation/peaks/LimitPoints.h"
#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/PeakChain.h"

namespace synthetic {

using Curve = COneBasedNumericArray<double>;

struct Gaussian {
    double height;
    double centre;
    double sigma;
};

// y(x) = offset + slope x + sum of height exp(-(x - centre)^2 / (2 sigma^2)).
struct GaussianCurve {
    int n = 0;
    double offset = 0.0;
    double slope = 0.0;
    std::vector<Gaussian> peaks;

    double Value(double x) const {
        double y = offset + slope * x;
        for (const Gaussian& g : peaks) {
            const double z = (x - g.centre) / g.sigma;
            y += g.height * std::exp(-0.5 * z * z);
        }
        return y;
    }
    double Derivative(double x) const {
        double d = slope;
        for (const Gaussian& g : peaks) {
            const double z = (x - g.centre) / g.sigma;
            d += -g.height * z / g.sigma * std::exp(-0.5 * z * z);
        }
        return d;
    }
    // Values at the positions 1..n.
    Curve Samples() const {
        Curve c;
        for (int i = 1; i <= n; ++i) c.AppendTo(Value(i));
        return c;
    }
    Curve DerivativeSamples() const {
        Curve c;
        for (int i = 1; i <= n; ++i) c.AppendTo(Derivative(i));
        return c;
    }
};

// A substance in index units, as GetSubSpecs leaves it.
struct Substance {
    std::u16string name;
    double Umid = 0.0;
    double Tol = 0.0;
    double WMin = 0.0;
    double WMax = 0.0;
    double Ithr = 0.0;
    int baseLineType = 1;
    int singleBase = 0;
    std::vector<std::u16string> fusedIons = {};
    double manualStart = 0.0;
    double manualEnd = 0.0;
    double slope1 = 0.0;
    double slope2 = 0.0;
    int startSet = 0;
    int endSet = 0;
    int slope1Set = 0;
    int slope2Set = 0;
};

// Releases a heap list of the records with everything its elements own.
struct ResultListDeleter {
    void operator()(TResultList* list) const {
        if (list != nullptr) DeleteResults(list);
    }
};
struct OutputListDeleter {
    void operator()(TOutputList* list) const {
        if (list != nullptr) DeleteOutputs(list);
    }
};
struct SubstanceListDeleter {
    void operator()(TSubstanceList* list) const {
        if (list != nullptr) DeleteSubstances(list);
    }
};
using ResultListPtr = std::unique_ptr<TResultList, ResultListDeleter>;
using OutputListPtr = std::unique_ptr<TOutputList, OutputListDeleter>;
using SubstanceListPtr = std::unique_ptr<TSubstanceList, SubstanceListDeleter>;

// A TSubstance with the values of s that borrows its texts: valid while s and
// fusedTexts (which holds the fused-ion pointers) stay as they are.
inline TSubstance BorrowSubstance(const Substance& s, std::vector<char16_t*>& fusedTexts) {
    TSubstance t;
    t.name = const_cast<char16_t*>(s.name.c_str());
    t.Umid = s.Umid;
    t.Tol = s.Tol;
    t.WMin = s.WMin;
    t.WMax = s.WMax;
    t.Ithr = s.Ithr;
    t.baseLineType = s.baseLineType;
    t.singleBase = s.singleBase;
    for (const std::u16string& f : s.fusedIons) fusedTexts.push_back(const_cast<char16_t*>(f.c_str()));
    t.fusedIons = fusedTexts.empty() ? nullptr : fusedTexts.data();
    t.fusedIonCount = static_cast<int>(fusedTexts.size());
    t.manualStart = s.manualStart;
    t.manualEnd = s.manualEnd;
    t.slope1 = s.slope1;
    t.slope2 = s.slope2;
    t.startSet = s.startSet;
    t.endSet = s.endSet;
    t.slope1Set = s.slope1Set;
    t.slope2Set = s.slope2Set;
    return t;
}

// A new list of deep copies of the substances.
inline SubstanceListPtr MakeSubstances(const std::vector<Substance>& specs) {
    TSubstanceList staging;
    std::vector<std::vector<char16_t*>> fused(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) staging.AppendTo(BorrowSubstance(specs[i], fused[i]));
    // staging only points at the specs' texts; the copy owns its own.
    TSubstanceList* list = nullptr;
    CopySubstances(&staging, list);
    return SubstanceListPtr(list);
}

// A peak record as a step of the chain may receive it: a copy of name, the
// given fields, all others default.
struct Peak {
    std::u16string name;
    int front = 0;  // inflexionXFrontCoarse
    int rear = 0;   // inflexionXRearCoarse
    double frontFine = 0.0;
    double rearFine = 0.0;
    int top = 0;  // peakXCoarse
    double topY = 0.0;
    double limitFront = 0.0;
    double limitRear = 0.0;
    int modeFront = 1;
    int modeRear = 1;
};

// A recognised peak with its top and limit points, as the limit-point and
// base-line stages receive it.
inline Peak LimitedPeak(std::u16string name, int top, double front, double rear, int modeFront = 1,
                        int modeRear = 1) {
    Peak p;
    p.name = std::move(name);
    p.top = top;
    p.limitFront = front;
    p.limitRear = rear;
    p.modeFront = modeFront;
    p.modeRear = modeRear;
    return p;
}

inline ResultListPtr MakePeaks(const std::vector<Peak>& specs) {
    TResultList staging;
    for (const Peak& p : specs) {
        TResult r;
        r.substanceName = const_cast<char16_t*>(p.name.c_str());
        r.inflexionXFrontCoarse = p.front;
        r.inflexionXRearCoarse = p.rear;
        r.inflexionXFrontFine = p.frontFine;
        r.inflexionXRearFine = p.rearFine;
        r.peakXCoarse = p.top;
        r.peakYCoarse = p.topY;
        r.limitXFrontCoarse = p.limitFront;
        r.limitXRearCoarse = p.limitRear;
        r.limitModeFront = p.modeFront;
        r.limitModeRear = p.modeRear;
        staging.AppendTo(r);
    }
    const TPositionList none;
    TResultList* list = nullptr;
    RemoveResults(&staging, &none, list);
    return ResultListPtr(list);
}

inline std::u16string Text(const char16_t* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

// The number text of x, as the trace lines and message parameters write it.
inline std::u16string Num(double x) { return CBasicString<char16_t>(x); }

// Names of a peak list in order.
inline std::vector<std::u16string> Names(const TResultList& list) {
    std::vector<std::u16string> names;
    for (const TResult& r : list) names.push_back(Text(r.substanceName));
    return names;
}

// The lists of one evaluation call, released at the end of the test, and the
// context with the margin HWFIL that smoothing would have set.
class ChainFixture {
public:
    explicit ChainFixture(int hwfil = 3) { context.HWFIL = hwfil; }
    ~ChainFixture() {
        for (MessageRecord* record : messages) trel::messages_detail::DeleteRecord(record);
        for (char16_t* line : debug) delete[] line;
    }
    ChainFixture(const ChainFixture&) = delete;
    ChainFixture& operator=(const ChainFixture&) = delete;

    // ds0 and ds1 from the curve's exact values and derivative.
    void Use(const GaussianCurve& curve) {
        ds0 = curve.Samples();
        ds1 = curve.DerivativeSamples();
    }
    void Use(const std::vector<Substance>& specs) { substances = MakeSubstances(specs); }

    std::vector<std::u16string> DebugLines() const {
        std::vector<std::u16string> lines;
        for (const char16_t* line : debug) lines.push_back(Text(line));
        return lines;
    }
    void ClearDebug() {
        for (char16_t* line : debug) delete[] line;
        debug.clear();
    }
    // Numbers of the recorded messages, in order.
    std::vector<int> MessageCodes() const {
        std::vector<int> codes;
        for (const MessageRecord* m : messages) codes.push_back(m->code);
        return codes;
    }
    std::vector<std::u16string> Parameters(int k) const {
        std::vector<std::u16string> params;
        const MessageRecord* m = messages.at(static_cast<std::size_t>(k));
        for (int i = 0; i < m->paramCount; ++i) params.push_back(Text(m->params[i]));
        return params;
    }

    // Steps of the chain on ds0, ds1 and the substances; each returns the
    // new list it made.
    ResultListPtr Detect(int traceFlags = 0) {
        TResultList* out = nullptr;
        Detection(context, &ds1, substances.get(), traceFlags, out, debug);
        return ResultListPtr(out);
    }
    ResultListPtr Refine(const TResultList& peaks, int traceFlags = 0) {
        TResultList* out = nullptr;
        RefineP(context, &ds0, &ds1, &peaks, traceFlags, out, messages, debug);
        return ResultListPtr(out);
    }
    ResultListPtr CheckLimits(const TResultList& peaks, int traceFlags = 0) {
        TResultList* out = nullptr;
        CheckLimitPoints(debug, context, &ds0, &ds1, &peaks, substances.get(), traceFlags, out, messages);
        return ResultListPtr(out);
    }
    // Detection followed by RefineP.
    ResultListPtr DetectAndRefine(int traceFlags = 0) {
        ResultListPtr found = Detect(traceFlags);
        return Refine(*found, traceFlags);
    }

    CTrelEvaluation context;
    Curve ds0;
    Curve ds1;
    SubstanceListPtr substances;
    TMessageList messages;
    TDebugList debug;
};

}  // namespace synthetic
