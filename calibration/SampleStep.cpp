#include "calibration/SampleStep.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "calibration/CalibrationFrame.h"
#include "calibration/FitText.h"
#include "calibration/Inversion.h"
#include "calibration/ModelFit.h"
#include "calibration/TestOutput.h"
#include "common/TrelCommonDLL.h"

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using WideText = CBasicString<char16_t>;

namespace {

// g' cov g varc; a missing covariance throws the containers' text.
double CalibrationTerm(const Array& g, const Matrix* cov, double varc) {
    const std::unique_ptr<Array> gc(g.DotProduct(cov));
    return gc->DotProduct(g) * varc;
}

}  // namespace

void CalCrvSmpl(int ncal, const Array& ym, const TQuantileTable& table, const Array& fit, double varc,
                const Matrix* cov, int model, double start, int flags, double& x, double& stdm, double& stdc,
                DefinedDouble& t, WideText& warningText, MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "CalCrvSmpl",
                            NarrowList(ArrayText(ym), IntegerText(ncal), ArrayText(fit), DoubleText(varc),
                                       MatrixText(cov), ModelName(model), DoubleText(start)));

    const int nm = ym.Count();
    // Without a sample signal there is nothing to invert: refused instead of
    // reporting the concentration of the signal 0.
    if (nm == 0) throw std::invalid_argument("The sample step has no sample signal to invert.");
    const double ybar = ym.Total() / nm;

    getx(model, ybar, fit, start, flags, messages, x);

    // Both variance terms divide by the slope (the gradient and stdm).
    RefuseZeroSlope(messages, model, fit, x);
    const double slope = GetSlope(model, fit, x);
    const std::unique_ptr<Array> g = GetXGradient(model, fit, x);
    const int k = ModelParameterCount(model);
    // ncal comes from the caller: wide enough that ncal - k cannot overflow.
    const long long calibrationDof = static_cast<long long>(ncal) - k;
    const int sampleDof = nm - 1;

    double varm = -1;
    if (!(sampleDof < table.MinSmplDof && (sampleDof < calibrationDof || sampleDof < table.MinCalDof)) && nm >= 2)
        varm = ym.Variance();

    // A stored calibration may claim a variance with fewer residual degrees
    // of freedom than a fit would compute one for.
    const bool haveCalibration = IsGreaterOrEqual(varc, 0, 15) && calibrationDof >= table.MinCalDof;
    const bool haveSample = IsGreaterOrEqual(varm, 0, 15) != 0;

    double nu = 0;
    if (haveCalibration && haveSample) {
        stdc = CalibrationTerm(*g, cov, varc);
        stdm = varm / (nm * (slope * slope));
        if (stdm == 0 && stdc == 0) {
            // 0/0: the Welch-Satterthwaite value lies between the smaller
            // of the two degrees of freedom and their sum for every
            // non-zero pair, so take the safe end.
            nu = static_cast<double>(std::min<long long>(sampleDof, calibrationDof));
        } else {
            const double sum = stdm + stdc;
            nu = (sum * sum) / ((stdm * stdm) / sampleDof + (stdc * stdc) / calibrationDof);
        }
        t = DefinedDouble{1, GetTQuantile(nu, table)};
        warningText = u"";
    } else if (haveCalibration) {
        stdc = CalibrationTerm(*g, cov, varc);
        stdm = stdc;
        if (stdc == 0) {
            // 0/0; with stdm = stdc the value does not depend on their size.
            nu = 4.0 / (1.0 + 1.0 / calibrationDof);
        } else {
            const double sum = stdm + stdc;
            nu = (sum * sum) / ((stdm * stdm) + (stdc * stdc) / calibrationDof);
        }
        t = DefinedDouble{1, GetTQuantile(nu, table)};
        warningText = u"Sample variance guessed from calibration. ";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kSampleVarianceFromCalibration);
    } else if (haveSample) {
        stdc = 0;
        stdm = varm / ((slope * slope) * nm);
        nu = sampleDof;
        t = DefinedDouble{1, GetTQuantile(nu, table)};
        warningText = u"No calibration variance available. ";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kNoCalibrationVariance);
    } else {
        stdc = 0;
        stdm = 0;
        t = DefinedDouble{0, 0.0};
        warningText = u"No variance available. ";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kNoVariance);
    }

    // A tiny slope can make the variances overflow, and a stored covariance that
    // is not positive definite can make the calibration term negative: no
    // half-width can be given.
    if (t.defined != 0 && !(std::isfinite(stdm) && std::isfinite(stdc) && stdm >= 0 && stdc >= 0 &&
                            std::isfinite(nu) && nu > 0 && std::isfinite(t.value))) {
        t = DefinedDouble{0, 0.0};
        warningText = u"No variance available. ";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kNoVariance);
    }

    if (IsSmaller(x, 0, 15)) {
        warningText += u"Calculated concentration below zero.";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kConcentrationBelowZero);
    }

    if (CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceCalCrvSmpl)) {
        WideText line(u"varm,varc,devm,devc,stud,errmsg=");
        line += ListText(DoubleText(varm), DoubleText(varc), DoubleText(stdm), DoubleText(stdc),
                         DefinedDoubleText(t), QuotedText(warningText));
        AddDebugLine(debug, line);
    }

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(x), DoubleText(stdm), DoubleText(stdc),
                                              DefinedDoubleText(t), QuotedText(warningText)));
}

DefinedDouble ConfidenceHalfWidth(const DefinedDouble& t, double stdm, double stdc) {
    if (t.defined == 0) return DefinedDouble{0, 0.0};
    const double halfWidth = t.value * std::sqrt(stdm + stdc);
    if (!std::isfinite(halfWidth)) return DefinedDouble{0, 0.0};
    return DefinedDouble{1, halfWidth};
}
