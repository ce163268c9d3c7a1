#include "calibration/CalibrationCurve.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "calibration/CalibrationFrame.h"
#include "calibration/FitText.h"
#include "calibration/Inversion.h"
#include "calibration/ModelFit.h"
#include "calibration/SampleStep.h"
#include "calibration/TestOutput.h"
#include "calibration/TrelCalibration.h"

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using WideText = CBasicString<char16_t>;

namespace {

// "varc=..;  Sqrt[varc]=.." (the root of -1 prints as NaN).
WideText VarcLine(double varc) {
    WideText line(u"varc=");
    line += varc;
    line += u";  Sqrt[varc]=";
    line += std::sqrt(varc);
    return line;
}

WideText ResultLine(const WideText& warningText, double stdm, double stdc, double res, const DefinedDouble& Std) {
    return VarianceResultLine(warningText, u"stdm", u"stdc", stdm, stdc, res, Std);
}

}  // namespace

void CalibrationCurveIn(const Array& ym, const Array& xcal, const Array& ycal, int model, bool weighted, int flags,
                        const TQuantileTable& table, double& res, DefinedDouble& Std, DefinedDouble& R2,
                        WideText& warningText, Array& Fung, MessageList& messages, DebugList& debug) {
    Array x(xcal);
    Array y(ycal);
    int workingModel = model;
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceCalibrationCurveIn);

    if (trace) {
        WideText line(u"ym=");
        line += ArrayText(ym);
        line += u"\r\nxcal0=";
        line += ArrayText(xcal);
        line += u"\r\nycal0=";
        line += ArrayText(ycal);
        line += u"\r\nmodel=";
        line += ModelName(model);
        AddDebugLine(debug, line);
    }

    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "CalibrationCurve",
                            NarrowList(ArrayText(ym), ArrayText(xcal), ArrayText(ycal), ModelName(model),
                                       BoolText(weighted)));

    // Refused before any fit: the calibration alone is CalibrationCurveCal.
    if (ym.Count() == 0) throw std::invalid_argument("CalibrationCurve: there is no sample signal.");

    WideText windowWarning;
    if (model == CalibrationModel::kLinInt)
        getInterpolation(x, y, ym.Mean(), workingModel, windowWarning, flags, messages);

    Array fit;
    double varc = 0;
    std::unique_ptr<Matrix> cov;
    CalCrvCal(x, y, workingModel, weighted, flags, table, fit, varc, cov, R2, messages, debug);

    if (trace) AddDebugLine(debug, VarcLine(varc));

    double stdm = 0;
    double stdc = 0;
    DefinedDouble t{0, 0.0};
    CalCrvSmpl(x.Count(), ym, table, fit, varc, varc == -1 ? nullptr : cov.get(), workingModel, -1, flags, res,
               stdm, stdc, t, warningText, messages, debug);

    Std = ConfidenceHalfWidth(t, stdm, stdc);
    warningText = windowWarning + warningText;

    if (trace) AddDebugLine(debug, ResultLine(warningText, stdm, stdc, res, Std));

    Fung = MakeFung(fit, workingModel);

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(res), DefinedDoubleText(Std), DefinedDoubleText(R2),
                                              QuotedText(warningText), ArrayText(Fung)));
}

// Fits without a sample. warningText is not changed here and only goes into the test record.
void CalibrationCurveCalIn(const Array& xcal, const Array& ycal, int model, bool weighted, int flags,
                           const TQuantileTable& table, Array& fit, double& varc, Matrix& cov, DefinedDouble& R2,
                           WideText& warningText, Array& Fung, MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "CalibrationCurveCal",
                            NarrowList(ArrayText(xcal), ArrayText(ycal), ModelName(model), BoolText(weighted)));

    if (model == CalibrationModel::kLinInt) RaiseCalibrationError(messages, CalibrationMessage::kLinintNotStorable);

    // The fit and covariance are built in locals and copied out at the very end, so an exception
    // leaves the caller's fit and cov untouched. varc and R2 are passed straight through and have
    // no such protection.
    Array ownFit;
    std::unique_ptr<Matrix> ownCov;
    CalCrvCal(xcal, ycal, model, weighted, flags, table, ownFit, varc, ownCov, R2, messages, debug);
    const Matrix* produced = varc == -1 ? nullptr : ownCov.get();

    if (CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceCalibrationCurveCalIn))
        AddDebugLine(debug, VarcLine(varc));

    Fung = MakeFung(ownFit, model);

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(ArrayText(ownFit), DoubleText(varc), MatrixText(produced),
                                              DefinedDoubleText(R2), QuotedText(warningText), ArrayText(Fung)));

    fit = ownFit;
    // Without a variance cov keeps what the caller put in, which is an empty matrix when
    // CalibrationCurveCal calls.
    if (produced != nullptr) cov = *produced;
}

