// Five-point quadratic fits (Savitzky-Golay weights) and chord heights: the
// peak refinement uses them, and so do the peak-maximum correction and the
// base-line builders. RefineP itself is declared with the chain steps in
// PeakChain.h.
//
// The parabola around an integer centre c is p(t) = a0 + a1 t + a2 t^2, t the
// offset from c in index steps, fitted to y[c-2..c+2]. A centre closer than
// two points to an end is moved inward (to 3 or len - 2), so the window
// always lies inside the data.
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// Vertex of the parabola: x = c + t, y = p(t), with t = -a1 / (2 a2) kept
// within two steps of c (|t| > 2 at 15 digits becomes 2 with its sign). A
// straight window (a2 exactly 0) has no vertex: t = 0 there, so x = c and
// y = a0. Fewer than 5 points: message 20004 (type 1), x and y untouched. A
// null array throws "COneBasedArray::Count() invalid pointer".
void FitLocalExtremum(int centre, const COneBasedNumericArray<double>* data, double& x, double& y,
                      TMessageList& messages);

// Value of the parabola at x (t = x - c, not limited: far from c it
// extrapolates). Fewer than 5 points: message 20005 (type 1), value
// untouched. A null array throws "COneBasedArray::Count() invalid pointer".
void FitLocalValue(int centre, const COneBasedNumericArray<double>* data, double& value,
                   TMessageList& messages, double x);

// ds0[x] minus the straight line through (a, ds0[a]) and (b, ds0[b]).
double ChordDistance(const COneBasedNumericArray<double>* ds0, int a, int b, int x);

// ChordDistance with a and b the coarse inflexion indices of peak `peak` of
// the list.
double PeakChordDistance(const COneBasedNumericArray<double>* ds0, const TResultList* peaks,
                         int peak, int x);
