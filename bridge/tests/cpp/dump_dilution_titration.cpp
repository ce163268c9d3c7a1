// Dump handlers of the dilution-titration methods; built with their natives.
#include "CalibrationDump.h"

namespace bridge_dump {
namespace {

// Takes four arrays at 0 to 3, six numbers at 4 to 9, two integers, a flag at 12 and a last
// integer. It prints its fields itself because r2sample has to follow r2 and fungsample has to
// follow fung, lines that PrintResult does not have.
void Full(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), b = ToArray(c.params.at(1)), d = ToArray(c.params.at(2)),
                e = ToArray(c.params.at(3));
    DilutionTitrationResult* r = DilutionTitration(
        a.Data(), a.Count(), b.Data(), b.Count(), d.Data(), d.Count(), e.Data(), e.Count(), Double(c.params.at(4)),
        Double(c.params.at(5)), Double(c.params.at(6)), Double(c.params.at(7)), Double(c.params.at(8)),
        Double(c.params.at(9)), Int(c.params.at(10)), Int(c.params.at(11)), Bool(c.params.at(12)),
        Int(c.params.at(13)));
    // Any value other than 1 prints as 0, and the fields then follow.
    p.Line("aborted " + std::to_string(r->HasAborted() == 1 ? 1 : 0));
    if (r->HasAborted() != 1) {
        p.Value("res", r->GetRes());
        p.Defined("std", r->GetStd());
        p.Defined("r2", r->GetR2());
        p.Defined("r2sample", r->GetR2Sample());
        p.Values("fung", r->GetFung(), r->GetFungNumber());
        p.Values("fungsample", r->GetFungSample(), r->GetFungSampleNumber());
    }
    // Outside the check above, so the messages of an aborted case are compared as well.
    PrintTail(p, r);
    FreeDilutionTitrationResult(&r);
}

// Takes two arrays, four numbers at 2 to 5, an integer, a flag and an integer. Its fields differ
// from those PrintCal prints: there is no fit and no covariance.
void Cal(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), b = ToArray(c.params.at(1));
    DilutionTitrationCalResult* r = DilutionTitrationCal(
        a.Data(), a.Count(), b.Data(), b.Count(), Double(c.params.at(2)), Double(c.params.at(3)),
        Double(c.params.at(4)), Double(c.params.at(5)), Int(c.params.at(6)), Bool(c.params.at(7)), Int(c.params.at(8)));
    p.Line("aborted " + std::to_string(r->HasAborted() == 1 ? 1 : 0));
    if (r->HasAborted() != 1) {
        p.Value("vstd", r->GetVstd());
        // Prints a flag and the value bits; a missing record gives flag 0 and the bits of 0.0.
        p.Defined("vstdvar", r->GetVstdvar());
        p.Line("lencal " + std::to_string(r->GetLencal()));
        p.Defined("r2", r->GetR2());
        p.Values("fung", r->GetFung(), r->GetFungNumber());
    }
    PrintTail(p, r);
    FreeDilutionTitrationCalResult(&r);
}

// The sample step fills a Java CalibrationResult: Res, Std, R2 and Fung.
void Smpl(const Case& c, Printer& p) {
    const Array a = ToArray(c.params.at(0)), b = ToArray(c.params.at(1));
    // Kept in a local because the call takes its address. The words "1 0.25" give a defined 0.25,
    // while "0" or "null" give an undefined record with value 0.0.
    const DefinedDouble variance = Defined(c.params.at(6));
    DilutionTitrationSmplResult* r = DilutionTitrationSmpl(
        a.Data(), a.Count(), b.Data(), b.Count(), Double(c.params.at(2)), Double(c.params.at(3)),
        Double(c.params.at(4)), Double(c.params.at(5)), &variance, Double(c.params.at(7)), Int(c.params.at(8)),
        Int(c.params.at(9)), Bool(c.params.at(10)), Int(c.params.at(11)));
    p.Line("aborted " + std::to_string(r->HasAborted() == 1 ? 1 : 0));
    // The same lines in the same order as PrintResult; a change to one layout has to be matched in
    // the Java dump.
    if (r->HasAborted() != 1) {
        p.Value("res", r->GetRes());
        p.Defined("std", r->GetStd());
        p.Defined("r2", r->GetR2());
        p.Values("fung", r->GetFung(), r->GetFungNumber());
    }
    PrintTail(p, r);
    FreeDilutionTitrationSmplResult(&r);
}

// The handler names repeat in the other dump files without a clash, since the unnamed namespace
// keeps them local; the method texts must differ, because a second registration of the same text
// replaces the first.
const RegisterHandler kFull("dilutionTitration", Full);
const RegisterHandler kCal("dilutionTitrationCal", Cal);
const RegisterHandler kSmpl("dilutionTitrationSmpl", Smpl);

}  // namespace
}  // namespace bridge_dump
