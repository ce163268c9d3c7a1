// The response-curve method: calibration signals Ical and sample signals
// Ismpl each begin with start readings (the first ncal and nsmpl of them);
// the calibration signals are fitted against their concentrations xcal,
// optionally only over the part of the curve that has fallen to a relative
// cut level, and the sample readings, brought to the scale of the
// calibration (times normcal over their own start mean S), are inverted on
// the fit. Three bodies, run by the exports ResponseCurve, ResponseCurveCal
// and ResponseCurveSmpl (declared in calibration/TrelCalibration.h) on the
// common export frame, and the point selection SelectBelowCut that the
// dilution titration shares.
#pragma once
#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

// The pairs (X[i], R[i]) with R[i] <= cut, collected from the end of the
// curve back, group by group of equal x (exact), into Xout and Rout (replaced;
// in the order of X). The walk ends after the first group that keeps no
// point, and after the group that holds the largest R (its first position).
// Empty arrays give empty results; X and R of different counts:
// std::invalid_argument.
void SelectBelowCut(const COneBasedNumericArray<double>& X, const COneBasedNumericArray<double>& R, double cut,
                    COneBasedNumericArray<double>& Xout, COneBasedNumericArray<double>& Rout);

// The variance of the scaled sample mean mean * normcal / S by first-order
// propagation from the three groups of readings (sample readings, the
// calibration's and the sample's start readings), and the Welch-Satterthwaite
// degrees of freedom of that sum. A group of one reading adds no variance and
// no degrees-of-freedom term. normcal is the calibration's start level (the
// mean of calibrationStart, or the stored value); S is the mean of sampleStart.
struct ScaledMeanVariance {
    double variance = 0;  // Y before the quantile factor; 0 when all three variances are 0
    double dof = 0;       // nu; 0 when the variance is 0
};
ScaledMeanVariance PropagateScaledMeanVariance(const COneBasedNumericArray<double>& readings,
                                               const COneBasedNumericArray<double>& calibrationStart,
                                               const COneBasedNumericArray<double>& sampleStart, double normcal);

// The sample step of the method. The readings after the first nsmpl of Ismpl,
// scaled by normcal / S, are rebuilt around their mean so that their spread
// carries the propagated variance (times the quantile), then inverted by
// CalCrvSmpl on the stored fit of lencal points. Std = t sqrt(stdm + stdc)
// when a term is positive and t is defined, else undefined. Without
// replicates in any group: warning 10008 and the text "Sample or calibration
// variance not available, neglected. ". No sample reading after the start
// readings: std::invalid_argument (30000). A slope at the result that counts
// as zero (SlopeCountsAsZero): 20002 with the model's name.
// A start level S or normcal that is 0 or not finite cannot
// scale anything: std::domain_error.
// Debug line with CalibrationFlags::kTraceResCrvSmpl; test-output record
// "ResCrvSmpl". The sample step's own sentences are appended to warningText.
void ResCrvSmpl(const COneBasedNumericArray<double>& Ical, int ncal, const TQuantileTable& table, int lencal,
                const COneBasedNumericArray<double>& Ismpl, int nsmpl, double normcal,
                const COneBasedNumericArray<double>& fit, double varc, const COneBasedNumericMatrix<double>* cov,
                int model, bool weighted, double start, int flags, double& res, DefinedDouble& Std,
                CBasicString<char16_t>& warningText, MessageList& messages, DebugList& debug);

// The calibration alone, for the caller to store (fit, varc, cov, normcal and
// lencal) and hand back to ResponseCurveSmplIn. Model 7 cannot be stored:
// error 20005 after the selection. cov stays null without a residual
// variance; otherwise it receives a new matrix that the caller owns.
void ResponseCurveCalIn(const COneBasedNumericArray<double>& Ical, int ncal, const TQuantileTable& table,
                        const COneBasedNumericArray<double>& xcal, double cutrel, int model, bool weighted, int flags,
                        COneBasedNumericArray<double>& fit, double& varc, COneBasedNumericMatrix<double>*& cov,
                        DefinedDouble& R2, double& normcal, int& lencal, COneBasedNumericArray<double>& Fung,
                        MessageList& messages, DebugList& debug);

// Calibration and sample in one call. Model 7 fits the straight line of the
// window around the scaled sample level (Fung and R2 are the window's). The
// warning text becomes the window's warning followed by the sample step's.
void ResponseCurveIn(const COneBasedNumericArray<double>& Ical, const COneBasedNumericArray<double>& Ismpl,
                     const TQuantileTable& table, int ncal, int nsmpl, const COneBasedNumericArray<double>& xcal,
                     double cutrel, int model, bool weighted, int flags, double& res, DefinedDouble& Std,
                     DefinedDouble& R2, CBasicString<char16_t>& warningText, COneBasedNumericArray<double>& Fung,
                     MessageList& messages, DebugList& debug);

// The sample alone, from a stored calibration (fit, varc, cov of lencal
// points, normcal; cov may be null). A model outside 1..6 is refused with
// 20001 by the inversion.
void ResponseCurveSmplIn(const COneBasedNumericArray<double>& xcal, const COneBasedNumericArray<double>& Ical,
                         const TQuantileTable& table, double normcal, int ncal,
                         const COneBasedNumericArray<double>& Ismpl, int nsmpl, int lencal,
                         const COneBasedNumericArray<double>& fit, double varc,
                         const COneBasedNumericMatrix<double>* cov, int model, bool weighted, int flags,
                         double& res, DefinedDouble& Std, CBasicString<char16_t>& warningText,
                         MessageList& messages, DebugList& debug);

// The start value of the inversion: for the curved models (3 to 6) the sign
// of the highest power's coefficient picks the first x (>= 0) or the last;
// every other model starts at the first x. The sign is taken exactly: the
// coefficient carries the units of the signals over x^2 or x^4, so its size
// says nothing, and a negative curvature of 1e-18 in one unit is the same
// curve as one of -1 in another.
double InversionStart(int model, const COneBasedNumericArray<double>& fit, const COneBasedNumericArray<double>& x);

