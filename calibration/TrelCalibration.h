// The public interface of libTrelCalibration.so: the calibration method
// exports, the result classes they return, the release functions, and the
// confidence-level, test-output and version calls.
//
// Every method export returns a new result object; what went wrong is told by
// its messages and its aborted flag, never by the return value. A result is
// released only by the Free...Result function of its own class, which takes
// the address of the caller's pointer and sets it to null. An aborted result
// carries null value arrays with count 0 (its scalars, DefinedDoubles,
// messages and debug lines are still set).
//
// Arrays are passed as a pointer and a count (the pointer may be null only
// when the count is 0), matrices as a table of row pointers with row and
// column counts. `weighted` counts as true only when it equals 1. Wide text
// is UTF-16.
//
// Threads: a method call keeps its state to itself, so calls may run on many
// threads at once. Process-wide, shared by all of them, are only the message
// catalogue of TrelCommonDLL (InitMessages), the confidence level and the
// test-output path and file (see the settings below); each is safe to change
// during calculations, and the last change wins.
#pragma once

// Relative includes: the installed copy below include/trel/ finds its
// neighbours the same way.
#include "../common/TrelCommonDLL.h"
#include "../containers/DefinedDouble.h"
#include "../platform/export.h"

// ---------------------------------------------------------------------------
// Result classes: plain data holders without virtual functions. The fields
// are public for the library that fills and releases them; callers read them
// through the accessors. Copy assignment is shallow: afterwards both objects
// share the arrays, and only one of them may be released.

class TREL_EXPORT Result {
public:
    Result(double res, DefinedDouble* std, DefinedDouble* r2, double* fung, int fungNumber, MessageText* messages,
           int messagesNumber, char16_t** debug, int debugNumber, int aborted);
    Result& operator=(const Result& other);

    double GetRes() const;
    DefinedDouble* GetStd() const;
    DefinedDouble* GetR2() const;
    double* GetFung() const;
    int GetFungNumber() const;
    MessageText* GetMessages() const;
    int GetMessagesNumber() const;
    char16_t** GetDebug() const;
    int GetDebugNumber() const;
    int HasAborted() const;

    double Res;
    DefinedDouble* Std;
    DefinedDouble* R2;
    double* Fung;
    int FungNumber;
    MessageText* Messages;
    int MessagesNumber;
    char16_t** Debug;
    int DebugNumber;
    int Aborted;
};

class TREL_EXPORT SmplResult {
public:
    SmplResult(double res, DefinedDouble* std, MessageText* messages, int messagesNumber, char16_t** debug,
               int debugNumber, int aborted);
    SmplResult& operator=(const SmplResult& other);

    double GetRes() const;
    DefinedDouble* GetStd() const;
    MessageText* GetMessages() const;
    int GetMessagesNumber() const;
    char16_t** GetDebug() const;
    int GetDebugNumber() const;
    int HasAborted() const;

    double Res;
    DefinedDouble* Std;
    MessageText* Messages;
    int MessagesNumber;
    char16_t** Debug;
    int DebugNumber;
    int Aborted;
};

class TREL_EXPORT CalResult {
public:
    CalResult(double* fit, int fitNumber, double varc, double** cov, int covRows, int covColumns, DefinedDouble* r2,
              double* fung, int fungNumber, MessageText* messages, int messagesNumber, char16_t** debug,
              int debugNumber, int aborted);
    CalResult& operator=(const CalResult& other);

    double* GetFit() const;
    int GetFitNumber() const;
    double GetVarc() const;
    double** GetCov() const;
    int GetCovRows() const;
    int GetCovColumns() const;
    DefinedDouble* GetR2() const;
    double* GetFung() const;
    int GetFungNumber() const;
    MessageText* GetMessages() const;
    int GetMessagesNumber() const;
    char16_t** GetDebug() const;
    int GetDebugNumber() const;
    int HasAborted() const;

    double* Fit;
    int FitNumber;
    double Varc;     // -1 when no residual variance is available
    double** Cov;    // row table into one row-major block of CovRows x CovColumns
    int CovRows;
    int CovColumns;
    DefinedDouble* R2;
    double* Fung;
    int FungNumber;
    MessageText* Messages;
    int MessagesNumber;
    char16_t** Debug;
    int DebugNumber;
    int Aborted;
};

