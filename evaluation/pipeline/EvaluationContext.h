// The per-call evaluation context: the smoothing filter half-width of the last
// smoothing run and the two constant coefficient tables the smoothing routines
// read. Every DoEval, DoSmooth and FreeDoEvalResult call builds its own.
#pragma once

#include "containers/OneBasedArray.h"

class CTrelEvaluation
{
public:
    // Number of kernels in SavitzkyGolayKernels (half-widths 1..40).
    static const int KernelCount = 40;
    // Number of coefficient pairs (two halves each in CoefficientPairs).
    static const int PairCount = 7;

    CTrelEvaluation();
    ~CTrelEvaluation();

    // The context owns its tables: a copy would release them twice.
    CTrelEvaluation(const CTrelEvaluation&) = delete;
    CTrelEvaluation& operator=(const CTrelEvaluation&) = delete;

    // Kernel m (1..KernelCount): the 2m+1 quadratic smoothing weights for the
    // relative positions -m..+m, stored from -m to +m. Throws "Index out of
    // range. Make sure that you pass a one based index!" outside 1..KernelCount.
    const COneBasedNumericArray<double>& Kernel(int m) const;

    // Halves of coefficient pair p (1..PairCount). The smoothing half holds
    // the weights of -h..0 (centre last), the derivative half those of -h..-1.
    // Throws "Index out of range. Make sure that you pass a one based index!"
    // outside 1..PairCount.
    const COneBasedNumericArray<double>& SmoothingHalf(int pair) const;
    const COneBasedNumericArray<double>& DerivativeHalf(int pair) const;

    // Margin of the last smoothing run: the outermost computed smoothed
    // position at the front (N + 1 - HWFIL at the back). 0 until Smooth ran.
    int HWFIL;

    // The factor by which DoEvalIn resampled the call's curve (1 when it did
    // not): the stages of the curve then hold the resampled points, and a
    // refusal that names a position also names the point of y it falls on.
    // DoPSA sets 1 once it works on its own potential grid.
    int ResampleFactor;

    // Owned: 40 owned kernels, entry m of half-width m.
    COneBasedArray<COneBasedNumericArray<double>*>* SavitzkyGolayKernels;

    // Owned halves, in the order pair 1 smoothing, pair 1 derivative,
    // pair 2 smoothing, ..., pair 7 derivative (index 2(p-1) and 2(p-1)+1).
    COneBasedNumericArray<double>* CoefficientPairs[2 * PairCount];

private:
    void BuildSavitzkyGolayKernels();
    void BuildCoefficientPairs();
    void FreeSavitzkyGolayKernels();
    void FreeCoefficientPairs();
};
