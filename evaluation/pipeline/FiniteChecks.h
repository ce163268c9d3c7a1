// Refusals of values that are not finite. A NaN or an infinity spreads through
// every kernel, fit and sum that reads it, and a finite curve near the ends
// of the double range can still overflow on the way (a kernel whose positive
// weights sum to more than 1, a difference of two huge values): each stage
// checks what it hands on, so that no call reports such values as a success.
//
// A refusal is the standard-exception record {1, 30000, sentence}; the
// sentence names what was refused and where, for example "y holds a value
// that is not a number at position 11" or "the smoothed curve holds an
// infinite value at position 3".
#pragma once

#include <cstddef>

#include "containers/BasicString.h"
#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"

// The curves whose values are checked, named in the sentence.
enum class CurveStage {
    Input,            // "y"
    Resampled,        // "the resampled curve"
    SpikeRemoval,     // "the curve after spike removal"
    PreSmoothing,     // "the pre-smoothed curve"
    Smoothing,        // "the smoothed curve"
    Derivative,       // "the derivative of the smoothed curve"
    PotentialGrid,    // "the time on the potential grid" (DoPSA)
    GridDerivative,   // "the derivative on the potential grid" (DoPSA)
    Integral,         // "the running integral of the curve" (DoAC2)
    CpvsPreprocessed  // "the preprocessed curve" (DoCPVS)
};

// The one-based position of the first NaN (or, with infinityToo, the first
// NaN or +-Infinity) of y; 0 when there is none.
int FirstNonFinite(const COneBasedNumericArray<double>& y, bool infinityToo = true);

// Records {1, 30000, sentence}: a refusal that no numbered message describes.
void RecordRefusal(TMessageList& messages, const CBasicString<char16_t>& sentence);

// Refuses the first value of the stage's curve that is not finite (with
// infinityToo false, only a NaN): records {1, 30000, "<stage> holds a value
// that is not a number at position p"} or "... holds an infinite value at
// position p" and answers true; false when every value passes. For a curve
// resampled by resampleFactor K > 1, p is a point of the resampled curve and
// the sentence goes on " of the resampled curve (point q of y)", or
// "(between points q and q+1 of y)".
bool RefuseNonFinite(const COneBasedNumericArray<double>& values, CurveStage stage, TMessageList& messages,
                     bool infinityToo = true, int resampleFactor = 1);

// The last check of a completed evaluation: refuses the first peak whose
// record (results) or output (outputs) holds a value that is not finite,
// naming the peak, its substance and the field, for example "peak 2 (Pb)
// holds an infinite value in peakArea"; either list may be null.
bool RefuseNonFinitePeaks(const TResultList* results, const TOutputList* outputs, TMessageList& messages);

// Whether a message of type 1 was recorded: the call is refused.
bool HasRefusal(const TMessageList& messages);

// Whether one of the records from position `before` on is a refusal
// (30000): a stage that refused its curve, after which nothing that reads the
// curve runs again.
bool RefusedSince(const TMessageList& messages, std::size_t before);
