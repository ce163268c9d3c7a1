// The common frame of the method exports, driven by test bodies: exception
// handling, aborted results, empty lists, the order of the converted lists,
// the covariance conventions, and the input copies.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/CTrelException.h"
#include "calibration/CalibrationFrame.h"
#include "calibration/Solvers.h"
#include "calibration/TestOutput.h"
#include "common/MessageLists.h"
#include "test_support.h"

namespace {

using calibration_test::Narrow;
using calibration_test::TempDir;
using calibration_test::Wide;
using calibration_test::WriteCatalogue;

// Loads a catalogue with the given lines for the test; empties it afterwards.
class Catalogue {
public:
    // The members are initialised before this body runs, so m_dir already names a usable directory
    // here. Each line ends in CRLF. A constructor cannot fail a test by itself, so the outcome
    // goes into loaded, true only when InitMessages returns 1. A test must assert it, otherwise a
    // catalogue that did not load would show up as a confusing text mismatch.
    explicit Catalogue(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string path = m_dir.File("messages.txt");
        WriteCatalogue(path, text);
        loaded = InitMessages(Wide(path).c_str()) == 1;
    }
    // The messages belong to the process, not to this object. Tests that expect a bare number such
    // as "30000" as the message text depend on this reset. The body runs before m_dir is
    // destroyed, so the directory still exists while the catalogue is replaced.
    ~Catalogue() { InitMessages(u""); }
    bool loaded = false;

private:
    TempDir m_dir;
};

using Message = calibration_test::ResultMessage;
using calibration_test::DebugOf;
using calibration_test::MessagesOf;

// Runs a body with the Result layout on the frame, as a method export does.
template <class Body>
CalibrationCurveResult* RunResultBody(Body body) {
    // The frame and the outputs both live outside the lambda, so whatever the body wrote before a
    // throw is still there when Finish converts it. Run has to swallow the exception; if it
    // escaped, Finish would be skipped and the test would get no result to examine.
    CalibrationFrame frame;
    ResultOutputs out;
    frame.Run([&] { body(frame, out); });
    return frame.Finish<CalibrationCurveResult>(out);
}

// The result of a body, released at the end of the test.
struct CurveResult {
    // Owns the result. The release function takes the address of the pointer, so the member cannot
    // be const. Do not copy a holder: both copies would release the same result.
    CalibrationCurveResult* r;
    ~CurveResult() { FreeCalibrationCurveResult(&r); }
    CalibrationCurveResult* operator->() const { return r; }
};

TEST(CalibrationFrameTest, CalibrationErrorIsListedTwice) {
    // The body lists the error itself and then throws the same number; Run adds an entry for the
    // exception it catches. That makes two equal entries of type 1, an error. No catalogue is
    // loaded, so the number stands in for the text.
    CurveResult r{RunResultBody([](CalibrationFrame& frame, ResultOutputs&) {
        AddMessage(frame.Messages(), CalibrationMessage::kError, 20005);
        throw CTrelException(20005);
    })};
    EXPECT_EQ(MessagesOf(r.r), (std::vector<Message>{{1, "20005"}, {1, "20005"}}));
    EXPECT_EQ(r->HasAborted(), 1);
}

TEST(CalibrationFrameTest, SolverFailureIsListedOnce) {
    CurveResult r{RunResultBody([](CalibrationFrame&, ResultOutputs&) {
        // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0 and the inversion
        // throws 20004. InvertMatrix receives only the matrix and cannot reach the message list,
        // which is why the frame's entry is the only one. The delete matters only if no exception
        // comes.
        COneBasedMatrix<double> singular;
        singular.AppendTo(COneBasedArray<double>{1, 2});
        singular.AppendTo(COneBasedArray<double>{2, 4});
        delete InvertMatrix(singular);
    })};
    EXPECT_EQ(MessagesOf(r.r), (std::vector<Message>{{1, "20004"}}));
    EXPECT_EQ(r->HasAborted(), 1);
}

TEST(CalibrationFrameTest, StandardExceptionBecomes30000WithItsText) {
    // Both texts are loaded so that an exception taking the wrong branch would show "Other
    // exception" instead of merely a different number. $PARAM1 is the place where the text of
    // what() is inserted.
    Catalogue catalogue({"30000;Exception: $PARAM1", "30001;Other exception $PARAM1"});
    ASSERT_TRUE(catalogue.loaded);
    CurveResult plain{RunResultBody([](CalibrationFrame&, ResultOutputs&) { throw std::runtime_error("bad allocation"); })};
    EXPECT_EQ(MessagesOf(plain.r), (std::vector<Message>{{1, "Exception: bad allocation"}}));
    EXPECT_EQ(plain->HasAborted(), 1);
    // The narrow text is converted as UTF-8.
    CurveResult umlaut{RunResultBody(
        [](CalibrationFrame&, ResultOutputs&) { throw std::invalid_argument("Gr\xC3\xB6\xC3\x9F" "e"); })};
    // The literal is split before the final e because a hex escape takes every hex digit that
    // follows: \x9Fe would be read as one escape.
    EXPECT_EQ(MessagesOf(umlaut.r), (std::vector<Message>{{1, "Exception: Gr\xC3\xB6\xC3\x9F" "e"}}));
    CurveResult memory{RunResultBody([](CalibrationFrame&, ResultOutputs&) { throw std::bad_alloc(); })};
    ASSERT_EQ(memory->GetMessagesNumber(), 1);
    // The text of bad_alloc differs between standard libraries, so only the beginning is compared;
    // rfind with position 0 returns 0 exactly when the string starts with the prefix.
    EXPECT_EQ(Narrow(memory->GetMessages()[0].text).rfind("Exception: ", 0), 0u);
}

TEST(CalibrationFrameTest, WithoutCatalogueTheNumberIsTheText) {
    // No Catalogue object exists here, so there is no sentence with a placeholder and the
    // exception's own text does not reach the list.
    CurveResult r{RunResultBody([](CalibrationFrame&, ResultOutputs&) { throw std::runtime_error("bad allocation"); })};
    EXPECT_EQ(MessagesOf(r.r), (std::vector<Message>{{1, "30000"}}));
}

TEST(CalibrationFrameTest, AnythingElseBecomes30001WithoutItsText) {
    Catalogue catalogue({"30001;Other exception $PARAM1"});
    ASSERT_TRUE(catalogue.loaded);
    // Each lambda has a type of its own; std::function lets the three stand in one vector. What
    // they throw does not derive from std::exception, so there is no what() to pass on. The second
    // one reads index 0 of a one-based list that is empty as well.
    const std::vector<std::function<void(CalibrationFrame&, ResultOutputs&)>> bodies{
        [](CalibrationFrame&, ResultOutputs&) {
            throw "Index out of range. Make sure that you pass a one based index!";
        },
        [](CalibrationFrame&, ResultOutputs& out) { out.Res = out.Fung[0]; },  // the container's own throw
        [](CalibrationFrame&, ResultOutputs&) { throw 7; },
    };
    for (const auto& body : bodies) {
        CurveResult r{RunResultBody(body)};
        // No parameter: the placeholder stays.
        EXPECT_EQ(MessagesOf(r.r), (std::vector<Message>{{1, "Other exception $PARAM1"}}));
        EXPECT_EQ(r->HasAborted(), 1);
    }
}

TEST(CalibrationFrameTest, AbortedResultKeepsScalarsButNoArrays) {
    // All outputs are filled before the throw, so a missing list afterwards is the work of the
    // conversion, not of a body that stopped early. The pair assigned to Std and R2 is the defined
    // flag followed by the value.
    CurveResult r{RunResultBody([](CalibrationFrame& frame, ResultOutputs& out) {
        out.Res = 3.5;
        *out.Std = {1, 0.25};
        *out.R2 = {1, 0.9};
        out.Fung = {1, 2, 3, 4};
        AddDebugLine(frame.Debug(), u"before the error");
        AddMessage(frame.Messages(), CalibrationMessage::kError, 20000);
        throw CTrelException(20000);
    })};
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(r->GetRes(), 3.5);
    ASSERT_NE(r->GetStd(), nullptr);
    EXPECT_EQ(r->GetStd()->defined, 1);
    EXPECT_EQ(r->GetStd()->value, 0.25);
    EXPECT_EQ(r->GetR2()->value, 0.9);
    EXPECT_EQ(r->GetFung(), nullptr);
    EXPECT_EQ(r->GetFungNumber(), 0);
    EXPECT_EQ(DebugOf(r.r), std::vector<std::string>{"before the error"});
    // One entry from AddMessage and one from the caught exception, as for any body that lists its
    // error before throwing it.
    EXPECT_EQ(r->GetMessagesNumber(), 2);
}

TEST(CalibrationFrameTest, AbortedDefinedDoublesStartCleared) {
    // The body throws before it touches an output, so the result shows the starting state of
    // ResultOutputs. Std and R2 are objects even then: a reader may dereference them without a
    // null check and has to look at defined.
    CurveResult r{RunResultBody([](CalibrationFrame&, ResultOutputs&) { throw CTrelException(20005); })};
    EXPECT_EQ(r->GetStd()->defined, 0);
    EXPECT_EQ(r->GetStd()->value, 0.0);
    EXPECT_EQ(r->GetR2()->defined, 0);
    EXPECT_EQ(r->GetRes(), 0.0);
}

TEST(CalibrationFrameTest, SuccessWithEmptyListsGivesZeroLengthArrays) {
    // Two kinds of empty are told apart here: an empty list of doubles becomes a non-null pointer
    // with count 0, while empty message and debug lists become null. A null Fung therefore signals
    // an aborted run, and readers must go by the count in either case.
    CurveResult r{RunResultBody([](CalibrationFrame&, ResultOutputs& out) { out.Res = 1.25; })};
    EXPECT_EQ(r->HasAborted(), 0);
    EXPECT_NE(r->GetFung(), nullptr);
    EXPECT_EQ(r->GetFungNumber(), 0);
    EXPECT_EQ(r->GetMessages(), nullptr);
    EXPECT_EQ(r->GetMessagesNumber(), 0);
    EXPECT_EQ(r->GetDebug(), nullptr);
    EXPECT_EQ(r->GetDebugNumber(), 0);
    EXPECT_EQ(r->GetRes(), 1.25);
}

TEST(CalibrationFrameTest, WarningsDoNotAbortAndListsKeepTheirOrder) {
    Catalogue catalogue({"10003;Below zero", "10000;Guessed"});
    ASSERT_TRUE(catalogue.loaded);
    CurveResult r{RunResultBody([](CalibrationFrame& frame, ResultOutputs& out) {
        // The warnings are added as 10000, then 10003, while the catalogue holds them the other
        // way round. The result must keep the order of the calls, sorted neither by number nor by
        // catalogue position. Type 0 marks a warning and leaves HasAborted at 0.
        AddMessage(frame.Messages(), CalibrationMessage::kWarning, 10000);
        AddDebugLine(frame.Debug(), u"first");
        AddMessage(frame.Messages(), CalibrationMessage::kWarning, 10003);
        AddDebugLine(frame.Debug(), u"second \u00DF");
        // The warning text is a separate buffer of the frame: the expected messages and debug
        // lines below do not contain this sentence.
        frame.WarningText() += u"Calculated concentration below zero.";
        out.Fung = {0.5, 2, 0, 0};
        out.Res = -1e-3;
    })};
    EXPECT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(MessagesOf(r.r), (std::vector<Message>{{0, "Guessed"}, {0, "Below zero"}}));
    EXPECT_EQ(DebugOf(r.r), (std::vector<std::string>{"first", "second \xC3\x9F"}));
    ASSERT_EQ(r->GetFungNumber(), 4);
    EXPECT_EQ(std::vector<double>(r->GetFung(), r->GetFung() + 4), (std::vector<double>{0.5, 2, 0, 0}));
}

TEST(CalibrationFrameTest, InputCopiesAreOneBasedAndRefuseBadPointers) {
    // Index 1 is the first element and negative indexes count from the end, so copy[-1] is the
    // third value, 3.5. A null pointer is accepted only with count 0, which gives an empty array;
    // with count 2 it throws, and so does a negative count even with a good pointer.
    const double values[] = {1.5, 2.5, 3.5};
    const COneBasedNumericArray<double> copy = InputArray(values, 3);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy[1], 1.5);
    EXPECT_EQ(copy[-1], 3.5);
    EXPECT_EQ(InputArray(nullptr, 0).Count(), 0);
    EXPECT_THROW(InputArray(nullptr, 2), const char*);
    EXPECT_THROW(InputArray(values, -1), const char*);

