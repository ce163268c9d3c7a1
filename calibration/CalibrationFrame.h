// The common frame of every calibration method export, the flag word
// `CalibrationFlags` and the message numbers of the calibration library.
//
// A method export is written on the frame like this:
//
//     CalibrationCurveResult* CalibrationCurve(const double* ym, int ymNumber, ..., int model,
//                                              int weighted, int flags) {
//         CalibrationFrame frame;                  // quantiles, lists, warning text
//         ResultOutputs out;                       // Res 0.0, Std/R2 {0, 0.0}, Fung empty
//         frame.Run([&] {                          // every exception becomes a message
//             const COneBasedNumericArray<double> ymIn = InputArray(ym, ymNumber);
//             ...
//             CalibrationCurveIn(ymIn, ..., model, OptionIsTrue(weighted), flags, frame.Quantiles(),
//                                out.Res, *out.Std, *out.R2, frame.WarningText(), out.Fung,
//                                frame.Messages(), frame.Debug());
//         });
//         return frame.Finish<CalibrationCurveResult>(out);
//     }
//
// Run catches, in this order: CTrelException as {1, its number} (the
// throwing routine has recorded the number already, 20004 excepted), any
// other standard exception as {1, 30000, its text}, anything else (the
// containers' plain texts among them) as {1, 30001}. Finish converts the
// messages, the aborted flag and the debug lines (in this order) through
// TrelCommonDLL, the output arrays unless the calculation aborted (then null
// with count 0; scalars and DefinedDoubles are kept), releases the lists and
// the outputs, and returns the new result object.
#pragma once
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "calibration/CTrelException.h"
#include "calibration/Quantiles.h"
#include "calibration/TrelCalibration.h"
#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"
#include "containers/DefinedDouble.h"
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

// ---------------------------------------------------------------------------
// CalibrationFlags: the last argument of every method export, handed on
// unchanged. Bit 0 writes the test-output file; every other bit turns on the
// debug lines of one routine. Bits 12, 13 and above 18 are not used.
namespace CalibrationFlags {
constexpr int kTestOutput = 1 << 0;
constexpr int kTraceCalibrationCurveIn = 1 << 1;  // also StandardAdditionIn
constexpr int kTraceStandardAdditionIn = 1 << 1;
constexpr int kTraceCalibrationCurveCalIn = 1 << 2;
constexpr int kTraceCalibrationCurveSmplIn = 1 << 3;
constexpr int kTraceInternalStandardIn = 1 << 4;
constexpr int kTraceInternalStandardCalIn = 1 << 5;
constexpr int kTraceInternalStandardSmplIn = 1 << 6;
constexpr int kTraceDilutionTitrationIn = 1 << 7;
constexpr int kTraceDilutionTitrationCalIn = 1 << 8;
constexpr int kTraceDilutionTitrationSmplIn = 1 << 9;
constexpr int kTraceResponseCurveIn = 1 << 10;
constexpr int kTraceResponseCurveCalIn = 1 << 11;
constexpr int kTraceLATIn = 1 << 14;
constexpr int kTraceGetfit = 1 << 15;
constexpr int kTraceCalCrvSmpl = 1 << 16;
constexpr int kTraceDTAux = 1 << 17;
constexpr int kTraceResCrvSmpl = 1 << 18;

// Whether every bit of `bit` is set in the flags.
constexpr bool IsSet(int flags, int bit) { return (flags & bit) == bit; }
}  // namespace CalibrationFlags

