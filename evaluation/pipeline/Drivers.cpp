#include "evaluation/pipeline/Drivers.h"

#include <cmath>
#include <string>
#include <utility>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/pipeline/Cpvs.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/DriverSupport.h"
#include "evaluation/pipeline/FiniteChecks.h"
#include "evaluation/pipeline/PeakChain.h"
#include "evaluation/pipeline/SlotHandOver.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "evaluation/pipeline/TechniqueDrivers.h"
#include "platform/wide_text.h"

using CWide = CBasicString<char16_t>;
using Curve = COneBasedNumericArray<double>;
using Positions = COneBasedNumericArray<int>;

namespace {

// Owners of the intermediate lists of a routine: whatever they hold when the
// routine is left (normally or by a throw) is released once.
using drivers::OwnedCurve;
using drivers::OwnedPositions;
using drivers::OwnedResults;
using drivers::OwnedSubstances;

// A names list that owns its texts.
struct OwnedNames {
    // The texts are freed with delete[], so an entry must be a heap array that nobody else
    // releases.
    TNameList names;
    OwnedNames() = default;
    OwnedNames(const OwnedNames&) = delete;
    OwnedNames& operator=(const OwnedNames&) = delete;
    ~OwnedNames() { Clear(); }
    void Clear() {
        for (char16_t* name : names) delete[] name;
        names.clear();
    }
};

// Tests for a positive value, not for a single bit: a non-zero but negative traceFlags traces
// nothing here.
bool Tracing(int traceFlags) { return traceFlags > 0; }

// A point count in decimal (the number text beyond the exact integers).
CWide PointCountText(double points) {
    if (points < 1e15) return CWide(std::to_string(static_cast<long long>(points)).c_str());
    return CWide(points);
}

// Indexed by technique - 1, so the order must follow the technique numbers 1 to 7; DoCP, for
// example, is technique 4 and stands at index 3.
const char* const kTechniqueNames[] = {"DoTrel", "DoCVS", "DoCPVS", "DoCP", "DoAC2", "DoDC", "DoPSA"};

// Indexed by baseLineType - 1 for the types 1 to 18. BaseLineTypeAllowed uses the same numbers: 15
// to 18, the types of DoCVS and DoCPVS, are the last four names.
const char* const kBaseLineTypeNames[] = {
    "LinearAutomatic",      "LinearManual",        "Exponential",         "ExponentialManual",
    "Polynomial",           "PolynomialManual",    "HorizontalFrontAuto", "HorizontalRearAuto",
    "HorizontalFrontManual", "HorizontalRearManual", "LinearFrontAuto",    "LinearRearAuto",
    "LinearFrontManual",    "LinearRearManual",    "Automatic",           "Manual",
    "Automatic0",           "Manual0"};

void NegateCurve(Curve& c) {
    for (double& v : c) v = -v;
}

// Runs the preprocessing of one DoSmoothIn pass: the smoothed curve into
// smoothed, the spikes into spikes, the derivative released.
void SmoothRun(CTrelEvaluation& context, int traceFlags, int16_t level, int16_t passes,
               const Curve* curve, Curve*& smoothed, Positions*& spikes, TMessageList& messages,
               TDebugList& debug, double ustep) {
    // Preprocess needs a slot for the derivative; this owner frees it on return, since a smoothing
    // run passes on the curve and the spikes alone.
    OwnedCurve ds1;
    Preprocess(context, traceFlags, true, level, passes, curve, smoothed, ds1.p, spikes, messages,
               debug, ustep);
}

// Two preprocessing runs, the second on the smoothed curve of the first: the
// smoothed slot ends with the second curve, the spike slot with the distinct
// positions of both runs, ascending.
void TwoRuns(CTrelEvaluation& context, int traceFlags, int16_t level1, int16_t passes1,
             int16_t level2, int16_t passes2, const Curve* work, Curve*& smoothed,
             Positions*& spikes, TMessageList& messages, TDebugList& debug, double ustep) {
    const std::size_t before = messages.size();
    SmoothRun(context, traceFlags, level1, passes1, work, smoothed, spikes, messages, debug, ustep);
    // The first run refused a value that is not finite: the second would
    // only refuse it again.
    if (RefusedSince(messages, before)) return;
    OwnedCurve first;
    first.p = smoothed;
    smoothed = nullptr;
    OwnedPositions second;
    SmoothRun(context, traceFlags, level2, passes2, first.p, smoothed, second.p, messages, debug,
              ustep);
    if (second.p != nullptr) {
        if (spikes == nullptr) {
            spikes = second.p;
            second.p = nullptr;
        } else {
            spikes->Join(*second.p);
        }
    }
    if (spikes != nullptr) {
        Positions* distinct = spikes->Union();
        DeleteIntArray(spikes);
        spikes = distinct;
    }
}

}  // namespace

