/*
 * Builds the straight base lines of types 7 to 14, which run between one foot and the peak, and
 * evaluates base lines at a position. GetSpecBase chooses limits, slope and window from the
 * substance; GetFroRea then has FindMaxOrInflexion place the peak, moves or keeps the foot and
 * returns the base as a flat list x1, y1, x2, y2. GetSpecBase accepts that list only if it reaches
 * over the peak. PolylineValueAt reads such flat lists, while BaselineValueAt and BaseLineWalk
 * read the point array of a TBaseLine by the same rule.
 */
#include "evaluation/peaks/SpecialBase.h"

#include <cmath>
#include <limits>
#include <memory>

#include "common/MessageLists.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

using peaks::Eq;
using peaks::Ge;
using peaks::Gt;
using peaks::Le;
using peaks::Lt;

namespace {

using Curve = COneBasedNumericArray<double>;

// These types keep the given feet: FindMaxOrInflexion does not move them along the curve, and
// GetFroRea starts no valley search for them.
bool IsManualSpecialType(int type) { return type == 9 || type == 10 || type == 13 || type == 14; }

double Fitted(const Curve* data, int centre, double x, TMessageList& messages) {
    // FitLocalValue leaves value alone when the data are too short, so the result is then 0 and a
    // message is added.
    double value = 0.0;
    FitLocalValue(centre, data, value, messages, x);
    return value;
}

// Both neighbours must exist, so k has to stay off the first and last point. A flat bottom such as
// 3, 2, 2, 3 does not count as a minimum.
bool StrictMinimumAt(const Curve& d, int k) { return Gt(d[k - 1], d[k]) && Lt(d[k], d[k + 1]); }
bool StrictMaximumAt(const Curve& d, int k) { return Lt(d[k - 1], d[k]) && Gt(d[k], d[k + 1]); }

}  // namespace

int FindXPosition(const FlatPointList* list, double x) {
    if (list == nullptr) return -1;
    // x values stand at odd positions with their y right behind, hence the step of 2. The result
    // is the position of x itself, and the first of several equal x values wins.
    for (int i = 1; i <= list->Count(); i += 2) {
        if (Eq((*list)[i], x)) return i;
    }
    return -1;
}

double PolylineValueAt(const FlatPointList* list, double x) {
    const int count = Checked(list).Count();
    const FlatPointList& L = *list;
    const int p = FindXPosition(list, x);
    // A position that matches a point returns the stored y without any division. The second test
    // covers a list whose last x has no y after it.
    if (p != -1 && p + 1 <= count) return L[p + 1];
    // An empty list has no point: reading its last y throws the index text.
    const double lastY = L[-1];
    const int k = count / 2;
    if (k == 1) return lastY;
    int c = 1;
    for (int i = 2; i <= k; ++i) {
        if (x < L[2 * i - 1]) break;
        c = i;
    }
    // In {1, 10, 3, 20, 5, 0}, x = 4 gives c = 2 and the segment from (3, 20) to (5, 0), hence 10.
    // Beyond the last point c equals k, and k - 1 selects the last segment, which is extended: x =
    // 7 gives -20. Before the first point the first segment is extended in the same way.
    const int first = c < k ? c : k - 1;
    const double xa = L[2 * first - 1];
    const double ya = L[2 * first];
    const double xb = L[2 * first + 1];
    const double yb = L[2 * first + 2];
    const double f = (ya - yb) / (xa - xb);
    return ya - xa * f + f * x;
}

namespace {

// The text the container throws for position -1 of an empty array, so a base without points fails
// in the same way as an empty flat list.
constexpr char kNoPoint[] = "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";

int PointCount(const TBaseLine& base) {
    // A count without an array, or a negative count, is treated as no points.
    return base.functionPoints != nullptr && base.functionPointCount > 0 ? base.functionPointCount : 0;
}

// The value on the segment from point first to first + 1 (one-based), as
// PolylineValueAt forms it.
double OnSegment(const TPoint* points, int first, double x) {
    const TPoint& a = points[first - 1];
    const TPoint& b = points[first];
    const double f = (a.y - b.y) / (a.x - b.x);
    return a.y - a.x * f + f * x;
}

// BaselineValueAt step by step: the first point equal to x, else the segment
// of the last point from the second on not above x.
double ValueAtScanning(const TPoint* points, int k, double x) {
    // The points need not be ordered for this search; the first match in array order wins.
    for (int i = 0; i < k; ++i)
        if (Eq(points[i].x, x)) return points[i].y;
    if (k == 0) throw kNoPoint;
    if (k == 1) return points[0].y;
    int c = 1;
    for (int i = 2; i <= k; ++i) {
        if (x < points[i - 1].x) break;
        c = i;
    }
    return OnSegment(points, c < k ? c : k - 1, x);
}

// Two values equal at 15 digits lie within 3e-14 of the larger magnitude of
// each other, or, against 0, below 1e-14; this margin covers both (with room)
// for a point near x, so that points farther away need no comparison.
double NearMargin(double x) { return 3.1e-14 * std::fabs(x) + 1.2e-14; }

}  // namespace