// ---------------------------------------------------------------------------
// Message numbers of the calibration library (the texts live in the
// catalogue file). Warnings have type 0, errors type 1.
namespace CalibrationMessage {
constexpr int kSampleVarianceFromCalibration = 10000;
constexpr int kNoCalibrationVariance = 10001;
constexpr int kNoVariance = 10002;
constexpr int kConcentrationBelowZero = 10003;
constexpr int kExtrapolation = 10004;
constexpr int kStandardTitrationVarianceGuessed = 10005;
constexpr int kSampleTitrationVarianceGuessed = 10006;
constexpr int kNoResultVariance = 10007;
constexpr int kNoReplicateReadings = 10008;

// Also linear interpolation without any calibration signal.
constexpr int kTooFewDistinctX = 20000;
constexpr int kUnknownModel = 20001;
// Every 20002 carries the model's quoted name.
constexpr int kNoConvergence = 20002;
// The same number: the fitted function cannot be inverted because it has no
// sensitivity (a flat calibration, a slope at x that counts as zero, an added
// standard that adds nothing to the signal).
constexpr int kZeroSlope = 20002;
constexpr int kAllXEqual = 20003;
constexpr int kSolveFailed = 20004;
constexpr int kLinintNotStorable = 20005;
constexpr int kStandardException = 30000;
constexpr int kOtherException = 30001;

constexpr int kWarning = 0;
constexpr int kError = 1;
}  // namespace CalibrationMessage

// A boolean option counts as true only when it equals 1.
constexpr bool OptionIsTrue(int option) { return option == 1; }

// ---------------------------------------------------------------------------
// Input copies.

// A one-based copy of the caller's count values (in order; count 0 gives an
// empty array). A null pointer with a positive count, or a negative count,
// throws a plain text (reported as 30001) instead of reading the pointer.
COneBasedNumericArray<double> InputArray(const double* values, int count);

// A one-based copy of the caller's row table (rowCount rows of columnCount
// values). A null table gives no matrix (null); rowCount <= 0 an empty matrix,
// columnCount <= 0 empty rows. A null row pointer (with columnCount > 0)
// throws a plain text (reported as 30001).
std::unique_ptr<COneBasedNumericMatrix<double>> InputMatrix(const double* const* rows, int rowCount,
                                                            int columnCount);

// ---------------------------------------------------------------------------
// Outputs of the bodies, one struct per result layout. Every DefinedDouble
// starts as {0, 0.0}, doubles as 0.0, ints as 0, arrays empty. The
// DefinedDoubles are handed to the result by Finish; whatever was not handed
// over is released with the struct.

using DefinedDoubleOutput = std::unique_ptr<DefinedDouble>;
DefinedDoubleOutput NewDefinedDoubleOutput();  // new {0, 0.0}

// Result layout: CalibrationCurve, StandardAddition, InternalStandard, ResponseCurve.
struct ResultOutputs {
    double Res = 0.0;
    DefinedDoubleOutput Std = NewDefinedDoubleOutput();
    DefinedDoubleOutput R2 = NewDefinedDoubleOutput();
    COneBasedNumericArray<double> Fung;
};

// SmplResult layout: CalibrationCurveSmpl, InternalStandardSmpl, ResponseCurveSmpl.
struct SmplOutputs {
    double Res = 0.0;
    DefinedDoubleOutput Std = NewDefinedDoubleOutput();
};

// How a covariance output starts, and so what a body that computes none
// leaves in the result.
enum class CovarianceStart {
    EmptyMatrix,  // CalibrationCurveCal: the body fills an empty matrix (*out.Cov);
                  // none computed gives a row table without rows, 0, 0
    NullPointer,  // InternalStandardCal, ResponseCurveCal: the body stores a new
                  // matrix in out.Cov (a pointer by reference); none gives null, 0, 0
};

// CalResult layout: CalibrationCurveCal, InternalStandardCal.
struct CalOutputs {
    explicit CalOutputs(CovarianceStart start);
    ~CalOutputs();
    CalOutputs(const CalOutputs&) = delete;
    CalOutputs& operator=(const CalOutputs&) = delete;

    COneBasedNumericArray<double> Fit;
    double Varc = 0.0;
    COneBasedNumericMatrix<double>* Cov = nullptr;  // owned; released with the struct
    DefinedDoubleOutput R2 = NewDefinedDoubleOutput();
    COneBasedNumericArray<double> Fung;
};

