#include "calibration/ModelFit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "calibration/CTrelException.h"
#include "calibration/CalibrationFrame.h"
#include "calibration/FitText.h"
#include "calibration/Solvers.h"
#include "calibration/TestOutput.h"
#include "common/TrelCommonDLL.h"
#include "containers/Power.h"

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using WideText = CBasicString<char16_t>;

bool AllFinite(const Array& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool EqualAtTheirOwnScale(double a, double b) {
    const double largest = std::max(std::fabs(a), std::fabs(b));
    if (!std::isfinite(largest)) return a == b;
    if (largest == 0) return true;
    // A power of two changes no digit of the ratio; the larger value then
    // lies in [1, 2), far above the zero rule of the number text.
    const int exponent = std::ilogb(largest);
    return AreEqual(std::scalbn(a, -exponent), std::scalbn(b, -exponent), 15) != 0;
}

namespace {

Array Powers(const Array& u, int n) {
    Array p(u);
    p.PowValue(n);
    return p;
}

}  // namespace

// (SST - SSE) / SST over all points. The deviations are scaled by the power
// of two of the largest of them, so that their squares neither overflow nor
// underflow for signals near the ends of the double range; a power of two
// leaves the ratio as it is. Undefined when it still is not finite.
DefinedDouble CoefficientOfDetermination(const Array& y, const Array& yhat) {
    const int n = y.Count();
    const double mean = y.Mean();
    double largest = 0;
    for (int i = 1; i <= n; ++i)
        largest = std::max({largest, std::fabs(y[i] - mean), std::fabs(y[i] - yhat[i])});
    if (!std::isfinite(largest) || largest == 0) return DefinedDouble{0, 0.0};
    const int exponent = std::ilogb(largest);
    double sst = 0;
    double sse = 0;
    for (int i = 1; i <= n; ++i) {
        const double d = std::scalbn(y[i] - mean, -exponent);
        sst = sst + d * d;
        const double e = std::scalbn(y[i] - yhat[i], -exponent);
        sse = sse + e * e;
    }
    const double r2 = (sst - sse) / sst;
    if (!std::isfinite(r2)) return DefinedDouble{0, 0.0};
    return DefinedDouble{1, r2};
}

void RaiseCalibrationError(MessageList& messages, int number, std::initializer_list<WideText> params) {
    AddMessage(messages, trel::kMessageError, number, params);
    throw CTrelException(number);
}

int ModelParameterCount(int model) {
    switch (model) {
        case CalibrationModel::kZeroLin:
            return 1;
        case CalibrationModel::kLin:
        case CalibrationModel::kZeroQuadr:
        case CalibrationModel::kZeroNlin:
        case CalibrationModel::kLinInt:
            return 2;
        default:
            return 3;
    }
}

double RelativeWeight(bool weighted, double y) {
    if (!weighted) return 1;
    const double floor = 15 * (1 / PowerBySquaring(10.0, 9));
    if (IsSmaller(std::fabs(y), floor, 15)) return 1 / (floor * floor);
    return 1 / (y * y);
}

std::unique_ptr<Array> GetWeights(const Array* y, bool weighted) {
    const int n = Checked(y).Count();
    auto w = std::make_unique<Array>();
    w->reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) w->AppendTo(RelativeWeight(weighted, (*y)[i]));
    return w;
}

std::unique_ptr<Array> GetWeights(const Array& y, bool weighted) { return GetWeights(&y, weighted); }

