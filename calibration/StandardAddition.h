// The standard-addition method: the sample (volume vsmpl) is measured
// unspiked and after additions vadd_i of a standard of concentration cadd.
// The signals follow y_i = p1 vadd_i / V_i + p2 vsmpl / V_i with
// V_i = vadd_i + vsmpl, fitted by weighted least squares; the sample
// concentration is cadd p2 / p1. Run by the export StandardAddition
// (calibration/TrelCalibration.h) on the common export frame.
#pragma once
#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"

// res = cadd p2 / p1; Std its confidence half-width (undefined with fewer
// than MinCalDof degrees of freedom n - 2: warning 10002); R2 unweighted over
// the signals; Fung = [p2, p1 / cadd, 0, 0], the volume-corrected signal
// y V / vsmpl as a straight line in the added concentration cadd vadd / vsmpl.
// A negative res is warning 10003. The warning text collects "No variance
// available." and "Calculated concentration below zero.".
// Refused before the fit: fewer than two signals, signals and volumes of
// different counts, or a concentration of the standard that is 0 or not
// finite (each a message with the reason, 30000); all added fractions
// vadd_i / V_i equal at 15 digits, or a sample volume of 0 (dependent
// columns: 20004). After the fit: no sensitivity, p1 adding nothing to the
// fitted signal at 15 digits (RefuseNoSensitivity: 20002 with "lin").
// Debug lines with CalibrationFlags::kTraceStandardAdditionIn; test-output
// record "StandardAddition".
void StandardAdditionIn(const COneBasedNumericArray<double>& ymeas, double cadd,
                        const COneBasedNumericArray<double>& vadd, double vsmpl, bool weighted, int flags,
                        const TQuantileTable& table, double& res, DefinedDouble& Std, DefinedDouble& R2,
                        CBasicString<char16_t>& warningText, COneBasedNumericArray<double>& Fung,
                        MessageList& messages, DebugList& debug);
