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

// The pointers are checked before the loops index them; a null array passes only with a count of
// 0.
inline void RequireMessages(const MessageText* messages, int count, char16_t* const* debug, int debugCount,
                            int aborted) {
    Require(count >= 0 && debugCount >= 0, "negative message or debug count");
    Require(count == 0 || messages != nullptr, "messages counted but missing");
    Require(debugCount == 0 || debug != nullptr, "debug lines counted but missing");
    bool error = false;
    for (int i = 0; i < count; ++i) {
        // The null test stands first so that text[0] is read only from an existing text; an empty
        // text fails as well.
        Require(messages[i].text != nullptr && messages[i].text[0] != u'\0', "a message without text");
        Require(messages[i].type == 0 || messages[i].type == 1, "a message type other than 0 and 1");
        error = error || messages[i].type == 1;
    }
    for (int i = 0; i < debugCount; ++i) Require(debug[i] != nullptr, "a missing debug line");
    // The flag must be exactly 0 or 1 and agree in both directions: types 0, 0 with aborted 1
    // fail, and so do types 0, 1 with aborted 0. Without messages it must be 0.
    Require(aborted == (error ? 1 : 0), "aborted flag does not match the error messages");
}

// A non-null pointer with a count of 0 is accepted. Both failures report the same text, so what
// names the array, not the fault.
inline void RequireArray(const void* values, int count, const char* what) {
    Require(count >= 0, what);
    Require(count == 0 || values != nullptr, what);
}

inline void RequireWellFormed(DoEvalResult* r) {
    Require(r != nullptr, "DoEval returned no result");
    RequireArray(r->GetResults(), r->GetResultsNumber(), "peak results");
    RequireArray(r->GetOutputs(), r->GetOutputsNumber(), "outputs");
    RequireArray(r->GetSmoothedData(), r->GetSmoothedDataNumber(), "smoothed data");
    RequireArray(r->GetSpikes(), r->GetSpikesNumber(), "spikes");
    // Smoothed data and spikes may remain after an abort. RequireArray has already tied a null
    // array to a count of 0, so the loops below have nothing to visit in an aborted result.
    if (r->HasAborted() != 0) Require(r->GetResults() == nullptr && r->GetOutputs() == nullptr, "aborted with peaks");
    for (int i = 0; i < r->GetResultsNumber(); ++i)
        RequireArray(r->GetResults()[i].baseLine.functionPoints, r->GetResults()[i].baseLine.functionPointCount,
                     "base-line points of a peak");
    for (int i = 0; i < r->GetOutputsNumber(); ++i)
        RequireArray(r->GetOutputs()[i].baseLineFunctionPoints, r->GetOutputs()[i].baseLineFunctionPointCount,
                     "base-line points of an output");
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(), r->HasAborted());
}

inline void RequireWellFormed(DoSmoothResult* r) {
    Require(r != nullptr, "DoSmooth returned no result");
    RequireArray(r->GetDespikedSmoothedData(), r->GetDespikedSmoothedDataNumber(), "smoothed data");
    RequireArray(r->GetSpikes(), r->GetSpikesNumber(), "spikes");
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(), r->HasAborted());
}

// The value is checked only when the flag is 1; an undefined one may hold anything, NaN included.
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

// Works for any result type with these five getters. It covers the message and debug lists only;
// value arrays and statistics need RequireFinite and RequireDefined.
template <class R>
void RequireSoundLists(const R* r) {
    Require(r != nullptr, "a calibration method returned no result");
    RequireMessages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber(),
                    r->HasAborted());
}

}  // namespace trel::fuzz