void getfit(const Array& x, const Array& y, const Array& w, int model, int flags, const TQuantileTable& table,
            Array& fit, double& varc, std::unique_ptr<Matrix>& cov, DefinedDouble& R2, MessageList& messages,
            DebugList& debug) {
    varc = 0;
    const int n = x.Count();
    // Points of different counts would pair the wrong values.
    if (y.Count() != n || w.Count() != n)
        throw std::invalid_argument("The calibration x values, signals and weights differ in number.");

    // The fit works on x / s, so that the columns of the design are of one
    // size whatever the unit of x. A scale of 0 (extremes of opposite sign
    // and equal size, or all x zero) would make the design undefined; any
    // non-zero scale gives the same parameters, and 1 leaves x as it is.
    double s = (x.Min() + x.Max()) / 2;
    if (s == 0) s = 1;

    const int k = ModelParameterCount(model);
    const std::unique_ptr<Array> distinct(x.Union());
    if (distinct->Count() < k) RaiseCalibrationError(messages, CalibrationMessage::kTooFewDistinctX);

    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "getfit",
                            NarrowList(ArrayText(x), ArrayText(y), ArrayText(w), ModelName(model)));

    Array u(x);
    u.DivideValue(s);
    const Array ones(static_cast<std::size_t>(n), 1.0);
    const double s2 = PowerBySquaring(s, 2);
    const double s4 = PowerBySquaring(s, 4);

    // The design is built as k rows over the points, then transposed.
    Matrix X;
    Array l;
    switch (model) {
        case CalibrationModel::kZeroLin:
            X.AppendTo(u);
            l = {1 / s};
            break;
        case CalibrationModel::kLin:
            X.AppendTo(ones);
            X.AppendTo(u);
            l = {1, 1 / s};
            break;
        case CalibrationModel::kZeroQuadr:
            X.AppendTo(u);
            X.AppendTo(Powers(u, 2));
            l = {1 / s, 1 / s2};
            break;
        case CalibrationModel::kQuadr:
            X.AppendTo(ones);
            X.AppendTo(u);
            X.AppendTo(Powers(u, 2));
            l = {1, 1 / s, 1 / s2};
            break;
        case CalibrationModel::kZeroNlin:
            X.AppendTo(u);
            X.AppendTo(Powers(u, 4));
            l = {1 / s, 1 / s4};
            break;
        case CalibrationModel::kNlin:
            X.AppendTo(ones);
            X.AppendTo(u);
            X.AppendTo(Powers(u, 4));
            l = {1, 1 / s, 1 / s4};
            break;
        default:
            RaiseCalibrationError(messages, CalibrationMessage::kUnknownModel, {ModelName(model)});
    }
    X.Transpose(false);

    // Weighted system: rows and signals times sqrt(w).
    Array rootW(w);
    rootW.Sqrt();
    Matrix A(X);
    A.MultiplyVector(rootW);
    Array b(rootW);
    b.MultiplyVector(y);
    const std::unique_ptr<Array> q(SolveLeastSquaresQR(A, b));

    const std::unique_ptr<Array> yhat(X.DotProduct(*q));

    // R2 is unweighted and centred over all points, whatever the weights and
    // the model.
    if (AreEqual(y.Min(), y.Max(), 15) || AreEqual(x.Min(), x.Max(), 15)) {
        R2 = DefinedDouble{0, 0.0};
    } else {
        R2 = CoefficientOfDetermination(y, *yhat);
    }

    Array p(*q);
    p.MultiplyVector(l);
    // x near the ends of the double range can put a parameter (or a power of
    // the scale) beyond it: such a fit cannot be reported.
    if (!AllFinite(p)) throw CTrelException(CalibrationMessage::kSolveFailed);
    // Equal signals leave a slope of rounding noise whose size depends on the
    // units; whatever divides by it later would report a meaningless x.
    if (FitIsFlat(model, *yhat)) RaiseCalibrationError(messages, CalibrationMessage::kZeroSlope, {ModelName(model)});
    fit = p;

    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceGetfit);
    const Matrix* produced = nullptr;
    double sum = 0;
    if (n - k >= table.MinCalDof) {
        for (int i = 1; i <= n; ++i) {
            const double r = y[i] - (*yhat)[i];
            sum = sum + w[i] * (r * r);
        }
    }
    // A residual variance beyond the double range is no variance either.
    if (n - k < table.MinCalDof || !std::isfinite(sum)) {
        varc = -1;
        if (trace) AddDebugLine(debug, u"No variance available");
    } else {
        varc = sum / (n - k);
        if (trace) {
            WideText line(u"calibMeanDev=");
            line += std::sqrt(varc / w.Total() * n);
            AddDebugLine(debug, line);
        }

        Matrix weighted(X);
        weighted.MultiplyVector(w);
        const std::unique_ptr<Matrix> transposed(X.TransposeCopy());
        const std::unique_ptr<Matrix> normal(transposed->DotProduct(weighted));
        std::unique_ptr<Matrix> inverse(InvertMatrix(*normal));
        // X'WX is positive definite, so is its inverse: a diagonal element
        // that is not positive shows that the normal matrix was numerically
        // singular (weights of very different size), and the inverse failed.
        for (int j = 1; j <= inverse->Rows(); ++j)
            if (!((*inverse)[j][j] > 0)) throw CTrelException(CalibrationMessage::kSolveFailed);
        // Back to the caller's units: cov_ij = l_i l_j M_ij.
        inverse->Transpose(false);
        inverse->MultiplyVector(l);
        inverse->Transpose(false);
        inverse->MultiplyVector(l);
        // Powers of a scale near the ends of the double range can carry the
        // covariance beyond it; then no variance can be given.
        const bool finite =
            std::all_of(inverse->begin(), inverse->end(), [](const Array& row) { return AllFinite(row); });
        if (finite) {
            cov = std::move(inverse);
            produced = cov.get();
        } else {
            varc = -1;
            if (trace) AddDebugLine(debug, u"No variance available");
        }
    }

    if (trace) {
        WideText line(u"Fit parameters=");
        line += ArrayText(p);
        line += u"\r\nvarc, Covariance of parameters, R2={";
        line += varc;
        line += u", ";
        line += MatrixText(produced);
        line += u", ";
        line += DefinedDoubleText(R2);
        line += u"}";
        AddDebugLine(debug, line);
    }

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(ArrayText(p), DoubleText(varc), MatrixText(produced), DefinedDoubleText(R2)));
}