// ResponseCurveCal.
struct ResponseCurveCalOutputs : CalOutputs {
    ResponseCurveCalOutputs() : CalOutputs(CovarianceStart::NullPointer) {}
    double Normcal = 0.0;
    int Lencal = 0;
};

// DilutionTitration.
struct DilutionTitrationOutputs {
    double Res = 0.0;
    DefinedDoubleOutput Std = NewDefinedDoubleOutput();
    DefinedDoubleOutput R2 = NewDefinedDoubleOutput();
    DefinedDoubleOutput R2Sample = NewDefinedDoubleOutput();
    COneBasedNumericArray<double> Fung;
    COneBasedNumericArray<double> FungSample;
};

// LAT.
struct LATOutputs {
    double Res = 0.0;
    DefinedDoubleOutput Std = NewDefinedDoubleOutput();
    DefinedDoubleOutput R2 = NewDefinedDoubleOutput();
    COneBasedNumericArray<double> Fung;
    COneBasedNumericArray<double> XConc;
};

// DilutionTitrationSmpl: the fields of ResultOutputs, for a class of its own
// layout whose constructor takes them in the same order.
struct DilutionTitrationSmplOutputs : ResultOutputs {};

// DilutionTitrationCal.
struct DilutionTitrationCalOutputs {
    double Vstd = 0.0;
    DefinedDoubleOutput Vstdvar = NewDefinedDoubleOutput();
    int Lencal = 0;
    DefinedDoubleOutput R2 = NewDefinedDoubleOutput();
    COneBasedNumericArray<double> Fung;
};

// ---------------------------------------------------------------------------

// MakeTextMessage: a new record {type 1, number, one parameter: the library's
// own wide copy of the text}. A narrow text is converted through the ANSI
// code page (UTF-8); a null text is the empty text.
MessageRecord* MakeTextMessage(int number, const char* text);
MessageRecord* MakeTextMessage(int number, const char16_t* text);

class CalibrationFrame {
public:
    CalibrationFrame();
    ~CalibrationFrame();
    CalibrationFrame(const CalibrationFrame&) = delete;
    CalibrationFrame& operator=(const CalibrationFrame&) = delete;

    const TQuantileTable& Quantiles() const { return m_quantiles; }
    MessageList& Messages() { return *m_messages; }
    DebugList& Debug() { return *m_debug; }
    // Readable warning sentences of the sample steps; discarded with the frame.
    CBasicString<char16_t>& WarningText() { return m_warningText; }

    // Runs the body (the input copies included) and turns every exception
    // that leaves it into one record of type 1.
    template <class Body>
    void Run(Body&& body) noexcept {
        try {
            try {
                body();
            } catch (const CTrelException& e) {
                RecordError(e.number);
            } catch (const std::exception& e) {
                RecordStandardException(e.what());
            } catch (...) {
                RecordError(CalibrationMessage::kOtherException);
            }
        } catch (...) {
            // Out of memory while recording: the calculation still counts as
            // aborted (see Finish).
            m_recordFailed = true;
        }
    }

    // Builds the result object of the export (the DefinedDoubles handed over,
    // the arrays converted unless aborted). Called once, after Run.
    template <class R>
    R* Finish(ResultOutputs& out);
    template <class R>
    R* Finish(SmplOutputs& out);
    template <class R>
    R* Finish(CalOutputs& out);
    template <class R>
    R* Finish(ResponseCurveCalOutputs& out);
    template <class R>
    R* Finish(DilutionTitrationOutputs& out);
    template <class R>
    R* Finish(LATOutputs& out);
    template <class R>
    R* Finish(DilutionTitrationSmplOutputs& out);
    template <class R>
    R* Finish(DilutionTitrationCalOutputs& out);

private:
    struct Lists;

