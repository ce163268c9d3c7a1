// The last step of the peak chain and the output records: CheckPeaks and
// BuildOutputs are declared with the chain steps in PeakChain.h.
//
// CheckPeaks warns in three groups, in this order: 10006 for every rejected
// peak (peak order), 10007 for fused neighbours whose base lines are not
// entirely distinct (pair order), 10005 for every substance without a peak
// (substance order).
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// True only when the two base lines have the same number of points and
// differ in their start, their end and in both coordinates of every point
// (at 15 digits); one equal value, or different point counts, gives false.
bool CompareBaseLines(const TBaseLine& a, const TBaseLine& b);

// o = the peak r in x units, x = (i - 1) * ustep + ustart: positions and base
// points converted, the area multiplied by ustep, the derivative span divided
// by it. o should own nothing: its name and points are overwritten.
void FillOutput(double ustart, double ustep, const TResult& r, TOutput& o);

// Cumulative trapezoid integral in signal x point steps, starting at 0; out
// receives the new array before the sum is formed. An empty x throws
// "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of
// range" (out then holds {0}).
void RunningIntegral(const COneBasedNumericArray<double>* x, COneBasedNumericArray<double>*& out);