void CalCrvCal(const Array& xcal, const Array& ycal, int model, bool weighted, int flags, const TQuantileTable& table,
               Array& fit, double& varc, std::unique_ptr<Matrix>& cov, DefinedDouble& R2, MessageList& messages,
               DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "CalCrvCal",
                            NarrowList(ArrayText(xcal), ArrayText(ycal), ModelName(model), BoolText(weighted)));

    const std::unique_ptr<Array> w = GetWeights(ycal, weighted);
    getfit(xcal, ycal, *w, model, flags, table, fit, varc, cov, R2, messages, debug);

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(ArrayText(fit), DoubleText(varc), MatrixText(varc == -1 ? nullptr : cov.get()),
                                          DefinedDoubleText(R2)));
}

bool FitIsFlat(int model, const Array& yhat) {
    double lowest = yhat.Min();
    double highest = yhat.Max();
    const bool throughOrigin = model == CalibrationModel::kZeroLin || model == CalibrationModel::kZeroQuadr ||
                               model == CalibrationModel::kZeroNlin;
    if (throughOrigin) {
        lowest = std::min(lowest, 0.0);
        highest = std::max(highest, 0.0);
    }
    return EqualAtTheirOwnScale(lowest, highest);
}

SlopeTerms GetSlopeTerms(int model, const Array& fit, double x) {
    switch (model) {
        case CalibrationModel::kZeroLin:
            return {fit[1], 0};
        case CalibrationModel::kLin:
            return {fit[2], 0};
        case CalibrationModel::kZeroQuadr:
            return {fit[1], 2 * fit[2] * x};
        case CalibrationModel::kQuadr:
            return {fit[2], 2 * fit[3] * x};
        case CalibrationModel::kZeroNlin:
            return {fit[1], 4 * fit[2] * (x * x * x)};
        case CalibrationModel::kNlin:
            return {fit[2], 4 * fit[3] * (x * x * x)};
        default:
            return {0, 0};
    }
}

double GetSlope(int model, const Array& fit, double x) {
    const SlopeTerms terms = GetSlopeTerms(model, fit, x);
    return terms.linear + terms.curvature;
}

bool SlopeCountsAsZero(int model, const Array& fit, double x) {
    const SlopeTerms terms = GetSlopeTerms(model, fit, x);
    if (terms.linear + terms.curvature == 0) return true;
    return terms.linear != 0 && terms.curvature != 0 && EqualAtTheirOwnScale(terms.linear, -terms.curvature);
}

std::unique_ptr<Array> GetXGradient(int model, const Array& fit, double x) {
    auto g = std::make_unique<Array>();
    switch (model) {
        case CalibrationModel::kZeroLin:
            *g = {x};
            break;
        case CalibrationModel::kLin:
            *g = {1, x};
            break;
        case CalibrationModel::kZeroQuadr:
            *g = {x, x * x};
            break;
        case CalibrationModel::kQuadr:
            *g = {1, x, x * x};
            break;
        case CalibrationModel::kZeroNlin:
            *g = {x, x * x * x * x};
            break;
        case CalibrationModel::kNlin:
            *g = {1, x, x * x * x * x};
            break;
        default:
            return g;
    }
    g->DivideValue(GetSlope(model, fit, x));
    return g;
}

Array MakeFung(const Array& fit, int model) {
    switch (model) {
        case CalibrationModel::kZeroLin:
            return Array{0, fit[1], 0, 0};
        case CalibrationModel::kLin:
            return Array{fit[1], fit[2], 0, 0};
        case CalibrationModel::kZeroQuadr:
            return Array{0, fit[1], fit[2], 0};
        case CalibrationModel::kQuadr:
            return Array{fit[1], fit[2], fit[3], 0};
        case CalibrationModel::kZeroNlin:
            return Array{0, fit[1], 0, fit[2]};
        case CalibrationModel::kNlin:
            return Array{fit[1], fit[2], 0, fit[3]};
        default:
            return Array();
    }
}
