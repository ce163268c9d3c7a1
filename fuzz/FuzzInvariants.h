// The invariants every result keeps, whatever the input (the same the
// robustness tests check): a result object always comes back, its counts are
// not negative and match non-null arrays, its messages are of its engine's
// tables (MessageCheck.h), an aborted result says why and carries no value
// arrays, a completed one holds only finite numbers in every double it
// returns, defined statistics are finite, half-widths are not negative, and
// its release function sets the caller's pointer to null. A broken invariant
// ends the process with its description, which the fuzzer reports as a
// finding.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/api/TrelEvaluation.h"
#include "fuzz/MessageCheck.h"

namespace trel::fuzz {

// Flushes before abort, which need not write out buffered streams, so that the description is not
// lost. Since this never returns, a check may rely on those before it: RequireWellFormed calls
// through r only after the null check has passed.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Unlike assert, this stays active when NDEBUG is defined. The condition is evaluated before the
// call, so a test that guards a read must come in an earlier Require or earlier in the same && or
// || expression.
inline void Require(bool holds, const char* what) {
    if (!holds) Broken(what);
}

inline void RequireMessages(const MessageText* messages, int count, char16_t* const* debug, int debugCount,
                            int aborted, Engine engine) {
    Require(count >= 0 && debugCount >= 0, "negative message or debug count");
    Require(count == 0 || messages != nullptr, "messages counted but missing");
    Require(debugCount == 0 || debug != nullptr, "debug lines counted but missing");
    bool error = false;
    for (int i = 0; i < count; ++i) {
        Require(messages[i].text != nullptr && messages[i].text[0] != u'\0', "a message without text");
        Require(messages[i].type == 0 || messages[i].type == 1, "a message type other than 0 and 1");
        error = error || messages[i].type == 1;
    }
    for (int i = 0; i < debugCount; ++i) Require(debug[i] != nullptr, "a missing debug line");
    Require(aborted == (error ? 1 : 0), "aborted flag does not match the error messages");
    RequireKnownMessages(messages, count, engine);
}

// A non-null pointer with a count of 0 is accepted. Both failures report the same text, so what
// names the array, not the fault.
inline void RequireArray(const void* values, int count, const char* what) {
    Require(count >= 0, what);
    Require(count == 0 || values != nullptr, what);
}

inline void RequireFinite(double value, const char* what) { Require(std::isfinite(value), what); }

inline void RequireFinite(const double* values, int count, const char* what) {
    RequireArray(values, count, what);
    for (int i = 0; i < count; ++i) Require(std::isfinite(values[i]), what);
}

inline void RequireFinitePoints(const TPoint* points, int count, const char* what) {
    for (int i = 0; i < count; ++i) Require(std::isfinite(points[i].x) && std::isfinite(points[i].y), what);
}

// ---------------------------------------------------------------------------
// Evaluation.

struct NamedValue {
    const char* name;
    double value;
};

// A finding names the field.
template <std::size_t N>
void RequireFiniteFields(const NamedValue (&fields)[N], const char* what) {
    for (const NamedValue& f : fields)
        if (!std::isfinite(f.value)) {
            std::fprintf(stderr, "%s = %g\n", f.name, f.value);
            Broken(what);
        }
}

// A completed peak: every double it returns is a number.
inline void RequireFinitePeak(const TResult& p) {
    const NamedValue fields[] = {
        {"inflexionXFrontFine", p.inflexionXFrontFine}, {"inflexionXRearFine", p.inflexionXRearFine},
        {"inflexionYFrontFine", p.inflexionYFrontFine}, {"inflexionYRearFine", p.inflexionYRearFine},
        {"peakYCoarse", p.peakYCoarse},                 {"limitXFrontCoarse", p.limitXFrontCoarse},
        {"limitXRearCoarse", p.limitXRearCoarse},       {"limitYFrontCoarse", p.limitYFrontCoarse},
        {"limitYRearCoarse", p.limitYRearCoarse},       {"baseLine.startX", p.baseLine.startX},
        {"baseLine.endX", p.baseLine.endX},             {"maxPeakX", p.maxPeakX},
        {"maxPeakY", p.maxPeakY},                       {"peakHeight", p.peakHeight},
        {"peakArea", p.peakArea},                       {"diffFirstDeriv", p.diffFirstDeriv}};
    RequireFiniteFields(fields, "a completed evaluation with a peak value that is not finite");
    RequireFinitePoints(p.baseLine.functionPoints, p.baseLine.functionPointCount,
                        "a completed evaluation with a base-line point of a peak that is not finite");
}

inline void RequireFiniteOutput(const TOutput& o) {
    const NamedValue fields[] = {{"baseStartVoltage", o.baseStartVoltage}, {"peakVoltage", o.peakVoltage},
                                 {"baseEndVoltage", o.baseEndVoltage},     {"peakY", o.peakY},
                                 {"peakHeight", o.peakHeight},             {"peakArea", o.peakArea},
                                 {"diffFirstDeriv", o.diffFirstDeriv}};
    RequireFiniteFields(fields, "a completed evaluation with an output value that is not finite");
    RequireFinitePoints(o.baseLineFunctionPoints, o.baseLineFunctionPointCount,
                        "a completed evaluation with a base-line point of an output that is not finite");
}

// Spike positions are one-based positions of the caller's curve of n points.
inline void RequireSpikePositions(const int* spikes, int count, int n) {
    for (int i = 0; i < count; ++i) Require(spikes[i] >= 1 && spikes[i] <= n, "a spike position outside the curve");
}

// n: the number of points the caller passed; smoothedOfCurve: whether the
// smoothed data are the caller's curve smoothed (every technique but DoPSA,
// whose smoothed data lie on its own potential grid).
inline void RequireWellFormed(DoEvalResult* r, int n, bool smoothedOfCurve) {
    Require(r != nullptr, "DoEval returned no result");
    RequireArray(r->GetResults(), r->GetResultsNumber(), "peak results");
    RequireArray(r->GetOutputs(), r->GetOutputsNumber(), "outputs");
    RequireArray(r->GetSmoothedData(), r->GetSmoothedDataNumber(), "smoothed data");
    RequireArray(r->GetSpikes(), r->GetSpikesNumber(), "spikes");
    if (r->HasAborted() != 0) Require(r->GetResults() == nullptr && r->GetOutputs() == nullptr, "aborted with peaks");
    for (int i = 0; i < r->GetResultsNumber(); ++i) {
        Require(r->GetResults()[i].substanceName != nullptr, "a peak without a substance name");
        RequireArray(r->GetResults()[i].baseLine.functionPoints, r->GetResults()[i].baseLine.functionPointCount,
                     "base-line points of a peak");
    }
    for (int i = 0; i < r->GetOutputsNumber(); ++i) {
        Require(r->GetOutputs()[i].substanceName != nullptr, "an output without a substance name");
        RequireArray(r->GetOutputs()[i].baseLineFunctionPoints, r->GetOutputs()[i].baseLineFunctionPointCount,
                     "base-line points of an output");
    }
    RequireSpikePositions(r->GetSpikes(), r->GetSpikesNumber(), n);
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(), r->HasAborted(),
                    Engine::Evaluation);
    if (r->HasAborted() == 0) {
        // One output per peak, in the order of the peaks.
        Require(r->GetOutputsNumber() == r->GetResultsNumber(), "another number of outputs than peaks");
        for (int i = 0; i < r->GetResultsNumber(); ++i)
            Require(std::u16string(r->GetOutputs()[i].substanceName) == r->GetResults()[i].substanceName,
                    "an output named otherwise than its peak");
        for (int i = 0; i < r->GetResultsNumber(); ++i) RequireFinitePeak(r->GetResults()[i]);
        for (int i = 0; i < r->GetOutputsNumber(); ++i) RequireFiniteOutput(r->GetOutputs()[i]);
        RequireFinite(r->GetSmoothedData(), r->GetSmoothedDataNumber(),
                      "a completed evaluation with smoothed data that are not finite");
        Require(!smoothedOfCurve || r->GetSmoothedData() == nullptr || r->GetSmoothedDataNumber() == n,
                "smoothed data of another length than the curve");
    }
}

