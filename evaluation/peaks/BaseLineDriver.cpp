#include "evaluation/peaks/BaseLineDriver.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/MessageLists.h"
#include "evaluation/peaks/CurvedBase.h"
#include "evaluation/peaks/LimitPoints.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/peaks/ResultListGuard.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/TangentBase.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"

using peaks::Eq;
using peaks::Gt;
using peaks::Le;
using peaks::Lt;
using peaks::ResultListGuard;

namespace {

using Curve = COneBasedNumericArray<double>;
using ListPtr = std::unique_ptr<FlatPointList>;

// Converting a double outside the int range is undefined in C++, so the range is tested before the
// cast. NaN would pass both comparisons as false and reach the cast, hence its own test first.
int ToIntSaturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// The fit is centred on a whole position, while x may lie between positions and is where the
// fitted curve is read.
double Fitted(const Curve* data, int centre, double x, TMessageList& messages) {
    double value = 0.0;
    FitLocalValue(centre, data, value, messages, x);
    return value;
}

// Types 7 to 14 come in pairs: the odd ones take their limits from the first peak of the run, the
// even ones from the last.
bool IsSpecialType(int t) { return t >= 7 && t <= 14; }
bool IsFrontSpecialType(int t) { return t == 7 || t == 9 || t == 11 || t == 13; }
// Types whose runs follow the limit modes (fused feet) rather than the
// substances' fused ions.
bool FollowsRearModes(int t) { return t == 1 || t == 3 || t == 5; }


// Must run before a record is given new points, because MakeBaseLine and MakeBaseLinePart
// overwrite the pointer without freeing it. Clearing pointer and count makes a second call
// harmless.
void ReleasePoints(TBaseLine& base) {
    delete[] base.functionPoints;
    base.functionPoints = nullptr;
    base.functionPointCount = 0;
}

void TraceList(TDebugList& debug, const char16_t* title, const TResultList* list) {
    TraceText(debug, title);
    DumpResults(debug, list);
}

// base = the points of L strictly between from and to, after the point
// (from, L at from) and before the point (to, L at to). A run's end keeps the
// end point of L itself.
void MakeBaseLinePart(TBaseLine& base, const FlatPointList& L, double from, double to) {
    // Two list entries make one point, so point p has its x at 2p - 1 and its y at 2p.
    const int k = L.Count() / 2;
    int inner = 0;
    // This count sizes the array, so its test must stay the same as the one in the filling loop
    // below; the two extra places are for the end points.
    for (int p = 1; p <= k; ++p) inner += Lt(from, L[2 * p - 1]) && Lt(L[2 * p - 1], to);
    TPoint* points = new TPoint[static_cast<std::size_t>(inner) + 2];
    int q = 0;
    // The exact comparison is meant for a from copied out of L[1], as for the first peak of a run;
    // the list's own height is then kept instead of an interpolated one.
    points[q++] = TPoint{from, from == L[1] ? L[2] : PolylineValueAt(&L, from)};
    for (int p = 1; p <= k; ++p) {
        const double x = L[2 * p - 1];
        if (Lt(from, x) && Lt(x, to)) points[q++] = TPoint{x, L[2 * p]};
    }
    points[q++] = TPoint{to, to == L[-2] ? L[-1] : PolylineValueAt(&L, to)};
    base.startX = from;
    base.endX = to;
    base.functionPointCount = q;
    base.functionPoints = points;
}

FlatPointList* NewList(std::initializer_list<double> values) { return new FlatPointList(values); }

FlatPointList* TangentBuilder(BaseLineRun& run) {
    double X1 = 0.0;
    double Y1 = 0.0;
    double X2 = 0.0;
    double Y2 = 0.0;
    // The four values become the list only when FindTan succeeds; a null result makes BLineRuns
    // shorten the run or, for a single peak, drop it.
    if (!FindTan(run.ds0, run.context, run.modeFront, run.modeRear, Round(run.xpeak), run.traceFlags,
                 X1, Y1, X2, Y2, run.messages, run.debug, run.x1, run.x2, run.ustep, run.y1, run.y2))
        return nullptr;
    return NewList({X1, Y1, X2, Y2});
}

// Manual limits that end before they start, coincide or enclose no point of
// the curve leave nothing to measure: the peak is dropped with a warning of
// its own (10013, the substance name) instead of failing the later steps.
bool RefusesManualLimits(BaseLineRun& run) {
    if (Lt(run.x1, run.x2) && CeilToInt(run.x1) <= FloorToInt(run.x2)) return false;
    AddMessage(run.messages, trel::kMessageWarning, ManualLimitsMessage,
               {CBasicString<char16_t>(run.name != nullptr ? run.name : u"")});
    run.drop = true;
    return true;
}

FlatPointList* StraightBuilder(BaseLineRun& run) {
    if (RefusesManualLimits(run)) return nullptr;
    // The refusal above guarantees x1 < x2, so LineValueAt does not divide by zero. At the limits
    // themselves the line yields just the two fitted heights.
    const double v1 = LineValueAt(run.x1, run.x2, run.x1, run.ds0, run.messages);
    const double v2 = LineValueAt(run.x1, run.x2, run.x2, run.ds0, run.messages);
    return NewList({run.x1, v1, run.x2, v2});
}

FlatPointList* SpecialBuilder(BaseLineRun& run) {
    FlatPointList* list = nullptr;
    // run.xpeak and run.ypeak are handed over directly, and BLineRuns reads them back for these
    // types after the build.
    GetSpecBase(run.type, run.ds1, run.context, run.ds0, run.name, run.substances, run.traceFlags,
                run.xpeak, run.ypeak, list, run.messages, run.debug, run.x1, run.x2);
    return list;
}

FlatPointList* CurvedBuilder(BaseLineRun& run) {
    FlatPointList* list = nullptr;
    // The maximum is not passed here, so types 3 and 5 keep the one BLineRuns fitted.
    GetCurvedBase(run.type, list, run.context, run.ds0, run.ds1, run.traceFlags, run.messages, run.debug, run.x1,
                  run.x2, run.y1, run.y2);
    return list;
}

FlatPointList* CurvedManualBuilder(BaseLineRun& run) {
    // Setting drop here matters: without it BLineRuns would take the null list as a failed curved
    // base and retry with a shorter run or a tangent.
    if (RefusesManualLimits(run)) return nullptr;
    FlatPointList* list = nullptr;
    GetCurvedBaseMan(run.context, run.ds0, run.ds1, run.type, run.name, run.substances, run.traceFlags, run.xpeak,
                     run.ypeak, list, run.messages, run.debug, run.x1, run.x2);
    return list;
}

FlatPointList* Build(const std::function<FlatPointList*(BaseLineRun&)>& builder, BaseLineRun& run) {
    // Calling an empty std::function would throw; null instead counts as no base line found.
    return builder ? builder(run) : nullptr;
}

}  // namespace

