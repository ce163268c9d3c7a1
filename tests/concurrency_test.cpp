// Every export of the three libraries called from 8 threads at once, each
// call with settings of its own (trace bits, debug bits, models, techniques),
// as a host application with many threads calls them. Each result is reduced
// to a byte-exact print (doubles by their bits, every text, every count) and
// must equal the print of the same call made alone before the threads start.
// A second phase races catalogue reloads, test-output paths and confidence
// levels with the calculations: nothing may crash, and every result must
// still be one that a serial run gives. Built and run under ThreadSanitizer in
// CI (TREL_TSAN), where any data race fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/Synthetic.h"
#include "calibration/TrelCalibration.h"
#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "evaluation/api/TrelEvaluation.h"
#include "platform/wide_text.h"
#include "testsupport/LoadedLibrary.h"
#include "testsupport/TempDir.h"
#include "testsupport/Utf16File.h"

namespace {

// Turns library calls into named closures that each return their whole result as one string, so
// that checking a result is a plain string comparison. The Add functions build the list of
// closures, and each closure creates, prints and frees its own result objects. A test first runs
// the list alone to collect the expected prints, then hands it to RunOnThreads, which runs the
// closures from several threads and passes each print to a check. The closures share only constant
// input data. The message catalogue, confidence level and test-output path are settings of the
// libraries themselves, so the fixture puts them in a known state around each test.
constexpr int kThreads = 8;

// A byte-exact print of a result.
class Print {
public:
    // Copies the bit pattern instead of formatting the number, so nothing is lost to rounding: 1.0
    // prints as "d4607182418800017408 ". Two NaNs with the same bits print alike, although ==
    // would call them different, while 0.0 and -0.0 print differently.
    Print& operator<<(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        text_ += 'd' + std::to_string(bits) + ' ';
        return *this;
    }
    // The letter in front keeps an integer apart from a double whose bits happen to give the same
    // digits. A bool argument lands here too, by promotion to int, and prints as i0 or i1.
    Print& operator<<(int v) {
        text_ += 'i' + std::to_string(v) + ' ';
        return *this;
    }
    // Only real texts are quoted, so a null pointer and a text that reads <null> give different
    // prints. The null test has to come first, because a null pointer cannot be turned into the
    // string view that Utf16ToUtf8 takes.
    Print& operator<<(const char16_t* v) {
        text_ += v == nullptr ? std::string("<null>") : '"' + trel::platform::Utf16ToUtf8(v) + '"';
        text_ += ' ';
        return *this;
    }
    // The value is printed whatever the flag says, so even a result marked undefined has to carry
    // the same value on each run.
    Print& operator<<(const DefinedDouble* v) {
        if (v == nullptr) return *this << u"<no DefinedDouble>";
        return *this << v->defined << v->value;
    }
    // The count goes first, so a value cannot move from one list to the next without changing the
    // print. A null array prints its count and a marker, and is not read even when the count is
    // above 0.
    void Doubles(const double* v, int n) {
        *this << n;
        if (v == nullptr) *this << u"<no values>";
        for (int i = 0; v != nullptr && i < n; ++i) *this << v[i];
    }
    void Ints(const int* v, int n) {
        *this << n;
        if (v == nullptr) *this << u"<no values>";
        for (int i = 0; v != nullptr && i < n; ++i) *this << v[i];
    }
    // A null array prints its count alone, without the marker that Doubles and Ints write. The
    // count of an empty list is therefore "i0 ", which the check on the end of a print in the
    // first test relies on.
    void Messages(const MessageText* m, int n) {
        *this << n;
        for (int i = 0; m != nullptr && i < n; ++i) *this << m[i].type << m[i].text;
    }
    // A null entry within the array is allowed and prints as <null>; a null array prints only its
    // count.
    void Lines(char16_t* const* lines, int n) {
        *this << n;
        for (int i = 0; lines != nullptr && i < n; ++i) *this << lines[i];
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// ---- The calls ----------------------------------------------------------------

struct Call {
    // Used to pick out single calls in the first test and to label a mismatch, so each name spells
    // out the parameters of its call.
    std::string name;
    // Runs on several threads at the same time through one shared object. The closure must
    // therefore keep no state that changes between runs, and must release whatever the libraries
    // return to it.
    std::function<std::string()> run;
};

// The name pointer is stored as given, so the text must outlive the returned struct. The two
// substances of a call differ only in name and Umid; the other numbers are fixed here.
TSubstance MakeSubstance(char16_t* name, double umid, int type) {
    TSubstance s;
    s.name = name;
    s.Umid = umid;
    s.Tol = 0.05;
    s.WMin = 0.005;
    s.WMax = 0.3;
    s.Ithr = 0.01;
    s.baseLineType = type;
    return s;
}

// The inputs every thread shares, read-only.
struct Inputs {
    // The closures keep a reference to this object and read the vectors through data(), so nothing
    // may be changed or resized while threads are running.
    std::vector<double> curve = bench::SweepCurve(400);
    std::vector<double> coarse = bench::SweepCurve(30);  // resampled: step 0.04
    // Three units hold two letters and the terminator. The arrays are not const, but the closures
    // see them through a const Inputs, hence the const_cast where they are passed on.
    char16_t cd[3] = u"Cd";
    char16_t pb[3] = u"Pb";
    std::vector<double> second = {40, 200, 360};
};

// The result count and the first substance name open the print, and the first test looks for
// exactly that beginning, so new fields belong after them. Both arrays are tested for null before
// they are indexed, since a count alone does not prove that there is an array.
std::string PrintEval(DoEvalResult* r) {
    Print p;
    p << r->GetResultsNumber();
    for (int i = 0; r->GetResults() != nullptr && i < r->GetResultsNumber(); ++i) {
        const TResult& t = r->GetResults()[i];
        p << t.substanceName << t.inflexionXFrontCoarse << t.inflexionXRearCoarse << t.inflexionXFrontFine
          << t.inflexionXRearFine << t.peakXCoarse << t.limitXFrontCoarse << t.limitXRearCoarse << t.baseLine.startX
          << t.baseLine.endX << t.maxPeakX << t.maxPeakY << t.peakHeight << t.peakArea << t.diffFirstDeriv;
    }
    p << r->GetOutputsNumber();
    for (int i = 0; r->GetOutputs() != nullptr && i < r->GetOutputsNumber(); ++i) {
        const TOutput& o = r->GetOutputs()[i];
        p << o.substanceName << o.baseStartVoltage << o.peakVoltage << o.baseEndVoltage << o.peakY << o.peakHeight
          << o.peakArea << o.baseLineFunctionPointCount;
        // The number of points is already in the print at this place, so a null point array with a
        // count above 0 still shows up as a difference from a filled one.
        for (int k = 0; o.baseLineFunctionPoints != nullptr && k < o.baseLineFunctionPointCount; ++k)
            p << o.baseLineFunctionPoints[k].x << o.baseLineFunctionPoints[k].y;
    }
    p.Doubles(r->GetSmoothedData(), r->GetSmoothedDataNumber());
    p.Ints(r->GetSpikes(), r->GetSpikesNumber());
    p.Messages(r->GetMessages(), r->GetMessagesNumber());
    p.Lines(r->GetDebug(), r->GetDebugNumber());
    p << r->HasAborted();
    return p.str();
}

std::string PrintSmooth(DoSmoothResult* r) {
    Print p;
    p.Doubles(r->GetDespikedSmoothedData(), r->GetDespikedSmoothedDataNumber());
    p.Ints(r->GetSpikes(), r->GetSpikesNumber());
    p.Messages(r->GetMessages(), r->GetMessagesNumber());
    p.Lines(r->GetDebug(), r->GetDebugNumber());
    p << r->HasAborted();
    return p.str();
}

// Works for any result type that has these getters, which lets the one-step methods and the sample
// step of the dilution titration share it. It ends with the message count, debug count and abort
// flag, so a clean run ends in "i0 i0 i0 "; callers print fields of their own after it.
template <class R>
void PrintResultFields(Print& p, const R* r) {
    p << r->GetRes() << r->GetStd() << r->GetR2();
    p.Doubles(r->GetFung(), r->GetFungNumber());
    p.Messages(r->GetMessages(), r->GetMessagesNumber());
    p.Lines(r->GetDebug(), r->GetDebugNumber());
    p << r->HasAborted();
}

// Adds 70 calls: for each of 7 techniques, 3 trace values times 2 curves for DoEval, and 2 levels
// times 2 trace values for DoSmooth. The closures capture in by reference, so the Inputs object
// must live longer than the list.
void AddEvaluationCalls(const Inputs& in, std::vector<Call>& calls) {
    for (int technique = 1; technique <= 7; ++technique) {
        // No bits, the lowest bit alone, and all 31 value bits of an int. Threads with different
        // trace values then run side by side, which would reveal a trace setting that leaks from
        // one call into another.
        for (int trace : {0, 1, 0x7fffffff}) {
            for (bool coarse : {false, true}) {
                const std::string name = "DoEval " + std::to_string(technique) + " trace " + std::to_string(trace) +
                                         (coarse ? " coarse" : "");
                // The loop variables are captured by value because they are gone by the time the
                // closure runs; only the shared inputs are held by reference.
                calls.push_back({name, [&in, technique, trace, coarse] {
                                     // Base-line types each technique accepts.
                                     const int type = technique == 2 || technique == 3 ? 15 : 1;
                                     // The array is local to the run, so threads do not share the
                                     // structs even if the call writes to them. Only the name
                                     // texts behind the pointers are common to all threads.
                                     TSubstance substances[2] = {
                                         MakeSubstance(const_cast<char16_t*>(in.cd), -0.60, type),
                                         MakeSubstance(const_cast<char16_t*>(in.pb), -0.40, type)};
                                     const std::vector<double>& y = coarse ? in.coarse : in.curve;
                                     // The last three arguments all follow from trace: 0 gives 0,
                                     // 0, 0; 1 gives 3, 1, 1; and 0x7fffffff gives 0, 1,
                                     // 0x7fffffff. The last argument alone thus does not tell the
                                     // three cases apart.
                                     DoEvalResult* r = DoEval(technique, y.data(), static_cast<int>(y.size()),
                                                              bench::kSweepStart, bench::kSweepEnd, substances, 2,
                                                              in.second.data(), 3, trace == 1 ? 3 : 0, trace & 1,
                                                              trace);
                                     // The print copies everything out of the result, so it must
                                     // be complete before the result is freed; the string stays
                                     // valid afterwards.
                                     std::string print = PrintEval(r);
                                     FreeDoEvalResult(&r);
                                     return print;
                                 }});
            }
        }
        for (int level : {0, 3}) {
            for (int trace : {0, 0x7fffffff}) {
                calls.push_back({"DoSmooth " + std::to_string(technique) + " level " + std::to_string(level) +
                                     " trace " + std::to_string(trace),
                                 [&in, technique, level, trace] {
                                     // Takes the fine curve only. The level and trace values vary
                                     // independently, giving four calls per technique.
                                     DoSmoothResult* r = DoSmooth(technique, in.curve.data(),
                                                                  static_cast<int>(in.curve.size()), 0.003,
                                                                  in.second.data(), 3, level, trace);
                                     std::string print = PrintSmooth(r);
                                     FreeDoSmoothResult(&r);
                                     return print;
                                 }});
            }
        }
    }
}

// Adds 108 calls: 9 models, 3 flag sets and 2 weightings, each once in one step and once as a
// calibration step followed by a sample step. withTestOutput sets bit 0 of the flags, which also
// enters the names, so lists built with and without it can be joined and still have distinct
// names.
void AddCalibrationCalls(std::vector<Call>& calls, bool withTestOutput) {
    // Static storage lets the closures use the arrays without capturing them and keeps them valid
    // after this function returns. They are filled when the function first runs, which is before
    // any thread starts. The value 1 occurs twice in x, so repeated measurements of one standard
    // are covered.
    static const std::vector<double> x = {0.5, 1, 1, 2, 3, 4, 5, 6};
    static const std::vector<double> y = {1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70};
    static const std::vector<double> ym = {8.52, 8.71, 8.60};
    // Bits 1 to 18, that is 0x7fffe or 524286. Bit 0 is masked out because it asks for test
    // output, which the caller decides separately.
    const int all = 0x7ffff & ~1;  // every debug bit
    for (int model = 0; model <= 8; ++model) {
        for (int flags : {0, all, 1 << 1}) {
            for (int weighted : {0, 1}) {
                // With test output the flag sets 0, 524286 and 2 become 1, 524287 and 3.
                const int f = flags | (withTestOutput ? 1 : 0);
                const std::string tail = std::to_string(model) + " flags " + std::to_string(f) + " weighted " +
                                         std::to_string(weighted);
                calls.push_back({"CalibrationCurve " + tail, [model, f, weighted] {
                                     CalibrationCurveResult* r =
                                         CalibrationCurve(ym.data(), 3, x.data(), 8, y.data(), 8, model, weighted, f);
                                     Print p;
                                     PrintResultFields(p, r);
                                     FreeCalibrationCurveResult(&r);
                                     return p.str();
                                 }});
                // Passes the output of the first export straight into the second, as a host would
                // that stores a calibration. Both prints go into one string, so a difference in
                // either step fails the call.
                calls.push_back({"CalibrationCurveCal then Smpl " + tail, [model, f, weighted] {
                                     CalibrationCurveCalResult* cal =
                                         CalibrationCurveCal(x.data(), 8, y.data(), 8, model, weighted, f);
                                     Print p;
                                     p.Doubles(cal->GetFit(), cal->GetFitNumber());
                                     p << cal->GetVarc() << cal->GetCovRows() << cal->GetCovColumns() << cal->GetR2();
                                     // The covariance is an array of row pointers, so each row is
                                     // printed as a list of its own with the column count in
                                     // front. Without a matrix, only the row and column counts
                                     // printed above remain.
                                     for (int i = 0; cal->GetCov() != nullptr && i < cal->GetCovRows(); ++i)
                                         p.Doubles(cal->GetCov()[i], cal->GetCovColumns());
                                     p.Doubles(cal->GetFung(), cal->GetFungNumber());
                                     p.Messages(cal->GetMessages(), cal->GetMessagesNumber());
                                     p.Lines(cal->GetDebug(), cal->GetDebugNumber());
                                     p << cal->HasAborted();
                                     // Reads the fit and the covariance directly from cal, so cal
                                     // may be freed only after this call has returned. The 8 after
                                     // the matrix size matches the number of calibration points
                                     // used above.
                                     CalibrationCurveSmplResult* smpl = CalibrationCurveSmpl(
                                         ym.data(), 3, cal->GetFit(), cal->GetFitNumber(), cal->GetVarc(),
                                         cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), 8, model, weighted, f);
                                     p << smpl->GetRes() << smpl->GetStd();
                                     p.Messages(smpl->GetMessages(), smpl->GetMessagesNumber());
                                     p.Lines(smpl->GetDebug(), smpl->GetDebugNumber());
                                     p << smpl->HasAborted();
                                     FreeCalibrationCurveSmplResult(&smpl);
                                     FreeCalibrationCurveCalResult(&cal);
                                     return p.str();
                                 }});
            }
        }
    }
}

// The other calibration methods, full form and split into their steps. The
// dilution titration's calibration step already depends on the confidence
// level, so its pair of steps is left out where levels change during a call.
void AddMethodCalls(std::vector<Call>& calls, bool withTestOutput, bool levelsChange) {
    // The same mask as in AddCalibrationCalls: bits 1 to 18, without the test-output bit.
    const int all = 0x7ffff & ~1;
    // Each of the four combinations of flags and weighting adds 16 calls: 4 for each of the three
    // models and 4 for the methods that take no model from the loop. That makes 64 in all, or 60
    // when levelsChange leaves one call out of each combination.
    for (int flags : {0, all}) {
        for (int weighted : {0, 1}) {
            const int f = flags | (withTestOutput ? 1 : 0);
            const std::string tail = "flags " + std::to_string(f) + " weighted " + std::to_string(weighted);
            calls.push_back({"StandardAddition " + tail, [f, weighted] {
                                 // These statics belong to the closure and are filled on its first
                                 // run, not when the list is built. The language makes that
                                 // initialisation thread-safe, and both tests run the list alone
                                 // once beforehand.
                                 static const std::vector<double> y = {5.03, 9.49, 13.71, 17.28, 21.12};
                                 static const std::vector<double> v = {0, 0.5, 1, 1.5, 2};
                                 StandardAdditionResult* r =
                                     StandardAddition(y.data(), 5, 100, v.data(), 5, 10, weighted, f);
                                 Print p;
                                 PrintResultFields(p, r);
                                 FreeStandardAdditionResult(&r);
                                 return p.str();
                             }});
            calls.push_back({"LAT " + tail, [f, weighted] {
                                 static const std::vector<double> blank = {0.52, 0.49, 0.51};
                                 static const std::vector<double> y = {3.03, 5.31, 7.66, 9.63, 11.81};
                                 static const std::vector<double> v = {0, 0.5, 1, 1.5, 2};
                                 LATResult* r = LAT(blank.data(), 3, y.data(), 5, v.data(), 5, 10, 10, 100, weighted, f);
                                 Print p;
                                 PrintResultFields(p, r);
                                 // Fields that only this method has follow the common ones, so for
                                 // LAT the abort flag is not the end of the print.
                                 p.Doubles(r->GetXConc(), r->GetXConcNumber());
                                 FreeLATResult(&r);
                                 return p.str();
                             }});
            for (int model : {2, 4, 7}) {
                const std::string named = std::to_string(model) + " " + tail;
                // The closures below outlive this loop body, so the data has to be static: the
                // pointers must still be valid when the threads run. Being static, it is also
                // built once and shared by all passes of the loops.
                static const std::vector<double> ical = {1.1, 2.0, 3.1, 3.9, 5.2, 6.1};
                static const std::vector<double> iref = {2.0, 2.1, 1.9, 2.0, 2.05, 1.95};
                static const std::vector<double> conc = {1, 2, 3, 4, 5, 6};
                static const std::vector<double> ismpl = {2.6, 2.5};
                static const std::vector<double> isref = {2.0, 1.98};
                // The full form and the steps are calls of their own: a
                // level change may fall between two exports of one call.
                calls.push_back({"InternalStandard " + named, [model, f, weighted] {
                                     InternalStandardResult* r =
                                         InternalStandard(ismpl.data(), 2, isref.data(), 2, ical.data(), 6, iref.data(),
                                                          6, 1.5, conc.data(), 6, model, weighted, f);
                                     Print p;
                                     PrintResultFields(p, r);
                                     FreeInternalStandardResult(&r);
                                     return p.str();
                                 }});
                calls.push_back({"InternalStandardCal then Smpl " + named, [model, f, weighted] {
                                     Print p;
                                     InternalStandardCalResult* cal = InternalStandardCal(
                                         ical.data(), 6, iref.data(), 6, conc.data(), 6, model, weighted, f);
                                     p.Doubles(cal->GetFit(), cal->GetFitNumber());
                                     p << cal->GetVarc() << cal->GetR2();
                                     p.Messages(cal->GetMessages(), cal->GetMessagesNumber());
                                     p.Lines(cal->GetDebug(), cal->GetDebugNumber());
                                     // Needs the fit, variance and covariance of the calibration
                                     // step, so cal stays alive until the sample result is printed
                                     // and freed. The 6 after the matrix size matches the length
                                     // of the calibration arrays.
                                     InternalStandardSmplResult* smpl = InternalStandardSmpl(
                                         ismpl.data(), 2, isref.data(), 2, 1.5, cal->GetFit(), cal->GetFitNumber(),
                                         cal->GetVarc(), cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), 6,
                                         model, weighted, f);
                                     p << smpl->GetRes() << smpl->GetStd() << smpl->HasAborted();
                                     p.Messages(smpl->GetMessages(), smpl->GetMessagesNumber());
                                     p.Lines(smpl->GetDebug(), smpl->GetDebugNumber());
                                     FreeInternalStandardSmplResult(&smpl);
                                     FreeInternalStandardCalResult(&cal);
                                     return p.str();
                                 }});
                static const std::vector<double> x = {1, 1, 2, 3, 4, 5, 6};
                static const std::vector<double> rcal = {2.1, 1.9, 4.2, 5.9, 8.1, 9.8, 12.2};
                static const std::vector<double> rsmpl = {1.0, 1.05, 2.6, 2.5, 2.55};
                calls.push_back({"ResponseCurve " + named, [model, f, weighted] {
                                     ResponseCurveResult* r = ResponseCurve(rcal.data(), 7, 2, rsmpl.data(), 5, 2,
                                                                            x.data(), 7, 0.9, model, weighted, f);
                                     Print p;
                                     PrintResultFields(p, r);
                                     FreeResponseCurveResult(&r);
                                     return p.str();
                                 }});
                calls.push_back({"ResponseCurveCal then Smpl " + named, [model, f, weighted] {
                                     Print p;
                                     ResponseCurveCalResult* cal =
                                         ResponseCurveCal(rcal.data(), 7, 2, x.data(), 7, 0.9, model, weighted, f);
                                     p.Doubles(cal->GetFit(), cal->GetFitNumber());
                                     p << cal->GetVarc() << cal->GetR2() << cal->GetNormcal() << cal->GetLencal();
                                     p.Messages(cal->GetMessages(), cal->GetMessagesNumber());
                                     p.Lines(cal->GetDebug(), cal->GetDebugNumber());
                                     // The sample step takes the normalisation and length that the
                                     // calibration step returned, besides the fit. It also gets
                                     // the calibration data again, so both steps must use the same
                                     // x and rcal arrays.
                                     ResponseCurveSmplResult* smpl = ResponseCurveSmpl(
                                         x.data(), 7, cal->GetNormcal(), rcal.data(), 7, 2, rsmpl.data(), 5, 2,
                                         cal->GetLencal(), cal->GetFit(), cal->GetFitNumber(), cal->GetVarc(),
                                         cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), model, weighted, f);
                                     p << smpl->GetRes() << smpl->GetStd() << smpl->HasAborted();
                                     p.Messages(smpl->GetMessages(), smpl->GetMessagesNumber());
                                     p.Lines(smpl->GetDebug(), smpl->GetDebugNumber());
                                     FreeResponseCurveSmplResult(&smpl);
                                     FreeResponseCurveCalResult(&cal);
                                     return p.str();
                                 }});
            }
            // q = 10 (1 - 2x) and 8 (1 - 2.5x) at x = v / (v + 10), with a little scatter.
            static const std::vector<double> v = {0, 1, 2, 3, 4, 5, 6, 7};
            // Built once from v, which must be declared before it. The scatter is a function of
            // the volume and at most 0.01, so the data is the same in each run without a random
            // generator. Volume 0 gives exactly 10; volume 5 gives x = 5 / 15 and 10 * (1 - 2 / 3)
            // = 3.333 before scatter.
            static const std::vector<double> qc = [] {
                std::vector<double> q;
                for (double vol : v) q.push_back(10 * (1 - 2 * (vol / (vol + 10))) + 0.01 * std::sin(7 * vol));
                return q;
            }();
            // Uses a cosine so that its scatter differs from that of qc. Volume 0 gives 8 + 0.01 =
            // 8.01, and volume 5 gives 8 * (1 - 2.5 / 3) = 1.333 before scatter.
            static const std::vector<double> qs = [] {
                std::vector<double> q;
                for (double vol : v) q.push_back(8 * (1 - 2.5 * (vol / (vol + 10))) + 0.01 * std::cos(5 * vol));
                return q;
            }();
            calls.push_back({"DilutionTitration " + tail, [f, weighted] {
                                 DilutionTitrationResult* r =
                                     DilutionTitration(qc.data(), 8, qs.data(), 8, v.data(), 8, v.data(), 8, 0, 0, 0.5,
                                                       10, 10, 2.0, 2, 2, weighted, f);
                                 Print p;
                                 PrintResultFields(p, r);
                                 // The titration fits two lines, so the r-squared and the function
                                 // values of the sample line are printed in addition to the common
                                 // fields.
                                 p << r->GetR2Sample();
                                 p.Doubles(r->GetFungSample(), r->GetFungSampleNumber());
                                 FreeDilutionTitrationResult(&r);
                                 return p.str();
                             }});
            // Skips the rest of this pass, so calls that should also run while levels change have
            // to be added above this line.
            if (levelsChange) continue;
            calls.push_back({"DilutionTitrationCal then Smpl " + tail, [f, weighted] {
                                 Print p;
                                 DilutionTitrationCalResult* cal =
                                     DilutionTitrationCal(qc.data(), 8, v.data(), 8, 0, 0.5, 2.0, 10, 2, weighted, f);
                                 p << cal->GetVstd() << cal->GetVstdvar() << cal->GetLencal() << cal->GetR2();
                                 p.Messages(cal->GetMessages(), cal->GetMessagesNumber());
                                 p.Lines(cal->GetDebug(), cal->GetDebugNumber());
                                 // Takes the volume, its variance and the length from the
                                 // calibration step. If the level changed between the two exports,
                                 // the pair would mix two levels and match neither serial print,
                                 // which is why it depends on levelsChange.
                                 DilutionTitrationSmplResult* smpl =
                                     DilutionTitrationSmpl(qs.data(), 8, v.data(), 8, 10, 0, 0.5, cal->GetVstd(),
                                                           cal->GetVstdvar(), 2.0, cal->GetLencal(), 2, weighted, f);
                                 PrintResultFields(p, smpl);
                                 FreeDilutionTitrationSmplResult(&smpl);
                                 FreeDilutionTitrationCalResult(&cal);
                                 return p.str();
                             }});
        }
    }
}