    // The fields of ResultOutputs into R (Result and DilutionTitrationSmplResult).
    template <class R>
    R* FinishResultFields(ResultOutputs& out);
    // The fields of CalOutputs into R, whose constructor takes afterR2 between
    // R2 and Fung (ResponseCurveCalResult: Normcal, Lencal).
    template <class R, class... AfterR2>
    R* FinishCalFields(CalOutputs& out, AfterR2... afterR2);
    // new R(fields..., then the lists), and the lists handed to it.
    template <class R, class... Fields>
    static R* NewResult(Lists& lists, Fields... fields);

    void RecordError(int number);
    void RecordStandardException(const char* text);
    // Messages, aborted flag, debug lines (in this order); then releases the
    // call's message and debug lists.
    void ConvertLists(Lists& lists);

    TQuantileTable m_quantiles;
    MessageList* m_messages;
    DebugList* m_debug;
    CBasicString<char16_t> m_warningText;
    bool m_recordFailed = false;
};

// ---------------------------------------------------------------------------
// Conversion of the outputs into caller-owned blocks; each holder releases
// what it still owns, so nothing leaks when building the result fails.

struct ConvertedArray {
    // Aborted: null and 0. Otherwise a new[] copy (a zero-length block, not
    // null, for an empty array).
    ConvertedArray(const COneBasedNumericArray<double>& array, bool aborted) {
        if (!aborted) values = array.ConvertArray(count);
    }
    ConvertedArray(const ConvertedArray&) = delete;
    ConvertedArray& operator=(const ConvertedArray&) = delete;
    ~ConvertedArray() { delete[] values; }
    double* values = nullptr;
    int count = 0;
};

struct ConvertedMatrix {
    // Aborted or no matrix: null, 0, 0. Otherwise the row table over one
    // row-major block (a matrix without rows gives a row table without rows).
    ConvertedMatrix(const COneBasedMatrix<double>* matrix, bool aborted) {
        if (!aborted && matrix != nullptr) rows = matrix->ConvertMatrix(rowCount, columnCount);
    }
    ConvertedMatrix(const ConvertedMatrix&) = delete;
    ConvertedMatrix& operator=(const ConvertedMatrix&) = delete;
    ~ConvertedMatrix() { ReleaseConvertedMatrix(rows); }
    double** rows = nullptr;
    int rowCount = 0;
    int columnCount = 0;
};

// Once the new result holds them, the holders must no longer release them.
inline void HandedOver(DefinedDoubleOutput& output) { output.release(); }
inline void HandedOver(ConvertedArray& array) { array.values = nullptr; }
inline void HandedOver(ConvertedMatrix& matrix) { matrix.rows = nullptr; }
template <class... Holders>
void HandedOver(Holders&... holders) {
    (HandedOver(holders), ...);
}

struct CalibrationFrame::Lists {
    Lists() = default;
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    ~Lists();  // releases what was not handed to a result
    MessageText* messages = nullptr;
    int messagesNumber = 0;
    char16_t** debug = nullptr;
    int debugNumber = 0;
    int aborted = 0;
    bool Aborted() const { return aborted != 0; }
    void HandedOver() {
        messages = nullptr;
        debug = nullptr;
    }
};

template <class R, class... Fields>
R* CalibrationFrame::NewResult(Lists& lists, Fields... fields) {
    R* result = new R(fields..., lists.messages, lists.messagesNumber, lists.debug, lists.debugNumber, lists.aborted);
    lists.HandedOver();
    return result;
}

template <class R>
R* CalibrationFrame::FinishResultFields(ResultOutputs& out) {
    Lists lists;
    ConvertLists(lists);
    ConvertedArray fung(out.Fung, lists.Aborted());
    R* result = NewResult<R>(lists, out.Res, out.Std.get(), out.R2.get(), fung.values, fung.count);
    HandedOver(out.Std, out.R2, fung);
    return result;
}

template <class R>
R* CalibrationFrame::Finish(ResultOutputs& out) {
    static_assert(std::is_base_of_v<Result, R> && sizeof(R) == sizeof(Result), "a class of the Result layout");
    return FinishResultFields<R>(out);
}