int CeilToInt(double x) { return ToIntSaturated(std::ceil(x)); }
int FloorToInt(double x) { return ToIntSaturated(std::floor(x)); }
int IntPart(double x) { return ToIntSaturated(std::trunc(x)); }

TResultList* GuessFeet(CTrelEvaluation& context, const TResultList* peaks, int n, bool trace,
                       TDebugList& debug, double ustep) {
    ResultListGuard copy(peaks::CopyResults(peaks));
    const int h = context.HWFIL;
    for (TResult& r : *copy) {
        // The scale from inflexion distance to foot distance shrinks as ustep grows; ustep 0.008
        // gives 1.0 * 3.9 * 0.8 = 3.12.
        const double l = (1.068 - 8.5 * ustep) * 3.9 * 0.8;
        const double dl = r.peakXCoarse - r.inflexionXFrontFine;
        const double dr = r.inflexionXRearFine - r.peakXCoarse;
        // m measures the asymmetry and is 0 for equal distances. With dl = 2 and dr = 3 it is (1.5
        // - 1) * 0.7 = 0.35, so at a scale of 3.12 the feet lie 2.35 * 3.12 = 7.33 before and 3.35
        // * 3.12 = 10.45 after the peak.
        const double m = (Max(dl, dr) / Min(dl, dr) - 1) * 0.7;
        double jpf = r.peakXCoarse - (m + dl) * l;
        double jpr = r.peakXCoarse + (m + dr) * l;
        if (trace) TraceLine(debug, u"guessed {jpf,jpr}= %s", jpf, jpr);
        const double p = r.peakXCoarse;
        // The order of these clamps decides which rule wins. The last one keeps the rear foot at
        // least 2 behind the peak even past the margin: with n = 100, h = 5 and a peak at 94, a
        // rear foot of 104 first becomes 94.5 and then 96.
        if (Gt(jpf, p - 1)) jpf = p - 1;
        if (Lt(jpr, p + 1)) jpr = p + 1;
        if (Gt(jpr, n - h - 0.49)) jpr = n - h - 0.5;
        if (Gt(jpf, jpr - 2)) jpf = jpr - 2;
        if (Lt(jpf, h + 0.49)) jpf = h + 0.5;
        if (Lt(jpr, p + 2)) jpr = p + 2;
        r.limitXFrontCoarse = jpf;
        r.limitXRearCoarse = jpr;
        r.limitModeFront = 1;
        r.limitModeRear = 1;
    }
    return copy.Release();
}

