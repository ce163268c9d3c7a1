// Bell-shape check of the limit points, the third stage of CheckLimitPoints:
// every peak with a base of its own (neither limit mode -2) must look like a
// bell between its feet once the chord between them is subtracted; otherwise
// its feet are moved to minima of the data, of the data minus the chord or of
// the curvature, and a peak that still fails is dropped (warning 10004).
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// Stage 3 on a deep copy of peaks; out receives it without the dropped peaks.
// A dropped peak turns its neighbours' facing negative modes positive.
void CheckLimitPoints3(const COneBasedNumericArray<double>* ds0,
                       const COneBasedNumericArray<double>* ds1, CTrelEvaluation& context,
                       const TResultList* peaks, bool trace, TResultList*& out,
                       TMessageList& messages, TDebugList& debug);

// The test on the window t..o (n = o - t + 1 points) of ds0 for peak `peak`
// of the list. A receives the window minus its chord (A[1] and A[n] are 0 up
// to rounding; whatever the slot held is released), xpFirst the peak's
// rounded window position, xp that position kept within 2..n-1 and climbed to
// a local maximum of A, tol one hundredth of the smaller height of A[xp]
// above the window ends (taken before the climb). Bell shaped: 1 < xp < n-1,
// no dip of A deeper than half A[xp], and A rising to xp and falling after
// it. A window of fewer than 3 points is no bell: A holds what it has (all
// 0), xp = 1 and tol = 0.
bool CheckBellShape(bool trace, const COneBasedNumericArray<double>* ds0,
                    const TResultList* peaks, int peak, int t, int o, double& tol, int& xp,
                    int& xpFirst, COneBasedNumericArray<double>*& A, TDebugList& debug);