void AddCommonCalls(std::vector<Call>& calls) {
    calls.push_back({"comparisons", [] {
                         Print p;
                         // Pairs that differ only in the last digits, such as 0.1 + 0.2 and 0.3,
                         // make the outcome depend on the digits argument. With 11 values, 11 * 11
                         // * 4 = 484 combinations are printed. NaN and infinity stand last so that
                         // a shorter count can leave them out.
                         const double values[] = {0.0, 1e-15, -1e-14, 1.0, 1.0 + 1e-15, 0.1 + 0.2, 0.3, -2.5, 1e300,
                                                  std::nan(""), HUGE_VAL};
                         for (double a : values)
                             for (double b : values)
                                 for (int digits : {-1, 3, 15, 17})
                                     p << AreEqual(a, b, digits) << IsGreater(a, b, digits) << IsSmaller(a, b, digits)
                                       << IsGreaterOrEqual(a, b, digits) << IsSmallerOrEqual(a, b, digits)
                                       << Sign(a, digits) << Min(a, b) << Max(a, b);
                         // The count 9 stops after 1e300, so the minimum and maximum are taken
                         // without NaN and infinity; the two calls with 11 take in the whole
                         // array.
                         p << MinVal(values, 9) << MaxVal(values, 9) << LessEqual(values, 11)
                           << GreaterEqual(values, 11) << Round(2.5) << Round(-3.5) << Round(1e12);
                         return p.str();
                     }});
    calls.push_back({"CompareDouble", [] {
                         Print p;
                         // Three numbers in exponent or plain form, one text that is no number,
                         // and a null pointer. Pairing each with each also puts the bad inputs on
                         // either side.
                         const char16_t* texts[] = {u"1.000000000000000", u"-2.5e-003", u"9.999999999999999e+002",
                                                    u"x", nullptr};
                         for (const char16_t* a : texts) {
                             for (const char16_t* b : texts) {
                                 for (int digits : {-1, 15}) {
                                     try {
                                         p << CompareDouble(a, b, digits);
                                     } catch (const std::exception& e) {
                                         // An exception counts as a result: it leaves a marker in
                                         // the print, so a call that throws alone must throw on
                                         // the threads as well. Caught here, it also cannot leave
                                         // the thread function, which would end the process.
                                         p << u"thrown";
                                     }
                                 }
                             }
                         }
                         return p.str();
                     }});
    calls.push_back({"ListCorrelate and ToString", [] {
                         Print p;
                         const double kernel[] = {0.25, 0.5, 0.25};
                         const std::vector<double> list = bench::SweepCurve(64);
                         double* out = nullptr;
                         int outCount = 0;
                         // The library allocates the output list and sets both out and outCount;
                         // the list goes back through FreeCorrelatedData once it is printed.
                         ListCorrelate(kernel, 3, list.data(), 64, &out, &outCount);
                         p.Doubles(out, outCount);
                         FreeCorrelatedData(&out);
                         // Zero, a tiny, a negative and a huge number, and NaN. Each pass gets a
                         // new text from the library and returns it before the next one starts.
                         for (double v : {0.0, 1e-8, -123.456, 1e300, std::nan("")}) {
                             char16_t* text = nullptr;
                             ToString(v, &text);
                             p << text;
                             FreeString(&text);
                         }
                         return p.str();
                     }});
    calls.push_back({"message arrays", [] {
                         MessageList messages;
                         AddMessage(messages, trel::kMessageWarning, 10001, {CBasicString<char16_t>(u"Cd; Pb")});
                         AddMessage(messages, trel::kMessageError, 20016, {CBasicString<char16_t>(u"7")});
                         // The catalogue written in SetUp has no entry 99999, so this message
                         // takes the path for an unknown code, while the two above find their
                         // texts.
                         AddMessage(messages, trel::kMessageWarning, 99999);
                         // These copies belong to the closure and are deleted at its end. The
                         // array that VectorToArray builds from them is released separately, by
                         // FreeDebugMessages.
                         std::vector<char16_t*> debug = {trel::platform::WideCopyToNew(u"line one"),
                                                         trel::platform::WideCopyToNew(u"line two")};
                         Print p;
                         MessageText* texts = nullptr;
                         int count = 0;
                         // Must run before Messages below, because it is the call that fills texts
                         // and count.
                         p << VectorToArrayMessage(&messages, &texts, &count) << (HasAborted(&messages) ? 1 : 0);
                         p.Messages(texts, count);
                         FreeMessages(&texts, count);
                         char16_t** lines = nullptr;
                         int lineCount = 0;
                         VectorToArray(&debug, &lines, &lineCount);
                         p.Lines(lines, lineCount);
                         FreeDebugMessages(&lines, lineCount);
                         for (char16_t* line : debug) delete[] line;
                         // ReleaseMessageVector takes the address of a pointer to a list and gives
                         // it up, so the list has to be on the heap. The local one is moved from
                         // and not read again.
                         MessageList* owned = new MessageList(std::move(messages));
                         ReleaseMessageVector(&owned);
                         return p.str();
                     }});
    calls.push_back({"versions", [] {
                         Print p;
                         struct Library {
                             const char* file;
                             const char* node;
                         } libraries[] = {{"libTrelCommonDLL.so", "TRELCOMMON_4"},
                                          {"libTrelEvaluation.so", "TRELEVALUATION_4"},
                                          {"libTrelCalibration.so", "TRELCALIBRATION_4"}};
                         for (const Library& l : libraries) {
                             // Opens the library anew in each pass and lets go of the handle
                             // object at the end of it, so loading and symbol lookup run on
                             // several threads at once too.
                             trel::testing::LoadedLibrary library(trel::testing::BuiltLibrary(l.file), l.node);
                             auto* version = library.Find<void(int*, int*, int*, int*)>("GetDllVersionInfo");
                             if (version == nullptr) {
                                 p << u"no GetDllVersionInfo";
                                 continue;
                             }
                             // Starting from -1 makes an output that the function leaves untouched
                             // visible in the print as i-1. The struct below starts the same way.
                             int v[4] = {-1, -1, -1, -1};
                             version(&v[0], &v[1], &v[2], &v[3]);
                             p << v[0] << v[1] << v[2] << v[3];
                             TVersionInfo info{-1, -1, -1, -1};
                             // The fields must be read after the call has filled them. Since C++17
                             // the left operand of << is evaluated before the right one, which
                             // gives that order within a single expression.
                             p << GetModulVersion(library.Base("GetDllVersionInfo"), &info) << info.major
                               << info.minor << info.build << info.bug;
                         }
                         return p.str();
                     }});
}

