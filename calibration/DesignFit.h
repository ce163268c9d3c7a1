// The weighted least-squares fit of a fixed design, shared by the two
// methods that fit a design of their own instead of a calibration model
// (standard addition and LAT): the parameters, and the quadratic form of a
// gradient with the inverse of the weighted normal matrix that their
// confidence half-widths need.
#pragma once
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

// p minimising sum w_i (D_i p - y_i)^2: the rows of D and the signals times
// sqrt(w_i), solved by SolveLeastSquaresQR. A failed or rank-deficient solve,
// and parameters beyond the double range, are CTrelException(20004), not
// recorded (the export records it, as for the solvers themselves).
COneBasedNumericArray<double> SolveWeightedDesign(const COneBasedNumericMatrix<double>& D,
                                                  const COneBasedNumericArray<double>& y,
                                                  const COneBasedNumericArray<double>& w);

// g' (D' W D)^-1 g with W = diag(w), the inverse by InvertMatrix. A failed
// inverse, or one with a diagonal element that is not positive (a normal
// matrix that is numerically singular), is CTrelException(20004).
double WeightedDesignQuadraticForm(const COneBasedNumericMatrix<double>& D, const COneBasedNumericArray<double>& w,
                                   const COneBasedNumericArray<double>& g);

// Whether every value equals the first at 15 digits (true for none or one):
// the added volumes of a design whose columns would then be dependent.
bool AllTolerantlyEqual(const COneBasedNumericArray<double>& values);
