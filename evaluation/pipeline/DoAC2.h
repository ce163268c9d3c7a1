// The pieces of the AC2 driver (technique 5) that its tests run on their
// own. DoAC2 itself is declared in TechniqueDrivers.h.
//
// An AC2 signal is a pair of lobes, above its base in front of the peak
// voltage and below it behind; its running integral is an ordinary peak.
// Positions are one-based indices of the smoothed curve s; x = (i - 1) ustep
// + ustart.
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"

// Value at k of the chord of c between the positions a and b.
double ChordValueAt(const COneBasedNumericArray<double>& c, int k, int a, int b);

// The level of the signal's flat parts: the mean of d0 over the first longest
// run of positions where |d1| is at most max |d1| / 25, when that run spans
// more than N / 15 points (N // 15, at 15 digits); else 0.
double Ac2Offset(const COneBasedNumericArray<double>& d0, const COneBasedNumericArray<double>& d1);

// The three refinements of an automatic base from an to ao on s (positions
// changed in place); a is the lowest position the start may take, N the
// curve's last. Widening and tangency run at most 9 passes each while ao - an
// >= 5. The cuts move the ends in past points that lie beyond the chord, up to
// 40 % of the way to the peak position v, the first point at or past that
// mark included.
void WidenBase(const COneBasedNumericArray<double>& s, int a, int& an, int& ao);
void TangentBase(const COneBasedNumericArray<double>& s, int a, int& an, int& ao);
void CutBase(const COneBasedNumericArray<double>& s, double v, int& an, int& ao);

// What the lobe measurement made of one output.
enum class LobeVerdict {
    Kept,          // measured
    NoLobes,       // no front maximum or rear minimum in its window: dropped silently
    NotStraddling  // the lobes do not lie on both sides of the base: dropped with 10010
};

// Measures the lobe pair of one output on s: o0, v0, h0 are the index
// positions of its base start, peak and base end as the chain found them (the
// lobe windows); the output's current base voltages give the base chord.
// Sets peakHeight (front maximum minus rear minimum), diffFirstDeriv, peakArea
// (both lobes, in x units) and the two-point base line. extended and
// negatedExtended are s and -s followed by 12 zeros.
LobeVerdict MeasureLobes(const COneBasedNumericArray<double>& s,
                         const COneBasedNumericArray<double>& extended,
                         const COneBasedNumericArray<double>& negatedExtended, TOutput& o, double o0,
                         double v0, double h0, double ustart, double ustep);

// Steps after the integral evaluation: every output's base refined (type 1,
// against the lower limit carried from the peak before) and its lobes
// measured on s, the peaks that fail dropped, then those below the Ithr of
// their substance in substances (10011). chain is the list the peaks were
// found with (types, names). keptResults and keptOutputs receive new lists.
void EvaluateLobePairs(const COneBasedNumericArray<double>& s, const TResultList& results,
                       TOutputList& outputs, const TSubstanceList& chain,
                       const TSubstanceList& substances, double ustart, double ustep, int traceFlags,
                       TResultList*& keptResults, TOutputList*& keptOutputs, TMessageList& messages,
                       TDebugList& debug);
