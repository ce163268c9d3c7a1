// The calibration-curve method: standards of known concentration (xcal,
// signals ycal) are fitted with one calibration model, and the sample
// concentration is read off the fitted curve at the mean of the sample
// signals ym. Three bodies, run by the exports CalibrationCurve,
// CalibrationCurveCal and CalibrationCurveSmpl (declared in
// calibration/TrelCalibration.h) on the common export frame.
#pragma once
#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

// Calibration and sample in one call. Model 7 fits the straight line of the
// window around the mean sample signal (its Fung and R2 are the window's).
// Std = t sqrt(stdm + stdc), undefined without a quantile. The warning text
// becomes the window's warning followed by the sample step's. No sample
// signal is refused before any fit (30000 with its reason); a calibration
// without sensitivity with 20002 by the fit.
void CalibrationCurveIn(const COneBasedNumericArray<double>& ym, const COneBasedNumericArray<double>& xcal,
                        const COneBasedNumericArray<double>& ycal, int model, bool weighted, int flags,
                        const TQuantileTable& table, double& res, DefinedDouble& Std, DefinedDouble& R2,
                        CBasicString<char16_t>& warningText, COneBasedNumericArray<double>& Fung,
                        MessageList& messages, DebugList& debug);

// The calibration alone, for the caller to store and hand back to
// CalibrationCurveSmplIn. Model 7 cannot be stored: error 20005. A
// calibration without sensitivity (equal signals) is refused with 20002 by
// the fit, so that no slope of rounding noise is stored. Without a residual
// variance (varc = -1) cov stays empty.
void CalibrationCurveCalIn(const COneBasedNumericArray<double>& xcal, const COneBasedNumericArray<double>& ycal,
                           int model, bool weighted, int flags, const TQuantileTable& table,
                           COneBasedNumericArray<double>& fit, double& varc, COneBasedNumericMatrix<double>& cov,
                           DefinedDouble& R2, CBasicString<char16_t>& warningText,
                           COneBasedNumericArray<double>& Fung, MessageList& messages, DebugList& debug);

// The sample alone, from a stored calibration (fit, varc, cov of ncal
// points; cov may be null). weighted is only recorded. A model outside 1..6
// is refused with 20001, no sample signal before the inversion (30000 with
// its reason).
void CalibrationCurveSmplIn(const COneBasedNumericArray<double>& ym, const COneBasedNumericArray<double>& fit,
                            double varc, const COneBasedNumericMatrix<double>* cov, int ncal, int model,
                            bool weighted, int flags, const TQuantileTable& table, double& res, DefinedDouble& Std,
                            CBasicString<char16_t>& warningText, MessageList& messages, DebugList& debug);
