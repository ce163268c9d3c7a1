// The pieces of the DC driver (technique 6) that its tests run on their own:
// the base of a wave, the wave values of the outputs and the threshold.
// DoDC itself is declared in TechniqueDrivers.h.
//
// A wave is a step of the smoothed curve ds0; its derivative ds1 (per point
// step) turns it into the peak that the peak chain finds. Positions are
// one-based indices; x = (i - 1) ustep + ustart.
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"

// The base of one wave at x: before the wave's position xp (at 15 digits) the
// front tangent through the foot s, (k - s) d1s + ds0[s], from xp on the rear
// tangent through the foot e, (k - e) d1e + ds0[e], with k = (x - ustart) /
// ustep + 1.
double WaveBaseValue(int s, int e, double x, double xp, double ustart, double ustep, double d1s,
                     double d1e, const COneBasedNumericArray<double>& ds0);

// The wave values of every output (outputs[j] belongs to results[j], as
// BuildOutputs made them): the signal at the wave's position, the feet moved
// in towards the wave for the linear automatic base (type 1), the two-point
// base of the tangents and the height between the tangents at the position.
// The results are not changed.
void EvaluateWaves(const COneBasedNumericArray<double>& ds0, const COneBasedNumericArray<double>& ds1,
                   const TResultList& results, TOutputList& outputs, int traceFlags, TDebugList& debug,
                   double ustart, double ustep);

// Positions of the outputs lower than the Ithr of their substance (found by
// name in substances), each with warning 10009 (name, height, Ithr), in
// order. A new list.
TPositionList* WavesBelowThreshold(const TOutputList& outputs, const TSubstanceList& substances,
                                   TMessageList& messages, TDebugList& debug);
