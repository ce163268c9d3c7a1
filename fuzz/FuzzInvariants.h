// The invariants every result keeps, whatever the input (the same the
// robustness tests check): a result object always comes back, its counts are
// not negative and match non-null arrays, an aborted result says why and
// carries no value arrays, defined statistics are finite, half-widths are not
// negative. A broken invariant ends the process with its description, which
// the fuzzer reports as a finding.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/api/TrelEvaluation.h"
#include "testsupport/MessageTables.h"

namespace trel::fuzz {

[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void Require(bool holds, const char* what) {
    if (!holds) Broken(what);
}

inline void RequireMessages(const MessageText* messages, int count, char16_t* const* debug, int debugCount,
                            int aborted) {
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
}

inline void RequireArray(const void* values, int count, const char* what) {
    Require(count >= 0, what);
    Require(count == 0 || values != nullptr, what);
}

// Without a catalogue a message's text is its number: it must be one of the
// evaluation table (or the README's list beyond it), with the table's type,
// so that a host catalogue written to the tables shows a true text. A text
// that is not a bare number came from a loaded catalogue and is not read.
inline void RequireEvaluationNumbers(const MessageText* messages, int count) {
    for (int i = 0; i < count; ++i) {
        long number = 0;
        const char16_t* p = messages[i].text;
        for (; *p >= u'0' && *p <= u'9' && number < 100000000; ++p) number = number * 10 + (*p - u'0');
        if (*p != 0 || p == messages[i].text) continue;
        const trel::testing::MessageEntry* entry =
            trel::testing::FindMessage(trel::testing::kEvaluationMessages, static_cast<int>(number));
        Require(entry != nullptr, "an evaluation message number that no table lists");
        Require(entry->type == messages[i].type, "an evaluation message of another type than its table's");
    }
}

inline bool AllFinite(const double* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

inline bool FinitePoints(const TPoint* points, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    return true;
}

// A completed (not aborted) evaluation holds finite numbers only.
inline void RequireFiniteEvaluation(DoEvalResult* r) {
    if (r->HasAborted() != 0) return;
    Require(AllFinite(r->GetSmoothedData(), r->GetSmoothedDataNumber()), "smoothed data not finite in a success");
    for (int i = 0; i < r->GetOutputsNumber(); ++i) {
        const TOutput& o = r->GetOutputs()[i];
        const double values[] = {o.baseStartVoltage, o.peakVoltage, o.baseEndVoltage, o.peakY,
                                 o.peakHeight,       o.peakArea,    o.diffFirstDeriv};
        Require(AllFinite(values, 7) && FinitePoints(o.baseLineFunctionPoints, o.baseLineFunctionPointCount),
                "an output not finite in a success");
    }
    for (int i = 0; i < r->GetResultsNumber(); ++i) {
        const TResult& p = r->GetResults()[i];
        const double values[] = {p.inflexionXFrontFine, p.inflexionXRearFine, p.inflexionYFrontFine,
                                 p.inflexionYRearFine,  p.peakYCoarse,        p.limitXFrontCoarse,
                                 p.limitXRearCoarse,    p.limitYFrontCoarse,  p.limitYRearCoarse,
                                 p.baseLine.startX,     p.baseLine.endX,      p.maxPeakX,
                                 p.maxPeakY,            p.peakHeight,         p.peakArea,
                                 p.diffFirstDeriv};
        Require(AllFinite(values, 16) && FinitePoints(p.baseLine.functionPoints, p.baseLine.functionPointCount),
                "a peak result not finite in a success");
    }
}

inline void RequireWellFormed(DoEvalResult* r) {
    Require(r != nullptr, "DoEval returned no result");
    RequireArray(r->GetResults(), r->GetResultsNumber(), "peak results");
    RequireArray(r->GetOutputs(), r->GetOutputsNumber(), "outputs");
    RequireArray(r->GetSmoothedData(), r->GetSmoothedDataNumber(), "smoothed data");
    RequireArray(r->GetSpikes(), r->GetSpikesNumber(), "spikes");
    if (r->HasAborted() != 0) Require(r->GetResults() == nullptr && r->GetOutputs() == nullptr, "aborted with peaks");
    for (int i = 0; i < r->GetResultsNumber(); ++i)
        RequireArray(r->GetResults()[i].baseLine.functionPoints, r->GetResults()[i].baseLine.functionPointCount,
                     "base-line points of a peak");
    for (int i = 0; i < r->GetOutputsNumber(); ++i)
        RequireArray(r->GetOutputs()[i].baseLineFunctionPoints, r->GetOutputs()[i].baseLineFunctionPointCount,
                     "base-line points of an output");
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(), r->HasAborted());
    RequireEvaluationNumbers(r->GetMessages(), r->GetMessagesNumber());
    RequireFiniteEvaluation(r);
}

inline void RequireWellFormed(DoSmoothResult* r) {
    Require(r != nullptr, "DoSmooth returned no result");
    RequireArray(r->GetDespikedSmoothedData(), r->GetDespikedSmoothedDataNumber(), "smoothed data");
    RequireArray(r->GetSpikes(), r->GetSpikesNumber(), "spikes");
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(), r->HasAborted());
    RequireEvaluationNumbers(r->GetMessages(), r->GetMessagesNumber());
    if (r->HasAborted() == 0)
        Require(AllFinite(r->GetDespikedSmoothedData(), r->GetDespikedSmoothedDataNumber()),
                "smoothed data not finite in a success");
}

inline void RequireDefined(const DefinedDouble* d, bool halfWidth) {
    Require(d != nullptr, "a missing DefinedDouble");
    Require(d->defined == 0 || d->defined == 1, "a DefinedDouble flag other than 0 and 1");
    if (d->defined != 0) {
        Require(std::isfinite(d->value), "a defined value that is not finite");
        if (halfWidth) Require(d->value >= 0, "a negative half-width");
    }
}

inline void RequireFinite(const double* values, int count, const char* what) {
    RequireArray(values, count, what);
    for (int i = 0; i < count; ++i) Require(std::isfinite(values[i]), what);
}

template <class R>
void RequireSoundLists(const R* r) {
    Require(r != nullptr, "a calibration method returned no result");
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(),
                    r->HasAborted());
}

}  // namespace trel::fuzz
