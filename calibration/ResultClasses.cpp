// The result classes and their release functions.
#include <type_traits>

#include "calibration/TrelCalibration.h"

// ---------------------------------------------------------------------------
// Constructors, assignments and accessors: plain field stores and reads.

Result::Result(double res, DefinedDouble* std, DefinedDouble* r2, double* fung, int fungNumber, MessageText* messages,
               int messagesNumber, char16_t** debug, int debugNumber, int aborted)
    : Res(res), Std(std), R2(r2), Fung(fung), FungNumber(fungNumber), Messages(messages),
      MessagesNumber(messagesNumber), Debug(debug), DebugNumber(debugNumber), Aborted(aborted) {}
// Memberwise assignment: the pointers are copied, not what they point to. Afterwards both objects
// name the same Std, R2, Fung and lists, so only one of them may go to a release function, and
// whatever the target owned before must already have been released.
Result& Result::operator=(const Result& other) = default;
double Result::GetRes() const { return Res; }
// The pointer getters lend the stored pointer without copying. It must not be deleted by the
// reader and is valid until the object's release function runs; the matching Number getter gives
// the length of an array.
DefinedDouble* Result::GetStd() const { return Std; }
DefinedDouble* Result::GetR2() const { return R2; }
double* Result::GetFung() const { return Fung; }
int Result::GetFungNumber() const { return FungNumber; }
MessageText* Result::GetMessages() const { return Messages; }
int Result::GetMessagesNumber() const { return MessagesNumber; }
char16_t** Result::GetDebug() const { return Debug; }
int Result::GetDebugNumber() const { return DebugNumber; }
int Result::HasAborted() const { return Aborted; }

// A separate layout, not derived from Result: it has no R2 and no Fung. That is why it needs its
// own release template, and why a class based on it must release such fields itself.
SmplResult::SmplResult(double res, DefinedDouble* std, MessageText* messages, int messagesNumber, char16_t** debug,
                       int debugNumber, int aborted)
    : Res(res), Std(std), Messages(messages), MessagesNumber(messagesNumber), Debug(debug), DebugNumber(debugNumber),
      Aborted(aborted) {}
SmplResult& SmplResult::operator=(const SmplResult& other) = default;
double SmplResult::GetRes() const { return Res; }
DefinedDouble* SmplResult::GetStd() const { return Std; }
MessageText* SmplResult::GetMessages() const { return Messages; }
int SmplResult::GetMessagesNumber() const { return MessagesNumber; }
char16_t** SmplResult::GetDebug() const { return Debug; }
int SmplResult::GetDebugNumber() const { return DebugNumber; }
int SmplResult::HasAborted() const { return Aborted; }

// cov is a table of row pointers into one block of values. covRows does more than describe the
// size: the release reads it to decide whether a first row exists through which the block can be
// reached.
CalResult::CalResult(double* fit, int fitNumber, double varc, double** cov, int covRows, int covColumns,
                     DefinedDouble* r2, double* fung, int fungNumber, MessageText* messages, int messagesNumber,
                     char16_t** debug, int debugNumber, int aborted)
    : Fit(fit), FitNumber(fitNumber), Varc(varc), Cov(cov), CovRows(covRows), CovColumns(covColumns), R2(r2),
      Fung(fung), FungNumber(fungNumber), Messages(messages), MessagesNumber(messagesNumber), Debug(debug),
      DebugNumber(debugNumber), Aborted(aborted) {}
CalResult& CalResult::operator=(const CalResult& other) = default;
double* CalResult::GetFit() const { return Fit; }
int CalResult::GetFitNumber() const { return FitNumber; }
double CalResult::GetVarc() const { return Varc; }
double** CalResult::GetCov() const { return Cov; }
int CalResult::GetCovRows() const { return CovRows; }
int CalResult::GetCovColumns() const { return CovColumns; }
DefinedDouble* CalResult::GetR2() const { return R2; }
double* CalResult::GetFung() const { return Fung; }
int CalResult::GetFungNumber() const { return FungNumber; }
MessageText* CalResult::GetMessages() const { return Messages; }
int CalResult::GetMessagesNumber() const { return MessagesNumber; }
char16_t** CalResult::GetDebug() const { return Debug; }
int CalResult::GetDebugNumber() const { return DebugNumber; }
int CalResult::HasAborted() const { return Aborted; }

