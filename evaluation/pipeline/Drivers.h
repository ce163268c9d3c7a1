// The pipeline behind the two exports: input checks, axes, resampling and
// dispatch (DoEvalIn), the standard evaluation DoTrel with its preprocessing
// and peak chain driver, and DoSmoothIn.
//
// Out slots are null on entry; what a routine leaves in them belongs to the
// caller. Errors are recorded in the message list and end the routine; only
// container texts and the library's own texts are thrown.
#pragma once

#include <cstdint>

#include "containers/BasicString.h"
#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"
#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/FiniteChecks.h"
#include "evaluation/pipeline/PeakChain.h"

// Technique codes 1..7.
const int TechniqueDoTrel = 1;
const int TechniqueDoCVS = 2;
const int TechniqueDoCPVS = 3;
const int TechniqueDoCP = 4;
const int TechniqueDoAC2 = 5;
const int TechniqueDoDC = 6;
const int TechniqueDoPSA = 7;

// Bit 0 of the options word of DoEval: inverts the rule that mirrors y on a
// falling x axis.
const int ReverseYAxisBit = 1;

// Steps of 0.03 and more are resampled to below it (direct comparison).
const double ResampleStepLimit = 0.03;

// The most points a resampled curve may hold. One call keeps up to a dozen
// curves of that length at once: at the limit DoAC2, the largest, takes
// about 420 MiB (the benchmark at the limit, README).
const int ResampledPointLimit = 1 << 22;

// "DoTrel" .. "DoPSA" for 1..7, the empty text otherwise.
CBasicString<char16_t> TechniqueName(int technique);
// "LinearAutomatic" .. "Manual0" for 1..18, the empty text otherwise.
CBasicString<char16_t> BaseLineTypeName(int baseLineType);
// Whether DoEvalIn lets a substance of this base-line type reach the driver.
bool BaseLineTypeAllowed(int technique, int baseLineType);

// Checks, normalises the axes, resamples, dispatches and maps back (see
// DoEval). Never changes its inputs. Besides the checks of the technique
// (20015) and of the count (20016), these are refused with a sentence
// (30000, FiniteChecks.h): a NaN in y (for DoCP also an infinity), a
// resampled curve of more than ResampledPointLimit points (before it is
// allocated), a resampled value that overflowed, and, last, a completed
// evaluation whose peaks hold a value that is not finite (its peaks are then
// dropped).
void DoEvalIn(CTrelEvaluation& context, int technique, const COneBasedNumericArray<double>* y,
              double ustart, double uend, const TSubstanceList* substances, int preSmoothLevel,
              int options, int traceFlags, const COneBasedNumericArray<double>* second,
              TResultList*& results, TOutputList*& outputs,
              COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
              TMessageList& messages, TDebugList& debug);

// The pieces of DoEvalIn, for its tests.
// Linear resampling with factor K: (n - 1) K + 1 points.
COneBasedNumericArray<double>* ResampleCurve(const COneBasedNumericArray<double>& y, int K);
// The substances as seen on a mirrored x axis (in place).
void MirrorSubstancesX(TSubstanceList& substances);
// The substances as seen with mirrored y (in place): slopes negated.
void MirrorSubstancesY(TSubstanceList& substances);
// Mapping of what a driver returned back to the caller's axes and sampling
// (each list may be null). K = 1 means not resampled; n is the caller's
// point count.
void MapBack(int technique, bool xrev, bool yrev, int K, int n, TResultList* results,
             TOutputList* outputs, COneBasedNumericArray<double>*& smoothed,
             COneBasedNumericArray<int>* spikes);

// Spike removal, pre-smoothing and smoothPasses smoothing passes of curve
// (which is not changed). ds0 receives the smoothed curve (a copy of the
// last stage, or of the curve), ds1 the derivative of the last pass, spikes
// the positions removed (when removeSpikes). A value that is still not finite
// after spike removal, after pre-smoothing or after a smoothing pass is
// refused (30000 naming the stage and the position); ds0 then receives the
// cleaned curve (a refusal after spike removal) or the curve before the
// stage that overflowed, and ds1 stays null.
void Preprocess(CTrelEvaluation& context, int traceFlags, bool removeSpikes, int16_t preSmoothLevel,
                int16_t smoothPasses, const COneBasedNumericArray<double>* curve,
                COneBasedNumericArray<double>*& ds0, COneBasedNumericArray<double>*& ds1,
                COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug,
                double ustep);

// The first steps of the drivers that call the stages themselves: spike
// removal of curve (with the given limit switch) into work, its positions
// into spikes, then, for a level above 0, pre-smoothing of work in place
// (after the line "Next: PreSmooth" when traceStep). A value that is not
// finite after either stage is refused (30000, see FiniteChecks.h): the
// answer is then false and work holds what that stage made.
bool CleanCurve(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve, bool limitSwitch,
                int16_t level, int traceFlags, bool traceStep, COneBasedNumericArray<int>*& spikes,
                COneBasedNumericArray<double>*& work, TMessageList& messages, TDebugList& debug);

// The peak chain on ds0 / ds1 with substances in index units: results
// receives the checked peaks, names the substances the checks rejected.
void EvaluatePeaks(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                   const COneBasedNumericArray<double>* ds1, const TSubstanceList* substances,
                   TResultList*& results, TNameList& names, TMessageList& messages, double ustep,
                   int traceFlags, TDebugList& debug, const PeakChainSteps& steps = PeakChainSteps());

// Technique 1 on a curve with x = (i - 1) ustep + ustart, substances in x
// units.
void DoTrel(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
            const TSubstanceList* substances, int preSmoothLevel, int traceFlags, double ustart,
            double ustep, TResultList*& results, TOutputList*& outputs,
            COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
            TMessageList& messages, TDebugList& debug, const PeakChainSteps& steps = PeakChainSteps());

// The preprocessing of a technique only (the body of DoSmooth). After the
// step (20007) and technique (20015) checks, a NaN in the curve is refused
// (30000 with its position), and a curve of fewer than 3 points is too short
// (20017) for every technique that removes spikes. DoCP refuses +-Infinity
// too, and a pre-smoothed value that overflowed; the other techniques refuse
// them in Preprocess.
void DoSmoothIn(CTrelEvaluation& context, int technique, const COneBasedNumericArray<double>* curve,
                double ustep, const COneBasedNumericArray<double>* second, int preSmoothLevel,
                int traceFlags, COneBasedNumericArray<double>*& smoothed,
                COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug);

// Frees a heap int list and nulls the pointer (a null pointer is left alone).
void DeleteIntArray(COneBasedNumericArray<int>*& list);
