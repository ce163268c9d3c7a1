/*
 * Tests whether a peak stands up as a bell over the chord between its feet, and looks for better
 * feet when it does not. CheckLimitPoints3 walks a copy of the peak list from front to rear and
 * hands each peak that is not fused to CheckOne, which calls CheckBellShape through Test for one
 * pair of feet after another. Each call replaces the detrended window, top and tolerance held in
 * Test, and the next feet are searched in that window, in the data or in ds1. Peaks that fail to
 * the end are gathered by position and left out of the result.
 */
#include "evaluation/peaks/BellShape.h"

#include <cmath>

#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "evaluation/peaks/ResultListGuard.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

using peaks::ResultListGuard;

namespace {

using Curve = COneBasedNumericArray<double>;

// The detrended window of the latest test; released on every way out.
class WindowSlot {
public:
    WindowSlot() = default;
    ~WindowSlot() { SafeDeleteArray(m_window); }
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;
    Curve*& Slot() { return m_window; }
    const Curve& operator*() const { return *m_window; }

private:
    Curve* m_window = nullptr;
};

// Replaces the slot's array by window.
void Store(Curve*& slot, Curve* window) {
    // The old array dies here, so a reference taken from the slot before this call must not be
    // used afterwards.
    SafeDeleteArray(slot);
    slot = window;
}

// Both sides must be strictly higher, so 5, 3, 4 has a minimum at the 3 but the flat bottom of 5,
// 3, 3, 4 has none. Both neighbours are read, so k has to lie in 2 .. Count() - 1.
bool LocalMinimum(const Curve& y, int k) { return peaks::Gt(y[k - 1], y[k]) && peaks::Lt(y[k], y[k + 1]); }

// A[k] in the number text, "NA" where the window has no position k.
CBasicString<char16_t> WindowText(const Curve& A, int k) {
    if (k < 1 || k > A.Count()) return CBasicString<char16_t>(u"NA");
    return CBasicString<char16_t>(A[k]);
}

// The state of the latest CheckBellShape call on one peak.
struct Test {
    Test(const Curve* curve, const TResultList* list, int position, bool traceOn, TDebugList& lines)
        : ds0(curve), peaks(list), peak(position), trace(traceOn), debug(lines) {}

    const Curve* ds0;
    const TResultList* peaks;
    int peak;
    bool trace;
    TDebugList& debug;
    int t = 0;
    int o = 0;
    double tol = 0.0;
    int xp = 0;
    int xpFirst = 0;
    WindowSlot A;

