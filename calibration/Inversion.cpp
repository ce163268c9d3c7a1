#include "calibration/Inversion.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "calibration/CalibrationFrame.h"
#include "calibration/FitText.h"
#include "calibration/ModelFit.h"
#include "calibration/TestOutput.h"
#include "common/TrelCommonDLL.h"

using Array = COneBasedNumericArray<double>;
using WideText = CBasicString<char16_t>;

double ZeroQuadrValue(const Array& p, double x) { return p[1] * x + p[2] * (x * x); }

double QuadrValue(const Array& p, double x) { return p[1] + p[2] * x + p[3] * (x * x); }

double ZeroNlinValue(const Array& p, double x) {
    const double x2 = x * x;
    return p[1] * x + p[2] * (x2 * x2);
}

double NlinValue(const Array& p, double x) {
    const double x2 = x * x;
    return p[1] + p[2] * x + p[3] * (x2 * x2);
}

double ZeroQuadrNewtonStep(const Array& p, double x, double y) {
    return x - (ZeroQuadrValue(p, x) - y) / (p[1] + 2 * p[2] * x);
}

double QuadrNewtonStep(const Array& p, double x, double y) {
    return x - (QuadrValue(p, x) - y) / (p[2] + 2 * p[3] * x);
}

double ZeroNlinNewtonStep(const Array& p, double x, double y) {
    return x - (ZeroNlinValue(p, x) - y) / (p[1] + 4 * p[2] * (x * x * x));
}

double NlinNewtonStep(const Array& p, double x, double y) {
    return x - (NlinValue(p, x) - y) / (p[2] + 4 * p[3] * (x * x * x));
}

bool BoolIsGreater(double a, double b) { return IsGreater(a, b, 15) != 0; }

namespace {

constexpr int kMaxNewtonSteps = 20;

// 1e-8, formed as 1 / 10^8 with 10^8 by repeated squaring.
double NewtonTolerance() {
    double p = 10;
    p = p * p;  // 10^2
    p = p * p;  // 10^4
    p = p * p;  // 10^8
    return 1 / p;
}

[[noreturn]] void NoConvergence(MessageList& messages, int model) {
    RaiseCalibrationError(messages, CalibrationMessage::kNoConvergence, {ModelName(model)});
}

}  // namespace

// The size of a slope says nothing by itself (9.5e-15 is a sound slope of
// amperes over ng/L), so only a slope that is zero whatever the units is
// refused here; flat calibrations are refused where they are fitted.
void RefuseZeroSlope(MessageList& messages, int model, const Array& fit, double x) {
    if (SlopeCountsAsZero(model, fit, x))
        RaiseCalibrationError(messages, CalibrationMessage::kZeroSlope, {ModelName(model)});
}

void getx(int model, double y, const Array& fit, double start, int flags, MessageList& messages, double& x) {
    x = 0;
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "getx",
                            NarrowList(DoubleText(y), ArrayText(fit), ModelName(model), DoubleText(start)));

    using ValueFunction = double (*)(const Array&, double);
    using StepFunction = double (*)(const Array&, double, double);
    ValueFunction value = nullptr;
    StepFunction step = nullptr;
    const bool ownGuess = AreEqual(start, -1, 15) != 0;
    switch (model) {
        // The straight lines' slope is the same at every x.
        case CalibrationModel::kZeroLin:
            RefuseZeroSlope(messages, model, fit, 0);
            x = y / fit[1];
            break;
        case CalibrationModel::kLin:
            RefuseZeroSlope(messages, model, fit, 0);
            x = (y - fit[1]) / fit[2];
            break;
        case CalibrationModel::kZeroQuadr:
        case CalibrationModel::kZeroNlin:
            x = ownGuess ? y / fit[1] : start;
            value = model == CalibrationModel::kZeroQuadr ? ZeroQuadrValue : ZeroNlinValue;
            step = model == CalibrationModel::kZeroQuadr ? ZeroQuadrNewtonStep : ZeroNlinNewtonStep;
            break;
        case CalibrationModel::kQuadr:
        case CalibrationModel::kNlin:
            x = ownGuess ? (y - fit[1]) / fit[2] : start;
            value = model == CalibrationModel::kQuadr ? QuadrValue : NlinValue;
            step = model == CalibrationModel::kQuadr ? QuadrNewtonStep : NlinNewtonStep;
            break;
        default:
            RaiseCalibrationError(messages, CalibrationMessage::kUnknownModel, {ModelName(model)});
    }

    if (value != nullptr) {
        const double tol = NewtonTolerance();
        for (int s = 0;; ++s) {
            double d = y - value(fit, x);
            if (d < 0) d = -d;
            // A NaN residual fails every comparison and so would pass the
            // stop test below as converged.
            if (!std::isfinite(x) || !std::isfinite(d)) NoConvergence(messages, model);
            if (!IsGreater(d, std::fabs(y) * tol, 15)) break;
            if (s == kMaxNewtonSteps) NoConvergence(messages, model);
            x = step(fit, x, y);
        }
    } else if (!std::isfinite(x)) {
        // A non-finite signal or parameter, or a slope so small against the
        // signal that x overflows, gives no concentration.
        NoConvergence(messages, model);
    }

    if (guard.Writing()) WriteTestRecordTail(guard, NarrowList(DoubleText(x)));
}

void getInterpolation(Array& x, Array& y, double ysample, int& model, WideText& warningText, int flags,
                      MessageList& messages, int* windowStart) {
    if (y.Count() == 0) RaiseCalibrationError(messages, CalibrationMessage::kTooFewDistinctX);
    if (x.Count() != y.Count())
        throw std::invalid_argument("The calibration x values and signals differ in number.");
    const int n = x.Count();

    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "getInterpolation",
                            NarrowList(ArrayText(x), ArrayText(y), DoubleText(ysample), ModelName(model)));

    model = CalibrationModel::kLin;

    int i = 1;
    while (i < n && x[i] == x[i + 1]) ++i;
    if (i >= n) RaiseCalibrationError(messages, CalibrationMessage::kAllXEqual);

    const int dir = Sign(y[n] - y[1], -1);

    if (IsGreater(y.Min(), ysample, 15) || BoolIsGreater(ysample, y.Max())) {
        warningText = u"Y-sample not inside y range. Calibration type= linear interpolation. Extrapolation used.";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kExtrapolation);
    }

    // The right bracket point: scanning from the end, the first point that
    // does not lie on the curve's side of the sample.
    int r = n;
    while (r > 1 && Sign(y[r - 1] - ysample, -1) == dir) --r;
    if (r <= i) r = i + 1;
    while (r < n && x[r + 1] == x[r]) ++r;

    // The left bracket: the run of equal x just before the right point's run.
    int s = r;
    while (s > 1 && x[s - 1] == x[s]) --s;
    int l = s - 1;
    while (l > 1 && x[l - 1] == x[l]) --l;

    x = x.TakeValue(l, r);
    y = y.TakeValue(l, r);
    if (windowStart != nullptr) *windowStart = l;

    if (guard.Writing())
        WriteTestRecordTail(guard,
                            NarrowList(ArrayText(x), ArrayText(y), ModelName(model), QuotedText(warningText)));
}