// A number outside 1 to 7 gives an empty text instead of reading past the table; BaseLineTypeName
// does the same outside 1 to 18.
CBasicString<char16_t> TechniqueName(int technique) {
    if (technique < 1 || technique > 7) return CWide();
    return CWide(kTechniqueNames[technique - 1]);
}

CBasicString<char16_t> BaseLineTypeName(int baseLineType) {
    if (baseLineType < 1 || baseLineType > 18) return CWide();
    return CWide(kBaseLineTypeNames[baseLineType - 1]);
}

// Decides before the evaluation whether a driver can work with base line type t. DoCP accepts
// whatever number comes, because its driver takes no substances at all; an unknown technique
// accepts none.
bool BaseLineTypeAllowed(int technique, int t) {
    switch (technique) {
        case TechniqueDoTrel:
        case TechniqueDoPSA:
            return t >= 1 && t <= 14;
        case TechniqueDoCVS:
        case TechniqueDoCPVS:
            return t >= 15 && t <= 18;
        case TechniqueDoCP:
            return true;
        case TechniqueDoAC2:
            return t == 1 || t == 2;
        case TechniqueDoDC:
            return t == 1 || t == 2 || (t >= 11 && t <= 14);
        default:
            return false;
    }
}

// Puts K - 1 linearly interpolated points into each interval, so n points become (n - 1) K + 1 and
// point j lands at (j - 1) K + 1. With K = 3 the values 0, 3 become 0, 1, 2, 3. MapBack relies on
// exactly this layout to find the caller's points again. The new curve belongs to the caller of
// this function.
COneBasedNumericArray<double>* ResampleCurve(const COneBasedNumericArray<double>& y, int K) {
    const int n = y.Count();
    Curve* r = new Curve();
    try {
        r->reserve(static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(K) + 1);
        for (int j = 1; j <= n - 1; ++j) {
            r->AppendTo(y[j]);
            for (int m = 1; m <= K - 1; ++m) r->AppendTo(m * ((y[j + 1] - y[j]) / K) + y[j]);
        }
        // The loop writes the start of each interval, so the last point has no interval of its own
        // and is added here.
        r->AppendTo(y[n]);
    } catch (...) {
        delete r;
        throw;
    }
    return r;
}

// Reflects the substances at x = 0 to match a working axis that starts at -ustart. Slopes change
// sign because dy/d(-x) = -dy/dx. The list is changed in place, so it must be a working copy.
void MirrorSubstancesX(TSubstanceList& substances) {
    for (TSubstance& s : substances) {
        s.Umid = -s.Umid;
        s.manualStart = -s.manualStart;
        s.manualEnd = -s.manualEnd;
        s.slope1 = -s.slope1;
        s.slope2 = -s.slope2;
        // Negation reverses the order of the limits: -0.8 to -0.4 becomes 0.8 to 0.4 and is
        // swapped to 0.4 to 0.8. The slopes and the set flags are swapped along, so that they stay
        // with the limit they were given for.
        if (IsGreater(s.manualStart, s.manualEnd, 15)) {
            std::swap(s.manualStart, s.manualEnd);
            std::swap(s.slope1, s.slope2);
            std::swap(s.startSet, s.endSet);
            std::swap(s.slope1Set, s.slope2Set);
        }
    }
}

