// The calibration models, the point weights and the weighted least-squares
// fit shared by every model-based calibration method (calibration curve,
// internal standard, response curve, dilution titration), with the small
// model functions used after the fit: the slope, the parameter gradient of
// the inverted function and the export form of the calibration function.
//
// Models (`CalibrationModel`, k fit parameters p1..pk):
//   1 "0lin"   p1 x                    k = 1
//   2 "lin"    p1 + p2 x               k = 2
//   3 "0quadr" p1 x + p2 x^2           k = 2
//   4 "quadr"  p1 + p2 x + p3 x^2      k = 3
//   5 "0nlin"  p1 x + p2 x^4           k = 2
//   6 "nlin"   p1 + p2 x + p3 x^4      k = 3
//   7 "linint" linear interpolation: a straight line (model 2) through the
//              window that getInterpolation (Inversion.h) cuts out; never
//              fitted as such.
//
// The residual variance `varc` is -1 when not available (fewer than
// MinCalDof residual degrees of freedom); the covariance is (X'WX)^-1 in the
// caller's units WITHOUT the factor varc. A stored calibration handed back to
// a ...Smpl export carries exactly these values.
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

namespace CalibrationModel {
constexpr int kZeroLin = 1;
constexpr int kLin = 2;
constexpr int kZeroQuadr = 3;
constexpr int kQuadr = 4;
constexpr int kZeroNlin = 5;
constexpr int kNlin = 6;
constexpr int kLinInt = 7;
}  // namespace CalibrationModel

// Records the error {type 1, number, params} and throws CTrelException(number):
// how every routine of the model-based methods reports an error.
[[noreturn]] void RaiseCalibrationError(MessageList& messages, int number,
                                        std::initializer_list<CBasicString<char16_t>> params = {});

// k of the model table; 2 for "linint" (its window line), 3 for a code
// outside 1..7.
int ModelParameterCount(int model);

// Whether no value is NaN or infinite (true for none).
bool AllFinite(const COneBasedNumericArray<double>& values);

// Whether a and b agree at 15 significant digits relative to the larger of
// their magnitudes (both scaled by one power of two first). Unlike AreEqual
// at 15 digits, two values below 1e-14 are not equal merely for being small:
// the answer does not depend on the unit the values are given in. Values
// that are not finite agree only when identical.
bool EqualAtTheirOwnScale(double a, double b);

// The weight of one signal: 1 unweighted; weighted 1/y^2, with |y| raised to
// the floor 1.5e-8 when it is smaller (at 15 digits).
double RelativeWeight(bool weighted, double y);

// One weight per signal. A null array throws the containers'
// "COneBasedArray::Count() invalid pointer".
std::unique_ptr<COneBasedNumericArray<double>> GetWeights(const COneBasedNumericArray<double>* y, bool weighted);
std::unique_ptr<COneBasedNumericArray<double>> GetWeights(const COneBasedNumericArray<double>& y, bool weighted);

// (SST - SSE) / SST of the signals y against the fitted values yhat, unweighted
// and centred over all points; undefined when it is not finite (or when all
// deviations are zero). The callers decide first whether R2 exists at all
// (all signals equal).
DefinedDouble CoefficientOfDetermination(const COneBasedNumericArray<double>& y,
                                         const COneBasedNumericArray<double>& yhat);

// Weighted least-squares fit of the model to (x, y) with weights w.
//   fit  the parameters p1..pk in the caller's units (replaced);
//   varc the weighted residual variance sum w r^2 / (n - k), or -1 when
//        n - k < table.MinCalDof or when it or cov lies beyond the double
//        range (set to 0 at entry);
//   cov  (X'WX)^-1 in the caller's units, replaced only when varc != -1;
//   R2   unweighted and centred over all points, from the weighted fit;
//        undefined when all y or all x are equal (15 digits), or when it
//        is not finite.
// Errors (recorded, then thrown as CTrelException): 20000 fewer distinct x
// (exact) than parameters; 20001 model 7 or a code outside 1..6; 20002 with
// the model's name for a flat calibration (FitIsFlat); 20004 from the
// solvers, and (not recorded, like theirs) for parameters beyond the double
// range or an inverse of X'WX with a diagonal element that is not positive
// (a numerically singular normal matrix). x, y and w of different counts:
// std::invalid_argument.
// Debug lines with CalibrationFlags::kTraceGetfit; test-output record
// "getfit".
void getfit(const COneBasedNumericArray<double>& x, const COneBasedNumericArray<double>& y,
            const COneBasedNumericArray<double>& w, int model, int flags, const TQuantileTable& table,
            COneBasedNumericArray<double>& fit, double& varc, std::unique_ptr<COneBasedNumericMatrix<double>>& cov,
            DefinedDouble& R2, MessageList& messages, DebugList& debug);

// The calibration step of the calibration-curve family: weights from ycal,
// then getfit. Test-output record "CalCrvCal".
void CalCrvCal(const COneBasedNumericArray<double>& xcal, const COneBasedNumericArray<double>& ycal, int model,
               bool weighted, int flags, const TQuantileTable& table, COneBasedNumericArray<double>& fit,
               double& varc, std::unique_ptr<COneBasedNumericMatrix<double>>& cov, DefinedDouble& R2,
               MessageList& messages, DebugList& debug);

// Whether a fit has no sensitivity: its fitted values at the calibration's
// own x (yhat), together with the value 0 at x = 0 for the models through
// the origin (1, 3, 5), all agree at 15 digits relative to the fitted signal
// (EqualAtTheirOwnScale of the smallest and the largest). With at least k
// distinct x a function of these forms that is equal at all those points is
// constant. Judged on the fitted signal, never on a bare coefficient, so that
// neither the unit of x nor that of the signals matters.
bool FitIsFlat(int model, const COneBasedNumericArray<double>& yhat);

// The two terms of y'(x): the linear coefficient and the curvature term
// (2 p x or 4 p x^3 of the highest power; 0 for the straight lines).
struct SlopeTerms {
    double linear;
    double curvature;
};
SlopeTerms GetSlopeTerms(int model, const COneBasedNumericArray<double>& fit, double x);

// y'(x) of models 1..6, the sum of its two terms (0 for any other code; the
// inversion refuses those before the slope is asked for).
double GetSlope(int model, const COneBasedNumericArray<double>& fit, double x);

// Whether the slope at x counts as zero where it is divided by: exactly 0,
// or, for the curved models, lost in the rounding of its own two terms (both
// non-zero and equal and opposite at 15 digits, EqualAtTheirOwnScale). Both
// tests are the same in any unit of x and of the signals.
bool SlopeCountsAsZero(int model, const COneBasedNumericArray<double>& fit, double x);

// g_j = b_j(x) / y'(x), the basis functions over the slope (the gradient of
// the inverted function up to its sign); empty for a code outside 1..6.
std::unique_ptr<COneBasedNumericArray<double>> GetXGradient(int model, const COneBasedNumericArray<double>& fit,
                                                            double x);

// The calibration function as [c0, c1, c2, c4] of y = c0 + c1 x + c2 x^2 +
// c4 x^4; empty for a code outside 1..6. fit must hold k values.
COneBasedNumericArray<double> MakeFung(const COneBasedNumericArray<double>& fit, int model);
