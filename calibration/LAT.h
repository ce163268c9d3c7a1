// LAT: standard addition with a blank. In one cell of base volume vbase, nb
// blank signals (base solution only) and na signals of the sample (volume
// vsmpl) after additions vadd_i of a standard of concentration cstd are
// measured. With V_i = vadd_i + vsmpl + vbase the blanks are modelled as p1
// and the additions as p1 + p2 vsmpl / V_i + p3 vadd_i / V_i, fitted jointly
// by weighted least squares. Run by the export LAT
// (calibration/TrelCalibration.h) on the common export frame.
#pragma once
#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"

// res = (vsmpl / V_1) cstd p2 / p3, the sample's concentration in the cell of
// the first addition; Std the half-width of cstd p2 / p3 (no factor
// vsmpl / V_1; undefined with fewer than MinCalDof degrees of freedom N - 3:
// warning 10007); R2 unweighted over blanks and additions; Fung =
// [vsmpl p2 / V_1, p3 / cstd, 0, 0], the signal above the blank against the
// added concentration; XConc_i = (vadd_i / V_i) (cstd - res). A negative res
// is warning 10003 with "Calculated concentration below zero." in the
// warning text.
// Refused before the fit: no addition signal, fewer than three points in
// all, addition signals and volumes of different counts, or a standard
// concentration that is 0 or not finite (each a message with the reason,
// 30000); no blank, all added fractions vadd_i / V_i equal at 15 digits, or
// a sample volume of 0, each of which makes the columns of the design
// dependent (20004). After the fit: no sensitivity, p3 adding nothing to the
// fitted signal at 15 digits (RefuseNoSensitivity: 20002 with "lin").
// Debug lines with CalibrationFlags::kTraceLATIn; test-output record "LAT".
void LATIn(const COneBasedNumericArray<double>& vadd, double vsmpl, const TQuantileTable& table,
           const COneBasedNumericArray<double>& yblank, const COneBasedNumericArray<double>& yadd, double vbase,
           double cstd, bool weighted, int flags, double& res, DefinedDouble& Std, DefinedDouble& R2,
           CBasicString<char16_t>& warningText, COneBasedNumericArray<double>& Fung,
           COneBasedNumericArray<double>& XConc, MessageList& messages, DebugList& debug);
