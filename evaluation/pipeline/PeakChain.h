// The steps of the peak chain as the drivers call them (EvaluatePeaks,
// DoTrel). Each step leaves its input list unchanged, works on deep copies and
// hands a new list to its caller, who releases it with DeleteResults (or
// DeleteSubstances, DeleteOutputs). Out arguments are null on entry.
//
// Positions are one-based indices into the smoothed curve ds0 (fractional
// where they are doubles); ds1 is its first derivative per point step;
// substances are in index units (as GetSubSpecs leaves them) unless said
// otherwise.
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"
#include "evaluation/pipeline/EvaluationContext.h"

// The error of a fused-ion name that names no substance of the list; its two
// parameters are the substance's name and the unknown name.
const int UnknownFusedIonMessage = 20018;

// The warning of manual limits (straight or curved manual base, types 2, 4
// and 6) that end before they start or enclose no point of the curve; its
// one parameter is the substance's name. The peak is dropped.
const int ManualLimitsMessage = 10013;

// Converts a copy of the substances (x units) to index units of a curve of
// len points. out is written only when the conversion succeeds; on a fused-ion
// failure it stays null (20003 recorded for a name of another base-line type,
// UnknownFusedIonMessage for a name of no substance): nothing is evaluated.
void GetSubSpecs(CTrelEvaluation& context, const TSubstanceList* substances, int len,
                 int traceFlags, TSubstanceList*& out, TMessageList& messages, TDebugList& debug,
                 double ustart, double ustep);

// Inflexion pairs on ds1 recognised as substances; always a new list
// (possibly empty), sorted along the curve (SortResults).
void Detection(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds1,
               const TSubstanceList* substances, int traceFlags, TResultList*& out,
               TDebugList& debug);

// Fine inflexion points and peak maxima.
void RefineP(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
             const COneBasedNumericArray<double>* ds1, const TResultList* peaks, int traceFlags,
             TResultList*& out, TMessageList& messages, TDebugList& debug);

// Limit points and base lines; out stays null when it ends with 20001.
void BLine(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
           const COneBasedNumericArray<double>* ds1, const TSubstanceList* substances,
           const TResultList* peaks, int traceFlags, TResultList*& out, TMessageList& messages,
           TDebugList& debug, double ustep);

// Peak maxima above the sloping base.
void CorrectPeakMax(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds0,
                    const TResultList* peaks, int traceFlags, TResultList*& out,
                    TMessageList& messages, TDebugList& debug);

// Peak heights, areas and derivative spans.
void GetOutValues(const COneBasedNumericArray<double>* ds0,
                  const COneBasedNumericArray<double>* ds1, const TResultList* peaks,
                  TResultList*& out);

// Final plausibility checks: out holds the accepted peaks; names receives new
// copies of the names of substances whose failing peak shares a foot with a
// neighbour.
void CheckPeaks(const TResultList* peaks, const TSubstanceList* substances, int traceFlags,
                TResultList*& out, TNameList& names, TMessageList& messages, TDebugList& debug);

// One TOutput per peak, in x units: x = (i - 1) * ustep + ustart.
void BuildOutputs(const TResultList* peaks, TOutputList*& out, double ustart, double ustep);

// The steps as the drivers call them. The drivers take the real steps unless
// a test hands them others (to drive the chain through cases the real steps
// reach only with crafted curves).
struct PeakChainSteps {
    decltype(&GetSubSpecs) getSubSpecs = &GetSubSpecs;
    decltype(&Detection) detection = &Detection;
    decltype(&RefineP) refineP = &RefineP;
    decltype(&BLine) bLine = &BLine;
    decltype(&CorrectPeakMax) correctPeakMax = &CorrectPeakMax;
    decltype(&GetOutValues) getOutValues = &GetOutValues;
    decltype(&CheckPeaks) checkPeaks = &CheckPeaks;
    decltype(&BuildOutputs) buildOutputs = &BuildOutputs;
};
