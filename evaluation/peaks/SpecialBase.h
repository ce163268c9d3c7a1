// Special base lines (types 7 to 14): a straight two-point base from one foot
// of a peak to its maximum, horizontal or along the slope at the foot, with
// automatic or manual limits. Also the evaluation of base lines that every
// base-line user needs: the value of a flat point list or of a TBaseLine at a
// position.
//
// A flat point list is a one-based array x1, y1, x2, y2, ... in index units,
// x ascending; "no list" (null) means no base line. Positions are one-based
// indices of the smoothed curve ds0; ds1 is its first derivative per point.
#pragma once

#include "evaluation/pipeline/PeakChain.h"

using FlatPointList = COneBasedNumericArray<double>;

// One-based position in list of the first x (odd positions only) equal to x
// at 15 digits, or -1; -1 also for a null list.
int FindXPosition(const FlatPointList* list, double x);

// Value of the polyline at x: the y of a point whose x equals x, else the
// segment around x, extrapolating the first and last segments outside. An
// empty list throws "COneBasedArray::ConvertNegativeIndex() Cannot take
// positions: index out of range", a null one "COneBasedArray::Count() invalid
// pointer".
double PolylineValueAt(const FlatPointList* list, double x);

// PolylineValueAt of the base line's points; a base line without points
// throws the index text as above. The points are read in place.
double BaselineValueAt(const TBaseLine& base, double x);

// BaselineValueAt of one base line at many positions, bit for bit, without
// a copy of its points. For positions that do not fall (the area integral,
// the window of CorrectPeakMax) its segments are walked once: a cursor
// follows the segment, and only the points near x are compared with x. Base
// lines whose points are not in ascending order are evaluated point by
// point. The base line must outlive the walk and stay unchanged.
class BaseLineWalk {
public:
    explicit BaseLineWalk(const TBaseLine& base);
    double At(double x);

private:
    double Segment(int first, double x);

    const TPoint* points_;
    int count_;
    bool ascending_;
    int segment_ = 1;      // c of the last position (one-based)
    int near_ = 0;         // first point (zero-based) not below the last x - margin
    double last_ = 0.0;    // the last position, for the cursors
    bool started_ = false;
    int slopeSegment_ = 0; // the segment whose slope slope_ holds, 0 for none
    double slope_ = 0.0;
};

// Position of a strict local minimum of ds0 between a foot a and the peak
// maximum b; a when there is none. With widen, a window reaching 1.5 times
// the distance beyond the foot is searched outward from the peak side until
// the first strict local maximum.
double FindLocalExtremum(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                         bool widen, double a, double b);

// The maximum between the feet left and right (p1 and p2 on entry), or, when
// the feet leave none between them, an inflexion point. left and right
// return the feet the base is built from (both 0 when neither was found; then
// xpeak and ypeak are left as they were).
void FindMaxOrInflexion(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                        const COneBasedNumericArray<double>* ds1, int type, bool trace,
                        double& left, double& right, double& xpeak, double& ypeak,
                        TMessageList& messages, TDebugList& debug, double p1, double p2, double X1,
                        double X2, double Umid, double Tol);

// The maximum and, for types 7 to 14, a new two-point list (other types leave
// list untouched). slopeSet: slope replaces the fitted slope at the foot of
// the linear types; autoLimits: an automatic foot of types 7 and 8 may move to
// a local minimum beyond the limits.
void GetFroRea(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
               const COneBasedNumericArray<double>* ds1, int type, bool slopeSet, bool autoLimits,
               int traceFlags, double& xpeak, double& ypeak, FlatPointList*& list,
               TMessageList& messages, TDebugList& debug, double X1, double X2, double slope,
               double Umid, double Tol);

// The special base of a peak of substance name with automatic limits x1, x2:
// the substance's manual limits and slopes where they are set. list is null
// when the base does not reach over its maximum or collapses to one point
// (warning 10000, xpeak = ypeak = 0). A type outside 7..14: error 20000.
void GetSpecBase(int type, const COneBasedNumericArray<double>* ds1, CTrelEvaluation& context,
                 const COneBasedNumericArray<double>* ds0, const char16_t* name,
                 const TSubstanceList* substances, int traceFlags, double& xpeak, double& ypeak,
                 FlatPointList*& list, TMessageList& messages, TDebugList& debug, double x1,
                 double x2);