inline void RequireWellFormed(DoSmoothResult* r, int n) {
    Require(r != nullptr, "DoSmooth returned no result");
    RequireArray(r->GetDespikedSmoothedData(), r->GetDespikedSmoothedDataNumber(), "smoothed data");
    RequireArray(r->GetSpikes(), r->GetSpikesNumber(), "spikes");
    RequireSpikePositions(r->GetSpikes(), r->GetSpikesNumber(), n);
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(), r->HasAborted(),
                    Engine::Evaluation);
    if (r->HasAborted() == 0) {
        RequireFinite(r->GetDespikedSmoothedData(), r->GetDespikedSmoothedDataNumber(),
                      "completed smoothing with data that are not finite");
        Require(r->GetDespikedSmoothedData() == nullptr || r->GetDespikedSmoothedDataNumber() == n,
                "smoothed data of another length than the curve");
    }
}

// ---------------------------------------------------------------------------
// Calibration.

inline void RequireDefined(const DefinedDouble* d, bool halfWidth) {
    Require(d != nullptr, "a missing DefinedDouble");
    Require(d->defined == 0 || d->defined == 1, "a DefinedDouble flag other than 0 and 1");
    if (d->defined != 0) {
        Require(std::isfinite(d->value), "a defined value that is not finite");
        if (halfWidth) Require(d->value >= 0, "a negative half-width");
    } else {
        Require(d->value == 0, "an undefined value other than 0");
    }
}