double BaselineValueAt(const TBaseLine& base, double x) {
    return ValueAtScanning(base.functionPoints, PointCount(base), x);
}

// Keeps a pointer to the points of base, not a copy, so base must outlive the walk and its points
// must stay in place.
BaseLineWalk::BaseLineWalk(const TBaseLine& base)
    : points_(base.functionPoints), count_(PointCount(base)), ascending_(true) {
    for (int i = 0; i < count_; ++i) {
        // Written as a negated <= so that a NaN also fails. Equal neighbours are allowed; other
        // disorder makes At scan from the start on each call.
        if (!std::isfinite(points_[i].x) || (i > 0 && !(points_[i - 1].x <= points_[i].x))) {
            ascending_ = false;
            break;
        }
    }
}

double BaseLineWalk::Segment(int first, double x) {
    // The slope is kept while x stays within one segment. The value is formed in the same order of
    // operations as in OnSegment, so both ways round alike.
    if (first != slopeSegment_) {
        const TPoint& a = points_[first - 1];
        const TPoint& b = points_[first];
        slope_ = (a.y - b.y) / (a.x - b.x);
        slopeSegment_ = first;
    }
    const TPoint& a = points_[first - 1];
    return a.y - a.x * slope_ + slope_ * x;
}

double BaseLineWalk::At(double x) {
    // The shortcuts below need ordered, finite points and at least one segment; other cases take
    // the full scan, which also throws when there are no points.
    if (!ascending_ || !std::isfinite(x) || count_ < 2) return ValueAtScanning(points_, count_, x);
    // segment_ and near_ only move forward, which is right while x does not fall. A smaller x
    // resets both, so any order of calls works, but rising x avoids repeated searching.
    if (!started_ || x < last_) {
        segment_ = 1;
        near_ = 0;
        started_ = true;
    }
    last_ = x;
    // The points that may equal x form one run of the ascending points.
    const double margin = NearMargin(x);
    while (near_ < count_ && points_[near_].x < x - margin) ++near_;
    // near_ itself stays put here, because the next x may lie close to the same points.
    for (int i = near_; i < count_ && points_[i].x <= x + margin; ++i)
        if (Eq(points_[i].x, x)) return points_[i].y;
    // c: the last point from the second on that is not above x.
    while (segment_ < count_ && !(x < points_[segment_].x)) ++segment_;
    // segment_ counts the points up to x, with at least 1. For points at 1, 3 and 5, x = 4 gives
    // 2, the segment from 3 to 5. At x = 7 it reaches 3, and count_ - 1 extends that same segment.
    return Segment(segment_ < count_ ? segment_ : count_ - 1, x);
}

