// The drivers of the techniques other than "DoTrel", as DoEvalIn calls them,
// and the CPVS preprocessing that DoSmoothIn uses for technique 3.
//
// Every driver gets the normalised axis (x rising, step at most 0.03 and
// above 0), its own working copies of the curve and the substances, and out
// slots that are null on entry and belong to the caller afterwards.
#pragma once

#include <cstdint>

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"
#include "evaluation/pipeline/EvaluationContext.h"

// Technique 2.
void DoCVS(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
           const TSubstanceList* substances, int preSmoothLevel, int traceFlags, double ustart,
           double ustep, TResultList*& results, TOutputList*& outputs,
           COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
           TMessageList& messages, TDebugList& debug);

// Technique 3; second holds the x positions (from the first point) of the
// range changes.
void DoCPVS(CTrelEvaluation& context, const TSubstanceList* substances, TResultList*& results,
            const COneBasedNumericArray<double>* curve, const COneBasedNumericArray<double>* second,
            int preSmoothLevel, int traceFlags, TOutputList*& outputs,
            COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
            TMessageList& messages, TDebugList& debug, double ustart, double ustep);

// Technique 4: pre-smoothing only. A pre-smoothed value that overflowed is
// refused (30000, see FiniteChecks.h) and the smoothed slot stays null.
void DoCP(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
          int16_t preSmoothLevel, int traceFlags, COneBasedNumericArray<double>*& smoothed,
          TMessageList& messages, TDebugList& debug);

// Technique 5; changes its (working) substance list.
void DoAC2(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
           TSubstanceList* substances, int16_t preSmoothLevel, int traceFlags,
           TResultList*& results, TOutputList*& outputs, COneBasedNumericArray<double>*& smoothed,
           COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug,
           double ustart, double ustep);

// Technique 6.
void DoDC(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
          const TSubstanceList* substances, int16_t preSmoothLevel, int traceFlags, double ustart,
          double ustep, TResultList*& results, TOutputList*& outputs,
          COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
          TMessageList& messages, TDebugList& debug);

// Technique 7: curve over time (tstart, tstep).
void DoPSA(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
           const TSubstanceList* substances, int16_t preSmoothLevel, int traceFlags,
           TResultList*& results, TOutputList*& outputs, COneBasedNumericArray<double>*& smoothed,
           COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug,
           double tstart, double tstep);

// CPVS preprocessing of curve, in place. The smoothed slot receives curve
// itself: ownership of the array passes to the slot. The spike slot receives
// a new array or stays null.
void PreprocessCPVS(CTrelEvaluation& context, int traceFlags, int16_t preSmoothLevel,
                    COneBasedNumericArray<double>* curve, const COneBasedNumericArray<double>* second,
                    COneBasedNumericArray<double>*& smoothed, COneBasedNumericArray<int>*& spikes,
                    TMessageList& messages, TDebugList& debug, double ustep);
