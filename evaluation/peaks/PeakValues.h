// The numbers of a finished peak: the maximum above a sloping base line
// (CorrectPeakMax), height, area and derivative span (GetOutValues), both
// declared with the chain steps in PeakChain.h, and the small array
// operations they and several technique drivers share.
//
// Areas are in signal x point steps (one segment between neighbouring points
// has width 1); FillOutput multiplies by the x step.
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// Position of the first largest (smallest) element at 15 digits; 0 for a
// null or empty array.
int ArgMaxTolerant(const COneBasedNumericArray<double>* a);
int ArgMinTolerant(const COneBasedNumericArray<double>* a);

// Area between the data y and the peak's base line from baseLine.startX to
// baseLine.endX (fractional ends interpolate y linearly); only the parts
// where the data lie above the base count.
double PeakAreaBetween(const TResult& peak, const COneBasedNumericArray<double>* y);

// Area over one step where the line y1..y2 lies above the line b1..b2.
double SegmentArea(double y1, double y2, double b1, double b2);

// Largest minus smallest element of a from ceil(x0) to floor(x1). An empty
// range throws "Index out of range. Make sure that you pass a one based
// index!".
double RangeSpan(const COneBasedNumericArray<double>* a, double x0, double x1);

// A new int array: element i is floor(a[i] / divisor); a is unchanged.
COneBasedNumericArray<int>* FloorDivide(const COneBasedNumericArray<double>* a, double divisor);
