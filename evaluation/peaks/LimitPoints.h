// Limit points: the feet between which a peak's base line runs. BLine guesses
// them (limitXFrontCoarse, limitXRearCoarse, both modes 1) and CheckLimitPoints
// corrects them against the data in three stages:
//   1. each limit is pulled in to where the data stop falling away from the
//      peak; shoulders get their feet from the extremes of ds1; peaks
//      narrower than 5 points are dropped;
//   2. overlapping neighbours are split at one point and marked as sharing
//      one base line (modes -2) or keeping their own (modes -1); a peak whose
//      maximum left its limits is dropped (its neighbours' facing modes
//      become 1);
//   3. the bell-shape check (BellShape.h).
// Every stage works on a deep copy of its input and returns a new list
// without the peaks it dropped; the input is never changed.
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// The three stages in turn (trace bit TraceCheckLimitPoints, passed on to
// the stages as their trace switch); out receives the final list.
void CheckLimitPoints(TDebugList& debug, CTrelEvaluation& context,
                      const COneBasedNumericArray<double>* ds0,
                      const COneBasedNumericArray<double>* ds1, const TResultList* peaks,
                      const TSubstanceList* substances, int traceFlags, TResultList*& out,
                      TMessageList& messages);

// Stage 1.
void CheckLimitPoints1(const COneBasedNumericArray<double>* ds1, TResultList*& out,
                       const COneBasedNumericArray<double>* ds0, const TResultList* peaks,
                       bool trace, TDebugList& debug);

// Stage 2.
void CheckLimitPoints2(const COneBasedNumericArray<double>* ds0,
                       const COneBasedNumericArray<double>* ds1, const TResultList* peaks,
                       const TSubstanceList* substances, bool trace, TResultList*& out,
                       TDebugList& debug);

// Whether key occurs in list. The list stays its caller's.
bool IsInList(int key, const TPositionList& list);
