// Inversion of the fitted calibration function (the x at which it reaches a
// signal) and the window of linear interpolation (model 7).
#pragma once
#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "containers/OneBasedArray.h"

// The value and Newton-step functions of the curved models; each step is
// x - (y(x) - y) / y'(x).
double ZeroQuadrValue(const COneBasedNumericArray<double>& p, double x);  // p1 x + p2 x^2
double QuadrValue(const COneBasedNumericArray<double>& p, double x);      // p1 + p2 x + p3 x^2
double ZeroNlinValue(const COneBasedNumericArray<double>& p, double x);   // p1 x + p2 x^4
double NlinValue(const COneBasedNumericArray<double>& p, double x);       // p1 + p2 x + p3 x^4
double ZeroQuadrNewtonStep(const COneBasedNumericArray<double>& p, double x, double y);
double QuadrNewtonStep(const COneBasedNumericArray<double>& p, double x, double y);
double ZeroNlinNewtonStep(const COneBasedNumericArray<double>& p, double x, double y);
double NlinNewtonStep(const COneBasedNumericArray<double>& p, double x, double y);

// A slope at x that counts as zero where a routine divides by it
// (SlopeCountsAsZero, ModelFit.h): records and throws 20002 with the model's
// name.
void RefuseZeroSlope(MessageList& messages, int model, const COneBasedNumericArray<double>& fit, double x);

// x with y(x) = y for models 1..6 (x is 0 on entry). The straight lines in
// closed form; the curved models by at most 20 Newton steps from start, or
// from the straight-line guess when start equals -1 (15 digits). The stop
// test is |y - y(x)| <= |y| 1e-8 (15 digits), made before every step and
// after the last.
// Errors (recorded, then thrown as CTrelException): 20001 for a code outside
// 1..6; 20002 for a straight line whose slope is exactly 0, or when the stop
// test is not met within 20 steps, or when x or the residual becomes
// non-finite (a NaN residual would otherwise pass the stop test).
// Test-output record "getx".
void getx(int model, double y, const COneBasedNumericArray<double>& fit, double start, int flags,
          MessageList& messages, double& x);

// Cuts (x, y) down, in place, to every point of the two runs of equal x that
// bracket ysample, and sets the model to 2 (the window's straight line). A
// sample outside the signals' range gets the two runs at that end
// (extrapolation): warning 10004, and warningText becomes "Y-sample not
// inside y range. Calibration type= linear interpolation. Extrapolation
// used.". Errors (recorded, then thrown): 20000 for no signals, 20003 when
// all x are equal (or there is one point). x and y of different counts:
// std::invalid_argument. Test-output record "getInterpolation".
// windowStart, when given, receives the position of the window's first point
// in the arrays as passed, so that a caller can narrow arrays paired with
// them to the same points.
void getInterpolation(COneBasedNumericArray<double>& x, COneBasedNumericArray<double>& y, double ysample, int& model,
                      CBasicString<char16_t>& warningText, int flags, MessageList& messages,
                      int* windowStart = nullptr);

// IsGreater(a, b, 15) != 0.
bool BoolIsGreater(double a, double b);