class TREL_EXPORT DilutionTitrationResult : public Result {
public:
    DilutionTitrationResult(double res, DefinedDouble* std, DefinedDouble* r2, DefinedDouble* r2Sample, double* fung,
                            int fungNumber, double* fungSample, int fungSampleNumber, MessageText* messages,
                            int messagesNumber, char16_t** debug, int debugNumber, int aborted);
    DilutionTitrationResult& operator=(const DilutionTitrationResult& other);

    DefinedDouble* GetR2Sample() const;
    double* GetFungSample() const;
    int GetFungSampleNumber() const;

    DefinedDouble* R2Sample;
    double* FungSample;
    int FungSampleNumber;
};

class TREL_EXPORT LATResult : public Result {
public:
    LATResult(double res, DefinedDouble* std, DefinedDouble* r2, double* fung, int fungNumber, double* xConc,
              int xConcNumber, MessageText* messages, int messagesNumber, char16_t** debug, int debugNumber,
              int aborted);
    LATResult& operator=(const LATResult& other);

    double* GetXConc() const;
    int GetXConcNumber() const;

    double* XConc;
    int XConcNumber;
};

class TREL_EXPORT DilutionTitrationSmplResult : public SmplResult {
public:
    DilutionTitrationSmplResult(double res, DefinedDouble* std, DefinedDouble* r2, double* fung, int fungNumber,
                                MessageText* messages, int messagesNumber, char16_t** debug, int debugNumber,
                                int aborted);
    DilutionTitrationSmplResult& operator=(const DilutionTitrationSmplResult& other);

    DefinedDouble* GetR2() const;
    double* GetFung() const;
    int GetFungNumber() const;

    DefinedDouble* R2;
    double* Fung;
    int FungNumber;
};

class TREL_EXPORT ResponseCurveCalResult : public CalResult {
public:
    ResponseCurveCalResult(double* fit, int fitNumber, double varc, double** cov, int covRows, int covColumns,
                           DefinedDouble* r2, double normcal, int lencal, double* fung, int fungNumber,
                           MessageText* messages, int messagesNumber, char16_t** debug, int debugNumber, int aborted);
    ResponseCurveCalResult& operator=(const ResponseCurveCalResult& other);

    double GetNormcal() const;
    int GetLencal() const;

    double Normcal;
    int Lencal;
};

class TREL_EXPORT DilutionTitrationCalResult {
public:
    DilutionTitrationCalResult(double vstd, DefinedDouble* vstdvar, int lencal, DefinedDouble* r2, double* fung,
                               int fungNumber, MessageText* messages, int messagesNumber, char16_t** debug,
                               int debugNumber, int aborted);
    DilutionTitrationCalResult& operator=(const DilutionTitrationCalResult& other);

    double GetVstd() const;
    DefinedDouble* GetVstdvar() const;
    int GetLencal() const;
    DefinedDouble* GetR2() const;
    double* GetFung() const;
    int GetFungNumber() const;
    MessageText* GetMessages() const;
    int GetMessagesNumber() const;
    char16_t** GetDebug() const;
    int GetDebugNumber() const;
    int HasAborted() const;

    double Vstd;
    DefinedDouble* Vstdvar;
    int Lencal;
    DefinedDouble* R2;
    double* Fung;
    int FungNumber;
    MessageText* Messages;
    int MessagesNumber;
    char16_t** Debug;
    int DebugNumber;
    int Aborted;
};

// Per-method classes: the layout of their base, with a constructor and an
// assignment of their own.
#define TREL_RESULT_FIELDS                                                                                      \
    double res, DefinedDouble *std, DefinedDouble *r2, double *fung, int fungNumber, MessageText *messages,    \
        int messagesNumber, char16_t **debug, int debugNumber, int aborted
#define TREL_SMPL_RESULT_FIELDS                                                                                 \
    double res, DefinedDouble *std, MessageText *messages, int messagesNumber, char16_t **debug, int debugNumber, \
        int aborted