void MakeBaseLine(TBaseLine& base, const FlatPointList* list) {
    Checked(list).Count();
    const FlatPointList& L = *list;
    // Both ends are read before the array is allocated, so an empty list throws with nothing
    // allocated and base unchanged.
    const double startX = L[1];
    const double endX = L[-2];
    const int k = L.Count() / 2;
    TPoint* points = new TPoint[k > 0 ? k : 0];
    for (int p = 0; p < k; ++p) {
        // The array counts from 0 and the list from 1: p = 0 reads entries 1 and 2, p = 1 reads
        // entries 3 and 4.
        points[p].x = L[2 * p + 1];
        points[p].y = L[2 * p + 2];
    }
    base.startX = startX;
    base.endX = endX;
    base.functionPointCount = k;
    base.functionPoints = points;
}

double LineValueAt(double x1, double x2, double x, const COneBasedNumericArray<double>* ds0,
                   TMessageList& messages) {
    const double w1 = Fitted(ds0, Round(x1), x1, messages);
    const double w2 = Fitted(ds0, Round(x2), x2, messages);
    // Needs x1 and x2 to differ. Heights 10 at x1 = 5 and 20 at x2 = 15 give 10 + 10 * 3 / 10 = 13
    // at x = 8.
    return w1 + (w2 - w1) * (x - x1) / (x2 - x1);
}

const BaseLineBuilders& DefaultBaseLineBuilders() {
    // The entries must follow the field order of BaseLineBuilders. All fields have the same type,
    // so two swapped builders would still compile.
    static const BaseLineBuilders builders{TangentBuilder, StraightBuilder, CurvedBuilder, CurvedManualBuilder,
                                           SpecialBuilder};
    return builders;
}

