// Curved base lines: exponential (types 3 and 4) and polynomial (types 5 and
// 6), automatic and manual. The curve leaves its start point and reaches its
// end point along given slopes; its shape comes from the control polygon
// start - crossing of the two end tangents - end, refined by a fixed
// corner-cutting subdivision whose weights depend on the type.
//
// Positions are one-based indices of the smoothed curve ds0, slopes are ds1
// values (change per point step). Every builder returns a new flat point list
// (x ascending, owned by the caller) or no list (null).
#pragma once

#include "evaluation/peaks/SpecialBase.h"

// PolylineValueAt of one list for many positions, walking along the list
// instead of searching it from the start at every call: each value is
// exactly PolylineValueAt's. The list must stay unchanged and in strictly
// ascending x while the cursor reads it.
class PolylineCursor {
public:
    explicit PolylineCursor(const FlatPointList& list);
    double At(double x);

private:
    double X(int i) const { return list_[2 * i - 1]; }
    double Y(int i) const { return list_[2 * i]; }
    const FlatPointList& list_;
    int count_;
    int c_ = 1;  // the last point whose x is not above the latest x, or 1
};

// The three weight rows of one subdivision scheme and its number of passes.
struct CurvedBaseScheme {
    double w1[3];
    double w2[3];
    double w3[3];
    int passes;
};

// The scheme of mode 3 (exponential) or 5 (polynomial); null for any other.
const CurvedBaseScheme* CurvedBaseSchemeOf(int mode);

// One subdivision pass: p1, then for each window (q1, q2, q3) of consecutive
// points advancing by two, the three weighted sums w1, w2, w3 of the window,
// then pN. N points give 2 + 3 floor((N - 1) / 2). out is a new list.
void CurvedBasePoints(const FlatPointList* points, const double (&w1)[3], const double (&w2)[3],
                      const double (&w3)[3], FlatPointList*& out);

// The normalised curve from (0, 0) over (xm, ym) to (1, y2), subdivided by
// the scheme of mode; a mode other than 3 and 5 records error 20008 and gives
// no list.
void CurvedBase0(FlatPointList*& out, TMessageList& messages, int mode, int traceFlags,
                 TDebugList& debug, double y2, double xm, double ym);

// The curve from (x1, y1) with slope s1 to (x2, y2) with slope s2. No list
// when the slopes are equal at 15 digits, or when the end tangents cross
// outside (x1, x2] (then, with trace bit TraceCurvedBase1 only, warning
// 10002 with the relative control polygon).
void CurvedBase1(TMessageList& messages, FlatPointList*& out, int mode, int traceFlags,
                 TDebugList& debug, double x1, double x2, double y1, double y2, double s1,
                 double s2);

// Where the tangents at the integer parts of xa and xb, anchored at xa and
// xb, cross.
double TangentCrossingX(const COneBasedNumericArray<double>* ds0,
                        const COneBasedNumericArray<double>* ds1, double xa, double xb);

// The value at x of the tangent at the integer part of a, anchored at a.
double TangentValueAt(const COneBasedNumericArray<double>* ds0,
                      const COneBasedNumericArray<double>* ds1, double a, double x);

// Adds to a and b the shift pair (da, db) of candidates (da1, db1, da2, db2,
// ...) whose tangent crossing lies closest to the middle of the shifted feet;
// the first one wins ties. A pair whose crossing is not a number (parallel
// tangents) is never chosen.
void CentreTangentCrossing(const COneBasedNumericArray<double>* ds0,
                           const COneBasedNumericArray<double>* ds1,
                           const COneBasedNumericArray<double>& candidates, double& a, double& b);

// The automatic curved base (type 3 or 5) of a run with limits x1, x2 and the
// fitted heights y1, y2 there: the feet move along ds0 until the slopes suit
// the curve, the curve is built and narrowed or widened while it cuts the
// data. list is written only when a curve was accepted. A type-5 base whose
// feet keep slopes of the wrong sign records warning 20009 (whatever the
// trace flags) and gives no list.
void GetCurvedBase(int type, FlatPointList*& list, CTrelEvaluation& context,
                   const COneBasedNumericArray<double>* ds0,
                   const COneBasedNumericArray<double>* ds1, int traceFlags,
                   TMessageList& messages, TDebugList& debug, double x1, double x2, double y1,
                   double y2);

// The manual curved base (type 4 or 6) through the limits x1, x2 with the
// substance's manual slopes where they are set, else the fitted slopes of
// ds1. Writes the list (or null) and the middle of the base as the maximum:
// xpeak = Round((x1 + x2) / 2), ypeak = ds0[xpeak].
void GetCurvedBaseMan(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                      const COneBasedNumericArray<double>* ds1, int type, const char16_t* name,
                      const TSubstanceList* substances, int traceFlags, double& xpeak,
                      double& ypeak, FlatPointList*& list, TMessageList& messages,
                      TDebugList& debug, double x1, double x2);
