// The tangent base line (type 1): a straight line under a peak, or a run of
// fused peaks, that rests on the smoothed curve near both feet and does not
// cut it in between.
//
// Limit modes: a positive mode lets that foot move and become a tangent
// point; a negative one fixes the foot as a data point the line runs through
// (-1 still allows the first, chord-based correction). Positions are
// one-based indices of ds0.
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// The base line of a run with limits x1, x2 (fitted heights y1, y2), modes
// mf, mr and the rounded maximum xpeak of its reference peak. True: (X1, Y1)
// and (X2, Y2) are its ends. False (the line cuts the data): all four are 0.
bool FindTan(const COneBasedNumericArray<double>* ds0, CTrelEvaluation& context, int mf, int mr,
             int xpeak, int traceFlags, double& X1, double& Y1, double& X2, double& Y2,
             TMessageList& messages, TDebugList& debug, double x1, double x2, double ustep,
             double y1, double y2);

// The tangent points for the feet ia < ie: the common tangent of the
// parabolas through three points at each foot, a tangent through a fixed
// foot, or the feet themselves. A mode of 0 records error 20006 (the points
// then stay 0 before the clamp to the computed range).
void FitTan(const COneBasedNumericArray<double>* ds0, CTrelEvaluation& context, int ia, int ie,
            int moda, int mode, int traceFlags, double& x1, double& y1, double& x2, double& y2,
            TMessageList& messages, TDebugList& debug);

// Pulls the ends of the line (x1, y1)-(x2, y2) inward to where the data
// touch it (at most 20 steps per end) and tests that no point between them
// lies below it. False (the four outputs 0) when the line cuts the data.
bool CheckTan(const COneBasedNumericArray<double>* ds0, int traceFlags, double& X1, double& Y1,
              double& X2, double& Y2, TDebugList& debug, double x1, double x2, double y1,
              double y2);