// Looks for the valley that serves as foot, where a is the present foot and b the peak. A strict
// minimum between them wins, the one with the lowest index first. Without one the result is a,
// unless widen allows a second search beyond the foot. The limits must leave a neighbour on both
// sides, since the minimum test reads k - 1 and k + 1.
double FindLocalExtremum(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                         bool widen, double a, double b) {
    const int n = Checked(ds0).Count();
    const Curve& d = *ds0;
    const int h = context.HWFIL;
    int lo = Round(Min(a, b));
    int hi = Round(Max(a, b));
    for (int k = lo; k <= hi - 1; ++k) {
        if (StrictMinimumAt(d, k)) return k;
    }
    if (!widen) return a;

    const int span = hi - lo;
    // Tells which way leads outward: the foot lies in front when b is the upper of the two rounded
    // ends.
    const bool footBeforePeak = Round(b) == hi;
    if (footBeforePeak) {
        // Reaches 1.5 spans past the foot and starts short of the peak, so that the peak's own top
        // does not end the search. With a foot at 40 and the peak at 50, the search runs from 47
        // down to 25.
        lo = Round(lo - 1.5 * span);
        hi = hi - 2;
    } else {
        // Mirror case: with the peak at 50 and the foot at 60 the search runs from 52 up to 74.
        lo = lo + 2;
        hi = Round(1.5 * span + hi);
    }
    // Keeps the widened range inside the data, so the neighbours read by the tests exist.
    if (lo < h) lo = h;
    if (hi > n - h) hi = n - 2 * h;

    // Both searches run away from the peak: the foot is the first valley met
    // on the way out, and a maximum on that way belongs to another peak.
    auto verdict = [&](int k, double& found) {
        if (StrictMinimumAt(d, k)) {
            found = k;
            return true;
        }
        if (StrictMaximumAt(d, k)) {
            found = a;
            return true;
        }
        return false;
    };
    double found = a;
    if (footBeforePeak) {
        for (int k = hi - 1; k >= lo; --k)
            if (verdict(k, found)) return found;
    } else {
        for (int k = lo; k <= hi - 1; ++k)
            if (verdict(k, found)) return found;
    }
    return a;
}

// Moves the feet inward to the bottoms of the slopes and takes the highest point between them as
// the peak. If the feet meet, the curve has no top there, and a flat spot of the slope stands in
// for it. When that fails too, left and right are both set to 0, the sign GetFroRea tests for, and
// xpeak and ypeak stay as the caller set them.
void FindMaxOrInflexion(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                        const COneBasedNumericArray<double>* ds1, int type, bool trace,
                        double& left, double& right, double& xpeak, double& ypeak,
                        TMessageList& messages, TDebugList& debug, double p1, double p2, double X1,
                        double X2, double Umid, double Tol) {
    const int n = Checked(ds0).Count();
    const Curve& d0 = *ds0;
    const int h = context.HWFIL;
    left = p1;
    right = p2;

    // Each foot walks toward the other while the data fall. In 5, 3, 2, 4, 9, 6 a left foot on the
    // 5 stops on the 2, and a right foot on the 6 stays because the 9 is higher.
    if (!IsManualSpecialType(type)) {
        while (IntPart(left) < n - h && Gt(d0[IntPart(left)], d0[IntPart(left) + 1])) left = left + 1;
        while (IntPart(right) > h && Gt(d0[IntPart(right)], d0[IntPart(right) - 1])) right = right - 1;
    }
    if (trace) TraceLine(debug, u"Point right/left= %s", left, right);

    if (Le(right, left)) {
        if (trace) TraceText(debug, u"No max available, search inflexion point.");
        Checked(ds1).Count();
        const Curve& d1 = *ds1;
        // The walk has moved the feet, so the search for a flat spot starts again from the limits
        // passed in.
        left = Round(X1);
        right = Round(X2);
        // k then moves to a local minimum of the absolute slope, first to the right and, if that
        // did not move it, to the left. Types 7 and 11 begin at the rear limit, the others at the
        // front.
        int k = (type == 7 || type == 11) ? IntPart(right) : IntPart(left);
        if (k < n - h) {
            while (k < n - h && Gt(std::fabs(d1[k]), std::fabs(d1[k + 1]))) ++k;
        }
        if (k > h) {
            while (k > h && Gt(std::fabs(d1[k]), std::fabs(d1[k - 1]))) --k;
        }
        // For types 7 and 8 the flat spot must lie above the foot; k = 0 makes the range test
        // below fail.
        if (type == 7 && Ge(d0[IntPart(left)], d0[k])) k = 0;
        if (type == 8 && Le(d0[k], d0[IntPart(right)])) k = 0;
        if (h < k && k <= n - h) {
            xpeak = k;
            ypeak = d0[k];
        } else {
            left = 0;
            right = 0;
        }
    } else {
        int best = CeilToInt(left);
        for (int k = CeilToInt(left); k <= FloorToInt(right); ++k) {
            if (Gt(d0[k], d0[best])) best = k;
        }
        xpeak = best;
        // Without a substance Tol is infinite, so this test passes and the infinite limits never
        // reach Round.
        if (!(Le(Umid - Tol, xpeak) && Le(xpeak, Umid + Tol))) {
            // The substance's window, kept on the computed part of the
            // curve: an expected voltage near or beyond an end must not send
            // the search outside the data.
            int from = Round(Umid - Tol - 1);
            int to = Round(Umid + Tol + 1);
            if (from < h) from = h;
            if (to > n - h + 1) to = n - h + 1;
            if (from <= to) {
                int top = from;
                for (int j = from + 1; j <= to; ++j) {
                    if (Gt(d0[j], d0[top])) top = j;
                }
                // The search covers one point more on both sides, and a top is taken only from
                // strictly inside the window; at the edge the curve may still be rising. Umid 50
                // and Tol 4 search 45 to 55 and accept 47 to 53. Otherwise the first maximum
                // stays.
                if (Round(Umid - Tol) < top && top < Round(Umid + Tol)) xpeak = top;
            }
        }
        // Refines the whole-number position to the vertex of the local parabola, so xpeak is
        // fractional from here on.
        FitLocalExtremum(IntPart(xpeak), ds0, xpeak, ypeak, messages);
    }
    if (trace) TraceLine(debug, u"left,right,xpeak,ypeak= %s", left, right, xpeak, ypeak);
}

