// The exports of libTrelEvaluation. Each call runs in a fixed frame: fresh
// context and lists, own copies of the inputs, the pipeline driver, whatever
// it throws turned into a message record, the driver's lists converted into
// plain arrays and returned in a new result object.
#include "evaluation/api/TrelEvaluation.h"

#include <exception>
#include <memory>

#include "common/MessageLists.h"
#include "common/VersionReport.h"
#include "evaluation/api/EvaluationExports.h"
#include "evaluation/api/EvaluationRecords.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/FiniteChecks.h"
#include "platform/wide_text.h"

using Curve = COneBasedNumericArray<double>;
using Positions = COneBasedNumericArray<int>;

namespace {

// The caller's values; a missing array or a count below 1 is an empty curve,
// which the driver then refuses with its own message.
Curve* CopyInput(const double* values, int n) {
    auto list = std::make_unique<Curve>();
    if (values != nullptr && n > 0) list->assign(values, values + n);
    return list.release();
}

// A curve counted but not given is no short curve: refused in words instead
// of as "fewer than 5 points" (a negative count still is that).
bool RefusesMissingCurve(const double* y, int n, MessageList& messages) {
    if (y != nullptr || n <= 0) return false;
    CBasicString<char16_t> sentence(u"y is missing although its count is ");
    sentence += n;
    RecordRefusal(messages, sentence);
    return true;
}

// What one call owns until the result object takes the arrays over; released
// on every way out.
struct CallLists {
    // The same data in two forms: vectors that grow during the call, and plain arrays made from
    // them by Convert() at the end. The array pointers stay null until then, so after an early
    // throw the destructor has no arrays to free.
    MessageList* messages = nullptr;
    DebugList* debug = nullptr;
    MessageText* messageArray = nullptr;
    int messageCount = 0;
    char16_t** debugArray = nullptr;
    int debugCount = 0;
    int aborted = 0;

    CallLists() : messages(new MessageList()), debug(nullptr) {
        try {
            debug = new DebugList();
        } catch (...) {
            ReleaseMessageVector(&messages);
            throw;
        }
    }
    CallLists(const CallLists&) = delete;
    CallLists& operator=(const CallLists&) = delete;
    ~CallLists() {
        ReleaseLists();
        FreeMessages(&messageArray, messageCount);
        FreeDebugMessages(&debugArray, debugCount);
    }
    // Messages, aborted flag and debug lines through the common library. A
    // call that threw is aborted, also when no record of it could be made.
    void Convert(bool threw) {
        VectorToArrayMessage(messages, &messageArray, &messageCount);
        aborted = (::HasAborted(messages) || threw) ? 1 : 0;
        VectorToArray(debug, &debugArray, &debugCount);
    }
    void ReleaseLists() noexcept {
        ReleaseMessageVector(&messages);
        ReleaseDebugVector(&debug);
    }
    void HandOver() noexcept {
        messageArray = nullptr;
        debugArray = nullptr;
    }
};

// Guards the input copies from outside the lambda that fills them, so they are freed whether the
// driver returns or throws.
struct OwnedInputs {
    Curve* y = nullptr;
    Curve* second = nullptr;
    OwnedInputs() = default;
    OwnedInputs(const OwnedInputs&) = delete;
    OwnedInputs& operator=(const OwnedInputs&) = delete;
    ~OwnedInputs() {
        SafeDeleteArray(y);
        SafeDeleteArray(second);
    }
};

struct SmoothOut {
    Curve* smoothed = nullptr;
    Positions* spikes = nullptr;
    double* smoothedArray = nullptr;
    int smoothedCount = 0;
    int* spikeArray = nullptr;
    int spikeCount = 0;

