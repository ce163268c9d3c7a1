// The pieces of the PSA driver (technique 7) that its tests run on their own:
// the monotone potential curve and the time read off it on the potential
// grid. DoPSA and DoCP themselves are declared in TechniqueDrivers.h.
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"
#include "evaluation/pipeline/EvaluationContext.h"

// Points of the equidistant potential grid of a PSA evaluation.
const int PsaGridPoints = 200;

// Holds the curve at its running maximum (in place): a value below the
// largest one before it (at 15 digits) is replaced by that maximum, so the
// curve never falls.
void HoldRunningMaximum(COneBasedNumericArray<double>& c);

// The time t(E_k) at which the non-decreasing curve c (one value per time
// step, t_i = (i - 1) tstep + tstart) reaches each grid potential
// E_k = (k - 1) dE + E1, k = 1..PsaGridPoints, interpolated linearly between
// neighbouring points; the first grid point takes the first time, the last
// one the last time. A new array.
//
// A grid potential at or below c[1] (dE <= 0, a flat or falling curve) throws
// "Index out of range. Make sure that you pass a one based index!"; one above
// every value of c throws "COneBasedArray::ConvertNegativeIndex() Cannot take
// positions: index out of range".
COneBasedNumericArray<double>* TimeOnPotentialGrid(const COneBasedNumericArray<double>& c,
                                                   double tstart, double tstep, double E1,
                                                   double dE);

// dt/dE on the grid: the smoothed first derivative of the grid times g (per
// grid step, widest coefficient pair) divided by dE. A new array, or null
// when the smoothing refused the data (20017 recorded).
COneBasedNumericArray<double>* GridDerivative(CTrelEvaluation& context,
                                              const COneBasedNumericArray<double>& g, double dE,
                                              int traceFlags, TMessageList& messages,
                                              TDebugList& debug);
