// Removal of single-point spikes before smoothing.
#pragma once

#include <vector>

#include "containers/OneBasedArray.h"
#include "evaluation/pipeline/EvaluationContext.h"

// Bit of the trace word that writes one debug line per removed spike.
const int TraceSpikeElim = 0x1;

// Walks once through data (y[1..N], not changed) and replaces every point
// judged to be a spike by the mean of its two neighbours. limitSwitch true
// takes the wide limit (18 % of the neighbours' mean plus 3e-10), false the
// narrow one (6 % plus 9e-11). On return spikes holds a new array of the
// replaced positions, ascending (empty when none), and out a new array with
// the cleaned curve (N values); whatever the two slots held before is
// released once data has been read (data may be the array out holds).
// Throws the container texts for a null data array ("COneBasedArray::Count()
// invalid pointer") and for N < 3; the slots are left untouched then.
void SpikeElim(CTrelEvaluation& context, const COneBasedNumericArray<double>* data,
               bool limitSwitch, int traceFlags, COneBasedNumericArray<int>*& spikes,
               std::vector<char16_t*>& debug, COneBasedNumericArray<double>*& out);