    SmoothOut() = default;
    SmoothOut(const SmoothOut&) = delete;
    SmoothOut& operator=(const SmoothOut&) = delete;
    ~SmoothOut() {
        ReleaseLists();
        delete[] smoothedArray;
        delete[] spikeArray;
    }
    // A list the driver left null keeps its array null and its count 0. No offset is applied to
    // the spike values: positions {3, 7} land in spikeArray[0] and spikeArray[1] as 3 and 7, so
    // they still count from one.
    void Convert() {
        if (smoothed != nullptr) {
            smoothed->CopyToZeroBasedArray(smoothedArray);
            smoothedCount = smoothed->Count();
        }
        if (spikes != nullptr) {
            spikes->CopyToZeroBasedArray(spikeArray);
            spikeCount = spikes->Count();
        }
    }
    void ReleaseLists() noexcept {
        SafeDeleteArray(smoothed);
        SafeDeleteArray(spikes);
    }
    void HandOver() noexcept {
        smoothedArray = nullptr;
        spikeArray = nullptr;
    }
};

// Unlike the curves, these records own buffers, so the lists and the arrays hold separate deep
// copies, and each side is released through its own routine.
struct PeakOut {
    TSubstanceList* substances = nullptr;
    TResultList* results = nullptr;
    TOutputList* outputs = nullptr;
    TResult* resultArray = nullptr;
    int resultCount = 0;
    TOutput* outputArray = nullptr;
    int outputCount = 0;

    PeakOut() = default;
    PeakOut(const PeakOut&) = delete;
    PeakOut& operator=(const PeakOut&) = delete;
    ~PeakOut() {
        ReleaseLists();
        FreeResultArray(resultCount, resultArray);
        FreeOutputArray(outputCount, outputArray);
    }
    void ReleaseLists() noexcept {
        // The Delete routines throw on a null list, and a throw out of a noexcept function ends
        // the program. A refused call gets here with null results and outputs.
        if (substances != nullptr) DeleteSubstances(substances);
        if (results != nullptr) DeleteResults(results);
        if (outputs != nullptr) DeleteOutputs(outputs);
    }
    void HandOver() noexcept {
        resultArray = nullptr;
        outputArray = nullptr;
    }
};

DoEvalResult* DoEvalFrame(int technique, const double* y, int n, double ustart, double uend,
                          TSubstance* substances, int nSubstances, const double* second,
                          int nSecond, int preSmoothLevel, int options, int traceFlags) {
    CallLists lists;
    OwnedInputs inputs;
    SmoothOut curves;
    PeakOut peaks;
    const bool threw = CatchIntoMessages(*lists.messages, [&] {
        CTrelEvaluation context;
        if (RefusesMissingCurve(y, n, *lists.messages)) return;
        inputs.y = CopyInput(y, n);
        inputs.second = CopyInput(second, nSecond);
        // A negative count is no substance list at all: refused instead of
        // evaluating nothing as a success.
        if (nSubstances < 0) {
            CBasicString<char16_t> sentence(u"the substance count is negative (");
            sentence += nSubstances;
            sentence += u")";
            RecordRefusal(*lists.messages, sentence);
            return;
        }
        ConvertSubstancesIn(substances, nSubstances, peaks.substances);
        DoEvalIn(context, technique, inputs.y, ustart, uend, peaks.substances, preSmoothLevel,
                 options, traceFlags, inputs.second, peaks.results, peaks.outputs, curves.smoothed,
                 curves.spikes, *lists.messages, *lists.debug);
        if (peaks.results != nullptr)
            ConvertResultsOut(peaks.results, peaks.resultArray, peaks.resultCount);
        if (peaks.outputs != nullptr)
            ConvertOutputsOut(peaks.outputs, peaks.outputArray, peaks.outputCount);
        curves.Convert();
    });
    lists.Convert(threw);
    lists.ReleaseLists();
    peaks.ReleaseLists();
    curves.ReleaseLists();
    DoEvalResult* result = new DoEvalResult(
        peaks.resultArray, peaks.resultCount, peaks.outputArray, peaks.outputCount,
        curves.smoothedArray, curves.smoothedCount, curves.spikeArray, curves.spikeCount,
        lists.messageArray, lists.messageCount, lists.debugArray, lists.debugCount, lists.aborted);
    peaks.HandOver();
    curves.HandOver();
    lists.HandOver();
    return result;
}

DoSmoothResult* DoSmoothFrame(int technique, const double* y, int n, double ustep,
                              const double* second, int nSecond, int preSmoothLevel,
                              int traceFlags) {
    CallLists lists;
    OwnedInputs inputs;
    SmoothOut curves;
    const bool threw = CatchIntoMessages(*lists.messages, [&] {
        CTrelEvaluation context;
        if (RefusesMissingCurve(y, n, *lists.messages)) return;
        inputs.y = CopyInput(y, n);
        inputs.second = CopyInput(second, nSecond);
        DoSmoothIn(context, technique, inputs.y, ustep, inputs.second, preSmoothLevel, traceFlags,
                   curves.smoothed, curves.spikes, *lists.messages, *lists.debug);
        curves.Convert();
    });
    lists.Convert(threw);
    lists.ReleaseLists();
    curves.ReleaseLists();
    DoSmoothResult* result =
        new DoSmoothResult(curves.smoothedArray, curves.smoothedCount, curves.spikeArray,
                           curves.spikeCount, lists.messageArray, lists.messageCount,
                           lists.debugArray, lists.debugCount, lists.aborted);
    curves.HandOver();
    lists.HandOver();
    return result;
}

// The tail of every Free...Result: what both result classes own alike (spikes,
// messages, debug lines), then the object; the caller's pointer ends null.
template <class R>
void DeleteResultObject(R** result) {
    // Needs a non-null object, which both callers check. It has to come last in them, because
    // delete r ends access to the arrays the object still names.
    R* r = *result;
    delete[] r->spikes;
    FreeMessages(&r->messages, r->messagesNumber);
    FreeDebugMessages(&r->debug, r->debugNumber);
    delete r;
    *result = nullptr;
}

}  // namespace