void CalibrationCurveSmplIn(const Array& ym, const Array& fit, double varc, const Matrix* cov, int ncal, int model,
                            bool weighted, int flags, const TQuantileTable& table, double& res, DefinedDouble& Std,
                            WideText& warningText, MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "CalibrationCurveSmpl",
                            NarrowList(ArrayText(ym), ArrayText(fit), DoubleText(varc), MatrixText(cov),
                                       IntegerText(ncal), QuotedText(warningText), ModelName(model),
                                       BoolText(weighted)));

    if (ym.Count() == 0) throw std::invalid_argument("CalibrationCurveSmpl: there is no sample signal.");

    double stdm = 0;
    double stdc = 0;
    DefinedDouble t{0, 0.0};
    WideText sampleWarning;
    CalCrvSmpl(ncal, ym, table, fit, varc, cov, model, -1, flags, res, stdm, stdc, t, sampleWarning, messages,
               debug);

    warningText = sampleWarning + warningText;
    Std = ConfidenceHalfWidth(t, stdm, stdc);

    if (CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceCalibrationCurveSmplIn))
        AddDebugLine(debug, ResultLine(warningText, stdm, stdc, res, Std));

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(res), DefinedDoubleText(Std), QuotedText(warningText)));
}

// ---------------------------------------------------------------------------
// Exports.

CalibrationCurveResult* CalibrationCurve(const double* ym, int ymNumber, const double* xcal, int xcalNumber,
                                         const double* ycal, int ycalNumber, int model, int weighted, int flags) {
    CalibrationFrame frame;
    ResultOutputs out;
    // The input copies are made inside the lambda, so a bad pointer or count is reported as a
    // message too and does not leave the export as an exception.
    frame.Run([&] {
        const Array ymIn = InputArray(ym, ymNumber);
        const Array xcalIn = InputArray(xcal, xcalNumber);
        const Array ycalIn = InputArray(ycal, ycalNumber);
        CalibrationCurveIn(ymIn, xcalIn, ycalIn, model, OptionIsTrue(weighted), flags, frame.Quantiles(), out.Res,
                           *out.Std, *out.R2, frame.WarningText(), out.Fung, frame.Messages(), frame.Debug());
    });
    // Reached after a failure as well: the caller still gets a result object, with the aborted
    // flag and the messages set.
    return frame.Finish<CalibrationCurveResult>(out);
}

CalibrationCurveCalResult* CalibrationCurveCal(const double* xcal, int xcalNumber, const double* ycal, int ycalNumber,
                                               int model, int weighted, int flags) {
    CalibrationFrame frame;
    // The body takes the covariance by reference, so a matrix must exist before *out.Cov is
    // evaluated. The NullPointer start would dereference null here.
    CalOutputs out(CovarianceStart::EmptyMatrix);
    frame.Run([&] {
        const Array xcalIn = InputArray(xcal, xcalNumber);
        const Array ycalIn = InputArray(ycal, ycalNumber);
        CalibrationCurveCalIn(xcalIn, ycalIn, model, OptionIsTrue(weighted), flags, frame.Quantiles(), out.Fit,
                              out.Varc, *out.Cov, *out.R2, frame.WarningText(), out.Fung, frame.Messages(),
                              frame.Debug());
    });
    return frame.Finish<CalibrationCurveCalResult>(out);
}

CalibrationCurveSmplResult* CalibrationCurveSmpl(const double* ym, int ymNumber, const double* fit, int fitNumber,
                                                 double varc, const double* const* cov, int covRows, int covColumns,
                                                 int ncal, int model, int weighted, int flags) {
    CalibrationFrame frame;
    SmplOutputs out;
    frame.Run([&] {
        const Array ymIn = InputArray(ym, ymNumber);
        const Array fitIn = InputArray(fit, fitNumber);
        // A null cov gives a null covIn, which the body accepts as a calibration without
        // covariance.
        const std::unique_ptr<Matrix> covIn = InputMatrix(cov, covRows, covColumns);
        CalibrationCurveSmplIn(ymIn, fitIn, varc, covIn.get(), ncal, model, OptionIsTrue(weighted), flags,
                               frame.Quantiles(), out.Res, *out.Std, frame.WarningText(), frame.Messages(),
                               frame.Debug());
    });
    return frame.Finish<CalibrationCurveSmplResult>(out);
}