// Walks the peaks run by run, retrying a run until it is stored or its first peak is dropped, then
// removes the dropped peaks and repairs overlaps. The input list stays as it is, since the work is
// done on a copy, and out is assigned only at the very end.
void BLineRuns(const BaseLineBuilders& builders, CTrelEvaluation& context,
               const COneBasedNumericArray<double>* ds0, const COneBasedNumericArray<double>* ds1,
               const TSubstanceList* substances, const TResultList* limited, int traceFlags,
               TResultList*& out, TMessageList& messages, TDebugList& debug, double ustep) {
    const bool trace = (traceFlags & TraceBLine) != 0;
    const int n = Checked(ds0).Count();
    const Curve& d0 = *ds0;
    const int h = context.HWFIL;
    ResultListGuard work(peaks::CopyResults(limited));
    TResultList& P = *work;
    const int N = P.Count();

    // Heights of the feet, fitted on the computed part of the curve.
    for (TResult& r : P) {
        auto clampCentre = [&](double x) {
            // Only the centre of the fit is moved into the range h + 2 to n - h + 1; the height is
            // still read at the unclamped limit. With n = 100 and h = 5 the centres run from 7 to
            // 96.
            int c = Round(x);
            if (c < h + 2) c = h + 2;
            if (c > n - h + 1) c = n - h + 1;
            return c;
        };
        FitLocalValue(clampCentre(r.limitXFrontCoarse), ds0, r.limitYFrontCoarse, messages,
                      r.limitXFrontCoarse);
        FitLocalValue(clampCentre(r.limitXRearCoarse), ds0, r.limitYRearCoarse, messages,
                      r.limitXRearCoarse);
    }

    auto typeOf = [&](int k) { return SubstanceOfPeak(debug, substances, P[k]).baseLineType; };
    // The last peak of the run that starts at i.
    auto runEnd = [&](int t, int i) {
        // Types 1, 3 and 5 extend the run while the last peak's rear mode is 2 or -2, without
        // looking at the next peak's type. Other types need the same type and a next substance
        // listed as fused by the first one. Testing j < N first keeps j + 1 inside the list.
        int j = i;
        if (FollowsRearModes(t)) {
            while (j < N && std::abs(P[j].limitModeRear) == 2) ++j;
        } else {
            const TSubstance& first = SubstanceOfPeak(debug, substances, P[i]);
            while (j < N && typeOf(j + 1) == t && ListsFusedIon(first, P[j + 1].substanceName)) ++j;
        }
        return j;
    };

    // Dropped peaks are only noted here and removed after the loop, so i, j and the positions in P
    // stay valid meanwhile.
    TPositionList removal;
    ListPtr list;
    // Peaks whose shared front the store of the previous run turned into
    // +-1: the previous peak still shares its rear with them, so dropping
    // such a peak must free that rear as well.
    std::vector<bool> frontWasShared(static_cast<std::size_t>(N) + 1, false);
    int i = 1;
    while (i <= N) {
        int t = typeOf(i);
        int j = runEnd(t, i);
        // Each pass tries one combination of type and run end. It ends because a retry either
        // shortens the run or changes the type to 1, and a single peak of type 1 without a line is
        // dropped.
        for (;;) {
            // Limits of the run by its type.
            const TSubstance& si = SubstanceOfPeak(debug, substances, P[i]);
            double x1 = 0.0;
            double x2 = 0.0;
            int mf = 0;
            int mr = 0;
            // ref is the peak whose maximum is fitted for the builder; only the even special types
            // move it to the end of the run.
            int ref = i;
            if (t == 1 || t == 3 || t == 5) {
                x1 = P[i].limitXFrontCoarse;
                x2 = P[j].limitXRearCoarse;
                mf = P[i].limitModeFront;
                mr = P[j].limitModeRear;
            } else if (t == 2 || t == 4 || t == 6) {
                // A side without a manual limit uses the automatic one: an
                // unset limit holds 0, which would turn the base around.
                const TSubstance& sj = SubstanceOfPeak(debug, substances, P[j]);
                // The start comes from the first peak's substance and the end from the last one's,
                // so each side can be manual or automatic on its own.
                x1 = si.startSet != 0 ? si.manualStart : P[i].limitXFrontCoarse;
                x2 = sj.endSet != 0 ? sj.manualEnd : P[j].limitXRearCoarse;
                mf = P[i].limitModeFront;
                mr = P[j].limitModeRear;
            } else if (IsSpecialType(t)) {
                // Both limits and both modes come from this single peak, even when the run is
                // longer: for a run 3 to 5, type 7 uses peak 3 and type 8 uses peak 5.
                ref = IsFrontSpecialType(t) ? i : j;
                x1 = P[ref].limitXFrontCoarse;
                x2 = P[ref].limitXRearCoarse;
                mf = P[ref].limitModeFront;
                mr = P[ref].limitModeRear;
            }
            // The whole part is compared, so a fraction above the upper bound survives. With n =
            // 100 and h = 5, x1 = 6.9 becomes 7 and x2 = 97.2 becomes 96, while x2 = 96.8 stays.
            if (IntPart(x1) < h + 2) x1 = h + 2;
            if (IntPart(x2) > n - h + 1) x2 = n - h + 1;
            const double y1 = Fitted(ds0, Round(x1), x1, messages);
            const double y2 = Fitted(ds0, Round(x2), x2, messages);
            double xpeak = 0.0;
            double ypeak = 0.0;
            FitLocalExtremum(P[ref].peakXCoarse, ds0, xpeak, ypeak, messages);
            if (trace) TraceLine(debug, u"i,BaseType,x1,x2= %s", i, t, x1, x2);
            // An unknown type ends the whole stage, not just this run: out is left unassigned, and
            // the runs already stored are lost with the working copy.
            if (t < 1 || t > 14) {
                AddMessageValues(messages, trel::kMessageError, 20001, t);
                return;
            }

            // Filled by position, so the values must follow the field order of BaseLineRun. A new
            // record per pass keeps drop and a changed maximum from leaking into the next try.
            BaseLineRun run{context, ds0,  ds1, substances, traceFlags, messages, debug, ustep, t,
                            P[i].substanceName, x1, x2, y1, y2, mf, mr, xpeak, ypeak};
            list.reset();
            if (t == 1) {
                list.reset(Build(builders.tangent, run));
            } else if (t == 2) {
                list.reset(Build(builders.straight, run));
            } else if (t == 3 || t == 5) {
                list.reset(Build(builders.curved, run));
            } else if (t == 4 || t == 6) {
                list.reset(Build(builders.curvedManual, run));
            } else {
                list.reset(Build(builders.special, run));
            }
            // The maximum taken back here is stored only for a run of one peak; in longer runs
            // each peak gets its own fit.
            if (t == 4 || t == 6 || IsSpecialType(t)) {
                xpeak = run.xpeak;
                ypeak = run.ypeak;
            }

            auto eliminate = [&]() {
                if (trace)
                    TraceLine(debug, u"BLine, no baseline possible, peak eliminated: {x1,x2}= %s", x1, x2);
                // A neighbour that shared a limit with the dropped peak no longer has a partner
                // there, so its mode on that side becomes 1.
                if ((std::abs(P[i].limitModeFront) == 2 || frontWasShared[i]) && i > 1) P[i - 1].limitModeRear = 1;
                if (std::abs(P[i].limitModeRear) == 2 && i < N) P[i + 1].limitModeFront = 1;
                // Only the first peak of the run is dropped. The others are grouped afresh from i
                // + 1.
                removal.AppendTo(i);
                i = i + 1;
            };
            auto shorten = [&]() {
                // j is lowered before the message, so the warning names the new end. The peak cut
                // off is not lost: the next run starts at j + 1.
                j = j - 1;
                AddMessageValues(messages, trel::kMessageWarning, 10003, P[i].substanceName, i, j);
            };

            // Types 2 and 7 to 14 get no second try: without a line the first peak is dropped at
            // once, with no shorter run and no tangent.
            if (t == 2 || IsSpecialType(t)) {
                if (!list) {
                    eliminate();
                    break;
                }
                if (i < j) {
                    FlatPointList& L = *list;
                    auto above = [&](int x) { return d0[x] - PolylineValueAt(&L, x); };
                    if (IsSpecialType(t)) {
                        // The run's maximum end climbs to the highest point
                        // above its base.
                        const bool front = IsFrontSpecialType(t);
                        // The search starts at the peak opposite to the reference peak, the last
                        // one for front types, and moves at most one position per pass. Heights
                        // above the base of 5, 7, 9, 8 at 40 to 43 lead from 40 to 42, where it
                        // stays.
                        int m = front ? P[j].peakXCoarse : P[i].peakXCoarse;
                        for (int pass = 1; pass <= 4; ++pass) {
                            // Keeps m - 1 and m + 1 clear of the curve's margins. Once m is
                            // outside, the remaining passes change nothing.
                            if (!(h < m && m < n - h)) continue;
                            if (Lt(above(m), above(m + 1))) m = m + 1;
                            if (Lt(above(m), above(m - 1))) m = m - 1;
                        }
                        if (front) {
                            // Only the x of the end point moves; its height in the list stays as
                            // built.
                            L[-2] = m;
                        } else {
                            L[1] = m;
                        }
                    }
                    // The line is later cut at these limits, so neighbours must agree on them or
                    // their parts would gap or overlap. Limits 20.4 and 21.0 both become 20.7.
                    for (int k = i; k < j; ++k) {
                        if (!Eq(P[k].limitXRearCoarse, P[k + 1].limitXFrontCoarse)) {
                            const double mean = (P[k].limitXRearCoarse + P[k + 1].limitXFrontCoarse) * 0.5;
                            P[k].limitXRearCoarse = mean;
                            P[k + 1].limitXFrontCoarse = mean;
                        }
                    }
                }
            } else {
                // The order of the tests sets the fall-back. A type 3 run of peaks 2 to 4 that
                // never gets a line is tried as 2 to 4, 2 to 3 and 2 alone, then as type 1, and
                // peak 2 is dropped only when that fails too.
                if (!list) {
                    // Manual limits the builder refused cost this peak only.
                    if (run.drop) {
                        eliminate();
                        break;
                    }
                    if (i < j) {
                        shorten();
                        continue;
                    }
                    if (t == 1) {
                        eliminate();
                        break;
                    }
                    AddMessageValues(messages, trel::kMessageWarning, 10008, P[i].substanceName);
                    t = 1;
                    // The run end is worked out again, because the earlier shortening belonged to
                    // the curved base and types 4 and 6 group peaks by another rule.
                    j = runEnd(1, i);
                    continue;
                }
                if (i < j) {
                    // A line shared by several peaks must reach over the coarse maximum of each of
                    // them; otherwise the run is shortened. A single peak is not tested.
                    const double firstX = (*list)[1];
                    const double lastX = (*list)[-2];
                    bool covers = true;
                    for (int k = i; k <= j && covers; ++k)
                        covers = Le(firstX, P[k].peakXCoarse) && Le(P[k].peakXCoarse, lastX);
                    if (!covers) {
                        shorten();
                        continue;
                    }
                }
            }

            // Store the base line in the run's peaks.
            const FlatPointList& L = *list;
            // Matters for the odd special types, where mr was read from the first peak and not
            // from the last.
            P[j].limitModeRear = mr;
            // A shortened run can leave the next peak marked as sharing its front with this one,
            // although it will now start a run of its own. The flag lets eliminate still find that
            // link.
            if (j < N && std::abs(P[j + 1].limitModeFront) == 2) {
                P[j + 1].limitModeFront = Sign(P[j + 1].limitModeFront, -1);
                frontWasShared[j + 1] = true;
            }
            if (i == j) {
                TResult& r = P[i];
                r.baseLineType = t;
                r.maxPeakX = xpeak;
                r.maxPeakY = ypeak;
                // The copied record may hold older points, which have to be freed before
                // MakeBaseLine replaces the pointer.
                ReleasePoints(r.baseLine);
                MakeBaseLine(r.baseLine, &L);
            } else {
                // Each peak gets the part of the run's line between its own
                // limits (the run's ends for the first and the last peak),
                // so its points stay in ascending x.
                for (int k = i; k <= j; ++k) {
                    TResult& r = P[k];
                    r.baseLineType = t;
                    ReleasePoints(r.baseLine);
                    // A line from 10 to 30 under two peaks that meet at 18.5 is stored as 10 to
                    // 18.5 and 18.5 to 30.
                    const double from = k == i ? L[1] : r.limitXFrontCoarse;
                    const double to = k == j ? L[-2] : r.limitXRearCoarse;
                    MakeBaseLinePart(r.baseLine, L, from, to);
                    FitLocalExtremum(r.peakXCoarse, ds0, r.maxPeakX, r.maxPeakY, messages);
                }
            }
            if (trace) {
                TraceText(debug, u"Baseline (points): ");
                if (L.Count() == 0) TraceText(debug, u"Baseline = NULL");
                for (int p = 1; p + 1 <= L.Count(); p += 2) TraceLine(debug, u"Point (x/y) = %s", L[p], L[p + 1]);
            }
            i = j + 1;
            break;
        }
    }
    list.reset();

    // Peaks on either side of a dropped one become neighbours here, so the overlap pass below has
    // to run on this list and not on P.
    ResultListGuard output(peaks::WithoutPositions(work.Get(), removal));
    work.Reset();
    if (trace) TraceList(debug, u"BLine Mid3: ", output.Get());

    // Neighbouring tangent base lines that overlap meet at one point: the
    // lowest point of the curve in the overlap, or its middle.
    TResultList& Q = *output;
    const int M = Q.Count();
    for (int k = 1; k <= M - 1; ++k) {
        TResult& A = Q[k];
        TResult& B = Q[k + 1];
        // Pairs are handled from front to rear, and each test sees the ends that earlier repairs
        // have already moved.
        if (!(A.baseLineType == 1 && B.baseLineType == 1 && Gt(A.baseLine.endX, B.baseLine.startX)))
            continue;
        // s and e widen the pair to all peaks joined to it by shared limits, because their parts
        // belong to one line and must be tilted together.
        int s = k;
        while (s > 1 && std::abs(Q[s].limitModeFront) == 2 && std::abs(Q[s - 1].limitModeRear) == 2) --s;
        int e = k + 1;
        while (e < M && std::abs(Q[e + 1].limitModeFront) == 2 && std::abs(Q[e].limitModeRear) == 2) ++e;
        // The outer ends and their heights are read before anything changes. They stay fixed, and
        // the two lines turn about them.
        const double xs = Q[s].baseLine.startX;
        const double xe = Q[e].baseLine.endX;
        const double a = A.baseLine.endX;
        const double b = B.baseLine.startX;
        const double ys = BaselineValueAt(A.baseLine, xs);
        const double ya = BaselineValueAt(A.baseLine, a);
        const double yb = BaselineValueAt(B.baseLine, b);
        const double ye = BaselineValueAt(B.baseLine, xe);
        double x = 0.0;
        // An overlap wider than 1 holds at least one whole position: for b = 20.3 and a = 24.8 the
        // lowest of 21 to 24 is taken, the first one on a tie. For b = 20.3 and a = 21.1 the
        // middle, 20.7, is used.
        if (Gt(a - b, 1)) {
            int best = CeilToInt(b);
            for (int p = best + 1; p <= FloorToInt(a); ++p)
                if (Lt(d0[p], d0[best])) best = p;
            x = best;
        } else {
            x = (a + b) * 0.5;
        }
        const int f = FloorToInt(x);
        // The meeting point lies on the curve, interpolated between two positions: heights 5 at 20
        // and 7 at 21 give 6.4 at 20.7. The point f + 1 is read even when x is whole.
        const double y = d0[f] + (x - f) * (d0[f + 1] - d0[f]);
        // Set before the loops, which copy these ends into the first or last stored point.
        A.baseLine.endX = x;
        B.baseLine.startX = x;
        for (int p = s; p <= k; ++p) {
            TBaseLine& base = Q[p].baseLine;
            if (base.functionPoints == nullptr || base.functionPointCount < 1) continue;
            base.functionPoints[base.functionPointCount - 1].x = base.endX;
            for (int q = 0; q < base.functionPointCount; ++q) {
                TPoint& pt = base.functionPoints[q];
                // Puts each point on the line from (xs, ys) to (x, y). From (10, 2) to (20, 6), a
                // point at 15 gets height 4.
                pt.y = ys + (pt.x - xs) * (y - ys) / (x - xs);
            }
        }
        for (int p = k + 1; p <= e; ++p) {
            TBaseLine& base = Q[p].baseLine;
            if (base.functionPoints == nullptr || base.functionPointCount < 1) continue;
            base.functionPoints[0].x = base.startX;
            for (int q = 0; q < base.functionPointCount; ++q) {
                TPoint& pt = base.functionPoints[q];
                // The same for the rear side, from (x, y) to (xe, ye). At pt.x = x both formulas
                // give y, which makes the two lines meet.
                pt.y = y + (pt.x - x) * (ye - y) / (xe - x);
            }
        }
        if (trace) TraceLine(debug, u"BLine: base changed: {i,{x2,y2},{x3,y3}}->{x,y}: %s", k, a, ya, b, yb, x, y);
    }
    if (trace) TraceList(debug, u"BLine Out: ", output.Get());
    out = output.Release();
}

