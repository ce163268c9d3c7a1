// The weighted least-squares fit of a fixed design, shared by the two
// methods that fit a design of their own instead of a calibration model
// (standard addition and LAT): the parameters, and the quadratic form of a
// gradient with the inverse of the weighted normal matrix that their
// confidence half-widths need.
#pragma once
#include <string>

#include "common/MessageLists.h"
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
// the added fractions vadd_i / V_i of a design whose columns would then be
// dependent.
bool AllTolerantlyEqual(const COneBasedNumericArray<double>& values);

// The sensitivity check of both methods: the added standard's share of the
// fitted signal, coefficient * fractions_i (fractions_i = vadd_i / V_i), is
// taken where it is largest; when it leaves the fitted signal there unchanged
// at 15 digits (EqualAtTheirOwnScale of fitted and fitted - share), the
// coefficient counts as zero and the concentration, which divides by it,
// cannot be given: records and throws 20002 with the name of model 2 (both
// methods report their function as that straight line). fitted holds every
// fitted value; the addition points start at firstAddition. The same in any
// unit of the signals, volumes and concentrations.
void RefuseNoSensitivity(double coefficient, const COneBasedNumericArray<double>& fractions,
                         const COneBasedNumericArray<double>& fitted, int firstAddition, MessageList& messages);

// "<need>; <given> was given." (or "were given" for any other count than 1).
std::string CountRefusal(const char* need, int given);
