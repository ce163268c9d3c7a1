// The public interface of libTrelEvaluation: the evaluation records, the two
// result classes and the exported functions.
//
// Every array a result points to is allocated by this library and released
// only by FreeDoEvalResult / FreeDoSmoothResult. Wide texts are
// null-terminated UTF-16 (char16_t) allocated with new[]; a record owns every
// text and point array it points to. The records are plain structures: the
// bridge compiles these same declarations, so field order and widths are the
// interface.
//
// Threads: DoEval and DoSmooth keep their state to themselves and may run on
// many threads at once. The one process-wide thing they use is the message
// catalogue of TrelCommonDLL, read when their messages become texts;
// InitMessages may replace it meanwhile (see TrelCommonDLL.h).
#pragma once

// Relative includes: the installed copy below include/trel/ finds its
// neighbours the same way.
#include "../../common/TrelCommonDLL.h"
#include "../../platform/export.h"

// One point of a base line.
struct TPoint {
    double x = 0.0;  // index units inside TResult, the caller's x units inside TOutput
    double y = 0.0;
};

// The base line of one peak.
struct TBaseLine {
    double startX = 0.0;
    double endX = 0.0;
    TPoint* functionPoints = nullptr;  // new[] array; null when the count is below 1
    int functionPointCount = 0;
};

// One substance to look for, in the caller's x units (a converted copy holds
// index units, see GetSubSpecs).
struct TSubstance {
    char16_t* name = nullptr;        // the caller passes a text, possibly empty
    double Umid = 0.0;               // expected peak position
    double Tol = 0.0;                // tolerance of Umid
    double WMin = 0.0;               // minimum peak width
    double WMax = 0.0;               // maximum peak width
    double Ithr = 0.0;               // minimum peak height
    int baseLineType = 1;            // BaseLineType code 1..18
    int singleBase = 0;              // 1 forces a single base line
    char16_t** fusedIons = nullptr;  // new[] array of new[] names; null when the count is 0
    int fusedIonCount = 0;
    double manualStart = 0.0;
    double manualEnd = 0.0;
    double slope1 = 0.0;
    double slope2 = 0.0;
    int startSet = 0;
    int endSet = 0;
    int slope1Set = 0;
    int slope2Set = 0;
};

// One peak of one substance; x-like fields are one-based positions in the
// evaluated curve (fractional where they are doubles).
struct TResult {
    char16_t* substanceName = nullptr;
    int inflexionXFrontCoarse = 0;
    int inflexionXRearCoarse = 0;
    double inflexionXFrontFine = 0.0;
    double inflexionXRearFine = 0.0;
    double inflexionYFrontFine = 0.0;  // first derivative per point step
    double inflexionYRearFine = 0.0;
    int peakXCoarse = 0;
    double peakYCoarse = 0.0;
    int limitModeFront = 0;
    int limitModeRear = 0;
    double limitXFrontCoarse = 0.0;
    double limitXRearCoarse = 0.0;
    double limitYFrontCoarse = 0.0;
    double limitYRearCoarse = 0.0;
    TBaseLine baseLine;                // x in index units
    int baseLineType = 1;
    double maxPeakX = 0.0;
    double maxPeakY = 0.0;
    double peakHeight = 0.0;
    double peakArea = 0.0;
    double diffFirstDeriv = 0.0;
};

// One peak in the caller's x units.
struct TOutput {
    char16_t* substanceName = nullptr;
    double baseStartVoltage = 0.0;
    double peakVoltage = 0.0;
    double baseEndVoltage = 0.0;
    double peakY = 0.0;
    double peakHeight = 0.0;
    double peakArea = 0.0;
    double diffFirstDeriv = 0.0;
    TPoint* baseLineFunctionPoints = nullptr;  // null when the count is below 1
    int baseLineFunctionPointCount = 0;
};

// Result of DoEval. An array is null with count 0 when the evaluation
// produced no list; smoothedData and spikes are zero-length (not null) for a
// list that exists but is empty.
class TREL_EXPORT DoEvalResult {
public:
    DoEvalResult(TResult* results, int resultsNumber, TOutput* outputs, int outputsNumber,
                 double* smoothedData, int smoothedDataNumber, int* spikes, int spikesNumber,
                 MessageText* messages, int messagesNumber, char16_t** debug, int debugNumber,
                 int aborted);
    // Field-wise, no deep copy.
    DoEvalResult& operator=(const DoEvalResult& other);

    TResult* GetResults();
    int GetResultsNumber();
    TOutput* GetOutputs();
    int GetOutputsNumber();
    double* GetSmoothedData();
    int GetSmoothedDataNumber();
    int* GetSpikes();  // one-based positions
    int GetSpikesNumber();
    MessageText* GetMessages();
    int GetMessagesNumber();
    char16_t** GetDebug();
    int GetDebugNumber();
    int HasAborted();  // 1 when a message of type 1 was recorded

    TResult* results;
    int resultsNumber;
    TOutput* outputs;
    int outputsNumber;
    double* smoothedData;
    int smoothedDataNumber;
    int* spikes;
    int spikesNumber;
    MessageText* messages;
    int messagesNumber;
    char16_t** debug;
    int debugNumber;
    int aborted;
};

// Result of DoSmooth, same conventions.
class TREL_EXPORT DoSmoothResult {
public:
    DoSmoothResult(double* despikedSmoothedData, int despikedSmoothedDataNumber, int* spikes,
                   int spikesNumber, MessageText* messages, int messagesNumber, char16_t** debug,
                   int debugNumber, int aborted);
    DoSmoothResult& operator=(const DoSmoothResult& other);

    double* GetDespikedSmoothedData();
    int GetDespikedSmoothedDataNumber();
    int* GetSpikes();
    int GetSpikesNumber();
    MessageText* GetMessages();
    int GetMessagesNumber();
    char16_t** GetDebug();
    int GetDebugNumber();
    int HasAborted();

    double* despikedSmoothedData;
    int despikedSmoothedDataNumber;
    int* spikes;
    int spikesNumber;
    MessageText* messages;
    int messagesNumber;
    char16_t** debug;
    int debugNumber;
    int aborted;
};

extern "C" {

// Full evaluation of one curve: y holds n values at equidistant x from ustart
// to uend. technique 1..7 ("DoTrel", "DoCVS", "DoCPVS", "DoCP", "DoAC2",
// "DoDC", "DoPSA"); second holds the range limits of "DoCPVS"; options bit 0
// inverts the rule that mirrors y on a falling x axis; traceFlags above 0
// turns on the drivers' debug lines, single bits those of single steps.
// Inputs stay the caller's; null arrays are allowed with a count of 0.
// Always returns a new result; release it with FreeDoEvalResult.
TREL_EXPORT DoEvalResult* DoEval(int technique, const double* y, int n, double ustart, double uend,
                                 TSubstance* substances, int nSubstances, const double* second,
                                 int nSecond, int preSmoothLevel, int options, int traceFlags);

// Spike removal and smoothing only, with the preprocessing of the technique.
TREL_EXPORT DoSmoothResult* DoSmooth(int technique, const double* y, int n, double ustep,
                                     const double* second, int nSecond, int preSmoothLevel,
                                     int traceFlags);

// Release a result and every array it holds; *result becomes null. A null
// *result (or a null address) is left alone.
TREL_EXPORT void FreeDoEvalResult(DoEvalResult** result);
TREL_EXPORT void FreeDoSmoothResult(DoSmoothResult** result);

// This library's own file version (0, 0, 0, 0 when it cannot be read).
TREL_EXPORT void GetDllVersionInfo(int* major, int* minor, int* build, int* bug);

}  // extern "C"