    const double row1[] = {1, 2};
    const double row2[] = {3, 4};
    // The matrix comes in as a table of row pointers. With one-based indexes (*matrix)[2][1] is
    // the first value of row2, 3; a zero-based or transposed reading would not give that.
    const double* rows[] = {row1, row2};
    const auto matrix = InputMatrix(rows, 2, 2);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->Rows(), 2);
    EXPECT_EQ((*matrix)[2][1], 3.0);
    // A null table means that the caller has no matrix and gives null, whatever the dimensions
    // say. That differs from a table with zero rows or columns, which gives a real, empty matrix,
    // and from a null row inside a table, which throws.
    EXPECT_EQ(InputMatrix(nullptr, 2, 2), nullptr);  // no matrix at all
    EXPECT_EQ(InputMatrix(rows, 0, 2)->Rows(), 0);
    EXPECT_EQ(InputMatrix(rows, 2, 0)->Columns(), 0);
    const double* withNull[] = {row1, nullptr};
    EXPECT_THROW(InputMatrix(withNull, 2, 2), const char*);

    // Inside the frame a bad input pointer is an error of the calculation,
    // not a crash.
    CurveResult r{RunResultBody([](CalibrationFrame&, ResultOutputs& out) {
        // InputArray throws a const char*, which is not a std::exception, so the frame reports
        // 30001. Total() is not reached.
        out.Res = InputArray(nullptr, 4).Total();
    })};
    EXPECT_EQ(MessagesOf(r.r), (std::vector<Message>{{1, "30001"}}));
}