// Negating y turns the slopes around and leaves the x limits alone. When both axes are mirrored
// the two sign changes cancel: a slope of 2 goes to -2 and back to 2.
void MirrorSubstancesY(TSubstanceList& substances) {
    for (TSubstance& s : substances) {
        s.slope1 = -s.slope1;
        s.slope2 = -s.slope2;
    }
}

// Undoes the steps of DoEvalIn on whatever the driver left; null slots are skipped. Mirroring
// touches the outputs and the smoothed curve, while the result records, which hold positions on
// the working curve, are changed by the resampling part alone.
void MapBack(int technique, bool xrev, bool yrev, int K, int n, TResultList* results,
             TOutputList* outputs, COneBasedNumericArray<double>*& smoothed,
             COneBasedNumericArray<int>* spikes) {
    // The working curve keeps the caller's point order, so positions (peaks,
    // spikes, smoothed data) need no change for a falling axis; only x values
    // are mirrored back.
    if (xrev && outputs != nullptr) {
        // Start and end are not swapped here: a base from 0.4 to 0.6 on the working axis becomes
        // -0.4 to -0.6, and its start is still the point recorded first.
        for (TOutput& o : *outputs) {
            o.baseStartVoltage = -o.baseStartVoltage;
            o.peakVoltage = -o.peakVoltage;
            o.baseEndVoltage = -o.baseEndVoltage;
            if (o.baseLineFunctionPoints != nullptr)
                for (int k = 0; k < o.baseLineFunctionPointCount; ++k)
                    o.baseLineFunctionPoints[k].x = -o.baseLineFunctionPoints[k].x;
        }
    }
    if (yrev) {
        if (smoothed != nullptr) NegateCurve(*smoothed);
        if (outputs != nullptr) {
            for (TOutput& o : *outputs) {
                o.peakY = -o.peakY;
                if (o.baseLineFunctionPoints != nullptr)
                    for (int k = 0; k < o.baseLineFunctionPointCount; ++k)
                        o.baseLineFunctionPoints[k].y = -o.baseLineFunctionPoints[k].y;
                // For DoAC2 the height, the area and diffFirstDeriv keep the sign its driver gave
                // them; peakY and the base line are turned for it too, since they are points on
                // the curve.
                if (technique != TechniqueDoAC2) {
                    o.peakHeight = -o.peakHeight;
                    o.peakArea = -o.peakArea;
                    o.diffFirstDeriv = -o.diffFirstDeriv;
                }
            }
        }
    }
    if (K > 1) {
        const double k = K;
        // Whole positions are rounded down to the caller's point that begins the interval: with K
        // = 3 the working positions 1, 2, 3 give 1 and position 4 gives 2. Fractional positions
        // keep their fraction, so 5 gives 4 / 3 + 1 = 2.33; k is a double so that this is no
        // integer division.
        auto index = [K](int p) { return (p - 1) / K + 1; };
        auto position = [k](double x) { return (x - 1) / k + 1; };
        // The peaks and the smoothed data of DoPSA lie on its own potential
        // grid, not on the resampled time curve: only its spikes are mapped.
        const bool onTimeCurve = technique != TechniqueDoPSA;
        if (onTimeCurve && results != nullptr) {
            for (TResult& r : *results) {
                r.inflexionXFrontCoarse = index(r.inflexionXFrontCoarse);
                r.inflexionXRearCoarse = index(r.inflexionXRearCoarse);
                r.peakXCoarse = index(r.peakXCoarse);
                r.inflexionXFrontFine = position(r.inflexionXFrontFine);
                r.inflexionXRearFine = position(r.inflexionXRearFine);
                r.limitXFrontCoarse = position(r.limitXFrontCoarse);
                r.limitXRearCoarse = position(r.limitXRearCoarse);
                r.maxPeakX = position(r.maxPeakX);
                r.baseLine.startX = position(r.baseLine.startX);
                r.baseLine.endX = position(r.baseLine.endX);
                if (r.baseLine.functionPoints != nullptr)
                    for (int j = 0; j < r.baseLine.functionPointCount; ++j)
                        r.baseLine.functionPoints[j].x = position(r.baseLine.functionPoints[j].x);
                // These values are per index step or summed over index steps, and one caller's
                // step is K working steps. With K = 3 a slope of 0.2 per working step is 0.6 per
                // caller's step, and an area of 9 becomes 3.
                r.inflexionYFrontFine = r.inflexionYFrontFine * k;
                r.inflexionYRearFine = r.inflexionYRearFine * k;
                r.diffFirstDeriv = r.diffFirstDeriv * k;
                r.peakArea = r.peakArea / k;
            }
        }
        // Working positions within one interval fall on the same caller's point, for example 4 and
        // 5 with K = 3 both on 2.
        if (spikes != nullptr)
            for (int& p : *spikes) p = index(p);
        if (onTimeCurve && smoothed != nullptr) {
            // Takes the points at 1, K + 1, 2K + 1 and so on, which are the ones ResampleCurve
            // copied from the caller. For n = 5 and K = 3 the 13 working points are read at 1, 4,
            // 7, 10 and 13, giving 5 again.
            Curve* sampled = new Curve();
            try {
                sampled->reserve(static_cast<std::size_t>(n));
                for (int i = 1; i <= smoothed->Count(); i += K) sampled->AppendTo((*smoothed)[i]);
            } catch (...) {
                delete sampled;
                throw;
            }
            // The old curve goes only after the sampled one is complete; a throw while sampling
            // leaves the slot with a valid curve.
            SafeDeleteArray(smoothed);
            smoothed = sampled;
        }
    }
}