// The common fields go to the Result base, the sample curve's three stay here. DeleteResult knows
// nothing of the latter, so R2Sample and FungSample are released in FreeDilutionTitrationResult;
// another pointer added here needs a line there too.
DilutionTitrationResult::DilutionTitrationResult(double res, DefinedDouble* std, DefinedDouble* r2,
                                                 DefinedDouble* r2Sample, double* fung, int fungNumber,
                                                 double* fungSample, int fungSampleNumber, MessageText* messages,
                                                 int messagesNumber, char16_t** debug, int debugNumber, int aborted)
    : Result(res, std, r2, fung, fungNumber, messages, messagesNumber, debug, debugNumber, aborted),
      R2Sample(r2Sample), FungSample(fungSample), FungSampleNumber(fungSampleNumber) {}
DilutionTitrationResult& DilutionTitrationResult::operator=(const DilutionTitrationResult& other) = default;
DefinedDouble* DilutionTitrationResult::GetR2Sample() const { return R2Sample; }
double* DilutionTitrationResult::GetFungSample() const { return FungSample; }
int DilutionTitrationResult::GetFungSampleNumber() const { return FungSampleNumber; }

// XConc is the one pointer beyond the Result base, and FreeLATResult releases it before the shared
// part.
LATResult::LATResult(double res, DefinedDouble* std, DefinedDouble* r2, double* fung, int fungNumber, double* xConc,
                     int xConcNumber, MessageText* messages, int messagesNumber, char16_t** debug, int debugNumber,
                     int aborted)
    : Result(res, std, r2, fung, fungNumber, messages, messagesNumber, debug, debugNumber, aborted), XConc(xConc),
      XConcNumber(xConcNumber) {}
LATResult& LATResult::operator=(const LATResult& other) = default;
double* LATResult::GetXConc() const { return XConc; }
int LATResult::GetXConcNumber() const { return XConcNumber; }

// R2 and Fung are members of this class here, not of the base as in Result, so DeleteSmplResult
// does not reach them and FreeDilutionTitrationSmplResult releases them first.
DilutionTitrationSmplResult::DilutionTitrationSmplResult(double res, DefinedDouble* std, DefinedDouble* r2,
                                                         double* fung, int fungNumber, MessageText* messages,
                                                         int messagesNumber, char16_t** debug, int debugNumber,
                                                         int aborted)
    : SmplResult(res, std, messages, messagesNumber, debug, debugNumber, aborted), R2(r2), Fung(fung),
      FungNumber(fungNumber) {}
DilutionTitrationSmplResult& DilutionTitrationSmplResult::operator=(const DilutionTitrationSmplResult& other) =
    default;
DefinedDouble* DilutionTitrationSmplResult::GetR2() const { return R2; }
double* DilutionTitrationSmplResult::GetFung() const { return Fung; }
int DilutionTitrationSmplResult::GetFungNumber() const { return FungNumber; }

// The two additions, normcal and lencal, are plain numbers that the later sample step takes back
// as input. They own nothing, so DeleteCalResult without any extra step is enough for this class.
ResponseCurveCalResult::ResponseCurveCalResult(double* fit, int fitNumber, double varc, double** cov, int covRows,
                                               int covColumns, DefinedDouble* r2, double normcal, int lencal,
                                               double* fung, int fungNumber, MessageText* messages,
                                               int messagesNumber, char16_t** debug, int debugNumber, int aborted)
    : CalResult(fit, fitNumber, varc, cov, covRows, covColumns, r2, fung, fungNumber, messages, messagesNumber, debug,
                debugNumber, aborted),
      Normcal(normcal), Lencal(lencal) {}