TEST(CalibrationFrameTest, OnlyOneCountsAsTrue) {
    // Options arrive as plain integers. The usual conversion to bool would turn 2 and -1 into
    // true; a caller passing those must get false.
    EXPECT_TRUE(OptionIsTrue(1));
    EXPECT_FALSE(OptionIsTrue(2));
    EXPECT_FALSE(OptionIsTrue(0));
    EXPECT_FALSE(OptionIsTrue(-1));
}

TEST(CalibrationFrameTest, FlagBitsTestEveryBit) {
    // IsSet looks at one bit and ignores the others: 3 has the two lowest bits set and still
    // matches. The numbers below are fixed because callers pass flags as plain integers: 16384 is
    // 1 << 14 and 262144 is 1 << 18, so renumbering would silently switch on something else.
    EXPECT_TRUE(CalibrationFlags::IsSet(3, CalibrationFlags::kTestOutput));
    EXPECT_TRUE(CalibrationFlags::IsSet(1 << 15, CalibrationFlags::kTraceGetfit));
    EXPECT_FALSE(CalibrationFlags::IsSet(1 << 15, CalibrationFlags::kTraceCalCrvSmpl));
    EXPECT_EQ(CalibrationFlags::kTraceLATIn, 16384);
    EXPECT_EQ(CalibrationFlags::kTraceResCrvSmpl, 262144);
}