void DoEvalIn(CTrelEvaluation& context, int technique, const COneBasedNumericArray<double>* y,
              double ustart, double uend, const TSubstanceList* substances, int preSmoothLevel,
              int options, int traceFlags, const COneBasedNumericArray<double>* second,
              TResultList*& results, TOutputList*& outputs,
              COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
              TMessageList& messages, TDebugList& debug) {
    const int n = Checked(y).Count();
    if (technique < 1 || technique > 7) {
        AddMessage(messages, trel::kMessageError, 20015, {CWide(technique)});
        return;
    }
    if (Tracing(traceFlags)) DumpSubstances(debug, substances);
    if (n < 5) {
        AddMessage(messages, trel::kMessageError, 20016);
        return;
    }
    // A NaN is no measured value: it would spread through every kernel that
    // covers it. An infinity is left to the spike removal, except for DoCP,
    // which removes no spikes.
    if (RefuseNonFinite(*y, CurveStage::Input, messages, technique == TechniqueDoCP)) return;
    double ustep = uend / (n - 1) - ustart / (n - 1);
    const bool xrev = IsSmaller(ustep, 0.0, 15) != 0;
    const bool yrev = ((options & ReverseYAxisBit) != 0) ? !xrev : xrev;
    if (Tracing(traceFlags)) {
        TraceLine(debug, u"DoEvalIn, ustart,ustep,uend=%s", ustart, ustep, uend);
        CWide line(u"x/y-axis reverse:{");
        line += xrev ? u"True," : u"False,";
        line += yrev ? u"True}" : u"False}";
        PushLine(debug, line.CopyToNewArray());
    }

    // Steps of 0.03 and more are resampled linearly to below it.
    int K = 1;
    OwnedCurve resampled;
    if (std::fabs(ustep) >= ResampleStepLimit) {
        const double factor = std::ceil(std::fabs(ustep) / ResampleStepLimit);
        // Every stage holds a few copies of the resampled curve: beyond the
        // limit one call would take gigabytes. Refused before anything of
        // that size is allocated.
        const double points = factor * (n - 1) + 1;
        if (!(points <= static_cast<double>(ResampledPointLimit))) {
            CWide sentence(u"resampling the curve to a step below 0.03 would give ");
            sentence += PointCountText(points);
            sentence += u" points, more than the ";
            sentence += ResampledPointLimit;
            sentence += u" points allowed";
            RecordRefusal(messages, sentence);
            return;
        }
        K = static_cast<int>(factor);
        resampled.p = ResampleCurve(*y, K);
        ustep = ustep / K;
        context.ResampleFactor = K;
        // Interpolating between two values of opposite sign near the ends of
        // the double range can overflow.
        if (RefuseNonFinite(*resampled.p, CurveStage::Resampled, messages, true, K)) return;
    }
    const Curve& curve = resampled.p != nullptr ? *resampled.p : *y;

    for (int i = 1; i <= Checked(substances).Count(); ++i) {
        const int type = (*substances)[i].baseLineType;
        if (!BaseLineTypeAllowed(technique, type)) {
            // A warning: nothing is evaluated, but the result is not aborted.
            AddMessage(messages, trel::kMessageWarning, 20013,
                       {TechniqueName(technique), BaseLineTypeName(type)});
            return;
        }
    }

    OwnedSubstances work;
    CopySubstances(substances, work.p);
    Curve workCurve(curve);
    double start = ustart;
    if (xrev) {
        start = -ustart;
        MirrorSubstancesX(*work.p);
        if (technique == TechniqueDoCPVS) MirrorCpvsWindows(*work.p);
    }
    if (yrev) {
        NegateCurve(workCurve);
        MirrorSubstancesY(*work.p);
    }
    const double step = std::fabs(ustep);

    switch (technique) {
        case TechniqueDoTrel:
            DoTrel(context, &workCurve, work.p, preSmoothLevel, traceFlags, start, step, results,
                   outputs, smoothed, spikes, messages, debug);
            break;
        case TechniqueDoCVS:
            DoCVS(context, &workCurve, work.p, preSmoothLevel, traceFlags, start, step, results,
                  outputs, smoothed, spikes, messages, debug);
            break;
        case TechniqueDoCPVS:
            DoCPVS(context, work.p, results, &workCurve, second, preSmoothLevel, traceFlags, outputs,
                   smoothed, spikes, messages, debug, start, step);
            break;
        case TechniqueDoCP:
            DoCP(context, &workCurve, static_cast<int16_t>(preSmoothLevel), traceFlags, smoothed,
                 messages, debug);
            break;
        case TechniqueDoAC2:
            DoAC2(context, &workCurve, work.p, static_cast<int16_t>(preSmoothLevel), traceFlags,
                  results, outputs, smoothed, spikes, messages, debug, start, step);
            break;
        case TechniqueDoDC:
            DoDC(context, &workCurve, work.p, static_cast<int16_t>(preSmoothLevel), traceFlags,
                 start, step, results, outputs, smoothed, spikes, messages, debug);
            break;
        case TechniqueDoPSA:
            DoPSA(context, &workCurve, work.p, static_cast<int16_t>(preSmoothLevel), traceFlags,
                  results, outputs, smoothed, spikes, messages, debug, start, step);
            break;
    }

    MapBack(technique, xrev, yrev, K, n, results, outputs, smoothed, spikes);
    // A completed evaluation hands on finite values only: a peak whose area,
    // height or position overflowed refuses the call, and its peaks go.
    if (!HasRefusal(messages) && RefuseNonFinitePeaks(results, outputs, messages)) {
        if (results != nullptr) DeleteResults(results);
        if (outputs != nullptr) DeleteOutputs(outputs);
    }
}