// ---- The test ----------------------------------------------------------------

class Concurrency : public ::testing::Test {
protected:
    void SetUp() override {
        // Two files of equal content: a reload between them changes no text.
        std::u16string catalogue;
        // Each code becomes one line such as "10000;Message 10000 ($PARAM1, $PARAM2)", so a
        // message text shows both its code and the parameters filled into it.
        for (int code : {10000, 10001, 10002, 10003, 10004, 20000, 20001, 20002, 20003, 20004, 20005, 20013, 20015,
                         20016, 20017, 20018, 30000, 30001})
            catalogue += trel::platform::Utf8ToUtf16(std::to_string(code) + ";Message " + std::to_string(code) +
                                                     " ($PARAM1, $PARAM2)\r\n");
        for (const char* name : {"a.txt", "b.txt"}) {
            const std::string path = dir.File(name);
            ASSERT_TRUE(trel::testing::WriteUtf16File(path, catalogue));
            catalogues.push_back(trel::platform::Utf8ToUtf16(path));
        }
        // Loads the first file, so the serial prints already hold catalogue texts. A failed ASSERT
        // here keeps the test body from running with the wrong settings.
        ASSERT_EQ(InitMessages(catalogues[0].c_str()), 1);
        ASSERT_TRUE(SetConvidenceLevel(68));
        SetTestOutputPath(nullptr);
    }
    // The settings live in the libraries and would carry over into the next test of the process.
    // TearDown runs before the fixture's members are destroyed, so they are reset while the
    // temporary directory still exists.
    void TearDown() override {
        InitMessages(nullptr);
        SetConvidenceLevel(68);
        SetTestOutputPath(nullptr);
    }