#define TREL_CAL_RESULT_FIELDS                                                                                  \
    double *fit, int fitNumber, double varc, double **cov, int covRows, int covColumns, DefinedDouble *r2,      \
        double *fung, int fungNumber, MessageText *messages, int messagesNumber, char16_t **debug,              \
        int debugNumber, int aborted
#define TREL_PER_METHOD_RESULT(Name, Base, Fields) \
    class TREL_EXPORT Name : public Base {          \
    public:                                         \
        Name(Fields);                               \
        Name& operator=(const Name& other);         \
    }

TREL_PER_METHOD_RESULT(CalibrationCurveResult, Result, TREL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(StandardAdditionResult, Result, TREL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(InternalStandardResult, Result, TREL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(ResponseCurveResult, Result, TREL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(CalibrationCurveSmplResult, SmplResult, TREL_SMPL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(InternalStandardSmplResult, SmplResult, TREL_SMPL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(ResponseCurveSmplResult, SmplResult, TREL_SMPL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(CalibrationCurveCalResult, CalResult, TREL_CAL_RESULT_FIELDS);
TREL_PER_METHOD_RESULT(InternalStandardCalResult, CalResult, TREL_CAL_RESULT_FIELDS);

#undef TREL_PER_METHOD_RESULT
#undef TREL_RESULT_FIELDS
#undef TREL_SMPL_RESULT_FIELDS
#undef TREL_CAL_RESULT_FIELDS

extern "C" {

// ---------------------------------------------------------------------------
// Method exports.

TREL_EXPORT CalibrationCurveResult* CalibrationCurve(const double* ym, int ymNumber, const double* xcal,
                                                     int xcalNumber, const double* ycal, int ycalNumber, int model,
                                                     int weighted, int flags);
TREL_EXPORT CalibrationCurveCalResult* CalibrationCurveCal(const double* xcal, int xcalNumber, const double* ycal,
                                                           int ycalNumber, int model, int weighted, int flags);
TREL_EXPORT CalibrationCurveSmplResult* CalibrationCurveSmpl(const double* ym, int ymNumber, const double* fit,
                                                             int fitNumber, double varc, const double* const* cov,
                                                             int covRows, int covColumns, int ncal, int model,
                                                             int weighted, int flags);
TREL_EXPORT StandardAdditionResult* StandardAddition(const double* ymeas, int ymeasNumber, double cadd,
                                                     const double* vadd, int vaddNumber, double vsmpl, int weighted,
                                                     int flags);
TREL_EXPORT InternalStandardResult* InternalStandard(const double* Ismpl, int IsmplNumber, const double* Ismplref,
                                                     int IsmplrefNumber, const double* Ical, int IcalNumber,
                                                     const double* Icalref, int IcalrefNumber, double concsmplref,
                                                     const double* conccal, int conccalNumber, int model,
                                                     int weighted, int flags);
TREL_EXPORT InternalStandardCalResult* InternalStandardCal(const double* Ical, int IcalNumber, const double* Icalref,
                                                           int IcalrefNumber, const double* conccal,
                                                           int conccalNumber, int model, int weighted, int flags);
TREL_EXPORT InternalStandardSmplResult* InternalStandardSmpl(const double* Ismpl, int IsmplNumber,
                                                             const double* Ismplref, int IsmplrefNumber,
                                                             double concsmplref, const double* fit, int fitNumber,
                                                             double varc, const double* const* cov, int covRows,
                                                             int covColumns, int ncal, int model, int weighted,
                                                             int flags);
TREL_EXPORT DilutionTitrationResult* DilutionTitration(const double* qcal, int qcalNumber, const double* qsmpl,
                                                       int qsmplNumber, const double* vaddcal, int vaddcalNumber,
                                                       const double* vaddsmpl, int vaddsmplNumber, double startcal,
                                                       double startsmpl, double eval, double vvmscal, double vvmssmpl,
                                                       double cstd, int modelcal, int modelsmpl, int weighted,
                                                       int flags);
TREL_EXPORT DilutionTitrationCalResult* DilutionTitrationCal(const double* q, int qNumber, const double* vadd,
                                                             int vaddNumber, double start, double eval, double cstd,
                                                             double vvms, int model, int weighted, int flags);
TREL_EXPORT DilutionTitrationSmplResult* DilutionTitrationSmpl(const double* q, int qNumber, const double* vadd,
                                                               int vaddNumber, double vvms, double start, double eval,
                                                               double vstd, const DefinedDouble* vstdvar, double cstd,
                                                               int lencal, int model, int weighted, int flags);
TREL_EXPORT LATResult* LAT(const double* yblank, int yblankNumber, const double* yadd, int yaddNumber,
                           const double* vadd, int vaddNumber, double vsmpl, double vbase, double cstd, int weighted,
                           int flags);
TREL_EXPORT ResponseCurveResult* ResponseCurve(const double* Ical, int IcalNumber, int ncal, const double* Ismpl,
                                               int IsmplNumber, int nsmpl, const double* xcal, int xcalNumber,
                                               double cutrel, int model, int weighted, int flags);
TREL_EXPORT ResponseCurveCalResult* ResponseCurveCal(const double* Ical, int IcalNumber, int ncal, const double* xcal,
                                                     int xcalNumber, double cutrel, int model, int weighted,
                                                     int flags);
TREL_EXPORT ResponseCurveSmplResult* ResponseCurveSmpl(const double* xcal, int xcalNumber, double normcal,
                                                       const double* Ical, int IcalNumber, int ncal,
                                                       const double* Ismpl, int IsmplNumber, int nsmpl, int lencal,
                                                       const double* fit, int fitNumber, double varc,
                                                       const double* const* cov, int covRows, int covColumns,
                                                       int model, int weighted, int flags);

// ---------------------------------------------------------------------------
// Release functions: each releases the object and everything it points to,
// does nothing for a null *result, and sets *result to null.

TREL_EXPORT void FreeCalibrationCurveResult(CalibrationCurveResult** result);
TREL_EXPORT void FreeStandardAdditionResult(StandardAdditionResult** result);
TREL_EXPORT void FreeInternalStandardResult(InternalStandardResult** result);
TREL_EXPORT void FreeResponseCurveResult(ResponseCurveResult** result);
TREL_EXPORT void FreeLATResult(LATResult** result);
TREL_EXPORT void FreeDilutionTitrationResult(DilutionTitrationResult** result);
TREL_EXPORT void FreeCalibrationCurveCalResult(CalibrationCurveCalResult** result);
TREL_EXPORT void FreeInternalStandardCalResult(InternalStandardCalResult** result);
TREL_EXPORT void FreeResponseCurveCalResult(ResponseCurveCalResult** result);
TREL_EXPORT void FreeCalibrationCurveSmplResult(CalibrationCurveSmplResult** result);
TREL_EXPORT void FreeInternalStandardSmplResult(InternalStandardSmplResult** result);
TREL_EXPORT void FreeResponseCurveSmplResult(ResponseCurveSmplResult** result);
TREL_EXPORT void FreeDilutionTitrationSmplResult(DilutionTitrationSmplResult** result);
TREL_EXPORT void FreeDilutionTitrationCalResult(DilutionTitrationCalResult** result);

// ---------------------------------------------------------------------------
// Settings and version.

// Process-wide settings: the confidence level and the test-output path hold
// for every calculation of the process and every thread; the last setting
// wins. Both may be changed while other threads calculate: each use of the
// level sees the old or the new one whole (a calculation that must not see a
// change in between is not to be raced with it), and each test-output record
// is written whole.

// Accepts 68, 90, 95 and 99 (percent) and returns true; any other level is
// refused (false) and leaves the current one. 68 after load.
TREL_EXPORT bool SetConvidenceLevel(int level);
TREL_EXPORT int GetConvidenceLevel();

// The file that calculations with bit 0 of their flags write their records
// to; a null path is the empty path (no file). Each outermost such call
// recreates the file and leaves its whole record in it; with calls on several
// threads, the record of the call that ended last.
TREL_EXPORT void SetTestOutputPath(const char16_t* path);

// The file version of this library; 0, 0, 0, 0 when it cannot be read.
TREL_EXPORT void GetDllVersionInfo(int* major, int* minor, int* build, int* bug);

}  // extern "C"