void Preprocess(CTrelEvaluation& context, int traceFlags, bool removeSpikes, int16_t preSmoothLevel,
                int16_t smoothPasses, const COneBasedNumericArray<double>* curve,
                COneBasedNumericArray<double>*& ds0, COneBasedNumericArray<double>*& ds1,
                COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug,
                double ustep) {
    Checked(curve).Count();
    Curve work(*curve);
    OwnedCurve stage;
    if (removeSpikes) {
        if (Tracing(traceFlags)) TraceText(debug, u"Next: SpikeElim");
        SpikeElim(context, &work, true, traceFlags, spikes, debug, stage.p);
        if (Tracing(traceFlags) && spikes != nullptr) {
            TraceText(debug, u"Spikes:");
            for (int p : *spikes) TraceLine(debug, u"Spike at: %s", p);
        }
    }
    // An infinite value that spike removal did not take out (at the first or
    // last two points, or next to another one), or made by replacing a spike
    // between two huge values, would spread through every kernel over it:
    // refused with its position, the curve handed back as it stands and no
    // derivative, so that the caller stops.
    if (RefuseNonFinite(stage.p != nullptr ? *stage.p : work, CurveStage::SpikeRemoval, messages, true,
                        context.ResampleFactor)) {
        AssginInFreeOut(context, ds0, stage.p, &work);
        return;
    }
    if (preSmoothLevel > 0) {
        if (Tracing(traceFlags)) TraceText(debug, u"Next: PreSmooth");
        HandOverOut(*curve, work, stage.p);
        PreSmooth(context, preSmoothLevel, &work, stage.p);
        // Overflow of the kernel sums: the curve before it goes back.
        if (RefuseNonFinite(*stage.p, CurveStage::PreSmoothing, messages, true, context.ResampleFactor)) {
            SafeDeleteArray(stage.p);
            AssginInFreeOut(context, ds0, stage.p, &work);
            return;
        }
    }
    for (int pass = 1; pass <= smoothPasses; ++pass) {
        if (Tracing(traceFlags)) TraceText(debug, u"Next: Smooth");
        HandOverOut(*curve, work, stage.p);
        const std::size_t before = messages.size();
        Smooth(context, &work, traceFlags, stage.p, ds1, messages, debug, ustep);
        // Smooth refused an overflow and left no derivative: the curve before
        // the pass goes back.
        if (RefusedSince(messages, before)) break;
    }
    AssginInFreeOut(context, ds0, stage.p, &work);
}