    // Runs every call on each of the threads, each thread in an order of its
    // own; check(call index, print) judges every result. extra runs on one
    // more thread until the others are done.
    static void RunOnThreads(const std::vector<Call>& calls, int rounds,
                             const std::function<void(std::size_t, const std::string&)>& check,
                             const std::function<void(const std::atomic<bool>&)>& extra = nullptr) {
        // Local to this function and handed to the extra thread by reference, which works because
        // that thread is joined before the function returns.
        std::atomic<bool> done{false};
        std::thread racer;
        // Starts before the workers, so settings may already be changing when the first
        // calculation begins. Without extra the thread object stays empty and the joinable test
        // below skips it.
        if (extra) racer = std::thread([&] { extra(done); });
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop goes on changing it while earlier threads
            // run. The rest is captured by reference and stays alive until the joins below.
            threads.emplace_back([&, t] {
                const std::size_t n = calls.size();
                for (int round = 0; round < rounds; ++round)
                    for (std::size_t k = 0; k < n; ++k) {
                        // Thread t begins at 7t + round and moves on by 2t + 1, wrapping at n.
                        // Thread 0 thus goes 0, 1, 2 in the first round while thread 2 goes 14,
                        // 19, 24, so different exports overlap.
                        const std::size_t i = (k * (2 * t + 1) + static_cast<std::size_t>(t * 7 + round)) % n;
                        // check is called on the worker threads, several at a time, so it may only
                        // read shared data or change atomics.
                        check(i, calls[i].run());
                    }
            });
        }
        // The order matters: the workers finish first, then done is set, then the extra thread is
        // joined. Setting done earlier would end the race while calculations still run, and
        // joining before it is set would wait forever.
        for (std::thread& thread : threads) thread.join();
        done = true;
        if (racer.joinable()) racer.join();
    }

    trel::testing::TempDir dir;
    std::vector<std::u16string> catalogues;
};