// The three covariance conventions.

COneBasedNumericMatrix<double>* NewTwoByTwo() {
    // The caller owns the matrix. Its rows are {1, 2} and {3, 4}; unlike a real covariance it is
    // not symmetric, so a conversion that swapped rows and columns would show as 3 in place of 2.
    auto* m = new COneBasedNumericMatrix<double>();
    m->AppendTo(COneBasedNumericArray<double>{1, 2});
    m->AppendTo(COneBasedNumericArray<double>{3, 4});
    return m;
}

template <class Body>
CalibrationCurveCalResult* RunCalBody(CovarianceStart start, Body body) {
    // The start value settles, before the body runs, whether out.Cov points to an empty matrix or
    // is null. The body must suit it: writing through *out.Cov needs the first, storing a new
    // pointer needs the second.
    CalibrationFrame frame;
    CalOutputs out(start);
    frame.Run([&] { body(out); });
    return frame.Finish<CalibrationCurveCalResult>(out);
}

struct CalResultHolder {
    CalibrationCurveCalResult* r;
    ~CalResultHolder() { FreeCalibrationCurveCalResult(&r); }
    CalibrationCurveCalResult* operator->() const { return r; }
};

TEST(CalibrationFrameTest, CovarianceFilledIntoTheEmptyMatrix) {
    CalResultHolder r{RunCalBody(CovarianceStart::EmptyMatrix, [](CalOutputs& out) {
        out.Fit = {1, 2};
        out.Varc = 0.5;
        // The assignment copies the contents into the matrix that out already has, and the
        // unique_ptr releases the source when the body ends.
        std::unique_ptr<COneBasedNumericMatrix<double>> cov(NewTwoByTwo());
        *out.Cov = *cov;
    })};
    ASSERT_EQ(r->GetCovRows(), 2);
    ASSERT_EQ(r->GetCovColumns(), 2);
    // The exported table is zero-based, unlike the matrix it came from: [0][1] holds what was row
    // 1, column 2.
    EXPECT_EQ(r->GetCov()[0][1], 2.0);
    EXPECT_EQ(r->GetCov()[1][0], 3.0);
    EXPECT_EQ(r->GetCov()[1], r->GetCov()[0] + 2);  // one row-major block
    EXPECT_EQ(r->GetVarc(), 0.5);
    EXPECT_EQ(r->GetFitNumber(), 2);
}

