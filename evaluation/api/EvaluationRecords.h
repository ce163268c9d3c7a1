// Lists of evaluation records and the routines that copy, convert, filter,
// order and release them.
//
// Inside the library every list of records is a heap COneBasedArray of the
// record. The records themselves are plain structures that own their texts
// and point arrays, so copying one element-wise would share them: every copy
// made here is deep, and every list is released through its Delete routine,
// never by a plain delete. No routine here changes or frees its input list.
//
// A null list given to a conversion out, a filter or a release throws
// "COneBasedArray::Count() invalid pointer" (a plain const char* text, as
// the containers throw). The routines that build a new list store it in the
// out argument only when it is complete; on a throw nothing is leaked and the
// out argument is left as it was.
#pragma once

#include <vector>

#include "containers/OneBasedArray.h"
#include "evaluation/api/TrelEvaluation.h"

using TSubstanceList = COneBasedArray<TSubstance>;
using TResultList = COneBasedArray<TResult>;
using TOutputList = COneBasedArray<TOutput>;
// One-based positions (of peaks in a list, of spikes in a curve).
using TPositionList = COneBasedNumericArray<int>;
// The call's message list, debug list, and the names list of the peak checks
// (new[] texts owned by the list; released like the debug list).
using TMessageList = std::vector<MessageRecord*>;
using TDebugList = std::vector<char16_t*>;
using TNameList = std::vector<char16_t*>;

// ---- Deep copies of one record -------------------------------------------
// destination is overwritten, not released: give it a record that owns
// nothing (a default one, or one whose texts are owned elsewhere).

// name is copied (a null name becomes the empty text); fusedIons becomes a
// new array of new texts when fusedIonCount > 0, else null.
void CopySubstance(TSubstance& destination, const TSubstance& source);
// A null substanceName stays null; the base-line points are copied when
// functionPointCount > 0, else functionPoints is null (the count is kept).
void CopyResult(TResult& destination, const TResult& source);
// As CopyResult; with a point count of 0 or less the points are null and the
// count is set to 0.
void CopyOutput(TOutput& destination, const TOutput& source);

// ---- Lists ------------------------------------------------------------------

// A new list of deep copies of all elements in order; a null or empty input
// gives a new empty list.
void CopySubstances(const TSubstanceList* list, TSubstanceList*& out);

// A new list of count deep copies of array[0..count-1]; a null array or a
// count of 0 or less gives a new empty list.
void ConvertSubstancesIn(const TSubstance* array, int count, TSubstanceList*& out);

// A new[] array of deep copies of the list's elements and its count. An empty
// list writes nothing (the caller presets null and 0).
void ConvertResultsOut(const TResultList* list, TResult*& array, int& count);
// As ConvertResultsOut; an empty list sets count to 0 and leaves the array.
void ConvertOutputsOut(const TOutputList* list, TOutput*& array, int& count);

// Filters: a new list of deep copies of every element whose one-based
// position is not in positions (order and repetitions there do not matter).
void RemoveResults(const TResultList* list, const TPositionList* positions, TResultList*& out);
void RemoveOutputs(const TOutputList* list, const TPositionList* positions, TOutputList*& out);
// Keeps every substance whose name equals none of names, compared like
// _wcsicmp in the default locale (only A-Z fold to a-z).
void RemoveSubstancesByName(const TSubstanceList* list, const TNameList& names,
                            TSubstanceList*& out);

// Release of a list with everything its elements own; the pointer becomes
// null. A null list throws the Count text (these are called on existing lists
// only; check first where a list may be missing).
void DeleteSubstances(TSubstanceList*& list);
void DeleteResults(TResultList*& list);
void DeleteOutputs(TOutputList*& list);

// Release of the exported arrays of a DoEvalResult: each record's name and
// points (when its count is above 0), then the array; the pointer becomes
// null. A null array is left alone.
void FreeResultArray(int count, TResult*& array);
void FreeOutputArray(int count, TOutput*& array);

// ---- Order of peaks -----------------------------------------------------------

// True when lhs ends before rhs begins (lhs.inflexionXRearCoarse <
// rhs.inflexionXFrontCoarse), false when it ends after. When the two touch
// (equal) it throws "TResults.Smaller cannot compare lhs rhs:
// lhs.inflexionXRearCoarse == rhs.inflexionXFrontCoarse".
// Smaller throws and is no strict weak ordering: never hand it to a sort.
bool Smaller(const TResult& lhs, const TResult& rhs);

// Sorts a peak list into the order of Smaller: by inflexionXFrontCoarse, then
// inflexionXRearCoarse (a strict weak ordering that never throws), then
// checks each pair of neighbours with Smaller, so two peaks that touch at one
// inflexion index still end the evaluation with Smaller's text. For peaks
// that do not overlap this is exactly the order Smaller defines. A null list
// throws "COneBasedArray::Sort() invalid pointer".
void SortResults(TResultList* list);
