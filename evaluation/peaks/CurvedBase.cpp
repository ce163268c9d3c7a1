/*
 * Builds curved base lines as flat lists of x, y pairs between two feet. The feet and the slopes
 * there give two tangents; with their crossing they form a triangle, and repeated corner cutting
 * bends it into the curve. CurvedBase1 places the triangle, CurvedBase0 refines it in relative
 * coordinates and CurvedBasePoints does one round of cutting. GetCurvedBase first shifts
 * whole-number feet along the data until slopes and crossing suit the type, then checks the curve
 * against the data; GetCurvedBaseMan takes the feet as given. Finding no curve is a regular
 * result, not a failure.
 */
#include "evaluation/peaks/CurvedBase.h"

#include <cmath>
#include <memory>
#include <utility>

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
using ListPtr = std::unique_ptr<FlatPointList>;

// The polynomial scheme is the quadratic B-spline's; the exponential one
// cuts the corners less, so its curve hugs the control polygon.
const CurvedBaseScheme kPolynomial = {{2.0 / 3.0, 1.0 / 3.0, 0.0},
                                      {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0},
                                      {0.0, 1.0 / 3.0, 2.0 / 3.0},
                                      5};
// The three weights of each row add up to 1 in both schemes, so points on a straight line stay on
// it. Changed weights must keep that sum, or the curve drifts off its control points.
const CurvedBaseScheme kExponential = {{0.6833333333333333, 0.3, 0.016666666666666663},
                                       {0.04999999999999999, 0.9, 0.04999999999999999},
                                       {0.016666666666666663, 0.3, 0.6833333333333333},
                                       7};

// The array behind p; a null p throws the containers' "invalid pointer" text.
const Curve& Deref(const Curve* p) {
    // Count() is called for its throw only; without it the next line would dereference a null p.
    Checked(p).Count();
    return *p;
}

double Fitted(const Curve* data, int centre, double x, TMessageList& messages) {
    double value = 0.0;
    FitLocalValue(centre, data, value, messages, x);
    return value;
}

}  // namespace

PolylineCursor::PolylineCursor(const FlatPointList& list) : list_(list), count_(list.Count() / 2) {}

// Finds the segment by moving the kept index c_ from where the last call left it, so ascending x
// cost few steps. The x of the list must ascend. Beyond either end the outer segment is extended:
// with points (0, 0) and (10, 5) the value at 12 is 6.
double PolylineCursor::At(double x) {
    // An empty list throws the index text, as PolylineValueAt does.
    if (count_ == 0) return PolylineValueAt(&list_, x);
    while (c_ > 1 && x < X(c_)) --c_;
    while (c_ + 1 <= count_ && !(x < X(c_ + 1))) ++c_;
    // A point whose x equals x at 15 digits gives its own y; such points lie
    // next to c_, and of several the first one counts.
    const int lo = c_ > 1 ? c_ - 1 : 1;
    const int hi = c_ + 2 < count_ ? c_ + 2 : count_;
    for (int i = lo; i <= hi; ++i) {
        if (!Eq(X(i), x)) continue;
        while (i > 1 && Eq(X(i - 1), x)) --i;
        return Y(i);
    }
    if (count_ == 1) return Y(1);
    const int first = c_ < count_ ? c_ : count_ - 1;
    const double xa = X(first);
    const double ya = Y(first);
    const double xb = X(first + 1);
    const double yb = Y(first + 1);
    const double f = (ya - yb) / (xa - xb);
    return ya - xa * f + f * x;
}

const CurvedBaseScheme* CurvedBaseSchemeOf(int mode) {
    if (mode == 3) return &kExponential;
    if (mode == 5) return &kPolynomial;
    return nullptr;
}