void BLineWith(const BaseLineBuilders& builders, CTrelEvaluation& context,
               const COneBasedNumericArray<double>* ds0, const COneBasedNumericArray<double>* ds1,
               const TSubstanceList* substances, const TResultList* peaks, int traceFlags,
               TResultList*& out, TMessageList& messages, TDebugList& debug, double ustep) {
    const bool trace = (traceFlags & TraceBLine) != 0;
    const int n = Checked(ds0).Count();
    if (trace) TraceList(debug, u"BLine In: ", peaks);
    // The guessed feet are needed only as input to CheckLimitPoints, so this list is released
    // before the runs are built.
    ResultListGuard guessed(GuessFeet(context, peaks, n, trace, debug, ustep));
    if (trace) TraceList(debug, u"BLine Mid1: ", guessed.Get());
    ResultListGuard limited;
    CheckLimitPoints(debug, context, ds0, ds1, guessed.Get(), substances, traceFlags, limited.Slot(),
                     messages);
    if (trace) TraceList(debug, u"BLine Mid2: ", limited.Get());
    guessed.Reset();
    BLineRuns(builders, context, ds0, ds1, substances, limited.Get(), traceFlags, out, messages, debug,
              ustep);
}

void BLine(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
           const COneBasedNumericArray<double>* ds1, const TSubstanceList* substances,
           const TResultList* peaks, int traceFlags, TResultList*& out, TMessageList& messages,
           TDebugList& debug, double ustep) {
    BLineWith(DefaultBaseLineBuilders(), context, ds0, ds1, substances, peaks, traceFlags, out,
              messages, debug, ustep);
}
