// Stand-ins for the technique drivers that are not written yet. Each leaves
// every slot empty and records nothing, so an evaluation by such a technique
// returns no peaks, outputs, smoothed data or spikes.
//
// When a driver lands in its own file, delete its stand-in here (the linker
// refuses two definitions).
#include "evaluation/pipeline/TechniqueDrivers.h"

void DoCVS(CTrelEvaluation&, const COneBasedNumericArray<double>*, const TSubstanceList*, int, int,
           double, double, TResultList*&, TOutputList*&, COneBasedNumericArray<double>*&,
           COneBasedNumericArray<int>*&, TMessageList&, TDebugList&) {}

void DoCP(CTrelEvaluation&, const COneBasedNumericArray<double>*, int16_t, int,
          COneBasedNumericArray<double>*&, TDebugList&) {}

void DoAC2(CTrelEvaluation&, const COneBasedNumericArray<double>*, TSubstanceList*, int16_t, int,
           TResultList*&, TOutputList*&, COneBasedNumericArray<double>*&,
           COneBasedNumericArray<int>*&, TMessageList&, TDebugList&, double, double) {}

void DoDC(CTrelEvaluation&, const COneBasedNumericArray<double>*, const TSubstanceList*, int16_t,
          int, double, double, TResultList*&, TOutputList*&, COneBasedNumericArray<double>*&,
          COneBasedNumericArray<int>*&, TMessageList&, TDebugList&) {}

void DoPSA(CTrelEvaluation&, const COneBasedNumericArray<double>*, const TSubstanceList*, int16_t,
           int, TResultList*&, TOutputList*&, COneBasedNumericArray<double>*&,
           COneBasedNumericArray<int>*&, TMessageList&, TDebugList&, double, double) {}