    // The feet are stored before the test, so after a failure t, o, xp, tol and A still describe
    // one and the same window and the next search can convert its positions. CheckBellShape fills
    // the slot on each return, which n() relies on.
    bool Run(int front, int rear) {
        t = front;
        o = rear;
        return CheckBellShape(trace, ds0, peaks, peak, t, o, tol, xp, xpFirst, A.Slot(), debug);
    }
    int n() const { return (*A).Count(); }
};

// Feet of a window without an inner minimum: from the fine inflexion points
// outward along the curvature of ds1.
void FeetFromCurvature(const Curve& ds1, int h, const TResult& r, int& t, int& o) {
    int a = Round(r.inflexionXFrontFine);
    double d = ds1[a + 1] - ds1[a];
    while (a > h && peaks::Gt(d, ds1[a] - ds1[a - 1])) {
        d = ds1[a] - ds1[a - 1];
        --a;
    }
    t = a;
    int b = Round(r.inflexionXRearFine);
    d = ds1[b] - ds1[b - 1];
    while (b < ds1.Count() - h && peaks::Gt(d, ds1[b + 1] - ds1[b])) {
        d = ds1[b + 1] - ds1[b];
        ++b;
    }
    o = b;
}

// Runs the attempts on one peak of work; false when it is to be dropped
// (warning 10004 recorded). On success r holds the feet.
bool CheckOne(const Curve& ds1, CTrelEvaluation& context, TResultList& work, int m, bool trace,
              TMessageList& messages, TDebugList& debug, const Curve* ds0) {
    TResult& r = work[m];
    Test test(ds0, &work, m, trace, debug);
    bool bell = test.Run(Round(r.limitXFrontCoarse), Round(r.limitXRearCoarse));
    if (!bell) {
        if (trace) {
            TraceLine(debug, u"Not bell shaped Min[dat],Max[dat],xpeak = %s", MinVal((*test.A).data(), test.n()),
                      MaxVal((*test.A).data(), test.n()), test.xp);
        }
        const Curve& d0 = *ds0;
        const int t0 = test.t;
        const int o0 = test.o;
        const int top = Round(r.peakXCoarse);
        int t = t0;
        int o = o0;
        // The front search runs from the foot towards the top, the rear one from the top towards
        // the foot; each takes the first minimum it meets and otherwise keeps its foot.
        for (int p = t0 + 1; p < top; ++p) {
            if (LocalMinimum(d0, p)) {
                t = p;
                break;
            }
        }
        for (int j = top + 1; j < o0; ++j) {
            if (LocalMinimum(d0, j)) {
                o = j;
                break;
            }
        }
        if (t == t0 && o == o0) {
            const Curve& A = *test.A;
            if (LessEqual(A.data(), A.Count()) != 0 || GreaterEqual(A.data(), A.Count()) != 0) {
                if (trace) TraceText(debug, u"no min found try max. 2. deriv.");
                FeetFromCurvature(ds1, context.HWFIL, r, t, o);
            } else {
                if (trace) TraceText(debug, u"try to locate minima in baseline-curve");
                for (int attempt = 0; attempt < 3; ++attempt) {
                    // W is taken anew on each pass because Run deletes the window it referred to.
                    const Curve& W = *test.A;
                    int nt = test.t;
                    int no = test.o;
                    // Both searches start near the feet and take the outermost minimum in their
                    // range. Window position k is data position t + k - 1: with t = 100 a minimum
                    // at k = 3 gives the foot 102.
                    for (int k = test.n() - 2; k >= test.xp + 2; --k) {
                        if (LocalMinimum(W, k)) {
                            no = test.t + k - 1;
                            break;
                        }
                    }
                    for (int k = 3; k < test.xp; ++k) {
                        if (LocalMinimum(W, k)) {
                            nt = test.t + k - 1;
                            break;
                        }
                    }
                    if (test.Run(nt, no)) break;
                }
                t = test.t;
                o = test.o;
            }
            if (trace) TraceLine(debug, u"feet changed to: %s, check peak again", t, o);
        }
        bell = test.Run(t, o);
        if (!bell) {
            if (trace) {
                TraceLine(debug, u"not bell shaped, search minimas in dat-base and check again. Before=%s",
                          test.t, test.o);
            }
            const Curve& W = *test.A;
            int nt = test.t;
            int no = test.o;
            // This time the rear search starts beside the top and takes the nearest minimum, not
            // the outermost.
            for (int k = test.xp + 1; k <= test.n() - 2; ++k) {
                if (LocalMinimum(W, k)) {
                    no = test.t + k - 1;
                    break;
                }
            }
            for (int k = 2; k < test.xp; ++k) {
                if (LocalMinimum(W, k)) {
                    nt = test.t + k - 1;
                    break;
                }
            }
            if (trace) TraceLine(debug, u"New feet %s", nt, no);
            bell = test.Run(nt, no);
        }
        if (!bell) {
            const Curve& A = *test.A;
            AddMessage(messages, trel::kMessageWarning, 10004,
                       {CBasicString<char16_t>(test.t), CBasicString<char16_t>(test.t + test.xp - 1),
                        CBasicString<char16_t>(test.o), WindowText(A, test.xp - 1), WindowText(A, test.xp),
                        WindowText(A, test.xp + 1)});
            return false;
        }
        // Only feet found by a repeated test are stored here; a peak that passed at once still has
        // its unrounded limits.
        r.limitXFrontCoarse = test.t;
        r.limitXRearCoarse = test.o;
    }

    // Feet that still lie up a neighbour's flank move in to where the window
    // stops rising outward by more than tol.
    const Curve& A = *test.A;
    // The walk goes outward from three points before the top, so the foot stays at least that far
    // from it. With tol = 0.5, A[3] = 4 and A[4] = 3 the rise exceeds tol and the foot becomes t +
    // 3.
    for (int k = test.xp - 3; k >= 2; --k) {
        if (peaks::Gt(A[k - 1], A[k] + test.tol)) {
            r.limitXFrontCoarse = test.t + k - 1;
            if (trace && Round(r.limitXFrontCoarse) != test.t) {
                TraceLine(debug, u"CheckLimitPoints: Left limit changed to. %s", k);
            }
            break;
        }
    }
    for (int k = test.xp + 3; k <= test.n() - 1; ++k) {
        if (peaks::Gt(A[k + 1], A[k] + test.tol)) {
            r.limitXRearCoarse = test.t + k - 1;
            if (trace && Round(r.limitXRearCoarse) != test.o) {
                TraceLine(debug, u"CheckLimitPoints: Right limit changed to. %s", k);
            }
            break;
        }
    }
    return true;
}

}  // namespace

