// Dump handlers of standardAddition and lat; built with their natives.
#include "CalibrationDump.h"

namespace bridge_dump {
namespace {

// The arrays are at 0 and 2 with a number between them; the second number, the flag and the
// integer follow at 3 to 5.
void Addition(const Case& c, Printer& p) {
    const Array ymeas = ToArray(c.params.at(0)), vadd = ToArray(c.params.at(2));
    StandardAdditionResult* r = StandardAddition(ymeas.Data(), ymeas.Count(), Double(c.params.at(1)), vadd.Data(),
                                                 vadd.Count(), Double(c.params.at(3)), Bool(c.params.at(4)),
                                                 Int(c.params.at(5)));
    PrintResult(p, r);
    FreeStandardAdditionResult(&r);
}

// Takes three arrays, three numbers at 3 to 5, a flag and an integer. It prints the PrintResult
// fields itself so that the conc line can come after fung and before the messages.
void Lat(const Case& c, Printer& p) {
    const Array yblank = ToArray(c.params.at(0)), yadd = ToArray(c.params.at(1)), vadd = ToArray(c.params.at(2));
    LATResult* r = LAT(yblank.Data(), yblank.Count(), yadd.Data(), yadd.Count(), vadd.Data(), vadd.Count(),
                       Double(c.params.at(3)), Double(c.params.at(4)), Double(c.params.at(5)), Bool(c.params.at(6)),
                       Int(c.params.at(7)));
    p.Line("aborted " + std::to_string(r->HasAborted() == 1 ? 1 : 0));
    if (r->HasAborted() != 1) {
        p.Value("res", r->GetRes());
        p.Defined("std", r->GetStd());
        p.Defined("r2", r->GetR2());
        p.Values("fung", r->GetFung(), r->GetFungNumber());
        // A null array or a count of 0 still prints the bare label, so the line is there whenever
        // the case was not aborted.
        p.Values("conc", r->GetXConc(), r->GetXConcNumber());
    }
    PrintTail(p, r);
    FreeLATResult(&r);
}

// The texts are matched exactly, including case, against the method word of a case.
const RegisterHandler kAddition("standardAddition", Addition);
const RegisterHandler kLat("lat", Lat);

}  // namespace
}  // namespace bridge_dump
