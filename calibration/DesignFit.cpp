#include "calibration/DesignFit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "calibration/CTrelException.h"
#include "calibration/CalibrationFrame.h"
#include "calibration/ModelFit.h"
#include "calibration/Solvers.h"
#include "common/TrelCommonDLL.h"
#include "containers/ValueText.h"

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;

Array SolveWeightedDesign(const Matrix& D, const Array& y, const Array& w) {
    Array rootW(w);
    rootW.Sqrt();
    Matrix A(D);
    A.MultiplyVector(rootW);
    // b starts as the root weights and is multiplied by the signals: weight 4 and signal 3 give 2
    // * 3 = 6.
    Array b(rootW);
    b.MultiplyVector(y);
    const std::unique_ptr<Array> p(SolveLeastSquaresQR(A, b));
    if (!std::all_of(p->begin(), p->end(), [](double v) { return std::isfinite(v); }))
        throw CTrelException(CalibrationMessage::kSolveFailed);
    return *p;
}

double WeightedDesignQuadraticForm(const Matrix& D, const Array& w, const Array& g) {
    Matrix weighted(D);
    weighted.MultiplyVector(w);
    const std::unique_ptr<Matrix> transposed(D.TransposeCopy());
    const std::unique_ptr<Matrix> normal(transposed->DotProduct(weighted));
    // The test below reads !(d > 0) instead of d <= 0, so that a NaN on the diagonal is rejected
    // too.
    const std::unique_ptr<Matrix> inverse(InvertMatrix(*normal));
    // D'WD is positive definite, and so is its inverse: a diagonal element
    // that is not positive shows a normal matrix that was numerically
    // singular, and the inverse failed.
    for (int j = 1; j <= inverse->Rows(); ++j)
        if (!((*inverse)[j][j] > 0)) throw CTrelException(CalibrationMessage::kSolveFailed);
    const std::unique_ptr<Array> gM(g.DotProduct(*inverse));
    return gM->DotProduct(g);
}

bool AllTolerantlyEqual(const Array& values) {
    for (int i = 2; i <= values.Count(); ++i)
        if (AreEqual(values[i], values[1], 15) == 0) return false;
    return true;
}

void RefuseNoSensitivity(double coefficient, const Array& fractions, const Array& fitted, int firstAddition,
                         MessageList& messages) {
    int largest = 1;
    for (int i = 2; i <= fractions.Count(); ++i)
        if (std::fabs(fractions[i]) > std::fabs(fractions[largest])) largest = i;
    const double share = coefficient * fractions[largest];
    const double signal = fitted[firstAddition + largest - 1];
    if (EqualAtTheirOwnScale(signal, signal - share))
        RaiseCalibrationError(messages, CalibrationMessage::kZeroSlope, {ModelName(CalibrationModel::kLin)});
}

std::string CountRefusal(const char* need, int given) {
    return std::string(need) + "; " + std::to_string(given) + (given == 1 ? " was given." : " were given.");
}
