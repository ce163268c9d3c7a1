/*
 * Turns two approximate feet of a peak into a straight base line that touches the smoothed curve
 * on both sides. FindTan rounds the limits to whole points, shifts them by chord, curvature and
 * slope, confines them to a window and calls FitTan until feet and tangent points agree. FitTan
 * puts a parabola through the three points at each foot and solves for the line touching both, or
 * touching one and passing through the other foot. CheckTan then pulls the ends inward where the
 * curve reaches the line, or rejects the peak. A positive mode lets an end slide along its
 * parabola; a negative one pins it to its foot.
 */
#include "evaluation/peaks/TangentBase.h"

#include <cmath>
#include <cstdlib>

#include "common/MessageLists.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

using peaks::Ge;
using peaks::Gt;
using peaks::Le;
using peaks::Lt;

namespace {

using Curve = COneBasedNumericArray<double>;

// Second difference at k.
double Curvature(const Curve& d, int k) { return d[k + 1] - 2 * d[k] + d[k - 1]; }

// The parabola c0 + c1 x + c2 x^2 (absolute index x) through the three
// points around k.
struct Parabola {
    double c0;
    double c1;
    double c2;
    double At(double x) const { return c0 + c1 * x + c2 * x * x; }
};

// Solves the three equations directly: c2 is half the second difference, c1 and c0 follow by
// substitution. For k = 2 and values 1, 4, 9 this gives c2 = 1, c1 = 0, c0 = 0, which is x
// squared. Reads d[k - 1] and d[k + 1], so k needs a neighbour on both sides.
Parabola ParabolaAt(const Curve& d, int k) {
    Parabola p;
    p.c2 = (d[k - 1] + d[k + 1]) * 0.5 - d[k];
    p.c1 = (d[k] - d[k - 1]) - (2 * k - 1) * p.c2;
    p.c0 = d[k] - (p.c2 * k + p.c1) * k;
    return p;
}

}  // namespace