ResponseCurveCalResult& ResponseCurveCalResult::operator=(const ResponseCurveCalResult& other) = default;
double ResponseCurveCalResult::GetNormcal() const { return Normcal; }
int ResponseCurveCalResult::GetLencal() const { return Lencal; }

// This class has no base and neither Fit nor Cov, so none of the three release templates accepts
// it; FreeDilutionTitrationCalResult spells out its release field by field.
DilutionTitrationCalResult::DilutionTitrationCalResult(double vstd, DefinedDouble* vstdvar, int lencal,
                                                       DefinedDouble* r2, double* fung, int fungNumber,
                                                       MessageText* messages, int messagesNumber, char16_t** debug,
                                                       int debugNumber, int aborted)
    : Vstd(vstd), Vstdvar(vstdvar), Lencal(lencal), R2(r2), Fung(fung), FungNumber(fungNumber), Messages(messages),
      MessagesNumber(messagesNumber), Debug(debug), DebugNumber(debugNumber), Aborted(aborted) {}
DilutionTitrationCalResult& DilutionTitrationCalResult::operator=(const DilutionTitrationCalResult& other) = default;
double DilutionTitrationCalResult::GetVstd() const { return Vstd; }
DefinedDouble* DilutionTitrationCalResult::GetVstdvar() const { return Vstdvar; }
int DilutionTitrationCalResult::GetLencal() const { return Lencal; }
DefinedDouble* DilutionTitrationCalResult::GetR2() const { return R2; }
double* DilutionTitrationCalResult::GetFung() const { return Fung; }
int DilutionTitrationCalResult::GetFungNumber() const { return FungNumber; }
MessageText* DilutionTitrationCalResult::GetMessages() const { return Messages; }
int DilutionTitrationCalResult::GetMessagesNumber() const { return MessagesNumber; }
char16_t** DilutionTitrationCalResult::GetDebug() const { return Debug; }
int DilutionTitrationCalResult::GetDebugNumber() const { return DebugNumber; }
int DilutionTitrationCalResult::HasAborted() const { return Aborted; }

// Defines the constructor and assignment of a class that adds no field to its base. Fields and
// Arguments are passed as macro names: each counts as one argument although its expansion contains
// commas, since arguments are separated before they are expanded. A list written out directly in
// the call would be split at its commas.
#define TREL_PER_METHOD_RESULT(Name, Base, Fields, Arguments)   \
    Name::Name(Fields) : Base(Arguments) {}                      \
    Name& Name::operator=(const Name& other) = default;

// Parameter list and argument list are a pair, and the arguments reach the base constructor by
// position. std and r2 have the same type, as have the int counts, so swapping two of them would
// still compile and store them in the wrong fields.
#define TREL_RESULT_FIELDS                                                                                      \
    double res, DefinedDouble *std, DefinedDouble *r2, double *fung, int fungNumber, MessageText *messages,    \
        int messagesNumber, char16_t **debug, int debugNumber, int aborted
#define TREL_RESULT_ARGUMENTS res, std, r2, fung, fungNumber, messages, messagesNumber, debug, debugNumber, aborted
#define TREL_SMPL_RESULT_FIELDS                                                                                 \
    double res, DefinedDouble *std, MessageText *messages, int messagesNumber, char16_t **debug, int debugNumber, \
        int aborted
#define TREL_SMPL_RESULT_ARGUMENTS res, std, messages, messagesNumber, debug, debugNumber, aborted
// The same pairing with the list below. fitNumber, covRows, covColumns and the other counts are
// all int, so the compiler would not notice a changed order.
#define TREL_CAL_RESULT_FIELDS                                                                                  \
    double *fit, int fitNumber, double varc, double **cov, int covRows, int covColumns, DefinedDouble *r2,      \
        double *fung, int fungNumber, MessageText *messages, int messagesNumber, char16_t **debug,              \
        int debugNumber, int aborted