// Turns the peak and one foot into a base of two points. Types 7 to 10 give a level base at the
// height of the foot, types 11 to 14 a base that leaves the foot with a slope. For odd types the
// foot is in front of the peak, for even types behind it. The new list belongs to the caller; for
// another type list is left as it was.
void GetFroRea(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
               const COneBasedNumericArray<double>* ds1, int type, bool slopeSet, bool autoLimits,
               int traceFlags, double& xpeakOut, double& ypeakOut, FlatPointList*& list,
               TMessageList& messages, TDebugList& debug, double X1, double X2, double slope,
               double Umid, double Tol) {
    const bool trace = (traceFlags & TraceGetFroRea) != 0;
    double p1 = Round(X1);
    double p2 = Round(X2);
    double xpeak = 0.0;
    double ypeak = 0.0;
    double y = 0.0;
    double s = 0.0;
    // p1 and p2 go in by value as well as by reference, so the routine can overwrite them without
    // losing its starting feet.
    FindMaxOrInflexion(context, ds0, ds1, type, trace, p1, p2, xpeak, ypeak, messages, debug, p1, p2,
                       X1, X2, Umid, Tol);

    auto heightAt = [&](double p) { return Fitted(ds0, Round(p), p, messages); };
    // Reads p1 when it is called, so it uses the foot in its final place. A set slope takes
    // precedence over the one fitted on ds1.
    auto frontSlope = [&]() { return slopeSet ? slope : Fitted(ds1, CeilToInt(p1), p1, messages); };
    auto rearSlope = [&]() { return slopeSet ? slope : Fitted(ds1, FloorToInt(p2), p2, messages); };

    double values[4] = {0, 0, 0, 0};
    bool special = true;
    switch (type) {
        case 7:
            // No peak was found. The base then runs from 0 to -1, backward, which GetSpecBase
            // rejects.
            if (Eq(p1, 0)) {
                xpeak = -1;
                y = 0;
            } else {
                // The foot may move to a valley before its height is read; the level base has to
                // take the height of the final foot.
                p1 = FindLocalExtremum(context, ds0, autoLimits, p1, xpeak);
                y = heightAt(p1);
            }
            values[0] = p1, values[1] = y, values[2] = xpeak, values[3] = y;
            break;
        case 8:
            // The mirrored mark: the base runs from 1 back to 0 and is rejected in the same way.
            if (Eq(p2, 0)) {
                xpeak = 1;
                y = 0;
            } else {
                p2 = FindLocalExtremum(context, ds0, autoLimits, p2, xpeak);
                y = heightAt(p2);
            }
            values[0] = xpeak, values[1] = y, values[2] = p2, values[3] = y;
            break;
        case 9:
            y = heightAt(p1);
            values[0] = p1, values[1] = y, values[2] = xpeak, values[3] = y;
            break;
        case 10:
            y = heightAt(p2);
            values[0] = xpeak, values[1] = y, values[2] = p2, values[3] = y;
            break;
        case 11:
        case 13:
            if (type == 11 && Eq(p1, 0)) {
                xpeak = -1;
                y = 0;
                s = 0;
            } else {
                y = heightAt(p1);
                s = frontSlope();
            }
            // The base is extended from the foot to the peak: a foot at 40 with height 2, slope
            // 0.1 and peak 50 ends at 2 + 10 * 0.1 = 3.
            values[0] = p1, values[1] = y, values[2] = xpeak, values[3] = y + (xpeak - p1) * s;
            break;
        case 12:
        case 14:
            if (type == 12 && Eq(p2, 0)) {
                xpeak = 1;
                y = 0;
                s = 0;
            } else {
                y = heightAt(p2);
                s = rearSlope();
            }
            // Here the distance is negative: a foot at 60 with height 2, slope -0.1 and peak 50
            // starts at 2 + (-10) * (-0.1) = 3.
            values[0] = xpeak, values[1] = y + (xpeak - p2) * s, values[2] = p2, values[3] = y;
            break;
        default:
            special = false;
            break;
    }
    if (special) list = new FlatPointList(std::begin(values), std::end(values));
    if (trace) TraceLine(debug, u"GetFroRea Out:{umax,y}= %s", xpeak, ypeak);
    xpeakOut = xpeak;
    ypeakOut = ypeak;
}