// ia and ie are working copies, so the caller's feet stay put even when the passes below shift
// them. The caller learns of a shift only through the returned end points.
void FitTan(const COneBasedNumericArray<double>* ds0, CTrelEvaluation& context, int ia, int ie,
            int moda, int mode, int traceFlags, double& x1Out, double& y1Out, double& x2Out,
            double& y2Out, TMessageList& messages, TDebugList& debug) {
    const bool trace = (traceFlags & TraceFitTan) != 0;
    const int n = Checked(ds0).Count();
    const Curve& d = *ds0;
    const int h = context.HWFIL;
    if (trace) TraceLine(debug, u"FitTan In:{ia,ie,moda,mode}=%s", ia, ie, moda, mode);

    for (int pass = 1; pass <= 5; ++pass) {
        // A free foot steps inward while the next point lies below the chord between the feet.
        // With d[1] = 10 and d[11] = 20 the chord rises 1 per point, so d[2] = 10.5 moves ia to 2.
        // The rear test already uses the new ia.
        if (moda > 0 && Lt(d[ia + 1], d[ia] + (d[ie] - d[ia]) / (ie - ia))) ia = ia + 1;
        if (mode > 0 && Lt(d[ie - 1], d[ie] - (d[ie] - d[ia]) / (ie - ia))) ie = ie - 1;
        if (trace) TraceLine(debug, u"FitTan: changed {ia,ie}=%s", ia, ie);
    }

    const Parabola pf = ParabolaAt(d, ia);
    const Parabola pr = ParabolaAt(d, ie);
    if (trace) {
        TraceLine(debug, u"Poly {c0,c1,c2} a/e=%s", pf.c0, pf.c1, pf.c2);
        TraceLine(debug, u"Poly {c0,c1,c2} a/e=%s", pr.c0, pr.c1, pr.c2);
    }
    // A parabola that opens downwards would be touched from above, which is no base line, so this
    // foot becomes fixed. The sign is set through abs so that an already negative mode stays
    // negative and 0 still reaches the error below.
    if (pf.c2 < 0) {
        moda = -std::abs(moda);
        if (trace) TraceLine(debug, u"mod1 changed to: %s", moda);
    }
    if (pr.c2 < 0) {
        mode = -std::abs(mode);
        if (trace) TraceLine(debug, u"mod2 changed to: %s", mode);
    }

    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    auto useFeet = [&]() {
        x1 = ia;
        y1 = d[ia];
        x2 = ie;
        y2 = d[ie];
    };
    if (moda == 0 || mode == 0) {
        AddMessage(messages, trel::kMessageError, 20006);
    } else if (moda > 0 && mode > 0) {
        // Equal slopes give x2 as a linear function of x1; equal intercepts then leave the
        // quadratic qa, qb, qc in x1. For x^2 and 2(x - 10)^2 the values are 1, -40 and 0, with
        // roots 0 and 40. The smaller root yields the line from 0 to 10 between the two valleys.
        const double qa = (pr.c2 - pf.c2) * pf.c2;
        const double qb = pf.c2 * (pr.c1 - pf.c1);
        const double dc = pf.c1 - pr.c1;
        const double qc = pr.c2 * (pr.c0 - pf.c0) - 0.25 * (dc * dc);
        const double D = qb * qb - 4 * qa * qc;
        if (D < 0) {
            if (trace) TraceText(debug, u"Diskriminante < 0");
            useFeet();
        } else {
            // Equal curvatures make qa zero and the equation linear. For x^2 and (x - 10)^2, qb is
            // -20 and qc is 0, so x1 = 0 and x2 = 10.
            x1 = qa == 0 ? -qc / qb : (-qb - std::sqrt(D)) * 0.5 / qa;
            x2 = (pf.c2 * x1 + 0.5 * (pf.c1 - pr.c1)) / pr.c2;
            y1 = pf.At(x1);
            y2 = pr.At(x2);
        }
    } else if (moda > 0) {
        // Tangent from the fixed rear foot to the front parabola: x1 = ie - sqrt((pf(ie) - d[ie])
        // / c2). For x^2 and the point (5, 9), D is 16 and x1 = 1. A negative D means the foot
        // lies above the parabola, from where no tangent exists.
        const double D = pf.c2 * (pf.At(ie) - d[ie]);
        if (D < 0) {
            if (trace) TraceText(debug, u"Diskriminante < 0");
            useFeet();
        } else {
            x1 = (pf.c2 * ie - std::sqrt(D)) / pf.c2;
            y1 = pf.At(x1);
            x2 = ie;
            y2 = d[ie];
            if (trace) TraceLine(debug, u"front x,y=%s", x1, y1);
        }
    } else if (mode > 0) {
        // Mirror image of the front case: the root is added, so the touching point lies to the
        // right of the fixed front foot.
        const double D = pr.c2 * (pr.At(ia) - d[ia]);
        if (D < 0) {
            if (trace) TraceText(debug, u"Diskriminante < 0");
            useFeet();
        } else {
            x2 = (pr.c2 * ia + std::sqrt(D)) / pr.c2;
            y2 = pr.At(x2);
            x1 = ia;
            y1 = d[ia];
            if (trace) TraceLine(debug, u"rear x,y=%s", x2, y2);
        }
    } else {
        useFeet();
    }
    // A parabola without curvature (a straight stretch of data), or two equal
    // parabolas, has no tangent point of its own: the formulas above divide
    // by zero. The line through the feet is then the tangent.
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) useFeet();

    // A tangent point can land far outside the feet. It is held within h and n - h + 1, and its y
    // is then taken from the curve because the parabola no longer applies there.
    if (x1 < h) {
        x1 = h;
        y1 = d[h];
    }
    if (x2 > n - h + 1) {
        x2 = n - h + 1;
        y2 = d[n - h + 1];
    }
    if (trace) TraceLine(debug, u"FitTan OUT: {x1,y1},{x2,y2}=%s", x1, y1, x2, y2);
    x1Out = x1;
    y1Out = y1;
    x2Out = x2;
    y2Out = y2;
}