bool CleanCurve(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve, bool limitSwitch,
                int16_t level, int traceFlags, bool traceStep, COneBasedNumericArray<int>*& spikes,
                COneBasedNumericArray<double>*& work, TMessageList& messages, TDebugList& debug) {
    SpikeElim(context, curve, limitSwitch, traceFlags, spikes, debug, work);
    if (RefuseNonFinite(*work, CurveStage::SpikeRemoval, messages, true, context.ResampleFactor)) return false;
    if (level > 0) {
        if (traceStep) TraceText(debug, u"Next: PreSmooth");
        PreSmooth(context, level, work, work);
        if (RefuseNonFinite(*work, CurveStage::PreSmoothing, messages, true, context.ResampleFactor)) return false;
    }
    return true;
}

// Passes one result list through detection, refinement, base line, maximum correction, output
// values and the final check. The steps come from a table, so single ones can be exchanged.
// results stays unfilled if a step before the check leaves no list; names receives the substances
// that the check rejects.
void EvaluatePeaks(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                   const COneBasedNumericArray<double>* ds1, const TSubstanceList* substances,
                   TResultList*& results, TNameList& names, TMessageList& messages, double ustep,
                   int traceFlags, TDebugList& debug, const PeakChainSteps& steps) {
    const bool trace = Tracing(traceFlags);
    // A step that leaves no list ends the chain: the next step would only
    // fail on the missing list.
    if (trace) TraceText(debug, u"Next: Detection");
    OwnedResults l1;
    steps.detection(context, ds1, substances, traceFlags, l1.p, debug);
    if (l1.p == nullptr) return;
    if (trace) {
        TraceText(debug, u"Detection: Out = ");
        DumpResults(debug, l1.p);
        TraceText(debug, u"Next: Refine");
    }

    OwnedResults l2;
    steps.refineP(context, ds0, ds1, l1.p, traceFlags, l2.p, messages, debug);
    // The input list is released as soon as the next one exists, and before the null check, so the
    // early return holds no list longer than needed. The later steps follow the same pattern.
    l1.Reset();
    if (l2.p == nullptr) return;
    if (trace) {
        TraceText(debug, u"RefineP: Out = ");
        DumpResults(debug, l2.p);
    }

    OwnedResults l3;
    steps.bLine(context, ds0, ds1, substances, l2.p, traceFlags, l3.p, messages, debug, ustep);
    l2.Reset();
    if (l3.p == nullptr) return;
    if (trace) {
        TraceText(debug, u"BLine: Out = ");
        DumpResults(debug, l3.p);
        TraceText(debug, u"Next: CorrectPeakMax");
    }

    OwnedResults l4;
    steps.correctPeakMax(context, ds0, l3.p, traceFlags, l4.p, messages, debug);
    l3.Reset();
    if (l4.p == nullptr) return;
    if (trace) {
        TraceText(debug, u"CorrectPeakMax: Out = ");
        DumpResults(debug, l4.p);
        TraceText(debug, u"Next: GetOutValues");
    }

    OwnedResults l5;
    steps.getOutValues(ds0, ds1, l4.p, l5.p);
    l4.Reset();
    if (l5.p == nullptr) return;
    if (trace) TraceText(debug, u"Next: CheckPeaks");

    // The last step writes straight into the caller's slot, which has to be empty by then; DoTrel
    // deletes the first results before its second run for this reason.
    steps.checkPeaks(l5.p, substances, traceFlags, results, names, messages, debug);
    l5.Reset();
    if (trace && results != nullptr) {
        TraceText(debug, u"CheckPeaks: Out = ");
        DumpResults(debug, results);
    }
}