TEST(CalibrationFrameTest, CovarianceLeftEmptyGivesARowTableWithoutRows) {
    // The body leaves the matrix as it was. The result then has a row table that is not null but
    // has no rows, which a reader can tell apart from the null of the other convention.
    CalResultHolder r{RunCalBody(CovarianceStart::EmptyMatrix, [](CalOutputs& out) { out.Varc = -1; })};
    EXPECT_NE(r->GetCov(), nullptr);
    EXPECT_EQ(r->GetCovRows(), 0);
    EXPECT_EQ(r->GetCovColumns(), 0);
    EXPECT_EQ(r->GetVarc(), -1.0);
}

TEST(CalibrationFrameTest, CovarianceLeftNullGivesNull) {
    CalResultHolder r{RunCalBody(CovarianceStart::NullPointer, [](CalOutputs& out) { out.Varc = -1; })};
    EXPECT_EQ(r->GetCov(), nullptr);
    EXPECT_EQ(r->GetCovRows(), 0);
    EXPECT_EQ(r->GetCovColumns(), 0);
}

TEST(CalibrationFrameTest, CovarianceStoredByTheBodyIsConverted) {
    // The body gives up the new matrix by storing its pointer and does not delete it.
    CalResultHolder r{RunCalBody(CovarianceStart::NullPointer, [](CalOutputs& out) { out.Cov = NewTwoByTwo(); })};
    ASSERT_EQ(r->GetCovRows(), 2);
    EXPECT_EQ(r->GetCov()[1][1], 4.0);
}

TEST(CalibrationFrameTest, AbortedCovarianceIsNullInEveryConvention) {
    for (CovarianceStart start : {CovarianceStart::EmptyMatrix, CovarianceStart::NullPointer}) {
        CalResultHolder r{RunCalBody(start, [](CalOutputs& out) {
            out.Fit = {1, 2};
            // The same body serves both starts: it stores a matrix where there is none and copies
            // into one that exists. The temporary unique_ptr lives to the end of the statement,
            // long enough for the copy.
            if (out.Cov == nullptr) out.Cov = NewTwoByTwo();
            else *out.Cov = *std::unique_ptr<COneBasedNumericMatrix<double>>(NewTwoByTwo());
            *out.R2 = {1, 0.75};
            throw CTrelException(20004);
        })};
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetCov(), nullptr);
        EXPECT_EQ(r->GetCovRows(), 0);
        EXPECT_EQ(r->GetCovColumns(), 0);
        EXPECT_EQ(r->GetFit(), nullptr);
        EXPECT_EQ(r->GetFitNumber(), 0);
        EXPECT_EQ(r->GetFung(), nullptr);
        EXPECT_EQ(r->GetR2()->value, 0.75);
    }
}