bool CheckTan(const COneBasedNumericArray<double>* ds0, int traceFlags, double& X1Out,
              double& Y1Out, double& X2Out, double& Y2Out, TDebugList& debug, double x1, double x2,
              double y1, double y2) {
    const bool trace = (traceFlags & TraceCheckTan) != 0;
    Checked(ds0).Count();
    const Curve& d = *ds0;
    double X1 = x1;
    double Y1 = y1;
    double X2 = x2;
    double Y2 = y2;
    const double xm = (x1 + x2) * 0.5;
    // Taken once from the incoming ends and kept, so that the front end stays left of it and the
    // rear end right of it however often they move.
    const int middle = Round(xm);
    if (trace) TraceLine(debug, u"CheckTan IN: %s", x1, y1, x2, y2);
    // Captures the ends by reference: after each move the same call describes the new line.
    auto line = [&](int k) { return Y1 + (k - X1) * (Y2 - Y1) / (X2 - X1); };

    for (int pass = 1; pass <= 20; ++pass) {
        bool moved = false;
        // The first point on or below the line becomes the new front end, and the scan restarts
        // because the line has changed with it.
        for (int k = CeilToInt(X1) + 1; k < middle; ++k) {
            if (Le(d[k], line(k))) {
                X1 = k;
                Y1 = d[k];
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    for (int pass = 1; pass <= 20; ++pass) {
        bool moved = false;
        for (int k = FloorToInt(X2) - 1; k > middle; --k) {
            if (Le(d[k], line(k))) {
                X2 = k;
                Y2 = d[k];
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    // Moving the rear end tilts the line again, and the middle point was not scanned before, so
    // the whole span is tested once more. Here touching is allowed; only a point below the line
    // rejects the peak, with all four outputs set to 0.
    for (int k = CeilToInt(X1) + 1; k <= FloorToInt(X2) - 2; ++k) {
        if (Lt(d[k], line(k))) {
            if (trace) TraceLine(debug, u"CheckTan: base line cut, peak eliminated. {x1,x2}=%s", X1, X2);
            X1Out = Y1Out = X2Out = Y2Out = 0.0;
            return false;
        }
    }
    if (trace) TraceLine(debug, u"CheckTan OUT: %s", X1, Y1, X2, Y2);
    X1Out = X1;
    Y1Out = Y1;
    X2Out = X2;
    Y2Out = Y2;
    return true;
}

bool FindTan(const COneBasedNumericArray<double>* ds0, CTrelEvaluation& context, int mf, int mr,
             int xpeak, int traceFlags, double& X1Out, double& Y1Out, double& X2Out, double& Y2Out,
             TMessageList& messages, TDebugList& debug, double x1, double x2, double ustep,
             double y1, double y2) {
    const bool trace = (traceFlags & TraceFindTan) != 0;
    const int n = Checked(ds0).Count();
    const Curve& d = *ds0;
    const int h = context.HWFIL;
    if (trace) TraceLine(debug, u"FindTan In: {xf,xr,xpeak,mod1,mod2}=%s", x1, x2, xpeak, mf, mr);
    // The feet are whole positions.
    int f = Round(x1);
    int r = Round(x2);
    // Reads the current f and r on each call, so every step below is judged against the chord as
    // it stands then. This needs r and f to differ.
    auto slope = [&]() { return (d[r] - d[f]) / static_cast<double>(r - f); };
    auto c = [&](int k) { return Curvature(d, k); };

    // Chord: a foot moves towards the peak while the next point lies below
    // the chord's continuation.
    if (mf > 0 || mf == -1) {
        // Stopping one point before the maximum keeps the front foot on its own side of the peak.
        // Mode -1 takes part in this step only; later steps move a foot only for a positive mode.
        while (f < xpeak - 1) {
            if (!Lt(d[f + 1], d[f] + slope())) break;
            f = f + 1;
            if (trace) TraceLine(debug, u"FindTan: lim1 changed (from, to) = %s", Round(x1), f);
        }
    }
    if (mr > 0 || mr == -1) {
        while (r > xpeak + 1) {
            if (!Lt(d[r - 1], d[r] - slope())) break;
            r = r - 1;
            if (trace) TraceLine(debug, u"FindTan: lim2 changed (from, to) = %s", Round(x2), r);
        }
    }

    // Curvature: a foot leaves a concave stretch.
    for (int pass = 1; pass <= 3; ++pass) {
        if (mf > 0) {
            // Where the curve bends downwards the foot moves to the neighbour with the larger
            // second difference, first towards the peak, then away from it. The index limits keep
            // the outward move inside the smoothed part of the curve.
            if (f < xpeak - 2 && Le(c(f), 0) && Lt(c(f), c(f + 1))) f = f + 1;
            if (f > h + 2 && Le(c(f), 0) && Lt(c(f), c(f - 1))) f = f - 1;
        }
        if (mr > 0) {
            if (r > xpeak + 2 && Le(c(r), 0) && Lt(c(r), c(r - 1))) r = r - 1;
            if (r <= n - h - 1 && Le(c(r), 0) && Lt(c(r), c(r + 1))) r = r + 1;
        }
    }

    // Slope: on a convex stretch a foot moves to where the data's step
    // matches the chord.
    for (int pass = 1; pass <= 3; ++pass) {
        if (mf > 0) {
            // On a convex stretch the data's step grows with x. A step to the right no steeper
            // than the chord means the touching point lies further right; a step to the left
            // steeper than the chord means it lies further left.
            if (f < xpeak - 1 && Le(d[f + 1] - d[f], slope()) && Gt(c(f), 0)) f = f + 1;
            if (f > h + 1 && Gt(d[f] - d[f - 1], slope()) && Gt(c(f), 0)) f = f - 1;
        }
        if (mr > 0) {
            if (r > xpeak + 1 && Ge(d[r] - d[r - 1], slope()) && Gt(c(r), 0)) r = r - 1;
            if (r <= n - h - 1 && Lt(d[r + 1] - d[r], slope()) && Gt(c(r), 0)) r = r + 1;
        }
    }
    if (trace) TraceLine(debug, u"Feet adjusted 1: %s", f, r);

    // Window: the feet may lie at most 0.05 x units beyond the limits.
    const double w = 0.05 / ustep;
    // With ustep = 0.01, w is 5 points, so a limit at 100 allows the front foot back to 95. The
    // edges also stay within h and n - h.
    double lo = x1 - w;
    double hi = x2 + w;
    if (Lt(lo, h)) lo = h;
    if (Gt(hi, n - h)) hi = n - h;
    int mod1 = mf;
    int mod2 = mr;
    // A foot outside the window is set on its edge and pinned there, so FitTan runs the line
    // through that point and the loop below leaves it alone.
    if (mf > 0 && lo > f) {
        f = Round(lo);
        mod1 = -std::abs(mf);
        if (trace) TraceLine(debug, u"FindTan: f foot changed: %s", f);
    }
    if (mr > 0 && hi < r) {
        r = Round(hi);
        mod2 = -std::abs(mr);
        if (trace) TraceLine(debug, u"FindTan: r foot changed: %s", r);
    }
    if (trace) TraceLine(debug, u"next FitTan. {i1,i2},{mod1,mod2}= %s", f, r, mod1, mod2);
    double X1 = 0.0;
    double Y1 = 0.0;
    double X2 = 0.0;
    double Y2 = 0.0;
    FitTan(ds0, context, f, r, mod1, mod2, traceFlags, X1, Y1, X2, Y2, messages, debug);

    // Feet and tangent points must agree within 1.5 points.
    for (int pass = 1; pass <= 20; ++pass) {
        // Each pass moves a free foot one point towards its tangent point and fits again, since
        // the parabola depends on the foot. With f = 20 and X1 = 17 the foot goes to 19. Outward
        // moves stop at the window edge.
        if (!(Gt(f - X1, 1.5) || Lt(f - X1, -1.5) || Gt(r - X2, 1.5) || Lt(r - X2, -1.5))) break;
        if (mod1 > 0) {
            if (Gt(f - X1, 1.5) && f > lo) f = f - 1;
            if (Lt(f - X1, -1.5)) f = f + 1;
        }
        if (mod2 > 0) {
            if (Gt(r - X2, 1.5)) r = r - 1;
            if (Lt(r - X2, -1.5) && r < hi) r = r + 1;
        }
        FitTan(ds0, context, f, r, mod1, mod2, traceFlags, X1, Y1, X2, Y2, messages, debug);
        if (trace) TraceLine(debug, u"FindTan: feet improved: {x1,x2}= %s", f, r);
    }

    // Differences between 1.5 and 2 points are accepted. Beyond that, a tangent point too far out
    // is replaced by the window edge, and one too far in by the caller's original limit with its
    // y.
    if (Gt(std::fabs(f - X1), 2) || Gt(std::fabs(r - X2), 2)) {
        if (trace)
            TraceLine(debug, u"FindTan: could not find tangent. Guess used. {x1,x2},bas= %s", x1, x2,
                      X1, Y1, X2, Y2);
        if (Gt(f - X1, 2)) {
            X1 = Round(lo);
            Y1 = d[Round(lo)];
        }
        if (Lt(f - X1, -2)) {
            X1 = x1;
            Y1 = y1;
        }
        if (Gt(r - X2, 2)) {
            X2 = x2;
            Y2 = y2;
        }
        if (Lt(r - X2, -2)) {
            X2 = Round(hi);
            Y2 = d[Round(hi)];
        }
        if (trace) TraceLine(debug, u"after FitTan. {{i1,cur1},{i2,cur2}}=%s", X1, Y1, X2, Y2);
    }

    // Ends too close to the peak are moved two points away from it.
    double a = X1;
    double b = X2;
    // With xpeak = 50 and X1 = 48.6 the distance is 1.4, so the end becomes 48 with the curve's
    // value there. Pinned ends are left where they are.
    if (mod1 > 0 && xpeak - X1 < 2) {
        a = Max(1, xpeak - 2);
        Y1 = d[IntPart(a)];
    }
    if (mod2 > 0 && X2 - xpeak < 2) {
        b = Min(n, xpeak + 2);
        Y2 = d[IntPart(b)];
    }
    if (trace) TraceLine(debug, u"FindTan, next: CheckTan {x,y} a/e {{i1,cur1},{i2,cur2}}=%s", a, Y1, b, Y2);

    double C1 = 0.0;
    double D1 = 0.0;
    double C2 = 0.0;
    double D2 = 0.0;
    if (!CheckTan(ds0, traceFlags, C1, D1, C2, D2, debug, a, b, Y1, Y2)) {
        if (trace) TraceLine(debug, u"FindTan: base line cut, peak eliminated. {x1,x2}=%s", a, b);
        X1Out = Y1Out = X2Out = Y2Out = 0.0;
        return false;
    }
    if (trace) TraceLine(debug, u"FindTan OUT: {{x1,cur1},{x2,cur2}}=%s", C1, D1, C2, D2);
    X1Out = C1;
    Y1Out = D1;
    X2Out = C2;
    Y2Out = D2;
    return true;
}
