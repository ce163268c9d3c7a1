// CPVS (technique "DoCPVS"): the pieces behind PreprocessCPVS and DoCPVS
// (declared with the other drivers in TechniqueDrivers.h).
//
// A CPVS curve is recorded over a sequence of stripping and plating ranges;
// at each change of range the signal jumps and relaxes. The preprocessing
// cuts the curve into segments that leave each jump out and cleans and
// pre-smooths every segment on its own. A substance then names a window of
// the preprocessed curve in which DoCPVS1 measures one signal above a
// horizontal base line.
//
// Positions are one-based.
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"

// The segments of curve y: rangeLimits holds the x positions (from the first
// point) at which the ranges change. Boundaries are floor(limit / ustep), then
// the point count; a first boundary at 10 or below is dropped. starts and ends
// receive one entry per segment; a segment begins at the top of the
// relaxation after a jump and the one before ends at the foot of the rise, so
// the rising flank between them belongs to no segment. Boundaries at most
// two positions apart share one point instead. Limits that do not lie on the
// curve throw the container's index texts. A null rangeLimits throws
// "COneBasedArray::Count() invalid pointer".
void CpvsSegmentLimits(const COneBasedNumericArray<double>& y,
                       const COneBasedNumericArray<double>* rangeLimits, double ustep,
                       COneBasedNumericArray<int>& starts, COneBasedNumericArray<int>& ends);

// Spike removal inside one segment s (n values, not changed). Points that
// stray from a 7-point quadratic smoothing of the segment, and short
// repetitions of one value near the front, are flagged; each run of fewer
// than 7 flagged points is replaced by the cubic through the two points
// before it and the two after it; then single spikes after the last flagged
// point are replaced by their neighbours' mean. cleaned receives a new array
// of n values, positions a new array of the flagged and replaced positions
// (1..n, ascending, each once). A run that ends one before the segment's
// last point is interpolated through three points before it and that last
// point (two support points behind it would coincide); a run without an
// unflagged point behind it keeps its values and is still reported. A repetition of four or more values among positions 3..50 leaves
// the segment unchanged with no positions. Segments of fewer than 4 points
// throw the container's index texts. Whatever the slots held is released.
void SpikeElimCPVS(const COneBasedNumericArray<double>* s, int traceFlags,
                   COneBasedNumericArray<double>*& cleaned, COneBasedNumericArray<int>*& positions,
                   TDebugList& debug);

// One CPVS window [start, end] (index units) of the preprocessed curve with
// base-line type 15 "Automatic", 16 "Manual", 17 "Automatic0" or 18
// "Manual0". result (null on entry) receives a new TResult, or stays null
// when the rounded window end does not lie above the rounded start. Another
// type records error 20014 and gives no result. Types 15 and 17 search the
// window for the first maximum and the first minimum after it (the window
// then ends there; base level that minimum for 15, 0 for 17); types 16 and 18
// cut the window at the curve's end and start it no earlier than point 1
// (base level the curve at the window end for 16, 0 for 18). A window of
// type 15 or 17 outside the curve throws the container's index text.
void DoCPVS1(int baseLineType, int traceFlags, TResult*& result, double start, double end,
             TMessageList& messages, TDebugList& debug, const COneBasedNumericArray<double>* curve);

// Releases a TResult made by DoCPVS1 (its name, its points, the record) and
// nulls the pointer; null is left alone.
void DeleteCpvsResult(TResult*& result);

// The window ends Umid and Tol of CPVS substances as seen on a mirrored x
// axis, after MirrorSubstancesX (which negates Umid and the manual limits
// but keeps Tol, a tolerance for the other techniques): Tol is negated too,
// and the two are exchanged when the start then lies above the end.
void MirrorCpvsWindows(TSubstanceList& substances);
