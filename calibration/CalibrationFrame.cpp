/*
 * Copies the callers' raw arrays into one-based containers and manages the message and debug lists
 * of one export call. Errors caught by Run are added as records, and ConvertLists later turns both
 * lists into plain arrays for the result. It must therefore run after the last record is added.
 */
#include "calibration/CalibrationFrame.h"

#include <cstddef>

COneBasedNumericArray<double> InputArray(const double* values, int count) {
    if (count < 0) throw "InputArray() negative count";
    // Tested before the pointer, so a null pointer with count 0 is a valid empty input.
    if (count == 0) return {};
    if (values == nullptr) throw "InputArray() invalid pointer";
    return COneBasedNumericArray<double>(values, values + count);
}

std::unique_ptr<COneBasedNumericMatrix<double>> InputMatrix(const double* const* rows, int rowCount,
                                                            int columnCount) {
    if (rows == nullptr) return nullptr;
    if (columnCount > 0) {
        for (int k = 0; k < rowCount; ++k)
            if (rows[k] == nullptr) throw "InputMatrix() invalid row pointer";
    }
    return std::make_unique<COneBasedNumericMatrix<double>>(rows, rowCount, columnCount);
}

DefinedDoubleOutput NewDefinedDoubleOutput() { return DefinedDoubleOutput(new DefinedDouble{0, 0.0}); }

CalOutputs::CalOutputs(CovarianceStart start) {
    if (start == CovarianceStart::EmptyMatrix) Cov = new COneBasedNumericMatrix<double>();
}

CalOutputs::~CalOutputs() { delete Cov; }

MessageRecord* MakeTextMessage(int number, const char16_t* text) {
    MessageList list;  // holds the one new record; the caller takes it over
    AddMessage(list, CalibrationMessage::kError, number, {CBasicString<char16_t>(text)});
    return list.front();
}

MessageRecord* MakeTextMessage(int number, const char* text) {
    return MakeTextMessage(number, CBasicString<char16_t>(text).c_str());
}

CalibrationFrame::Lists::~Lists() {
    FreeMessages(&messages, messagesNumber);
    FreeDebugMessages(&debug, debugNumber);
}

CalibrationFrame::CalibrationFrame() : m_messages(new MessageList), m_debug(nullptr) {
    try {
        m_debug = new DebugList;
    } catch (...) {
        // A constructor that throws gets no destructor call, so the first list has to be released
        // by hand.
        ReleaseMessageVector(&m_messages);
        throw;
    }
}

CalibrationFrame::~CalibrationFrame() {
    ReleaseMessageVector(&m_messages);
    ReleaseDebugVector(&m_debug);
}

void CalibrationFrame::RecordError(int number) {
    AddMessage(*m_messages, CalibrationMessage::kError, number);
}

void CalibrationFrame::RecordStandardException(const char* text) {
    // The holder owns the record until push_back has succeeded. If the list cannot grow, the
    // record is freed and Run notes the failure.
    std::unique_ptr<MessageRecord, trel::messages_detail::RecordDeleter> record(
        MakeTextMessage(CalibrationMessage::kStandardException, text));
    m_messages->push_back(record.get());
    record.release();
}

void CalibrationFrame::ConvertLists(Lists& lists) {
    VectorToArrayMessage(m_messages, &lists.messages, &lists.messagesNumber);
    // Must be read before the lists are released. m_recordFailed covers an error whose record
    // could not be stored, which the list alone would not show.
    lists.aborted = (HasAborted(m_messages) || m_recordFailed) ? 1 : 0;
    VectorToArray(m_debug, &lists.debug, &lists.debugNumber);
    ReleaseMessageVector(&m_messages);
    ReleaseDebugVector(&m_debug);
}
