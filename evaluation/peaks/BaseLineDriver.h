// The base-line driver: BLine (declared with the chain steps in PeakChain.h)
// guesses and corrects the feet of every peak, groups neighbouring peaks that
// share one base line into runs, builds each run's base line with the builder
// of its base-line type, checks it, stores it and drops the peaks that get
// none; a last pass repairs overlapping tangent base lines.
//
// The builders are reached through BaseLineBuilders, so that tests can hand
// BLine scripted builders. A curved base (types 3 to 6) that cannot be built
// makes BLine shorten the run or fall back to the tangent base line (warning
// 10008); manual limits that a builder refuses drop the peak instead.
#pragma once

#include <functional>

#include "evaluation/peaks/SpecialBase.h"
#include "evaluation/pipeline/PeakChain.h"

// ---- Whole positions of fractional ones -------------------------------------
// ceil, floor and the integer part (towards zero) as ints; NaN gives 0 and
// values beyond the int range saturate, like Round.
int CeilToInt(double x);
int FloorToInt(double x);
int IntPart(double x);

// ---- Helpers of the driver ----------------------------------------------------

// Deep copies of the peaks with guessed feet (limitXFrontCoarse,
// limitXRearCoarse, both modes 1) from each peak's shape; n is the number of
// points of the curve. The caller releases the new list.
TResultList* GuessFeet(CTrelEvaluation& context, const TResultList* peaks, int n, bool trace,
                       TDebugList& debug, double ustep);

// base = the flat point list as a TBaseLine (startX the first x, endX the last
// x, a new array of its points). The record's previous points are overwritten,
// not released. An empty list throws "COneBasedArray::ConvertNegativeIndex()
// Cannot take positions: index out of range".
void MakeBaseLine(TBaseLine& base, const FlatPointList* list);

// Value at x of the straight line through the fitted ds0 values at x1 and x2.
double LineValueAt(double x1, double x2, double x, const COneBasedNumericArray<double>* ds0,
                   TMessageList& messages);

// ---- The builders ---------------------------------------------------------------

// Everything a builder may read about the run it builds for.
struct BaseLineRun {
    CTrelEvaluation& context;
    const COneBasedNumericArray<double>* ds0;
    const COneBasedNumericArray<double>* ds1;
    const TSubstanceList* substances;
    int traceFlags;
    TMessageList& messages;
    TDebugList& debug;
    double ustep;
    int type;              // the run's base-line type
    const char16_t* name;  // substance name of the run's first peak
    double x1;             // limits after the margin clamp
    double x2;
    double y1;             // fitted ds0 values at the limits
    double y2;
    int modeFront;         // the run's modes
    int modeRear;
    double xpeak;          // fitted maximum of the run's reference peak
    double ypeak;
    // Set by a builder that refuses the run's limits themselves (manual
    // limits enclosing no point): the peak is dropped without a fall-back.
    bool drop = false;
};

// Each builder returns a new flat point list (owned by the caller), or null
// when it finds no base line. The builders of types 4, 6 and 7..14 also set
// the run's maximum (xpeak, ypeak).
struct BaseLineBuilders {
    // Type 1.
    std::function<FlatPointList*(BaseLineRun&)> tangent;
    // Type 2.
    std::function<FlatPointList*(BaseLineRun&)> straight;
    // Types 3 and 5 (GetCurvedBase).
    std::function<FlatPointList*(BaseLineRun&)> curved;
    // Types 4 and 6 (GetCurvedBaseMan).
    std::function<FlatPointList*(BaseLineRun&)> curvedManual;
    // Types 7 to 14 (GetSpecBase).
    std::function<FlatPointList*(BaseLineRun&)> special;
};

// FindTan, the straight line through the limits, GetCurvedBase,
// GetCurvedBaseMan and GetSpecBase. The two manual builders (straight and
// curved) refuse limits that enclose no point of the curve with warning
// ManualLimitsMessage (10013) and drop the peak.
const BaseLineBuilders& DefaultBaseLineBuilders();

// BLine with the given builders (an empty entry builds no list).
void BLineWith(const BaseLineBuilders& builders, CTrelEvaluation& context,
               const COneBasedNumericArray<double>* ds0, const COneBasedNumericArray<double>* ds1,
               const TSubstanceList* substances, const TResultList* peaks, int traceFlags,
               TResultList*& out, TMessageList& messages, TDebugList& debug, double ustep);

// The run stage of BLine alone: from the peaks as CheckLimitPoints leaves
// them (feet heights not yet set) to the output list, repair included. For
// tests that script the limit points.
void BLineRuns(const BaseLineBuilders& builders, CTrelEvaluation& context,
               const COneBasedNumericArray<double>* ds0, const COneBasedNumericArray<double>* ds1,
               const TSubstanceList* substances, const TResultList* limited, int traceFlags,
               TResultList*& out, TMessageList& messages, TDebugList& debug, double ustep);