void CurvedBasePoints(const FlatPointList* points, const double (&w1)[3], const double (&w2)[3],
                      const double (&w3)[3], FlatPointList*& out) {
    const FlatPointList& P = Deref(points);
    const int N = P.Count() / 2;
    // Held by a unique_ptr until complete, so an exception frees the half-built list and leaves
    // out untouched.
    ListPtr result(new FlatPointList);
    if (N == 0) {
        out = result.release();
        return;
    }
    const int windows = (N - 1) / 2;
    result->reserve(2 * static_cast<std::size_t>(2 + 3 * windows));
    auto X = [&P](int k) { return P[2 * k - 1]; };
    auto Y = [&P](int k) { return P[2 * k]; };
    result->AppendTo(X(1));
    result->AppendTo(Y(1));
    // Windows overlap by one point. With an even N the last point belongs to no window and enters
    // only as the end copied below: N = 8 uses 1..3, 3..5 and 5..7.
    for (int q = 1; q + 2 <= N; q += 2) {
        // For (0, 0), (0.5, -1), (1, 0) the polynomial weights give (1/6, -1/3), (1/2, -2/3) and
        // (5/6, -1/3), so the corner at -1 is flattened.
        for (const double* w : {w1, w2, w3}) {
            result->AppendTo(w[0] * X(q) + w[1] * X(q + 1) + w[2] * X(q + 2));
            result->AppendTo(w[0] * Y(q) + w[1] * Y(q + 1) + w[2] * Y(q + 2));
        }
    }
    result->AppendTo(X(N));
    result->AppendTo(Y(N));
    out = result.release();
}

void CurvedBase0(FlatPointList*& out, TMessageList& messages, int mode, int traceFlags,
                 TDebugList& debug, double y2, double xm, double ym) {
    if ((traceFlags & TraceCurvedBase0) != 0)
        TraceLine(debug, u"CurvedBase0 In {y2,xm,ym,mode}: =%s", y2, xm, ym, mode);
    const CurvedBaseScheme* scheme = CurvedBaseSchemeOf(mode);
    if (scheme == nullptr) {
        AddMessageValues(messages, trel::kMessageError, 20008, mode);
        out = nullptr;
        return;
    }
    // x runs from 0 to 1 across the base, while y keeps the data's units and starts from 0;
    // CurvedBase1 undoes both.
    ListPtr current(new FlatPointList{0.0, 0.0, xm, ym, 1.0, y2});
    // The point count grows from 3 over 5, 8, 11 and 17 to 26 in the five polynomial passes, and
    // on over 38 to 56 in the seven exponential ones.
    for (int pass = 1; pass <= scheme->passes; ++pass) {
        FlatPointList* next = nullptr;
        CurvedBasePoints(current.get(), scheme->w1, scheme->w2, scheme->w3, next);
        current.reset(next);
    }
    out = current.release();
}

