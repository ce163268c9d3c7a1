#include "evaluation/pipeline/FiniteChecks.h"

#include <cmath>

#include "common/MessageLists.h"

using CWide = CBasicString<char16_t>;

namespace {

const char16_t* Subject(CurveStage stage) {
    switch (stage) {
        case CurveStage::Input:
            return u"y";
        case CurveStage::Resampled:
            return u"the resampled curve";
        case CurveStage::SpikeRemoval:
            return u"the curve after spike removal";
        case CurveStage::PreSmoothing:
            return u"the pre-smoothed curve";
        case CurveStage::Smoothing:
            return u"the smoothed curve";
        case CurveStage::Derivative:
            return u"the derivative of the smoothed curve";
        case CurveStage::PotentialGrid:
            return u"the time on the potential grid";
        case CurveStage::GridDerivative:
            return u"the derivative on the potential grid";
        case CurveStage::Integral:
            return u"the running integral of the curve";
        case CurveStage::CpvsPreprocessed:
            return u"the preprocessed curve";
    }
    return u"the curve";
}

const char16_t* Kind(double value) {
    return std::isnan(value) ? u" holds a value that is not a number" : u" holds an infinite value";
}

// The first field of a peak that is not finite, or null.
struct Field {
    const char16_t* name;
    double value;
};

template <std::size_t N>
const Field* FirstBad(const Field (&fields)[N]) {
    for (const Field& f : fields)
        if (!std::isfinite(f.value)) return &f;
    return nullptr;
}

const TPoint* FirstBadPoint(const TPoint* points, int count) {
    if (points == nullptr) return nullptr;
    for (int k = 0; k < count; ++k)
        if (!std::isfinite(points[k].x) || !std::isfinite(points[k].y)) return &points[k];
    return nullptr;
}

void RecordBadPeak(TMessageList& messages, int peak, const char16_t* substance, const char16_t* field,
                   double value) {
    CWide sentence(u"peak ");
    sentence += peak;
    sentence += u" (";
    sentence += substance != nullptr ? substance : u"";
    sentence += u")";
    sentence += Kind(value);
    sentence += u" in ";
    sentence += field;
    RecordRefusal(messages, sentence);
}

bool RefusePoints(TMessageList& messages, int peak, const char16_t* substance, const char16_t* field,
                  const TPoint* points, int count) {
    const TPoint* bad = FirstBadPoint(points, count);
    if (bad == nullptr) return false;
    RecordBadPeak(messages, peak, substance, field, std::isfinite(bad->x) ? bad->y : bad->x);
    return true;
}

}  // namespace

int FirstNonFinite(const COneBasedNumericArray<double>& y, bool infinityToo) {
    const int n = y.Count();
    for (int i = 1; i <= n; ++i) {
        if (std::isnan(y[i]) || (infinityToo && std::isinf(y[i]))) return i;
    }
    return 0;
}

void RecordRefusal(TMessageList& messages, const CBasicString<char16_t>& sentence) {
    AddMessage(messages, trel::kMessageError, 30000, {sentence});
}

bool RefuseNonFinite(const COneBasedNumericArray<double>& values, CurveStage stage, TMessageList& messages,
                     bool infinityToo, int resampleFactor) {
    const int at = FirstNonFinite(values, infinityToo);
    if (at == 0) return false;
    CWide sentence(Subject(stage));
    sentence += Kind(values[at]);
    sentence += u" at position ";
    sentence += at;
    if (resampleFactor > 1) {
        // Point q of y is point (q - 1) K + 1 of the resampled curve.
        const int q = (at - 1) / resampleFactor + 1;
        if (stage != CurveStage::Resampled) sentence += u" of the resampled curve";
        if ((at - 1) % resampleFactor == 0) {
            sentence += u" (point ";
            sentence += q;
        } else {
            sentence += u" (between points ";
            sentence += q;
            sentence += u" and ";
            sentence += q + 1;
        }
        sentence += u" of y)";
    }
    RecordRefusal(messages, sentence);
    return true;
}

bool RefuseNonFinitePeaks(const TResultList* results, const TOutputList* outputs, TMessageList& messages) {
    if (results != nullptr) {
        for (int i = 1; i <= results->Count(); ++i) {
            const TResult& r = (*results)[i];
            const Field fields[] = {{u"inflexionXFrontFine", r.inflexionXFrontFine},
                                    {u"inflexionXRearFine", r.inflexionXRearFine},
                                    {u"inflexionYFrontFine", r.inflexionYFrontFine},
                                    {u"inflexionYRearFine", r.inflexionYRearFine},
                                    {u"peakYCoarse", r.peakYCoarse},
                                    {u"limitXFrontCoarse", r.limitXFrontCoarse},
                                    {u"limitXRearCoarse", r.limitXRearCoarse},
                                    {u"limitYFrontCoarse", r.limitYFrontCoarse},
                                    {u"limitYRearCoarse", r.limitYRearCoarse},
                                    {u"the start of the base line", r.baseLine.startX},
                                    {u"the end of the base line", r.baseLine.endX},
                                    {u"maxPeakX", r.maxPeakX},
                                    {u"maxPeakY", r.maxPeakY},
                                    {u"peakHeight", r.peakHeight},
                                    {u"peakArea", r.peakArea},
                                    {u"diffFirstDeriv", r.diffFirstDeriv}};
            if (const Field* bad = FirstBad(fields)) {
                RecordBadPeak(messages, i, r.substanceName, bad->name, bad->value);
                return true;
            }
            if (RefusePoints(messages, i, r.substanceName, u"a point of its base line", r.baseLine.functionPoints,
                             r.baseLine.functionPointCount))
                return true;
        }
    }
    if (outputs != nullptr) {
        for (int i = 1; i <= outputs->Count(); ++i) {
            const TOutput& o = (*outputs)[i];
            const Field fields[] = {{u"baseStartVoltage", o.baseStartVoltage}, {u"peakVoltage", o.peakVoltage},
                                    {u"baseEndVoltage", o.baseEndVoltage},     {u"peakY", o.peakY},
                                    {u"peakHeight", o.peakHeight},             {u"peakArea", o.peakArea},
                                    {u"diffFirstDeriv", o.diffFirstDeriv}};
            if (const Field* bad = FirstBad(fields)) {
                RecordBadPeak(messages, i, o.substanceName, bad->name, bad->value);
                return true;
            }
            if (RefusePoints(messages, i, o.substanceName, u"a point of its base line", o.baseLineFunctionPoints,
                             o.baseLineFunctionPointCount))
                return true;
        }
    }
    return false;
}

bool HasRefusal(const TMessageList& messages) {
    for (const MessageRecord* m : messages)
        if (m != nullptr && m->type == trel::kMessageError) return true;
    return false;
}

bool RefusedSince(const TMessageList& messages, std::size_t before) {
    for (std::size_t i = before; i < messages.size(); ++i)
        if (messages[i] != nullptr && messages[i]->code == 30000) return true;
    return false;
}