#define TREL_CAL_RESULT_ARGUMENTS                                                                             \
    fit, fitNumber, varc, cov, covRows, covColumns, r2, fung, fungNumber, messages, messagesNumber, debug, \
        debugNumber, aborted

// Classes with additional fields cannot be defined this way, because the macro initialises nothing
// but the base; they have written-out constructors above.
TREL_PER_METHOD_RESULT(CalibrationCurveResult, Result, TREL_RESULT_FIELDS, TREL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(StandardAdditionResult, Result, TREL_RESULT_FIELDS, TREL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(InternalStandardResult, Result, TREL_RESULT_FIELDS, TREL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(ResponseCurveResult, Result, TREL_RESULT_FIELDS, TREL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(CalibrationCurveSmplResult, SmplResult, TREL_SMPL_RESULT_FIELDS, TREL_SMPL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(InternalStandardSmplResult, SmplResult, TREL_SMPL_RESULT_FIELDS, TREL_SMPL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(ResponseCurveSmplResult, SmplResult, TREL_SMPL_RESULT_FIELDS, TREL_SMPL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(CalibrationCurveCalResult, CalResult, TREL_CAL_RESULT_FIELDS, TREL_CAL_RESULT_ARGUMENTS)
TREL_PER_METHOD_RESULT(InternalStandardCalResult, CalResult, TREL_CAL_RESULT_FIELDS, TREL_CAL_RESULT_ARGUMENTS)

// ---------------------------------------------------------------------------
// Release. Each object is deleted through its own type (the classes have no
// virtual destructor), and each field is released exactly once.

namespace {

// The lists are taken by reference so that the free functions receive the address of the object's
// own field, not of a local copy. The counts must be those stored with the lists.
void ReleaseLists(MessageText*& messages, int messagesNumber, char16_t**& debug, int debugNumber) {
    FreeMessages(&messages, messagesNumber);
    FreeDebugMessages(&debug, debugNumber);
}

// The reference lets the field itself be cleared, so a second call on it deletes nothing. A null
// field, such as an absent Std, needs no test because delete ignores null.
template <class T>
void DeleteField(T*& field) {
    delete field;
    field = nullptr;
}

// Memory from new[] has to go through delete[]. DeleteField would also compile for a double
// pointer, so the choice between the two helpers must be made by hand for each field.
void DeleteArrayField(double*& field) {
    delete[] field;
    field = nullptr;
}

// Every class with the Result layout at its start.
template <class R>
void DeleteResult(R** result) {
    // DilutionTitrationSmplResult has members of every name used below, yet is not a Result; this
    // check rejects such a class at compile time.
    static_assert(std::is_base_of_v<Result, R>, "a class of the Result layout");
    // Dereferenced without a test: callers must have passed HasObject first.
    R* r = *result;
    DeleteField(r->Std);
    DeleteField(r->R2);
    DeleteArrayField(r->Fung);
    ReleaseLists(r->Messages, r->MessagesNumber, r->Debug, r->DebugNumber);
    // The object goes last, because the steps above read their pointers and counts from it.
    // Clearing the caller's pointer then makes a repeated release through the same variable stop
    // at HasObject.
    delete r;
    *result = nullptr;
}

// CalResult and the classes derived from it.
template <class R>
void DeleteCalResult(R** result) {
    static_assert(std::is_base_of_v<CalResult, R>, "a class of the CalResult layout");
    R* r = *result;
    DeleteArrayField(r->Fit);
    // A calibration without residual variance leaves no covariance, and Cov[0] must not be read
    // through a null table.
    if (r->Cov != nullptr) {
        // The one value block is reached through the first row only when
        // there is a row; a table without rows points nowhere.
        if (r->CovRows >= 1) delete[] r->Cov[0];
        // The table goes after the block, since Cov[0] is read from it. For a 2 by 2 covariance
        // that makes two releases: one for the four values, one for the two row pointers. The
        // second row is not released itself, as it points into the block.
        delete[] r->Cov;
        r->Cov = nullptr;
    }
    DeleteField(r->R2);
    DeleteArrayField(r->Fung);
    ReleaseLists(r->Messages, r->MessagesNumber, r->Debug, r->DebugNumber);
    delete r;
    *result = nullptr;
}

// The SmplResult layout.
template <class R>
void DeleteSmplResult(R** result) {
    static_assert(std::is_base_of_v<SmplResult, R>, "a class of the SmplResult layout");
    R* r = *result;
    DeleteField(r->Std);
    ReleaseLists(r->Messages, r->MessagesNumber, r->Debug, r->DebugNumber);
    delete r;
    *result = nullptr;
}

// The order matters: the address is tested before it is read. A null address and a pointer that is
// already null both give false, which turns the release functions into no-ops for them.
template <class R>
bool HasObject(R** result) {
    return result != nullptr && *result != nullptr;
}

}  // namespace

extern "C" {

// Takes the address of the caller's pointer so that it can be cleared. C linkage allows no
// overloads, hence one function per class; the parameter type fixes R and with it the type used in
// delete, so the object must really be of that class.
void FreeCalibrationCurveResult(CalibrationCurveResult** result) {
    if (HasObject(result)) DeleteResult(result);
}
void FreeStandardAdditionResult(StandardAdditionResult** result) {
    if (HasObject(result)) DeleteResult(result);
}
void FreeInternalStandardResult(InternalStandardResult** result) {
    if (HasObject(result)) DeleteResult(result);
}
void FreeResponseCurveResult(ResponseCurveResult** result) {
    if (HasObject(result)) DeleteResult(result);
}

void FreeLATResult(LATResult** result) {
    if (!HasObject(result)) return;
    // Must come before DeleteResult, which destroys the object holding XConc.
    DeleteArrayField((*result)->XConc);
    DeleteResult(result);
}

void FreeDilutionTitrationResult(DilutionTitrationResult** result) {
    if (!HasObject(result)) return;
    DeleteField((*result)->R2Sample);
    DeleteArrayField((*result)->FungSample);
    // R is deduced as the derived class, so the shared template deletes the object through its
    // full type.
    DeleteResult(result);
}

void FreeCalibrationCurveCalResult(CalibrationCurveCalResult** result) {
    if (HasObject(result)) DeleteCalResult(result);
}
void FreeInternalStandardCalResult(InternalStandardCalResult** result) {
    if (HasObject(result)) DeleteCalResult(result);
}
void FreeResponseCurveCalResult(ResponseCurveCalResult** result) {
    if (HasObject(result)) DeleteCalResult(result);
}

void FreeCalibrationCurveSmplResult(CalibrationCurveSmplResult** result) {
    if (HasObject(result)) DeleteSmplResult(result);
}
void FreeInternalStandardSmplResult(InternalStandardSmplResult** result) {
    if (HasObject(result)) DeleteSmplResult(result);
}
void FreeResponseCurveSmplResult(ResponseCurveSmplResult** result) {
    if (HasObject(result)) DeleteSmplResult(result);
}

void FreeDilutionTitrationSmplResult(DilutionTitrationSmplResult** result) {
    if (!HasObject(result)) return;
    DilutionTitrationSmplResult* r = *result;
    DeleteField(r->R2);
    DeleteArrayField(r->Fung);
    // From here on r points to a deleted object; only the caller's pointer is cleared, so nothing
    // may use r after this call.
    DeleteSmplResult(result);
}

void FreeDilutionTitrationCalResult(DilutionTitrationCalResult** result) {
    if (!HasObject(result)) return;
    DilutionTitrationCalResult* r = *result;
    // Vstd and Lencal are plain values; these three fields and the two lists are what the object
    // owns.
    DeleteField(r->Vstdvar);
    DeleteField(r->R2);
    DeleteArrayField(r->Fung);
    ReleaseLists(r->Messages, r->MessagesNumber, r->Debug, r->DebugNumber);
    delete r;
    *result = nullptr;
}

}  // extern "C"