// Expects a rising axis, as DoEvalIn prepares it, and refuses a step of zero or less with 20002.
// The smoothed curve goes into the caller's slot at once and is also the ds0 of the peak chain, so
// it is there for the caller even when the search stops early.
void DoTrel(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
            const TSubstanceList* substances, int preSmoothLevel, int traceFlags, double ustart,
            double ustep, TResultList*& results, TOutputList*& outputs,
            COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
            TMessageList& messages, TDebugList& debug, const PeakChainSteps& steps) {
    OwnedNames names;
    if (IsSmallerOrEqual(ustep, 0.0, 15)) {
        AddMessage(messages, trel::kMessageError, 20002);
        return;
    }
    const bool trace = Tracing(traceFlags);
    if (trace) TraceLine(debug, u"DoTrel In: ustart, ustep = %s", ustart, ustep);

    OwnedCurve ds1;
    Preprocess(context, traceFlags, true, static_cast<int16_t>(preSmoothLevel), 1, curve, smoothed,
               ds1.p, spikes, messages, debug, ustep);
    // Too few points to smooth (20017 recorded): nothing to search on.
    if (ds1.p == nullptr) return;
    if (trace) TraceLine(debug, u"HWFIL= %s", context.HWFIL);

    OwnedSubstances converted;
    // The substances come in x units, while the chain works on indices; the point count, ustart
    // and ustep are what the conversion needs.
    steps.getSubSpecs(context, substances, Checked(curve).Count(), traceFlags, converted.p, messages, debug,
                ustart, ustep);
    // No substances in index units (20003, or a fused ion without substance).
    if (converted.p == nullptr) return;
    if (trace) DumpSubstances(debug, converted.p);

    EvaluatePeaks(context, smoothed, ds1.p, converted.p, results, names.names, messages, ustep,
                  traceFlags, debug, steps);

    // Rejected substances are reported in one warning, joined as "A; B", and the chain is run
    // again without them on the same curves. Smoothing is not repeated, because it does not depend
    // on the substances.
    if (!names.names.empty()) {
        CWide joined;
        joined.Join(names.names, CWide(u"; "));
        AddMessage(messages, trel::kMessageWarning, 10001, {joined});
        OwnedSubstances reduced;
        // Needs both the old list and the names, so converted and names are cleared only
        // afterwards.
        RemoveSubstancesByName(converted.p, names.names, reduced.p);
        converted.Reset();
        if (results != nullptr) DeleteResults(results);
        names.Clear();
        // Substances the second run rejects are neither reported nor removed:
        // the chain runs at most twice.
        OwnedNames ignored;
        EvaluatePeaks(context, smoothed, ds1.p, reduced.p, results, ignored.names, messages, ustep,
                      traceFlags, debug, steps);
    }

    // Outputs are built from the results of the last run and carry x values made from ustart and
    // ustep.
    if (results != nullptr) steps.buildOutputs(results, outputs, ustart, ustep);
}