bool CheckBellShape(bool trace, const COneBasedNumericArray<double>* ds0,
                    const TResultList* peaks, int peak, int t, int o, double& tol, int& xp,
                    int& xpFirst, COneBasedNumericArray<double>*& A, TDebugList& debug) {
    const TResult& r = Checked(peaks)[peak];
    const auto d0 = Checked(ds0);
    const int n = o - t + 1;
    xpFirst = Round(r.peakXCoarse - t + 1);
    // Too short a window has no inner point to be a top: not a bell, and
    // nothing is read outside it.
    if (n < 3) {
        Store(A, new Curve(n > 0 ? n : 0, 0.0));
        xp = 1;
        tol = 0.0;
        return false;
    }
    Curve B;
    for (int k = 1; k <= n; ++k) B.AppendTo(d0[t + k - 1]);
    Curve* window = new Curve(n, 0.0);
    Store(A, window);
    Curve& W = *window;
    // The chord is taken from the untouched copy B. For B = 10, 20, 16 it is 13 at k = 2, which
    // leaves 0, 7, 0. The product with the double comes first, so the division is not an integer
    // one.
    for (int k = 1; k <= n; ++k) W[k] = B[k] - (B[1] + (B[n] - B[1]) * (k - 1) / (n - 1));

    xp = xpFirst;
    if (xp < 2) xp = 2;
    if (xp > n - 1) xp = n - 1;
    if (trace) {
        TraceLine(debug, u"peak {start,peak,end} before change window/orig = %s", 1, xp, n, t,
                  xp - 1 + t, o);
    }
    tol = 0.01 * Min(std::fabs(W[xp] - W[1]), std::fabs(W[xp] - W[n]));
    // A pass moves at most one step: after a step up to the right the left neighbour is lower, so
    // the second test cannot take it back. The range check comes first because both neighbours are
    // read.
    for (int pass = 0; pass < 49; ++pass) {
        if (xp <= 1 || xp > n - 1) break;
        if (peaks::Gt(W[xp + 1], W[xp])) ++xp;
        if (peaks::Gt(W[xp - 1], W[xp])) --xp;
    }
    if (trace) {
        TraceLine(debug, u"peak {start,peak,end} after change window/orig = %s", 1, xp, n, t,
                  xp - 1 + t, o);
    }
    double mn = W[1];
    for (int k = 2; k <= n; ++k) {
        if (peaks::Lt(W[k], mn)) mn = W[k];
    }
    // The range is tested first, so the reads beside xp stay inside the window; it also means that
    // at least four points are needed. The window 0, 4, 10, 5, 0 passes with xp = 3. Besides the
    // top only its two neighbours and the ends are compared, and a dip elsewhere counts through mn
    // alone.
    return 1 < xp && xp < n - 1 && peaks::Lt(std::fabs(mn), 0.5 * W[xp]) && peaks::Le(W[1], W[xp - 1]) &&
           peaks::Le(W[xp - 1], W[xp]) && peaks::Ge(W[xp], W[xp + 1]) && peaks::Ge(W[xp + 1], W[n]);
}

void CheckLimitPoints3(const COneBasedNumericArray<double>* ds0,
                       const COneBasedNumericArray<double>* ds1, CTrelEvaluation& context,
                       const TResultList* peaks, bool trace, TResultList*& out,
                       TMessageList& messages, TDebugList& debug) {
    ResultListGuard work(peaks::CopyResults(peaks));
    TPositionList dropped;
    const int n = work->Count();
    for (int m = 1; m <= n; ++m) {
        TResult& r = (*work)[m];
        // Peaks on a fused base keep their limits.
        const bool fused = r.limitModeFront < -1 || r.limitModeRear < -1;
        if (!fused) {
            if (ds1 == nullptr) throw "COneBasedArray::const operator[] () invalid pointer";
            if (!CheckOne(*ds1, context, *work, m, trace, messages, debug, ds0)) {
                // Positions are only noted here, as removing the peak now would shift the numbers
                // m still runs over.
                dropped.AppendTo(m);
                if (m > 1 && (*work)[m - 1].limitModeRear < 0) (*work)[m - 1].limitModeRear = -(*work)[m - 1].limitModeRear;
                if (m < n && (*work)[m + 1].limitModeFront < 0) (*work)[m + 1].limitModeFront = -(*work)[m + 1].limitModeFront;
                continue;
            }
        }
        // Neighbours with bases of their own: the gap between them closes at
        // this peak's rear foot.
        if (m < n) {
            TResult& next = (*work)[m + 1];
            if (r.limitModeRear == -1 && next.limitModeFront == -1 &&
                peaks::Lt(r.limitXRearCoarse, next.limitXFrontCoarse)) {
                // The next peak has not had its turn yet, so any check of it starts from the moved
                // foot: a rear foot at 240 pulls a front foot at 245 back to 240.
                next.limitXFrontCoarse = r.limitXRearCoarse;
            }
        }
    }
    out = peaks::WithoutPositions(work.Get(), dropped);
}