void CurvedBase1(TMessageList& messages, FlatPointList*& out, int mode, int traceFlags,
                 TDebugList& debug, double x1, double x2, double y1, double y2, double s1,
                 double s2) {
    const bool trace = (traceFlags & TraceCurvedBase1) != 0;
    out = nullptr;
    if (trace)
        TraceLine(debug, u"CurvedBase1 In {{x1,x2},{y1,y2},{s1,s2},mode}: %s", x1, x2, y1, y2, s1, s2,
                  mode);
    if (Eq(s1, s2)) {
        if (trace) TraceText(debug, u"urvedBase1: Line not applicable. Slope1/2 identical.");
        return;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Relative to the start the tangents are y = s1 * x and y = dy + s2 * (x - dx); setting them
    // equal gives xm. With dx = 10, dy = 0, s1 = -1 and s2 = 1 they meet at (5, -5).
    const double xm = (dy - s2 * dx) / (s1 - s2);
    const double ym = s1 * xm;
    // A crossing before the start or beyond the end has no curve between
    // the two tangents.
    if (Le(xm, 0) || Gt(xm, dx)) {
        // The message appears only while tracing; otherwise the null list is the only sign. Past
        // this test 0 < xm <= dx holds, so dx is positive and can divide xm below.
        if (trace) AddMessageValues(messages, trel::kMessageWarning, 10002, 0.0, 0.0, xm, ym, dx, dy);
        return;
    }
    FlatPointList* relative = nullptr;
    CurvedBase0(relative, messages, mode, traceFlags, debug, dy, xm / dx, ym);
    if (relative == nullptr) return;
    FlatPointList& L = *relative;
    for (int i = 1; i + 1 <= L.Count(); i += 2) {
        L[i] = x1 + dx * L[i];
        L[i + 1] = y1 + L[i + 1];
    }
    out = relative;
}

double TangentCrossingX(const COneBasedNumericArray<double>* ds0,
                        const COneBasedNumericArray<double>* ds1, double xa, double xb) {
    const Curve& d0 = Deref(ds0);
    const Curve& d1 = Deref(ds1);
    const int i = IntPart(xa);
    const int j = IntPart(xb);
    // Solves d0[i] + d1[i] * (x - xa) = d0[j] + d1[j] * (x - xb) for x. Feet at 10 and 20 with
    // equal heights and slopes -1 and 1 cross at 15; equal slopes leave no finite result.
    return (d1[i] * xa - d1[j] * xb + d0[j] - d0[i]) / (d1[i] - d1[j]);
}

double TangentValueAt(const COneBasedNumericArray<double>* ds0,
                      const COneBasedNumericArray<double>* ds1, double a, double x) {
    const int i = IntPart(a);
    return (x - a) * Checked(ds1)[i] + Checked(ds0)[i];
}

void CentreTangentCrossing(const COneBasedNumericArray<double>* ds0,
                           const COneBasedNumericArray<double>* ds1,
                           const COneBasedNumericArray<double>& candidates, double& a, double& b) {
    // Parallel tangents (a flat stretch) have no crossing: such a pair
    // cannot be the most central one.
    bool found = false;
    double best = 0.0;
    double da = 0.0;
    double db = 0.0;
    // candidates holds pairs of shifts for a and b. Both feet stay unchanged during the search, so
    // every pair is measured against the same middle: with feet 10 and 20 a crossing at 16
    // (distance 1) beats one at 18 (distance 3).
    for (int p = 1; p + 1 <= candidates.Count(); p += 2) {
        const double ca = a + candidates[p];
        const double cb = b + candidates[p + 1];
        const double d = std::fabs(TangentCrossingX(ds0, ds1, ca, cb) - (a + b) * 0.5);
        if (std::isnan(d)) continue;
        // A tie keeps the earlier pair, so a leading pair 0, 0 makes staying put the preferred
        // choice.
        if (!found || Lt(d, best)) {
            found = true;
            best = d;
            da = candidates[p];
            db = candidates[p + 1];
        }
    }
    a += da;
    b += db;
}

namespace {

// The automatic curved base, step by step. The feet a and b are whole
// positions; s1, s2 and the data's secant are always read at the current
// feet. Every move keeps the feet inside the computed part of the curve
// (HWFIL .. n - HWFIL + 1), so no neighbour read leaves the data.
class CurvedBaseSearch {
public:
    CurvedBaseSearch(int type, CTrelEvaluation& context, const Curve* ds0, const Curve* ds1, int traceFlags,
                     TMessageList& messages, TDebugList& debug)
        : type_(type),
          ds0_(ds0),
          ds1_(ds1),
          d0_(Deref(ds0)),
          d1_(Deref(ds1)),
          n_(d0_.Count()),
          h_(context.HWFIL),
          traceFlags_(traceFlags),
          trace_((traceFlags & TraceGetCurvedBase) != 0),
          messages_(messages),
          debug_(debug) {}

    // y1 and y2 serve only the trace and the direction of type 3; heights and slopes come from the
    // data at the rounded feet. The feet must be put right before BuildAndCut, which gives up when
    // their tangents have no usable crossing.
    FlatPointList* Run(double x1, double x2, double y1, double y2) {
        a_ = Round(x1);
        b_ = Round(x2);
        Trace(u"GetCurvedBase In: x1,x2,y1,y2,s1,s2,mode: %s", a_, b_, y1, y2, s1(), s2(), type_);
        if (type_ == 5) WidenType5();
        if (type_ == 3) {
            AdjustSlopesType3(Gt(y1, y2));
            if (!CentreCrossingType3()) return nullptr;
        }
        if (type_ == 5 && !CorrectSlopesType5()) return nullptr;
        return BuildAndCut();
    }

private:
    double s1() const { return d1_[a_]; }
    double s2() const { return d1_[b_]; }
    double sec() const { return (d0_[b_] - d0_[a_]) / (b_ - a_); }
    // Moves that stay inside HWFIL .. n - HWFIL + 1.
    bool CanLowerA() const { return h_ < a_; }
    bool CanRaiseB() const { return b_ <= n_ - h_; }
    // With n_ = 100 and h_ = 4 the four moves stop a foot at 4 on the way down and at 97 on the
    // way up. At the limit they do nothing, and none of them looks at the other foot, so a loop
    // must not wait for a change.
    void LowerA() {
        if (CanLowerA()) --a_;
    }
    void RaiseA() {
        if (a_ + 1 <= n_ - h_ + 1) ++a_;
    }
    void LowerB() {
        if (b_ - 1 >= h_) --b_;
    }
    void RaiseB() {
        if (CanRaiseB()) ++b_;
    }

    template <class... V>
    void Trace(const char16_t* format, V... values) {
        // The values are evaluated before the flag is tested, so the feet must be readable here
        // even when tracing is off.
        if (trace_) TraceLine(debug_, format, values...);
    }
    void TraceText(const char16_t* text) {
        if (trace_) ::TraceText(debug_, text);
    }

    // Type 5: a foot whose slope points up into the base moves outward while
    // the slope flattens.
    void WidenType5() {
        if (!(Gt(s1(), 0) || Lt(s2(), 0))) return;
        if (s1() > 0) {
            // CanLowerA() stands before the read at a_ - 1 and must stay there. Slopes -0.1, 0.2,
            // 0.5 ending at a_ move the foot two points out, where the slope is no longer
            // positive.
            for (int pass = 1; pass <= 5 && CanLowerA() && Gt(s1(), 0) && Lt(d1_[a_ - 1], s1()); ++pass) {
                --a_;
                Trace(u"x1, s1: %s", a_, s1());
            }
        }
        if (s2() < 0) {
            for (int pass = 1; pass <= 5 && CanRaiseB() && Lt(s2(), 0) && Gt(d1_[b_ + 1], s2()); ++pass) {
                ++b_;
                Trace(u"x2, s2: %s", b_, s2());
            }
        }
    }

    // Both branches aim at s1 < secant < s2, the order of a curve that sags below its chord; this
    // also places the crossing of the tangents between the feet. With a base of length 10, slopes
    // -4 and -1 and a secant of -2 it lies 3.3 from the start. First the sign of each slope is
    // mended, then each is compared with the secant, then with the other. Each loop is limited to
    // five passes, so the goal may be missed; CentreCrossingType3 tests the crossing afterwards.
    void AdjustSlopesType3(bool falling) {
        if (falling) {
            if (Gt(s1(), 0)) {
                for (int pass = 1; pass <= 5 && Gt(s1(), 0) && h_ < a_ && a_ <= n_ - h_; ++pass) {
                    // start remembers the slope before the step left. After that step the right
                    // neighbour is the old position with just this slope, so the second test
                    // cannot undo the move.
                    const double start = s1();
                    if (Lt(d1_[a_ - 1], s1())) --a_;
                    if (Lt(d1_[a_ + 1], start)) RaiseA();
                }
            }
            if (Gt(s2(), 0)) {
                for (int pass = 1; pass <= 5 && Gt(s2(), 0) && h_ < b_ && b_ <= n_ - h_; ++pass) {
                    const double start = s2();
                    if (Lt(d1_[b_ - 1], s2())) --b_;
                    if (Lt(d1_[b_ + 1], start)) ++b_;
                }
            }
            Trace(u"slope < 0: x1, x2, s1, s2: %s", a_, b_, s1(), s2());
            if (Gt(s1(), sec())) {
                for (int pass = 1; pass <= 5 && Le(s1(), 0) && h_ < a_ && a_ <= n_ - h_ && Lt(d1_[a_ - 1], s1()) &&
                                   Gt(s1(), sec());
                     ++pass)
                    --a_;
            }
            if (Lt(s2(), sec())) {
                for (int pass = 1; pass <= 5 && Le(s2(), 0) && h_ < b_ && b_ <= n_ - h_ && Gt(d1_[b_ + 1], s2()) &&
                                   Lt(s2(), sec());
                     ++pass)
                    ++b_;
            }
            Trace(u"slope1<sec < slope2: x1, x2, s1, sec, s2: %s", a_, b_, s1(), sec(), s2());
            if (Gt(s1(), s2())) {
                for (int pass = 1; pass <= 5 && Gt(s1(), s2()) && h_ < a_ && a_ < b_ && b_ <= n_ - h_; ++pass) {
                    // The foot whose step leaves the smaller excess of s1 over s2 moves. With
                    // slopes -1 and -3 and outer neighbours -2 and -2.5 the remainders are 1 and
                    // 1.5, so a_ goes out.
                    if (Lt(d1_[a_ - 1] - s2(), s1() - d1_[b_ + 1])) {
                        --a_;
                    } else {
                        ++b_;
                    }
                }
            }
            Trace(u"slope1<slope2: x1, x2, s1, s2: %s", a_, b_, s1(), s2());
        } else {
            if (Lt(s2(), 0)) {
                for (int pass = 1; pass <= 5 && Le(s2(), 0) && b_ < n_ - h_; ++pass) {
                    const double start = s2();
                    if (Gt(d1_[b_ - 1], d1_[b_])) LowerB();
                    if (Gt(d1_[b_ + 1], start)) ++b_;
                }
            }
            if (Lt(s1(), 0)) {
                for (int pass = 1; pass <= 5 && Lt(s1(), 0) && h_ < a_; ++pass) {
                    const double start = s1();
                    if (Gt(d1_[a_ - 1], d1_[a_])) --a_;
                    if (Gt(d1_[a_ + 1], start)) RaiseA();
                }
            }
            Trace(u"slope > 0: x1, x2, s1, s2: %s", a_, b_, s1(), s2());
            if (Gt(s1(), sec())) {
                for (int pass = 1; pass <= 5 && h_ < a_ && Ge(d1_[a_ - 1], 0) && Lt(d1_[a_ - 1], s1()) &&
                                   Gt(s1(), sec());
                     ++pass)
                    --a_;
            }
            if (Lt(s2(), sec())) {
                for (int pass = 1; pass <= 5 && b_ <= n_ - h_ && Gt(d1_[b_ + 1], 0) && Gt(d1_[b_ + 1], s2()) &&
                                   Lt(s2(), sec());
                     ++pass)
                    ++b_;
            }
            Trace(u"slop1 < sec < slope2: x1, x2, s1, sec, s2}:  %s", a_, b_, s1(), sec(), s2());
            if (Gt(s1(), s2())) {
                for (int pass = 1; pass <= 5 && Gt(s1(), s2()) && Gt(s2(), 0); ++pass) {
                    if (h_ < a_ && Lt(d1_[a_ - 1] - s2(), s1() - s2())) --a_;
                    if (b_ <= n_ - h_ && Lt(s1() - d1_[b_ + 1], s1() - s2())) ++b_;
                }
            }
            Trace(u"slope1 < slope2: x1, x2, s1, s2: %s", a_, b_, s1(), s2());
        }
        Trace(u"After slope adjustment: x1, x2, s1, s2: %s", a_, b_, s1(), s2());
    }

    double CrossingX() const { return TangentCrossingX(ds0_, ds1_, a_, b_); }
    double TangentAt(int k, double x) const { return d0_[k] + (x - k) * d1_[k]; }
    // Where the tangent at k reaches the height y.
    double ReachX(int k, double y) const { return k + (y - d0_[k]) / d1_[k]; }

    void TraceMove(const char16_t* format, int foot) {
        if (!trace_) return;
        const double xc = CrossingX();
        const double ya = d0_[a_];
        const double yb = d0_[b_];
        Trace(format, foot, (xc - a_) / (b_ - a_), (TangentValueAt(ds0_, ds1_, a_, xc) - ya) / (yb - ya));
    }

    // Type 3: the end tangents must cross between the feet, near a target
    // point of the base. False: no curve (the reason is traced).
    bool CentreCrossingType3() {
        if (Eq(s1(), s2())) {
            Trace(u"GetCurvedBase: slope must be different. Using LINEAR; mode: %s", 3);
            return false;
        }
        const double xm = (d0_[b_] - d0_[a_] + s1() * a_ - s2() * b_) / (s1() - s2());
        Trace(u"Tangents crossing x1, xm, x2: %s", a_, xm, b_);
        if (!(Lt(a_, xm) && Lt(xm, b_))) {
            // The loop does not stop once the crossing is inside; it goes on pulling it towards
            // the middle, and when staying put is best the remaining passes change nothing.
            for (int pass = 1; pass <= 15; ++pass) {
                COneBasedNumericArray<double> candidates{0.0, 0.0};
                const bool fallingData = Gt(d0_[a_], d0_[b_]);
                auto suits = [fallingData](double slope) { return fallingData ? Lt(slope, 0) : Gt(slope, 0); };
                // Shifts that would let the feet meet or pass are no
                // candidates.
                if (h_ < a_ && suits(s1())) {
                    candidates.AppendTo(-1.0);
                    candidates.AppendTo(0.0);
                    if (a_ + 1 < b_) {
                        candidates.AppendTo(1.0);
                        candidates.AppendTo(0.0);
                    }
                }
                if (b_ <= n_ - h_ && suits(s2())) {
                    if (b_ - 1 > a_) {
                        candidates.AppendTo(0.0);
                        candidates.AppendTo(-1.0);
                    }
                    candidates.AppendTo(0.0);
                    candidates.AppendTo(1.0);
                }
                double a = a_;
                double b = b_;
                CentreTangentCrossing(ds0_, ds1_, candidates, a, b);
                a_ = static_cast<int>(a);
                b_ = static_cast<int>(b);
                Trace(u"x1,x2 changed:  x1, xm, x2: %s", a_, CrossingX(), b_);
            }
            if (Gt(d0_[a_], d0_[b_])) {
                if (Gt(s1(), 0)) LowerA();
                if (Gt(s2(), 0)) LowerB();
            } else {
                if (Lt(s1(), 0)) RaiseA();
                if (Lt(s2(), 0)) RaiseB();
            }
        }
        const double xc = CrossingX();
        Trace(u"xm inside {x1,x2}:  x1, xm, x2: %s", a_, xc, b_);
        if (!(Lt(a_, xc) && Lt(xc, b_))) {
            Trace(u"GetCurvedBase: wrong xm, using LINEAR: x1, xm, x2, mode: %s", a_, xc, b_, 3);
            return false;
        }

        // The crossing should sit over the low end of the base, a quarter of
        // the way up: there an exponential background bends.
        const double ya = d0_[a_];
        const double yb = d0_[b_];
        if (Lt(ya, yb)) {
            // The target is set once and stays while the feet move: feet at 100 and 200 with
            // heights 10 and 50 give xt = 180 and yt = 20.
            const double xt = a_ + 0.8 * (b_ - a_);
            const double yt = ya + 0.25 * (yb - ya);
            Trace(u"Relative soll: xm%%, ym%%, x1, x2: %s", 0.8, 0.25, a_, b_);
            for (int pass = 1; pass <= 5 && h_ < a_ && Gt(d1_[a_ - 1], 0) &&
                               Lt(std::fabs(TangentAt(a_ - 1, xt) - yt), std::fabs(TangentAt(a_, xt) - yt));
                 ++pass) {
                --a_;
                TraceMove(u"x1 changed: x1, x%%, y%%: %s", a_);
            }
            // The front tangent is judged by its height at xt, the rear one by where it reaches
            // yt. The test for a slope above 0 comes first, so ReachX does not divide by zero at
            // b_ + 1.
            for (int pass = 1; pass <= 5 && b_ <= n_ - h_ && Gt(d1_[b_ + 1], 0) &&
                               Lt(std::fabs(ReachX(b_ + 1, yt) - xt), std::fabs(ReachX(b_, yt) - xt));
                 ++pass) {
                ++b_;
                TraceMove(u"x2 changed: x2, x%%, y%%: %s", b_);
            }
        } else {
            // Mirrored for a falling base: heights 50 and 10 over the same feet give xt = 120 and
            // yt = 20, and the rear tangent is now the one judged by height.
            const double xt = a_ + 0.2 * (b_ - a_);
            const double yt = yb + 0.25 * (ya - yb);
            Trace(u"Relative soll: xm%%, ym%%, x1, x2: %s", 0.2, 0.25, a_, b_);
            for (int pass = 1; pass <= 5 && b_ <= n_ - h_ && Lt(d1_[b_ + 1], 0) &&
                               Lt(std::fabs(TangentAt(b_ + 1, xt) - yt), std::fabs(TangentAt(b_, xt) - yt));
                 ++pass) {
                ++b_;
                TraceMove(u"x2 changed: x2, x%%, y%%: %s", b_);
            }
            for (int pass = 1; pass <= 5 && h_ < a_ && Lt(d1_[a_ - 1], 0) &&
                               Lt(std::fabs(ReachX(a_ - 1, yt) - xt), std::fabs(ReachX(a_, yt) - xt));
                 ++pass) {
                --a_;
                TraceMove(u"x1 changed: x1, x%%, y%%: %s", a_);
            }
        }
        return true;
    }

    // Type 5: a polynomial base needs a falling or flat start and a rising
    // or flat end. False: the slopes stay wrong (warning 20009).
    bool CorrectSlopesType5() {
        if (Gt(s1(), 0)) {
            Trace(u"wrong slope: x1, s1: %s", a_, s1());
            // Unlike WidenType5 this also tries the inner neighbour. After a step out, that
            // neighbour is the old position with the larger slope, so the second test does not
            // step back.
            for (int pass = 1; pass <= 4; ++pass) {
                if (a_ > 1 && Lt(d1_[a_ - 1], d1_[a_])) LowerA();
                if (a_ < n_ && Lt(d1_[a_ + 1], d1_[a_])) RaiseA();
                if (Le(s1(), 0)) break;
            }
            Trace(u"Corrected slope: x1, s1: %s", a_, s1());
        }
        if (Lt(s2(), 0)) {
            Trace(u"wrong slope: x2, s2: %s", b_, s2());
            for (int pass = 1; pass <= 4; ++pass) {
                if (b_ > 1 && Gt(d1_[b_ - 1], d1_[b_])) LowerB();
                if (b_ < n_ && Gt(d1_[b_ + 1], d1_[b_])) RaiseB();
                if (Ge(s2(), 0)) break;
            }
            Trace(u"Corrected slope: x2, s2: %s", b_, s2());
        }
        if (Gt(s1(), 0) || Lt(s2(), 0)) {
            // Only a warning: the driver carries on with the tangent base.
            AddMessageValues(messages_, trel::kMessageWarning, 20009, static_cast<double>(a_), s1(),
                             static_cast<double>(b_), s2());
            return false;
        }
        return true;
    }

    ListPtr Curve1(double s1, double s2) {
        FlatPointList* list = nullptr;
        CurvedBase1(messages_, list, type_, traceFlags_, debug_, a_, b_, d0_[a_], d0_[b_], s1, s2);
        return ListPtr(list);
    }

    // The allowance of the cut test: 2 % of the rise from the start to the
    // middle of the base.
    double Allowance() const { return 0.02 * std::fabs(d0_[a_] - d0_[Round((a_ + b_) * 0.5)]); }
    double Above(PolylineCursor& L, int k) const { return L.At(k) - d0_[k]; }

    FlatPointList* BuildAndCut() {
        Trace(u"Next: CurvedBase1, x1,x2,y1,y2,s1,s2 = %s", a_, b_, d0_[a_], d0_[b_], s1(), s2());
        ListPtr L = Curve1(s1(), s2());
        if (!L) {
            Trace(u"Getcurvedbase: tangent cut outside, using linear: mode  %s", type_);
            return nullptr;
        }
        // The first curve and up to five rebuilds are tested; the fifth
        // rebuild is accepted when it no longer cuts.
        for (int rebuild = 0;; ++rebuild) {
            const double allowance = Allowance();
            PolylineCursor base(*L);
            bool cut = false;
            for (int k = a_; k <= b_ && !cut; ++k) cut = Gt(Above(base, k), allowance);
            if (!cut) {
                TraceText(u"GetCurvedBase: Out.");
                return L.release();
            }
            if (rebuild == 5) break;
            const double m = (a_ + b_) * 0.5;
            if (type_ == 5) {
                LowerA();
                RaiseB();
            } else if (Gt(d0_[a_], d0_[b_])) {
                // From the middle k runs towards the rear foot up to the first point that reaches
                // the allowance, and the foot moves halfway to it: k = 180 and b_ = 200 give 190.
                int k = Round(m);
                while (k < b_ && Lt(Above(base, k), allowance)) ++k;
                b_ = Round((k + b_) * 0.5);
                // One step back out is taken only where the slope grows towards 0 without passing
                // it; otherwise the front foot moves in by one.
                if (b_ <= n_ - h_ && Le(d1_[b_ + 1], 0) && Lt(d1_[b_], d1_[b_ + 1])) {
                    ++b_;
                } else {
                    RaiseA();
                }
            } else {
                // The mirrored walk: when k stops at 120 with a_ = 100, the front foot becomes
                // 110.
                int k = Round(m);
                while (k > a_ && Lt(Above(base, k), allowance)) --k;
                a_ = Round((k + a_) * 0.5);
                if (h_ < a_ && Ge(d1_[a_ - 1], 0) && Gt(d1_[a_], d1_[a_ - 1])) {
                    --a_;
                } else {
                    LowerB();
                }
            }
            // The assignment frees the old list, so base must not be used after it; the next round
            // makes a new cursor.
            L = Curve1(d1_[a_], d1_[b_]);
            if (!L) return nullptr;
            Trace(u"GetCurvedBase: cut, base changed: x1, x2: %s", a_, b_);
        }
        TraceText(u"GetCurvedBase: baseline cut, using LINEAR");
        L.reset();
        TraceText(u"GetCurvedBase: Out.");
        return nullptr;
    }

    const int type_;
    const Curve* ds0_;
    const Curve* ds1_;
    // Declaration order is initialisation order: n_ reads d0_ and has to stay below it.
    const Curve& d0_;
    const Curve& d1_;
    const int n_;
    const int h_;
    const int traceFlags_;
    const bool trace_;
    TMessageList& messages_;
    TDebugList& debug_;
    int a_ = 0;
    int b_ = 0;
};

}  // namespace

void GetCurvedBase(int type, FlatPointList*& list, CTrelEvaluation& context,
                   const COneBasedNumericArray<double>* ds0,
                   const COneBasedNumericArray<double>* ds1, int traceFlags,
                   TMessageList& messages, TDebugList& debug, double x1, double x2, double y1,
                   double y2) {
    CurvedBaseSearch search(type, context, ds0, ds1, traceFlags, messages, debug);
    FlatPointList* found = search.Run(x1, x2, y1, y2);
    // list is written only on success, so it keeps the caller's earlier value when no curve fits.
    // A list that was found belongs to the caller.
    if (found != nullptr) list = found;
}

void GetCurvedBaseMan(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                      const COneBasedNumericArray<double>* ds1, int type, const char16_t* name,
                      const TSubstanceList* substances, int traceFlags, double& xpeak,
                      double& ypeak, FlatPointList*& list, TMessageList& messages,
                      TDebugList& debug, double x1, double x2) {
    const bool trace = (traceFlags & TraceGetCurvedBaseMan) != 0;
    const int n = Checked(ds0).Count();
    const int h = context.HWFIL;
    if (trace) TraceLine(debug, u"GetCurvedBaseMan In: {x1,x2,mode}= %s", x1, x2, type);
    const TSubstance* s = FindSubstance(debug, substances, name);
    const bool slope1Set = s != nullptr && s->slope1Set != 0;
    const bool slope2Set = s != nullptr && s->slope2Set != 0;
    // The centre of the local fit is kept within h + 2 .. n - h - 1, while the fit is still asked
    // for its value at x itself: with n = 100 and h = 4, x = 2 is centred at 6 and x = 99 at 95.
    auto centre = [h, n](double x) {
        int c = Round(x);
        if (c < h + 2) c = h + 2;
        if (c >= n - h) c = n - h - 1;
        return c;
    };
    const int c1 = centre(x1);
    const int c2 = centre(x2);
    // A slope set for the substance wins, and then no fit is run for it.
    const double s1 = slope1Set ? s->slope1 : Fitted(ds1, c1, x1, messages);
    const double s2 = slope2Set ? s->slope2 : Fitted(ds1, c2, x2, messages);
    const double y1 = Fitted(ds0, c1, x1, messages);
    const double y2 = Fitted(ds0, c2, x2, messages);
    // CurvedBaseSchemeOf knows only 3 and 5, so 4 and 6 are mapped to them here.
    const int mode = type == 4 ? 3 : type == 6 ? 5 : type;
    if (trace)
        TraceLine(debug, u"GetCurvedBaseMan next CurvedBase1: {x1,x2,y1,y2,s1,s2,mode}= %s", x1, x2, y1, y2, s1,
                  s2, mode);
    CurvedBase1(messages, list, mode, traceFlags, debug, x1, x2, y1, y2, s1, s2);
    // The peak is set from the data in the middle of the base even if no curve was built; list is
    // null in that case.
    const int middle = Round((x1 + x2) * 0.5);
    xpeak = middle;
    ypeak = Deref(ds0)[middle];
    if (trace) TraceLine(debug, u"GetCurvedBaseMan Out: {peak}= %s", xpeak, ypeak);
}
