// Debug lines of the evaluation library. Lines go only to the call's debug
// list (a vector of new[] wide texts that the list owns); nothing is written
// to a file.
//
// The drivers and the preprocessing write their lines when the whole trace
// word is above 0; single steps test one bit each (the Trace... constants).
#pragma once

#include <initializer_list>
#include <type_traits>
#include <vector>

#include "evaluation/api/EvaluationRecords.h"

// Bits of the trace word tested by single steps. (0x1 TraceSpikeElim and 0x2
// TraceSmooth are declared beside their routines.)
const int TraceDetection = 0x4;
const int TraceRecognition = 0x8;
const int TraceRefineP = 0x10;
const int TraceBLine = 0x20;
const int TraceCheckLimitPoints = 0x40;
const int TraceFindTan = 0x80;
const int TraceFitTan = 0x100;
const int TraceCheckTan = 0x200;
const int TraceCurvedBase0 = 0x800;
const int TraceCurvedBase1 = 0x1000;
const int TraceGetCurvedBase = 0x2000;
const int TraceGetFroRea = 0x4000;
const int TraceGetCurvedBaseMan = 0x10000;
const int TraceGetSpecBase = 0x20000;
const int TraceCorrectPeakMax = 0x40000;
const int TraceCheckPeaks = 0x80000;
const int TraceDoPSA = 0x100000;
const int TraceDoDC = 0x200000;
const int TraceDoAC2 = 0x400000;
const int TraceDoCVS = 0x800000;
const int TraceDoCPVS = 0x1000000;
const int TraceDoCPVS1 = 0x2000000;
const int TraceGetSubSpecs = 0x8000000;

// The numbers in the number text (16 significant digits, cut, three-digit
// exponent), joined by ", " in order, put in place of every "%s" of format;
// a new[] text. A null format is the empty text; a format without "%s" comes
// back unchanged. Ints are passed as doubles: a position 12 reads
// "1.200000000000000e+001".
char16_t* FormatTraceLine(const char16_t* format, const std::vector<double>& values);
char16_t* FormatTraceLine(const char16_t* format, std::initializer_list<double> values);

// The same with the numbers as separate arguments (ints or doubles).
template <class... V>
char16_t* FormatTraceLine(const char16_t* format, V... values) {
    static_assert((std::is_arithmetic_v<V> && ...), "trace lines take numbers only");
    return FormatTraceLine(format, {static_cast<double>(values)...});
}

// A new[] copy of text with its terminator; a null text gives the empty text
// (a debug line must never be null).
char16_t* DuplicateText(const char16_t* text);

// Appends line to the debug list, which takes it over; if the list cannot
// grow, the line is released before the exception leaves.
void PushLine(TDebugList& debug, char16_t* line);

// Appends a copy of a constant line.
inline void TraceText(TDebugList& debug, const char16_t* text) { PushLine(debug, DuplicateText(text)); }

// Appends FormatTraceLine(format, values...).
template <class... V>
void TraceLine(TDebugList& debug, const char16_t* format, V... values) {
    PushLine(debug, FormatTraceLine(format, values...));
}

// 19 lines per peak (the base line itself is not dumped). A null list throws
// "COneBasedArray::Count() invalid pointer"; an empty one appends nothing.
void DumpResults(TDebugList& debug, const TResultList* list);

// 9 lines per substance, then "fused ions:" and one line per fused ion when
// it has any. Null and empty lists as for DumpResults.
void DumpSubstances(TDebugList& debug, const TSubstanceList* list);