// Every other layout: the fields arrive in their places; aborted, their
// arrays are null and their scalars kept.

TEST(CalibrationFrameTest, EveryLayoutIsFilledFromItsOutputs) {
    for (bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "not aborted");
        // Called last in each body, so the outputs are complete in both passes. What is missing in
        // the aborted pass was left out by Finish.
        const auto finishBody = [abort] {
            if (abort) throw CTrelException(20000);
        };
        {
            CalibrationFrame frame;
            DilutionTitrationOutputs out;
            frame.Run([&] {
                out.Res = 1;
                *out.R2Sample = {1, 0.5};
                out.Fung = {1, 2, 0, 0};
                out.FungSample = {3, 4, 0, 0};
                finishBody();
            });
            // These results have no holder and are released by hand at the end of each block. The
            // checks in between are EXPECT only: a failing ASSERT would leave the function before
            // the release.
            DilutionTitrationResult* r = frame.Finish<DilutionTitrationResult>(out);
            EXPECT_EQ(r->GetRes(), 1.0);
            EXPECT_EQ(r->GetR2Sample()->value, 0.5);
            EXPECT_EQ(r->GetFungSampleNumber(), abort ? 0 : 4);
            EXPECT_EQ(r->GetFungSample() == nullptr, abort);
            // In the aborted pass the pointer is null, and the EXPECT above does not stop the
            // test, so the element may be read only here.
            if (!abort) {
                EXPECT_EQ(r->GetFungSample()[0], 3.0);
            }
            EXPECT_EQ(r->GetFungNumber(), abort ? 0 : 4);
            FreeDilutionTitrationResult(&r);
        }
        {
            CalibrationFrame frame;
            LATOutputs out;
            frame.Run([&] {
                out.Res = 2;
                out.XConc = {0.1, 0.2, 0.3};
                finishBody();
            });
            LATResult* r = frame.Finish<LATResult>(out);
            EXPECT_EQ(r->GetRes(), 2.0);
            EXPECT_EQ(r->GetXConcNumber(), abort ? 0 : 3);
            EXPECT_EQ(r->GetXConc() == nullptr, abort);
            // Two truth values that must differ. Not aborted: the pointer is not null, so false
            // against true. Aborted: it is null, so true against false.
            EXPECT_NE(r->GetFung() == nullptr, !abort);  // empty list: zero-length, not null
            FreeLATResult(&r);
        }
        {
            CalibrationFrame frame;
            DilutionTitrationSmplOutputs out;
            frame.Run([&] {
                out.Res = 3;
                *out.Std = {1, 0.1};
                *out.R2 = {1, 0.99};
                out.Fung = {5, 6, 0, 0};
                finishBody();
            });
            DilutionTitrationSmplResult* r = frame.Finish<DilutionTitrationSmplResult>(out);
            EXPECT_EQ(r->GetRes(), 3.0);
            EXPECT_EQ(r->GetStd()->value, 0.1);
            EXPECT_EQ(r->GetR2()->value, 0.99);
            EXPECT_EQ(r->GetFungNumber(), abort ? 0 : 4);
            EXPECT_EQ(r->HasAborted(), abort ? 1 : 0);
            FreeDilutionTitrationSmplResult(&r);
        }
        {
            CalibrationFrame frame;
            DilutionTitrationCalOutputs out;
            frame.Run([&] {
                out.Vstd = 4;
                *out.Vstdvar = {1, 0.04};
                out.Lencal = 6;
                out.Fung = {1, 1, 0, 0};
                finishBody();
            });
            DilutionTitrationCalResult* r = frame.Finish<DilutionTitrationCalResult>(out);
            EXPECT_EQ(r->GetVstd(), 4.0);
            EXPECT_EQ(r->GetVstdvar()->value, 0.04);
            EXPECT_EQ(r->GetLencal(), 6);
            EXPECT_EQ(r->GetFungNumber(), abort ? 0 : 4);
            FreeDilutionTitrationCalResult(&r);
        }
        {
            CalibrationFrame frame;
            ResponseCurveCalOutputs out;
            frame.Run([&] {
                out.Fit = {1, 2};
                out.Normcal = 0.5;
                out.Lencal = 3;
                // This layout takes no start value; the body stores its own matrix, which must
                // arrive as 2 rows, or as 0 when aborted.
                out.Cov = NewTwoByTwo();
                finishBody();
            });
            ResponseCurveCalResult* r = frame.Finish<ResponseCurveCalResult>(out);
            EXPECT_EQ(r->GetNormcal(), 0.5);
            EXPECT_EQ(r->GetLencal(), 3);
            EXPECT_EQ(r->GetCovRows(), abort ? 0 : 2);
            EXPECT_EQ(r->GetFitNumber(), abort ? 0 : 2);
            FreeResponseCurveCalResult(&r);
        }
        {
            CalibrationFrame frame;
            SmplOutputs out;
            frame.Run([&] {
                out.Res = 5;
                *out.Std = {1, 0.2};
                finishBody();
            });
            CalibrationCurveSmplResult* r = frame.Finish<CalibrationCurveSmplResult>(out);
            EXPECT_EQ(r->GetRes(), 5.0);
            EXPECT_EQ(r->GetStd()->value, 0.2);
            EXPECT_EQ(r->HasAborted(), abort ? 1 : 0);
            FreeCalibrationCurveSmplResult(&r);
        }
    }
}

