// Dump handlers of the internal-standard methods; built with their natives.
#include "CalibrationDump.h"

namespace bridge_dump {
namespace {

// A single number sits at index 4 between the arrays, so the fifth array is read from index 5 and
// the integers and the flag start at 6.
void Full(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), b = ToArray(c.params.at(1)), d = ToArray(c.params.at(2)),
                e = ToArray(c.params.at(3)), f = ToArray(c.params.at(5));
    InternalStandardResult* r = InternalStandard(a.Data(), a.Count(), b.Data(), b.Count(), d.Data(), d.Count(),
                                                 e.Data(), e.Count(), Double(c.params.at(4)), f.Data(), f.Count(),
                                                 Int(c.params.at(6)), Bool(c.params.at(7)), Int(c.params.at(8)));
    PrintResult(p, r);
    FreeInternalStandardResult(&r);
}

// PrintCal is called without a response curve result, so the dump has no normcal and lencal lines.
void Cal(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), b = ToArray(c.params.at(1)), d = ToArray(c.params.at(2));
    InternalStandardCalResult* r = InternalStandardCal(a.Data(), a.Count(), b.Data(), b.Count(), d.Data(), d.Count(),
                                                       Int(c.params.at(3)), Bool(c.params.at(4)), Int(c.params.at(5)));
    PrintCal(p, r);
    FreeInternalStandardCalResult(&r);
}

// Numbers and arrays alternate here: the number at 2 comes before the fit at 3, and the number at
// 4 before the matrix at 5.
void Smpl(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), b = ToArray(c.params.at(1)), fit = ToArray(c.params.at(3));
    // Rows of unequal length are cut to the shortest: the words "1,2,3" and "4,5" give two rows
    // and columns 2, so the 3 is not used.
    const Matrix cov = ToMatrix(c.params.at(5));
    InternalStandardSmplResult* r = InternalStandardSmpl(
        a.Data(), a.Count(), b.Data(), b.Count(), Double(c.params.at(2)), fit.Data(), fit.Count(),
        Double(c.params.at(4)), cov.Rows(), cov.RowCount(), cov.columns, Int(c.params.at(6)), Int(c.params.at(7)),
        Bool(c.params.at(8)), Int(c.params.at(9)));
    PrintSmpl(p, r);
    // The result must outlive PrintSmpl, which reads its messages last.
    FreeInternalStandardSmplResult(&r);
}

// The handler map is a static inside Handlers(), so it exists at the first registration whichever
// source file is initialised first.
const RegisterHandler kFull("internalStandard", Full);
const RegisterHandler kCal("internalStandardCal", Cal);
const RegisterHandler kSmpl("internalStandardSmpl", Smpl);

}  // namespace
}  // namespace bridge_dump