TEST_F(Concurrency, EveryExportFromEightThreadsGivesTheSerialResults) {
    // Declared before calls because the closures refer to it; locals are destroyed in reverse
    // order, so it outlives them.
    Inputs inputs;
    std::vector<Call> calls;
    AddCommonCalls(calls);
    AddEvaluationCalls(inputs, calls);
    AddCalibrationCalls(calls, false);
    AddMethodCalls(calls, false, false);
    std::vector<std::string> serial;
    // Runs alone on this thread and gives the expected prints, with serial[i] belonging to
    // calls[i]. The list must not be reordered or extended after this.
    for (const Call& call : calls) serial.push_back(call.run());
    // The calls do real work: both peaks of the sweep are found, and the
    // calibration gives a result.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string& print = serial[i];
        if (calls[i].name == "DoEval 1 trace 0") {
            // rfind with start position 0 can match only at the beginning, so it tests for a
            // prefix: two results, the first of them named Cd.
            EXPECT_EQ(print.rfind("i2 \"Cd\"", 0), 0u) << print;
        }
        if (calls[i].name == "CalibrationCurve 2 flags 0 weighted 0" ||
            calls[i].name == "StandardAddition flags 0 weighted 0") {
            // No messages, no debug lines, not aborted.
            const std::string tail = "i0 i0 i0 ";
            // The three zeros are the message count, the debug count and the abort flag written
            // last by PrintResultFields. The print always holds at least these three, so the
            // subtraction cannot go below zero.
            EXPECT_EQ(print.compare(print.size() - tail.size(), tail.size(), tail), 0) << print;
        }
    }

    // An atomic can be neither copied nor moved, so the vector gets its full size at once and
    // cannot grow later.
    std::vector<std::atomic<int>> mismatches(calls.size());
    // The workers only count mismatches, and serial is no longer written to, so reading it needs
    // no lock. The failures are reported below by this thread, once per call and by name instead
    // of once per run.
    RunOnThreads(calls, 2, [&](std::size_t i, const std::string& print) {
        if (print != serial[i]) ++mismatches[i];
    });
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(mismatches[i].load(), 0) << calls[i].name;
}

