// The pieces of the CVS driver (technique 2) that its tests run on their own:
// the chain types that stand in for the CVS base-line types and the
// horizontal base lines that replace the chain's. DoCVS itself is declared in
// TechniqueDrivers.h.
//
// Positions are one-based indices of the smoothed curve ds0; x = (i - 1)
// ustep + ustart.
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"

// The chain's type for a CVS type: 8 (horizontal rear, automatic) for 15 and
// 17, 10 (horizontal rear, manual) for 16 and 18, 0 for any other type.
int CvsChainType(int baseLineType);

// Sets every point of the base line to the level y; the first point's x
// becomes startX, the last one's endX.
void SetBaseLineLevel(TBaseLine& base, double y);

// Replaces the base line of every peak of results by the horizontal base of
// its substance's CVS type (types from callers, the substances the peaks
// name looked up in chain, which lists them in the same order): the valley
// behind the peak back to where the curve first rises through the level (15:
// the valley's level, 17: zero), or the manual limits (16: the level of the
// curve at the manual end, 18: zero). Sets each peak's type back to the CVS
// type and its area (and its height: the maximum above the new base).
// dropped receives the positions of the peaks for which the curve never
// rises through the level.
//
// Returns false, leaving the results partly changed, for a peak whose name
// chain does not list, or whose type is no CVS type (error 20012 recorded).
bool PlaceCvsBaseLines(const COneBasedNumericArray<double>& ds0, TResultList& results,
                       const TSubstanceList& callers, const TSubstanceList& chain, double ustart,
                       double ustep, int traceFlags, TPositionList& dropped, TMessageList& messages,
                       TDebugList& debug);