MessageRecord* MakeExceptionMessage(char16_t* text) {
    // Takes text over first, so it is freed if the record or its params array cannot be allocated.
    std::unique_ptr<char16_t[]> owned(text);
    std::unique_ptr<MessageRecord, trel::messages_detail::RecordDeleter> record(
        new MessageRecord{trel::kMessageError, 30000, nullptr, 0});
    record->params = new char16_t*[1]();
    // Nothing from here on can throw. paramCount goes to 1 only when the slot is filled, so the
    // deleter meets either a count of 0 or one complete parameter.
    record->params[0] = owned.release();
    record->paramCount = 1;
    return record.release();
}

void RecordCaughtText(MessageList& messages, const char* text) noexcept {
    try {
        const std::u16string wide = trel::platform::Utf8ToUtf16(text != nullptr ? text : "");
        std::unique_ptr<MessageRecord, trel::messages_detail::RecordDeleter> record(
            MakeExceptionMessage(trel::platform::WideCopyToNew(std::u16string_view(wide))));
        messages.push_back(record.get());
        // Given up only after push_back has succeeded: if the vector cannot grow, record still
        // owns the message and frees it on the way to the handler.
        record.release();
    } catch (...) {
    }
}

void RecordCaughtOther(MessageList& messages) noexcept {
    try {
        AddMessage(messages, trel::kMessageError, 30001);
    } catch (...) {
    }
}

// ---- Result classes ---------------------------------------------------------

DoEvalResult::DoEvalResult(TResult* results, int resultsNumber, TOutput* outputs, int outputsNumber,
                           double* smoothedData, int smoothedDataNumber, int* spikes,
                           int spikesNumber, MessageText* messages, int messagesNumber,
                           char16_t** debug, int debugNumber, int aborted)
    : results(results),
      resultsNumber(resultsNumber),
      outputs(outputs),
      outputsNumber(outputsNumber),
      smoothedData(smoothedData),
      smoothedDataNumber(smoothedDataNumber),
      spikes(spikes),
      spikesNumber(spikesNumber),
      messages(messages),
      messagesNumber(messagesNumber),
      debug(debug),
      debugNumber(debugNumber),
      aborted(aborted) {}

// Field-wise: the arrays end up shared, as the class promises.
DoEvalResult& DoEvalResult::operator=(const DoEvalResult& other) = default;

