// Stand-ins for the technique drivers that are not written yet. Each leaves
// every slot empty and records nothing, so an evaluation by such a technique
// returns no peaks, outputs, smoothed data or spikes.
//
// When a driver lands in its own file, delete its stand-in here (the linker
// refuses two definitions).
#include "evaluation/pipeline/TechniqueDrivers.h"

void DoCPVS(CTrelEvaluation&, const TSubstanceList*, TResultList*&,
            const COneBasedNumericArray<double>*, const COneBasedNumericArray<double>*, int, int,
            TOutputList*&, COneBasedNumericArray<double>*&, COneBasedNumericArray<int>*&,
            TMessageList&, TDebugList&, double, double) {}

// Keeps the ownership contract of the real preprocessing: the curve itself
// becomes the smoothed data (unchanged here), no spikes.
void PreprocessCPVS(CTrelEvaluation&, int, int16_t, COneBasedNumericArray<double>* curve,
                    const COneBasedNumericArray<double>*, COneBasedNumericArray<double>*& smoothed,
                    COneBasedNumericArray<int>*&, TMessageList&, TDebugList&, double) {
    smoothed = curve;
}
