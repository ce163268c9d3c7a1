// The printers of the calibration result layouts, in the order the bridge
// sets the fields, shared by the method families' dump handlers.
#pragma once
#include "DumpSupport.h"
#include "calibration/TrelCalibration.h"

namespace bridge_dump {

// Writes the message and debug lines that close a dump. It is a template so that result types
// without a common base can use it, as long as they have these four getters. Callers run it
// outside their aborted check, so an aborted calculation still shows its messages.
template <class R>
void PrintTail(Printer& p, const R* r) {
    p.Messages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber());
}

// Only a HasAborted() of exactly 1 prints as 1; the value lines are then left out and the dump
// goes straight to the messages.
inline void PrintResult(Printer& p, const Result* r) {
    p.Line("aborted " + std::to_string(r->HasAborted() == 1 ? 1 : 0));
    if (r->HasAborted() != 1) {
        p.Value("res", r->GetRes());
        p.Defined("std", r->GetStd());
        p.Defined("r2", r->GetR2());
        p.Values("fung", r->GetFung(), r->GetFungNumber());
    }
    PrintTail(p, r);
}

// Like PrintResult, but without the r2 and fung lines.
inline void PrintSmpl(Printer& p, const SmplResult* r) {
    p.Line("aborted " + std::to_string(r->HasAborted() == 1 ? 1 : 0));
    if (r->HasAborted() != 1) {
        p.Value("res", r->GetRes());
        p.Defined("std", r->GetStd());
    }
    PrintTail(p, r);
}

// normcal and lencal of the response curve come after R2.
inline void PrintCal(Printer& p, const CalResult* r, const ResponseCurveCalResult* response = nullptr) {
    p.Line("aborted " + std::to_string(r->HasAborted() == 1 ? 1 : 0));
    if (r->HasAborted() != 1) {
        p.Values("fit", r->GetFit(), r->GetFitNumber());
        p.Value("varc", r->GetVarc());
        // A null table counts as 0 by 0 whatever the stored sizes say, so the row loop never reads
        // through it.
        const int rows = r->GetCov() == nullptr ? 0 : r->GetCovRows();
        const int columns = r->GetCov() == nullptr ? 0 : r->GetCovColumns();
        // Without rows the column count is printed as 0 too: 0 rows of 3 columns give "cov 0 0".
        p.Line("cov " + std::to_string(rows) + " " + std::to_string(rows == 0 ? 0 : columns));
        // The rows are labelled cov0, cov1 and so on; the temporary label lives until the call
        // returns.
        for (int i = 0; i < rows; ++i) p.Values(("cov" + std::to_string(i)).c_str(), r->GetCov()[i], columns);
        p.Defined("r2", r->GetR2());
        if (response != nullptr) {
            p.Value("normcal", response->GetNormcal());
            p.Line("lencal " + std::to_string(response->GetLencal()));
        }
        p.Values("fung", r->GetFung(), r->GetFungNumber());
    }
    PrintTail(p, r);
}

}  // namespace bridge_dump