// Reloads of the catalogue, changes of the confidence level and of the
// test-output path race with calculations that write test output: no crash,
// no report, and each result is one that a serial run gives at one of the
// two levels.
TEST_F(Concurrency, SettingsChangedDuringCalculationsGiveSerialResults) {
    Inputs inputs;
    std::vector<Call> calls;
    AddEvaluationCalls(inputs, calls);
    AddCalibrationCalls(calls, true);
    AddCalibrationCalls(calls, false);
    // The last argument leaves out the two-step dilution titration, since a level change could
    // fall between its two exports.
    AddMethodCalls(calls, true, true);
    AddCommonCalls(calls);
    // Holds the accepted prints of each call. One that does not depend on the level gives the same
    // text twice and keeps a single entry; one that does keeps two.
    std::vector<std::set<std::string>> serial(calls.size());
    const std::u16string output = trel::platform::Utf8ToUtf16(dir.File("record.txt"));
    // Collects the prints at both levels while the test-output path is still null, as SetUp left
    // it. The path is set only afterwards, so a print may not depend on where the test output
    // goes.
    for (int level : {68, 95}) {
        ASSERT_TRUE(SetConvidenceLevel(level));
        for (std::size_t i = 0; i < calls.size(); ++i) serial[i].insert(calls[i].run());
    }
    ASSERT_TRUE(SetConvidenceLevel(68));
    SetTestOutputPath(output.c_str());

    std::vector<std::atomic<int>> mismatches(calls.size());
    // Counts setting calls that did not return what they should. It is atomic because the racing
    // thread writes it and this one reads it later.
    std::atomic<int> refused{0};
    RunOnThreads(
        calls, 1,
        [&](std::size_t i, const std::string& print) {
            // A print has to match one of the two levels as a whole; a result that used 68 for one
            // part and 95 for another is in neither and counts as a mismatch.
            if (serial[i].count(print) == 0) ++mismatches[i];
        },
        [&](const std::atomic<bool>& done) {
            // The different periods mix the settings: the catalogue alternates, the level is 95 at
            // i = 0, 3, 6 and 68 otherwise, and the path is null at i = 4, 9, 14. The loop ends
            // once RunOnThreads has joined the workers.
            for (int i = 0; !done.load(); ++i) {
                if (InitMessages(catalogues[static_cast<std::size_t>(i % 2)].c_str()) != 1) ++refused;
                if (!SetConvidenceLevel(i % 3 == 0 ? 95 : 68)) ++refused;
                if (SetConvidenceLevel(50)) ++refused;  // refused, the level stays
                SetTestOutputPath(i % 5 == 4 ? nullptr : output.c_str());
                // This thread alone changes the level during the race, so after the rejected 50 it
                // must still read one of the two levels it sets.
                const int level = GetConvidenceLevel();
                if (level != 68 && level != 95) ++refused;
                std::this_thread::yield();
            }
        });
    // Read after RunOnThreads has joined all its threads, so the counts are final.
    EXPECT_EQ(refused.load(), 0);
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(mismatches[i].load(), 0) << calls[i].name;

    // The file holds the whole record of one call: one outermost brace list.
    SetTestOutputPath(output.c_str());
    // The path is set again just above because the race may have stopped on a pass that set it to
    // null. The points lie on y = 2x + 1, so the response 5 belongs to x = 2.
    const std::vector<double> x = {1, 2, 3}, y = {3, 5, 7}, ym = {5.0};
    // The final argument sets only bit 0, which asks for test output without debug bits. No other
    // thread is running now, so nothing else can write to the file before it is read.
    CalibrationCurveResult* last = CalibrationCurve(ym.data(), 1, x.data(), 3, y.data(), 3, 2, 0, 1);
    FreeCalibrationCurveResult(&last);
    std::ifstream in(dir.File("record.txt"), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Has to stop the test on an empty file, because back() below is undefined for an empty
    // string.
    ASSERT_FALSE(record.empty());
    // The record must begin with the brace list of this call and end with its closing brace, with
    // nothing from the race left before or after it.
    EXPECT_EQ(record.rfind("{\n {\"CalibrationCurve\",", 0), 0u);
    EXPECT_EQ(record.back(), '}');
}

}  // namespace