template <class R>
void RequireSoundLists(const R* r) {
    Require(r != nullptr, "a calibration method returned no result");
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(), r->HasAborted(),
                    Engine::Calibration);
}

// An array output: none when aborted; finite values otherwise.
inline void RequireOutputArray(int aborted, const double* values, int count, const char* what) {
    if (aborted != 0)
        Require(values == nullptr && count == 0, "an aborted calibration with a value array");
    else
        RequireFinite(values, count, what);
}

// The four coefficients of the calibration function of a completed result.
inline void RequireFung(int aborted, const double* fung, int count) {
    RequireOutputArray(aborted, fung, count, "a completed calibration with coefficients that are not finite");
    if (aborted == 0) Require(count == 4, "a completed calibration without its four coefficients");
}

inline void RequireSound(const SmplResult& r) {
    RequireSoundLists(&r);
    RequireDefined(r.GetStd(), true);
    if (r.HasAborted() == 0) RequireFinite(r.GetRes(), "a completed calibration whose result is not finite");
}

inline void RequireSound(const Result& r) {
    RequireSoundLists(&r);
    RequireDefined(r.GetStd(), true);
    RequireDefined(r.GetR2(), false);
    RequireFung(r.HasAborted(), r.GetFung(), r.GetFungNumber());
    if (r.HasAborted() == 0) RequireFinite(r.GetRes(), "a completed calibration whose result is not finite");
}

inline void RequireSound(const CalResult& r) {
    RequireSoundLists(&r);
    RequireDefined(r.GetR2(), false);
    RequireFung(r.HasAborted(), r.GetFung(), r.GetFungNumber());
    RequireOutputArray(r.HasAborted(), r.GetFit(), r.GetFitNumber(),
                       "a completed calibration with fit parameters that are not finite");
    Require(r.GetCovRows() >= 0 && r.GetCovColumns() >= 0, "a negative covariance size");
    if (r.HasAborted() != 0) {
        Require(r.GetCov() == nullptr && r.GetCovRows() == 0 && r.GetCovColumns() == 0,
                "an aborted calibration with a covariance");
        return;
    }
    Require(r.GetVarc() == -1 || (std::isfinite(r.GetVarc()) && r.GetVarc() >= 0),
            "a residual variance that is neither -1 nor a finite non-negative number");
    Require(r.GetCovRows() == 0 || r.GetCov() != nullptr, "covariance rows counted but missing");
    Require(r.GetCovRows() == 0 || (r.GetCovRows() == r.GetFitNumber() && r.GetCovColumns() == r.GetFitNumber()),
            "a covariance that does not match the fit parameters");
    for (int i = 0; i < r.GetCovRows(); ++i) {
        Require(r.GetCovColumns() == 0 || r.GetCov()[i] != nullptr, "a missing covariance row");
        RequireFinite(r.GetCov()[i], r.GetCovColumns(), "a completed calibration with a covariance that is not finite");
    }
}

inline void RequireSound(const ResponseCurveCalResult& r) {
    RequireSound(static_cast<const CalResult&>(r));
    if (r.HasAborted() == 0) {
        RequireFinite(r.GetNormcal(), "a completed calibration whose start level is not finite");
        Require(r.GetLencal() > 0, "a completed calibration that used no point");
    }
}

inline void RequireSound(const LATResult& r) {
    RequireSound(static_cast<const Result&>(r));
    RequireOutputArray(r.HasAborted(), r.GetXConc(), r.GetXConcNumber(),
                       "a completed calibration with added concentrations that are not finite");
}

inline void RequireSound(const DilutionTitrationResult& r) {
    RequireSound(static_cast<const Result&>(r));
    RequireDefined(r.GetR2Sample(), false);
    RequireFung(r.HasAborted(), r.GetFungSample(), r.GetFungSampleNumber());
}

inline void RequireSound(const DilutionTitrationSmplResult& r) {
    RequireSound(static_cast<const SmplResult&>(r));
    RequireDefined(r.GetR2(), false);
    RequireFung(r.HasAborted(), r.GetFung(), r.GetFungNumber());
}

inline void RequireSound(const DilutionTitrationCalResult& r) {
    RequireSoundLists(&r);
    RequireDefined(r.GetR2(), false);
    // The stored variance is the square of a half-width.
    RequireDefined(r.GetVstdvar(), true);
    RequireFung(r.HasAborted(), r.GetFung(), r.GetFungNumber());
    if (r.HasAborted() == 0) {
        RequireFinite(r.GetVstd(), "a completed calibration whose volume fraction is not finite");
        Require(r.GetLencal() > 0, "a completed calibration that used no point");
    }
}

// Releases a result through its own release function, which must leave the
// caller's pointer null.
template <class R>
void Release(R*& r, void (*release)(R**)) {
    release(&r);
    Require(r == nullptr, "a release function left the pointer set");
}

}  // namespace trel::fuzz
