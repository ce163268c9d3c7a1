// Dump handlers of the response-curve methods; built with their natives.
#include "CalibrationDump.h"

namespace bridge_dump {
namespace {

// Each of the first two arrays is followed by an integer of its own, at 1 and 3; the third array
// is at 4 and the number after it at 5.
void Full(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), b = ToArray(c.params.at(2)), x = ToArray(c.params.at(4));
    ResponseCurveResult* r = ResponseCurve(a.Data(), a.Count(), Int(c.params.at(1)), b.Data(), b.Count(),
                                           Int(c.params.at(3)), x.Data(), x.Count(), Double(c.params.at(5)),
                                           Int(c.params.at(6)), Bool(c.params.at(7)), Int(c.params.at(8)));
    PrintResult(p, r);
    FreeResponseCurveResult(&r);
}

void Cal(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), x = ToArray(c.params.at(2));
    ResponseCurveCalResult* r = ResponseCurveCal(a.Data(), a.Count(), Int(c.params.at(1)), x.Data(), x.Count(),
                                                 Double(c.params.at(3)), Int(c.params.at(4)), Bool(c.params.at(5)),
                                                 Int(c.params.at(6)));
    // The same result is passed twice, once for the common fields and once for normcal and lencal,
    // which PrintCal writes only when its third argument is not null.
    PrintCal(p, r, r);
    FreeResponseCurveCalResult(&r);
}

// The order differs from Full: the array x and a number come first, then the two arrays with their
// integers, then one more integer before the fit at 7.
void Smpl(const Case& c, Printer& p) {
    const Array x = ToArray(c.params.at(0)), a = ToArray(c.params.at(2)), b = ToArray(c.params.at(4)),
                fit = ToArray(c.params.at(7));
    // A "null" parameter becomes a null table with 0 rows and 0 columns.
    const Matrix cov = ToMatrix(c.params.at(9));
    ResponseCurveSmplResult* r = ResponseCurveSmpl(
        x.Data(), x.Count(), Double(c.params.at(1)), a.Data(), a.Count(), Int(c.params.at(3)), b.Data(), b.Count(),
        Int(c.params.at(5)), Int(c.params.at(6)), fit.Data(), fit.Count(), Double(c.params.at(8)), cov.Rows(),
        cov.RowCount(), cov.columns, Int(c.params.at(10)), Bool(c.params.at(11)), Int(c.params.at(12)));
    PrintSmpl(p, r);
    FreeResponseCurveSmplResult(&r);
}

// A method word that matches none of the registered texts stops the dump program with an error.
const RegisterHandler kFull("responseCurve", Full);
const RegisterHandler kCal("responseCurveCal", Cal);
const RegisterHandler kSmpl("responseCurveSmpl", Smpl);

}  // namespace
}  // namespace bridge_dump