void DoSmoothIn(CTrelEvaluation& context, int technique, const COneBasedNumericArray<double>* curve,
                double ustep, const COneBasedNumericArray<double>* second, int preSmoothLevel,
                int traceFlags, COneBasedNumericArray<double>*& smoothed,
                COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug) {
    if (!IsGreater(ustep, 0.0, 15)) {
        AddMessage(messages, trel::kMessageError, 20007);
        return;
    }
    Checked(curve).Count();
    OwnedCurve work;
    work.p = new Curve(*curve);
    const bool trace = Tracing(traceFlags);
    if (trace) TraceLine(debug, u"DoSmooth In: ustep=: %s", ustep);
    if (technique < 1 || technique > 7) {
        AddMessage(messages, trel::kMessageError, 20015, {CWide(technique)});
        return;
    }
    // DoCP removes no spikes: an infinite value is refused like NaN.
    if (RefuseNonFinite(*curve, CurveStage::Input, messages, technique == TechniqueDoCP)) return;
    // Spike removal looks at three neighbours; a shorter curve is too short
    // for any kernel, as Smooth reports for one shorter than its own.
    if (technique != TechniqueDoCP && technique != TechniqueDoCPVS && curve->Count() < 3) {
        AddMessage(messages, trel::kMessageError, 20017);
        return;
    }
    const int16_t level = static_cast<int16_t>(preSmoothLevel);
    switch (technique) {
        case TechniqueDoTrel:
            SmoothRun(context, traceFlags, level, 1, work.p, smoothed, spikes, messages, debug, ustep);
            break;
        case TechniqueDoCVS:
            TwoRuns(context, traceFlags, 0, 1, level, 1, work.p, smoothed, spikes, messages, debug,
                    ustep);
            break;
        case TechniqueDoCPVS:
            // The preprocessing hands its working curve over as the smoothed
            // data: from then on the slot owns it, also when a throw follows.
            try {
                PreprocessCPVS(context, traceFlags, level, work.p, second, smoothed, spikes, messages,
                               debug, ustep);
            } catch (...) {
                if (smoothed == work.p) work.p = nullptr;
                throw;
            }
            if (smoothed == work.p) work.p = nullptr;
            break;
        case TechniqueDoCP:
            DoCP(context, work.p, level, traceFlags, smoothed, messages, debug);
            break;
        case TechniqueDoAC2:
            TwoRuns(context, traceFlags, level, 1, level, 2, work.p, smoothed, spikes, messages, debug,
                    ustep);
            break;
        case TechniqueDoDC:
        case TechniqueDoPSA:
            TwoRuns(context, traceFlags, level, 1, level, 1, work.p, smoothed, spikes, messages, debug,
                    ustep);
            break;
    }
}

void DeleteIntArray(COneBasedNumericArray<int>*& list) { SafeDeleteArray(list); }