template <class R>
R* CalibrationFrame::Finish(SmplOutputs& out) {
    static_assert(std::is_base_of_v<SmplResult, R> && sizeof(R) == sizeof(SmplResult),
                  "a class of the SmplResult layout");
    Lists lists;
    ConvertLists(lists);
    R* result = NewResult<R>(lists, out.Res, out.Std.get());
    HandedOver(out.Std);
    return result;
}

template <class R, class... AfterR2>
R* CalibrationFrame::FinishCalFields(CalOutputs& out, AfterR2... afterR2) {
    Lists lists;
    ConvertLists(lists);
    ConvertedArray fit(out.Fit, lists.Aborted());
    ConvertedMatrix cov(out.Cov, lists.Aborted());
    ConvertedArray fung(out.Fung, lists.Aborted());
    R* result = NewResult<R>(lists, fit.values, fit.count, out.Varc, cov.rows, cov.rowCount, cov.columnCount,
                             out.R2.get(), afterR2..., fung.values, fung.count);
    HandedOver(out.R2, fit, cov, fung);
    return result;
}

template <class R>
R* CalibrationFrame::Finish(CalOutputs& out) {
    static_assert(std::is_base_of_v<CalResult, R> && sizeof(R) == sizeof(CalResult),
                  "a class of the CalResult layout");
    return FinishCalFields<R>(out);
}

template <class R>
R* CalibrationFrame::Finish(ResponseCurveCalOutputs& out) {
    static_assert(std::is_same_v<R, ResponseCurveCalResult>, "ResponseCurveCalOutputs make a ResponseCurveCalResult");
    return FinishCalFields<R>(out, out.Normcal, out.Lencal);
}

template <class R>
R* CalibrationFrame::Finish(DilutionTitrationOutputs& out) {
    static_assert(std::is_same_v<R, DilutionTitrationResult>, "DilutionTitrationOutputs make a DilutionTitrationResult");
    Lists lists;
    ConvertLists(lists);
    ConvertedArray fung(out.Fung, lists.Aborted());
    ConvertedArray fungSample(out.FungSample, lists.Aborted());
    R* result = NewResult<R>(lists, out.Res, out.Std.get(), out.R2.get(), out.R2Sample.get(), fung.values,
                             fung.count, fungSample.values, fungSample.count);
    HandedOver(out.Std, out.R2, out.R2Sample, fung, fungSample);
    return result;
}

template <class R>
R* CalibrationFrame::Finish(LATOutputs& out) {
    static_assert(std::is_same_v<R, LATResult>, "LATOutputs make a LATResult");
    Lists lists;
    ConvertLists(lists);
    ConvertedArray fung(out.Fung, lists.Aborted());
    ConvertedArray xConc(out.XConc, lists.Aborted());
    R* result = NewResult<R>(lists, out.Res, out.Std.get(), out.R2.get(), fung.values, fung.count, xConc.values,
                             xConc.count);
    HandedOver(out.Std, out.R2, fung, xConc);
    return result;
}

template <class R>
R* CalibrationFrame::Finish(DilutionTitrationSmplOutputs& out) {
    static_assert(std::is_same_v<R, DilutionTitrationSmplResult>,
                  "DilutionTitrationSmplOutputs make a DilutionTitrationSmplResult");
    return FinishResultFields<R>(out);
}

template <class R>
R* CalibrationFrame::Finish(DilutionTitrationCalOutputs& out) {
    static_assert(std::is_same_v<R, DilutionTitrationCalResult>,
                  "DilutionTitrationCalOutputs make a DilutionTitrationCalResult");
    Lists lists;
    ConvertLists(lists);
    ConvertedArray fung(out.Fung, lists.Aborted());
    R* result = NewResult<R>(lists, out.Vstd, out.Vstdvar.get(), out.Lencal, out.R2.get(), fung.values, fung.count);
    HandedOver(out.Vstdvar, out.R2, fung);
    return result;
}
