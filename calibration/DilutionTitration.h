// The dilution-titration method: two titration curves, each a series of
// signals q after a total added volume vadd to an initial volume vvms, one of
// a standard of known concentration cstd and one of the sample. DTAux fits
// each curve's signal against the volume fraction x = vadd / (vadd + vvms)
// and inverts the fit at eval times the initial signal q0; the sample
// concentration is cstd * vstd / vbath. Three bodies, run by the exports
// DilutionTitration, DilutionTitrationCal and DilutionTitrationSmpl
// (declared in calibration/TrelCalibration.h) on the common export frame.
#pragma once
#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"

// {1, d.value * factor} when d is defined, else {0, 0.0}.
DefinedDouble ScaleDefinedDouble(const DefinedDouble& d, double factor);

// " Sample: " + text.
CBasicString<char16_t> SampleText(const CBasicString<char16_t>& text);

// One titration curve. Results: xcut, the volume fraction at the evaluation
// level; xcutvar, t^2 times its variance (undefined without a variance, or
// when the stretch keeps no more points than the model has parameters); used,
// the number of points fitted; R2 and Fung of the fit (Fung over q0 and in
// units of vvms * x). The sample step's sentences replace warningText.
// No signal, no point left by the selection, q and vadd of different
// counts, or q0 or vvms 0 or not finite: std::invalid_argument /
// std::domain_error with the reason (30000). A flat fit, or a slope at xcut
// that counts as zero (SlopeCountsAsZero): 20002 with the model's name.
// Debug lines with CalibrationFlags::kTraceDTAux; test-output record
// "DTAux".
void DTAux(const COneBasedNumericArray<double>& q, const COneBasedNumericArray<double>& vadd,
           const TQuantileTable& table, double vvms, double start, double eval, int model, bool weighted, int flags,
           double& xcut, DefinedDouble& xcutvar, int& used, DefinedDouble& R2, CBasicString<char16_t>& warningText,
           COneBasedNumericArray<double>& Fung, MessageList& messages, DebugList& debug);

// The standard curve alone: vstd, vstdvar and lencal for the caller to store.
// A non-empty warning text becomes "Calibration: " + text; the first warning
// 10000 of the list becomes 10005.
void DilutionTitrationCalIn(const COneBasedNumericArray<double>& q, const COneBasedNumericArray<double>& vadd,
                            const TQuantileTable& table, double start, double eval, double cstd, double vvms,
                            int model, bool weighted, int flags, double& vstd, DefinedDouble& vstdvar, int& lencal,
                            DefinedDouble& R2, CBasicString<char16_t>& warningText,
                            COneBasedNumericArray<double>& Fung, MessageList& messages, DebugList& debug);

// The sample curve against a stored standard result (vstdvar null counts as
// undefined). csupp = cstd * vstd / vbath; Std from both variances, else
// undefined with warning 10007. The sample's sentences follow the caller's
// text behind " Sample: "; the first warning 10000 of the list becomes 10006.
// vbath zero (15 digits) or a concentration that is not finite:
// std::domain_error.
void DilutionTitrationSmplIn(const COneBasedNumericArray<double>& q, const COneBasedNumericArray<double>& vadd,
                             const TQuantileTable& table, double vvms, double start, double eval, double vstd,
                             const DefinedDouble* vstdvar, double cstd, int lencal, int model, bool weighted,
                             int flags, double& csupp, DefinedDouble& Std, DefinedDouble& R2,
                             CBasicString<char16_t>& warningText, COneBasedNumericArray<double>& Fung,
                             MessageList& messages, DebugList& debug);

// Both curves in one call; eval is common to both. No sample signal is
// refused (30000 with the reason) before the standard curve is fitted.
void DilutionTitrationIn(const COneBasedNumericArray<double>& qcal, const COneBasedNumericArray<double>& qsmpl,
                         const TQuantileTable& table, const COneBasedNumericArray<double>& vaddcal,
                         const COneBasedNumericArray<double>& vaddsmpl, double startcal, double startsmpl,
                         double eval, double vvmscal, double vvmssmpl, double cstd, int modelcal, int modelsmpl,
                         bool weighted, int flags, double& csupp, DefinedDouble& Std, DefinedDouble& R2,
                         DefinedDouble& R2Sample, CBasicString<char16_t>& warningText,
                         COneBasedNumericArray<double>& Fung, COneBasedNumericArray<double>& FungSample,
                         MessageList& messages, DebugList& debug);