// The test-output file does not change what a calculation returns.

class FrameTestOutputTest : public ::testing::Test {
protected:
    // The path is state of the process. Without the reset, later tests could write to a directory
    // that is already gone.
    void TearDown() override { SetTestOutputPath(nullptr); }

    // A body that writes its record and computes a value.
    static CalibrationCurveResult* Calculate(int flags) {
        // The guard lives only inside the body. The assignments to out stand outside the Writing()
        // checks, so the same values are computed whether or not a file is open.
        return RunResultBody([flags](CalibrationFrame&, ResultOutputs& out) {
            TestOutputGuard guard(flags);
            OpenTestOutput(guard);
            if (guard.Writing()) WriteTestRecordHead(guard, "Body", "{1}");
            out.Res = 2.0 / 3.0;
            out.Fung = {1, 2, 0, 0};
            if (guard.Writing()) WriteTestRecordTail(guard, "{2}");
        });
    }

    // ASSERT returns from this void function only, not from the calling test. It stands before the
    // vectors so that arrays of different length are not compared element by element.
    static void ExpectSameResult(const CalibrationCurveResult* a, const CalibrationCurveResult* b) {
        EXPECT_EQ(a->GetRes(), b->GetRes());
        EXPECT_EQ(a->HasAborted(), b->HasAborted());
        EXPECT_EQ(a->GetMessagesNumber(), b->GetMessagesNumber());
        ASSERT_EQ(a->GetFungNumber(), b->GetFungNumber());
        EXPECT_EQ(std::vector<double>(a->GetFung(), a->GetFung() + a->GetFungNumber()),
                  std::vector<double>(b->GetFung(), b->GetFung() + b->GetFungNumber()));
    }
};

TEST_F(FrameTestOutputTest, ResultIsTheSameWithAndWithoutAFile) {
    TempDir dir;
    CurveResult without{Calculate(0)};
    SetTestOutputPath(nullptr);
    CurveResult noPath{Calculate(1)};
    // The directory "missing" is not created, so the file cannot be opened. The calculation has to
    // go on as if no output had been asked for, without a message: the counts are compared below.
    SetTestOutputPath(Wide(dir.File("missing/out.txt")).c_str());
    CurveResult unopenable{Calculate(1)};
    SetTestOutputPath(Wide(dir.File("out.txt")).c_str());
    CurveResult written{Calculate(1)};
    ExpectSameResult(without.r, noPath.r);
    ExpectSameResult(without.r, unopenable.r);
    ExpectSameResult(without.r, written.r);
    EXPECT_EQ(without->HasAborted(), 0);
    // Of the four runs only the last leaves text. Between the input {1} and the output {2} stands
    // {}, the list of nested records, empty because this body calls no routine that writes one.
    EXPECT_EQ(calibration_test::ReadFile(dir.File("out.txt")), "{\n {\"Body\",\n{1},{},\n{2}}\n}");
}

}  // namespace
