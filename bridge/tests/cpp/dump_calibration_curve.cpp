// Dump handlers of the calibration-curve methods.
#include "CalibrationDump.h"

namespace bridge_dump {
namespace {

// Reads the parameters by position: three arrays, then an integer, a flag and an integer at 3 to
// 5. A case with too few parameters makes at() throw, which ends the program with an error. The
// arrays stay in named locals because Data() points into them during the native call.
void Curve(const Case& c, Printer& p) {
    const Array ym = ToArray(c.params.at(0)), xcal = ToArray(c.params.at(1)), ycal = ToArray(c.params.at(2));
    CalibrationCurveResult* r = CalibrationCurve(ym.Data(), ym.Count(), xcal.Data(), xcal.Count(), ycal.Data(),
                                                 ycal.Count(), Int(c.params.at(3)), Bool(c.params.at(4)),
                                                 Int(c.params.at(5)));
    PrintResult(p, r);
    // Freed only after printing, because the printer reads the arrays through the result.
    FreeCalibrationCurveResult(&r);
}

void Cal(const Case& c, Printer& p) {
    const Array xcal = ToArray(c.params.at(0)), ycal = ToArray(c.params.at(1));
    CalibrationCurveCalResult* r = CalibrationCurveCal(xcal.Data(), xcal.Count(), ycal.Data(), ycal.Count(),
                                                       Int(c.params.at(2)), Bool(c.params.at(3)), Int(c.params.at(4)));
    PrintCal(p, r);
    FreeCalibrationCurveCalResult(&r);
}

void Smpl(const Case& c, Printer& p) {
    const Array ym = ToArray(c.params.at(0)), fit = ToArray(c.params.at(1));
    // The matrix is at index 3, after the single number at index 2 that the call takes between fit
    // and matrix.
    const Matrix cov = ToMatrix(c.params.at(3));
    CalibrationCurveSmplResult* r = CalibrationCurveSmpl(
        ym.Data(), ym.Count(), fit.Data(), fit.Count(), Double(c.params.at(2)), cov.Rows(), cov.RowCount(),
        cov.columns, Int(c.params.at(4)), Int(c.params.at(5)), Bool(c.params.at(6)), Int(c.params.at(7)));
    PrintSmpl(p, r);
    FreeCalibrationCurveSmplResult(&r);
}

// These constructors enter the handlers in the map during static initialisation, so main can find
// them by name. The text must equal the method word of the case file.
const RegisterHandler kCurve("calibrationCurve", Curve);
const RegisterHandler kCal("calibrationCurveCal", Cal);
const RegisterHandler kSmpl("calibrationCurveSmpl", Smpl);

}  // namespace
}  // namespace bridge_dump
