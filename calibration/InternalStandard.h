// The internal standard method: every signal of the analyte is divided by
// the signal of a reference substance measured in the same solution, the
// calibration model is fitted to the ratios of the standards against their
// concentrations, and the mean ratio of the sample, inverted through the
// fit, is scaled by the reference concentration of the sample. Three bodies,
// run by the exports InternalStandard, InternalStandardCal and
// InternalStandardSmpl (calibration/TrelCalibration.h) on the common frame.
//
// Paired arrays (I and Iref of the standards and of the sample, the
// concentrations and the standards) must have equal counts: the element-wise
// ratio would otherwise leave its array unchanged and fit the wrong values,
// so a mismatch is refused with a message (30000) before any fit, and so is
// a call without any sample signal.
#pragma once
#include <memory>

#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

// One weight per ratio I/Iref. Unweighted all 1; weighted the first-order
// propagation of the weights 1/y^2 of I and Iref (RelativeWeight, with its
// 1.5e-8 floor) into the ratio: w = 1 / (1 / (wI Iref^2) + I^2 / (wR Iref^4)),
// Iref^2 / (2 I^2) away from the floor. I and Iref of different counts:
// std::invalid_argument.
std::unique_ptr<COneBasedNumericArray<double>> GetRatioWeights(bool weighted, const COneBasedNumericArray<double>& I,
                                                               const COneBasedNumericArray<double>& Iref);

// Calibration and sample in one call. Model 7 fits the straight line through
// every standard of the two runs of equal concentration that bracket the
// sample's mean ratio. res and the two variance terms are scaled by
// concsmplref (the half-width by its magnitude). Debug lines with
// CalibrationFlags::kTraceInternalStandardIn; test-output record
// "InternalStandard".
void InternalStandardIn(const COneBasedNumericArray<double>& Ismpl, const COneBasedNumericArray<double>& Ismplref,
                        const TQuantileTable& table, const COneBasedNumericArray<double>& Ical,
                        const COneBasedNumericArray<double>& Icalref, double concsmplref,
                        const COneBasedNumericArray<double>& conccal, int model, bool weighted, int flags,
                        double& res, DefinedDouble& Std, DefinedDouble& R2, CBasicString<char16_t>& warningText,
                        COneBasedNumericArray<double>& Fung, MessageList& messages, DebugList& debug);

// The calibration alone. Model 7 cannot be stored: 20005. cov receives a new
// matrix, or stays null when getfit computes none (varc = -1). Debug lines
// with CalibrationFlags::kTraceInternalStandardCalIn; test-output record
// "InternalStandardCal".
void InternalStandardCalIn(const COneBasedNumericArray<double>& Ical, const COneBasedNumericArray<double>& Icalref,
                           const TQuantileTable& table, const COneBasedNumericArray<double>& conccal, int model,
                           bool weighted, int flags, COneBasedNumericArray<double>& fit, double& varc,
                           COneBasedNumericMatrix<double>*& cov, DefinedDouble& R2,
                           CBasicString<char16_t>& warningText, COneBasedNumericArray<double>& Fung,
                           MessageList& messages, DebugList& debug);

// The sample alone, from a stored calibration (fit, varc, cov of ncal
// points; cov may be null). The model is used as given (7 and codes outside
// 1..6 are refused by the inversion with 20001). Debug lines with
// CalibrationFlags::kTraceInternalStandardSmplIn; test-output record
// "InternalStandardSmpl".
void InternalStandardSmplIn(const COneBasedNumericArray<double>& Ismpl, const COneBasedNumericArray<double>& Ismplref,
                            const TQuantileTable& table, double concsmplref, const COneBasedNumericArray<double>& fit,
                            double varc, const COneBasedNumericMatrix<double>* cov, int ncal, int model,
                            bool weighted, int flags, double& res, DefinedDouble& Std,
                            CBasicString<char16_t>& warningText, MessageList& messages, DebugList& debug);
