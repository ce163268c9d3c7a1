// The sample step of every model-based calibration method: the sample's x at
// the mean of its signals, the two variance terms of that x and the
// Student-t quantile of the current confidence level for their sum.
#pragma once
#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

// ncal: the number of calibration points behind fit, varc and cov (as getfit
// produces them; cov may be null when varc < 0); start is handed to getx (-1
// asks for its straight-line guess). Results:
//   x     the inverted calibration function at the mean of ym;
//   stdm  the variance of x due to the sample signals, varm / (nm slope^2);
//   stdc  the variance of x due to the calibration, g' cov g varc;
//   t     the Student-t quantile for the Welch-Satterthwaite degrees of
//         freedom; undefined when no variance is available.
// The four variance cases (warnings 10000, 10001, 10002, none) replace
// warningText by their sentence; a negative x appends "Calculated
// concentration below zero." with warning 10003.
// A calibration variance counts as available only with at least MinCalDof
// residual degrees of freedom (ncal - k): a stored calibration that claims a
// variance with fewer would give infinite or negative degrees of freedom.
// When both variances are exactly 0 the degrees of freedom are 0/0; t is then
// taken at the smaller of the two degrees of freedom (the lower bound of the
// Welch-Satterthwaite value) when the sample variance is measured, and at
// 4 / (1 + 1/(ncal - k)) (the value for any stdm = stdc) when it is taken
// from the calibration, so that the half-width is 0. Variances or
// degrees of freedom that come out non-finite (a slope so small against the
// signals that they overflow), and variances that come out negative (a
// stored covariance that is not positive definite), leave t undefined with
// warning 10002.
// Errors: without any sample signal, before the inversion, a
// std::invalid_argument with its reason (a refusal, 30000); 20002 with the
// model's name (recorded, then thrown as CTrelException) when the slope at x
// counts as zero (SlopeCountsAsZero: both variance terms divide by it).
// Errors of getx pass through; an available varc without a covariance throws
// the containers' "invalid pointer" text.
// Debug line with CalibrationFlags::kTraceCalCrvSmpl; test-output record
// "CalCrvSmpl".
void CalCrvSmpl(int ncal, const COneBasedNumericArray<double>& ym, const TQuantileTable& table,
                const COneBasedNumericArray<double>& fit, double varc, const COneBasedNumericMatrix<double>* cov,
                int model, double start, int flags, double& x, double& stdm, double& stdc, DefinedDouble& t,
                CBasicString<char16_t>& warningText, MessageList& messages, DebugList& debug);

// The confidence half-width t sqrt(stdm + stdc): defined when t is defined
// and the half-width is finite, else {0, 0}.
DefinedDouble ConfidenceHalfWidth(const DefinedDouble& t, double stdm, double stdc);