void GetSpecBase(int type, const COneBasedNumericArray<double>* ds1, CTrelEvaluation& context,
                 const COneBasedNumericArray<double>* ds0, const char16_t* name,
                 const TSubstanceList* substances, int traceFlags, double& xpeak, double& ypeak,
                 FlatPointList*& list, TMessageList& messages, TDebugList& debug, double x1,
                 double x2) {
    const bool trace = (traceFlags & TraceGetSpecBase) != 0;
    const int n = Checked(ds0).Count();
    const int h = context.HWFIL;
    if (trace) TraceLine(debug, u"GetSpecBase In: {x1,x2,BaseType}= %s", x1, x2, type);
    double X1 = x1;
    double X2 = x2;
    double S1 = 0.0;
    double S2 = 0.0;
    bool slopeSet = false;
    bool autoLimits = false;
    // Without a substance there is no window to hold the maximum to.
    double Umid = 0.0;
    double Tol = std::numeric_limits<double>::infinity();
    const TSubstance* s = FindSubstance(debug, substances, name);
    if (s != nullptr) {
        // Later lines override earlier ones: the substance's limits come first, then the caller's
        // limit on the peak side for the manual types, then the caller's limit for any end that is
        // not set.
        X1 = s->manualStart;
        X2 = s->manualEnd;
        if (s->slope1Set != 0) {
            S1 = s->slope1;
            slopeSet = true;
        }
        if (s->slope2Set != 0) S2 = s->slope2;
        if (type == 9 || type == 13) X2 = x2;
        if (type == 10 || type == 14) X1 = x1;
        if (s->startSet == 0) {
            X1 = x1;
            // One unset end is enough to let FindLocalExtremum search beyond the foot.
            autoLimits = true;
        }
        if (s->endSet == 0) {
            X2 = x2;
            autoLimits = true;
        }
        Umid = s->Umid;
        Tol = s->Tol;
    }
    // Keeps both limits h points away from the ends of the data, whether they came from the
    // substance or from the caller.
    if (IntPart(X1) < h) X1 = h;
    if (IntPart(X2) > n - h) X2 = n - h;
    if (trace) TraceLine(debug, u"{x1,x2,slope1,slope2}= %s", X1, X2, S1, S2);
    if (type < 7 || type > 14) {
        AddMessageValues(messages, trel::kMessageError, 20000, type);
        // Leaves list, xpeak and ypeak as the caller passed them.
        return;
    }

    FlatPointList* made = nullptr;
    GetFroRea(context, ds0, ds1, type, slopeSet, autoLimits, traceFlags, xpeak, ypeak, made,
              messages, debug, X1, X2, S1, Umid, Tol);
    // Takes ownership at once, so a rejected base is freed on return.
    std::unique_ptr<FlatPointList> owned(made);
    if (trace) TraceLine(debug, u"GetSpecBase Out:: umax, y= %s", xpeak, ypeak);

    // The base must reach over its maximum; one that collapsed to a single
    // point (no maximum and no inflexion between manual feet) is no base
    // either, and would fail every later step that measures it.
    const double firstX = (*owned)[1];
    // Negative positions count from the end, so -2 is the x of the second point.
    const double lastX = (*owned)[-2];
    if (!(Le(firstX, xpeak) && Le(xpeak, lastX)) || Eq(firstX, lastX)) {
        AddMessage(messages, trel::kMessageWarning, 10000);
        // A rejected base resets the peak to 0 and leaves list unassigned.
        xpeak = 0.0;
        ypeak = 0.0;
        return;
    }
    list = owned.release();
}