// The getters lend the stored pointers without copying, so an array lives until the matching Free
// function runs and must not be freed by its reader.
TResult* DoEvalResult::GetResults() { return results; }
int DoEvalResult::GetResultsNumber() { return resultsNumber; }
TOutput* DoEvalResult::GetOutputs() { return outputs; }
int DoEvalResult::GetOutputsNumber() { return outputsNumber; }
double* DoEvalResult::GetSmoothedData() { return smoothedData; }
int DoEvalResult::GetSmoothedDataNumber() { return smoothedDataNumber; }
int* DoEvalResult::GetSpikes() { return spikes; }
int DoEvalResult::GetSpikesNumber() { return spikesNumber; }
MessageText* DoEvalResult::GetMessages() { return messages; }
int DoEvalResult::GetMessagesNumber() { return messagesNumber; }
char16_t** DoEvalResult::GetDebug() { return debug; }
int DoEvalResult::GetDebugNumber() { return debugNumber; }
int DoEvalResult::HasAborted() { return aborted; }

DoSmoothResult::DoSmoothResult(double* despikedSmoothedData, int despikedSmoothedDataNumber,
                               int* spikes, int spikesNumber, MessageText* messages,
                               int messagesNumber, char16_t** debug, int debugNumber, int aborted)
    : despikedSmoothedData(despikedSmoothedData),
      despikedSmoothedDataNumber(despikedSmoothedDataNumber),
      spikes(spikes),
      spikesNumber(spikesNumber),
      messages(messages),
      messagesNumber(messagesNumber),
      debug(debug),
      debugNumber(debugNumber),
      aborted(aborted) {}

// Both objects share the arrays afterwards, so only one of them may go to FreeDoSmoothResult;
// freeing it leaves the other's pointers dangling.
DoSmoothResult& DoSmoothResult::operator=(const DoSmoothResult& other) = default;

double* DoSmoothResult::GetDespikedSmoothedData() { return despikedSmoothedData; }
int DoSmoothResult::GetDespikedSmoothedDataNumber() { return despikedSmoothedDataNumber; }
int* DoSmoothResult::GetSpikes() { return spikes; }
int DoSmoothResult::GetSpikesNumber() { return spikesNumber; }
MessageText* DoSmoothResult::GetMessages() { return messages; }
int DoSmoothResult::GetMessagesNumber() { return messagesNumber; }
char16_t** DoSmoothResult::GetDebug() { return debug; }
int DoSmoothResult::GetDebugNumber() { return debugNumber; }
int DoSmoothResult::HasAborted() { return aborted; }

// ---- Exports ----------------------------------------------------------------

extern "C" {

// A null return means that the frame itself failed. An evaluation that goes wrong still returns an
// object, whose messages and aborted flag tell what happened.
DoEvalResult* DoEval(int technique, const double* y, int n, double ustart, double uend,
                     TSubstance* substances, int nSubstances, const double* second, int nSecond,
                     int preSmoothLevel, int options, int traceFlags) {
    // Nothing may leave an export; only when not even the result object can
    // be allocated is there nothing to return.
    try {
        return DoEvalFrame(technique, y, n, ustart, uend, substances, nSubstances, second, nSecond,
                           preSmoothLevel, options, traceFlags);
    } catch (...) {
        return nullptr;
    }
}

DoSmoothResult* DoSmooth(int technique, const double* y, int n, double ustep, const double* second,
                         int nSecond, int preSmoothLevel, int traceFlags) {
    // An exception must not cross the C interface, so here too a failure of the frame itself
    // becomes a null return.
    try {
        return DoSmoothFrame(technique, y, n, ustep, second, nSecond, preSmoothLevel, traceFlags);
    } catch (...) {
        return nullptr;
    }
}

void FreeDoEvalResult(DoEvalResult** result) {
    // A second call with the same variable returns here, because the first one set it to null.
    if (result == nullptr || *result == nullptr) return;
    DoEvalResult* r = *result;
    // The count has to be the one stored with the array, since the buffers of each record are
    // released by walking it.
    FreeResultArray(r->resultsNumber, r->results);
    FreeOutputArray(r->outputsNumber, r->outputs);
    delete[] r->smoothedData;
    DeleteResultObject(result);
}

void FreeDoSmoothResult(DoSmoothResult** result) {
    if (result == nullptr || *result == nullptr) return;
    DoSmoothResult* r = *result;
    delete[] r->despikedSmoothedData;
    DeleteResultObject(result);
}

void GetDllVersionInfo(int* major, int* minor, int* build, int* bug) {
    trel::common::ReportOwnVersion(major, minor, build, bug);
}

}  // extern "C"
