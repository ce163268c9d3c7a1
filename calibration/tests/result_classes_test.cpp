// The result classes and their release functions. Run under AddressSanitizer
// these tests show that every release frees each block exactly once and
// leaves nothing behind.
#include <gtest/gtest.h>

#include <vector>

#include "calibration/TrelCalibration.h"
#include "common/MessageLists.h"
#include "test_support.h"

namespace {

using calibration_test::Narrow;

// Copies the values into a block from new[], which the result built from it then owns and its
// release function frees. An empty list still yields a non-null block of length zero, and that
// block has to be released like any other.
double* NewArray(std::vector<double> values) {
    double* block = new double[values.size()];
    std::copy(values.begin(), values.end(), block);
    return block;
}

// Each call makes a separate heap object. Two calls with the same value, as in the 0.3 pairs
// below, therefore give a result two blocks to free rather than one shared block.
DefinedDouble* NewDefined(double value) { return new DefinedDouble{1, value}; }

// Messages and debug lines built by TrelCommonDLL, as the frame builds them.
struct Lists {
    // Plain pointers and counts without a destructor: copying a Lists duplicates the addresses
    // only, and the blocks stay allocated until the result that receives them is released.
    MessageText* messages = nullptr;
    int messagesNumber = 0;
    char16_t** debug = nullptr;
    int debugNumber = 0;
};

// Every call allocates fresh arrays. Call it once for each result that is to carry lists, because
// two results holding the same arrays would free them twice.
Lists NewLists() {
    MessageList records;
    // One record without values and one with a text value, so the message array covers both kinds
    // of entry.
    AddMessage(records, 0, 10003);
    AddMessageValues(records, 1, 30000, "std::bad_alloc");
    DebugList lines;
    AddDebugLine(lines, u"line 1");
    AddDebugLine(lines, u"line 2");
    Lists lists;
    // The conversion has to run before the moves below, which take the contents out of the local
    // lists. It hands back each array and its length through the two out parameters.
    VectorToArrayMessage(&records, &lists.messages, &lists.messagesNumber);
    VectorToArray(&lines, &lists.debug, &lists.debugNumber);
    // The release functions take the address of a pointer to a heap list, so the local lists are
    // moved into heap objects first. The arrays in the returned Lists are used after both lists
    // are gone and so must not depend on their storage.
    MessageList* r = new MessageList(std::move(records));
    DebugList* d = new DebugList(std::move(lines));
    ReleaseMessageVector(&r);
    ReleaseDebugVector(&d);
    return lists;
}

// A covariance in the row-table form of the frame.
double** NewCov(int rows, int columns) {
    // The table has at least one entry and starts out all null. With 0 rows it is a single null
    // pointer, so table[0] can be read and shows that there is no value block.
    double** table = new double*[rows > 0 ? rows : 1]();
    if (rows > 0) {
        // All values lie in one zero-filled block. The factors are widened before multiplying so
        // that the product is not computed in int.
        double* block = new double[static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)]();
        // Row k starts k * columns values into the block: with 2 rows of 3, table[1] is block + 3.
        // Only table[0] holds the address that new[] returned, so the block must be freed through
        // it and the other rows must not be freed.
        for (int k = 0; k < rows; ++k) table[k] = block + k * columns;
    }
    return table;
}

// The aborted form has a null array, count 0 and flag 1, but still carries both DefinedDouble
// objects and the lists, so a release may not skip those when the flag is set.
CalibrationCurveResult* NewCurveResult(bool aborted) {
    const Lists l = NewLists();
    return new CalibrationCurveResult(1.5, NewDefined(0.1), NewDefined(0.99),
                                      aborted ? nullptr : NewArray({1, 2, 0, 0}), aborted ? 0 : 4, l.messages,
                                      l.messagesNumber, l.debug, l.debugNumber, aborted ? 1 : 0);
}

TEST(ResultReleaseTest, EveryReleaseIgnoresANullResult) {
    // A pointer to null, and (defensively) a null address.
#define TREL_CHECK_NULL(Free, Class) \
    {                                \
        Class* none = nullptr;       \
        Free(&none);                 \
        EXPECT_EQ(none, nullptr);    \
        Free(nullptr);               \
    }
    // Each expansion is a block of its own, so none can be declared again with the next class. The
    // call with a null address has no expectation after it; returning without a crash is the
    // check.
    TREL_CHECK_NULL(FreeCalibrationCurveResult, CalibrationCurveResult)
    TREL_CHECK_NULL(FreeStandardAdditionResult, StandardAdditionResult)
    TREL_CHECK_NULL(FreeInternalStandardResult, InternalStandardResult)
    TREL_CHECK_NULL(FreeResponseCurveResult, ResponseCurveResult)
    TREL_CHECK_NULL(FreeLATResult, LATResult)
    TREL_CHECK_NULL(FreeDilutionTitrationResult, DilutionTitrationResult)
    TREL_CHECK_NULL(FreeCalibrationCurveCalResult, CalibrationCurveCalResult)
    TREL_CHECK_NULL(FreeInternalStandardCalResult, InternalStandardCalResult)
    TREL_CHECK_NULL(FreeResponseCurveCalResult, ResponseCurveCalResult)
    TREL_CHECK_NULL(FreeCalibrationCurveSmplResult, CalibrationCurveSmplResult)
    TREL_CHECK_NULL(FreeInternalStandardSmplResult, InternalStandardSmplResult)
    TREL_CHECK_NULL(FreeResponseCurveSmplResult, ResponseCurveSmplResult)
    TREL_CHECK_NULL(FreeDilutionTitrationSmplResult, DilutionTitrationSmplResult)
    TREL_CHECK_NULL(FreeDilutionTitrationCalResult, DilutionTitrationCalResult)
#undef TREL_CHECK_NULL
}

// The expectations only show that the caller's pointer is reset. A leaked or doubly freed block
// becomes visible through the sanitizer.
TEST(ResultReleaseTest, ResultLayoutsReleaseEverythingOnce) {
    for (bool aborted : {false, true}) {
        CalibrationCurveResult* curve = NewCurveResult(aborted);
        FreeCalibrationCurveResult(&curve);
        // This reset is what turns the second call below into the null case.
        EXPECT_EQ(curve, nullptr);
        FreeCalibrationCurveResult(&curve);  // a second release through the same pointer is harmless

        const Lists l = NewLists();
        // In the normal pass the array is non-null although its count is 0, so a release that
        // judged by the count would leak it. The DefinedDouble with flag 0 is a heap object too
        // and must be freed as well.
        auto* addition = new StandardAdditionResult(2, NewDefined(0.2), new DefinedDouble{0, 0.0},
                                                    aborted ? nullptr : NewArray({}), 0, l.messages,
                                                    l.messagesNumber, l.debug, l.debugNumber, aborted);
        FreeStandardAdditionResult(&addition);
        EXPECT_EQ(addition, nullptr);

        // No lists here: null pointers with count 0 must be accepted next to a real array.
        auto* internal = new InternalStandardResult(3, NewDefined(0.3), NewDefined(0.3), NewArray({1, 0, 0, 0}), 4,
                                                    nullptr, 0, nullptr, 0, 0);
        FreeInternalStandardResult(&internal);
        // The reverse case, with neither array nor lists, leaves just the two DefinedDouble
        // objects and the result itself to free.
        auto* response = new ResponseCurveResult(3, NewDefined(0.3), NewDefined(0.3), nullptr, 0, nullptr, 0,
                                                 nullptr, 0, 1);
        FreeResponseCurveResult(&response);
        EXPECT_EQ(response, nullptr);

        const Lists l2 = NewLists();
        // Two arrays with separate counts, 4 and 3; both are null in the aborted pass.
        auto* lat = new LATResult(4, NewDefined(0.4), NewDefined(0.9), aborted ? nullptr : NewArray({1, 2, 0, 0}),
                                  aborted ? 0 : 4, aborted ? nullptr : NewArray({0.1, 0.2, 0.3}), aborted ? 0 : 3,
                                  l2.messages, l2.messagesNumber, l2.debug, l2.debugNumber, aborted);
        FreeLATResult(&lat);
        EXPECT_EQ(lat, nullptr);

        const Lists l3 = NewLists();
        // The third DefinedDouble and the second array belong to the derived class and must be
        // freed in addition to the blocks held by its Result base.
        auto* titration = new DilutionTitrationResult(
            5, NewDefined(0.5), NewDefined(0.9), NewDefined(0.8), aborted ? nullptr : NewArray({1, 2, 0, 0}),
            aborted ? 0 : 4, aborted ? nullptr : NewArray({3, 4, 0, 0}), aborted ? 0 : 4, l3.messages,
            l3.messagesNumber, l3.debug, l3.debugNumber, aborted);
        FreeDilutionTitrationResult(&titration);
        EXPECT_EQ(titration, nullptr);
    }
}

TEST(ResultReleaseTest, CalLayoutsReleaseTheCovarianceBlockAndTable) {
    for (int rows : {2, 0}) {  // 0: a row table without rows
        const Lists l = NewLists();
        // With rows = 0 the result still gets a non-null table, so the table must be freed even
        // though the row count is 0 and there is no value block.
        auto* curve = new CalibrationCurveCalResult(NewArray({1, 2}), 2, 0.5, NewCov(rows, rows), rows, rows,
                                                    NewDefined(0.9), NewArray({1, 2, 0, 0}), 4, l.messages,
                                                    l.messagesNumber, l.debug, l.debugNumber, 0);
        FreeCalibrationCurveCalResult(&curve);
        EXPECT_EQ(curve, nullptr);

        // Here 0 rows goes with a null table instead, the other way a result can be without a
        // covariance.
        auto* internal = new InternalStandardCalResult(NewArray({1, 2}), 2, 0.5, rows > 0 ? NewCov(rows, rows) : nullptr,
                                                       rows, rows, NewDefined(0.9), NewArray({1, 2, 0, 0}), 4,
                                                       nullptr, 0, nullptr, 0, 0);
        FreeInternalStandardCalResult(&internal);
        EXPECT_EQ(internal, nullptr);

        const Lists l2 = NewLists();
        // The covariance is not square: 2 rows of 3 share a block of six values. In the second
        // pass the column count stays 3 while there are no rows.
        auto* response = new ResponseCurveCalResult(NewArray({1, 2, 3}), 3, -1, NewCov(rows, 3), rows, 3,
                                                    NewDefined(0.9), 0.5, 3, NewArray({1, 2, 3, 0}), 4, l2.messages,
                                                    l2.messagesNumber, l2.debug, l2.debugNumber, 0);
        FreeResponseCurveCalResult(&response);
        EXPECT_EQ(response, nullptr);
    }
    // Aborted: no arrays, no covariance.
    auto* aborted = new CalibrationCurveCalResult(nullptr, 0, 0.0, nullptr, 0, 0, new DefinedDouble{0, 0.0}, nullptr,
                                                  0, nullptr, 0, nullptr, 0, 1);
    // The DefinedDouble with flag 0 and the result itself are the only blocks to free.
    FreeCalibrationCurveCalResult(&aborted);
    EXPECT_EQ(aborted, nullptr);
}

TEST(ResultReleaseTest, SmplLayoutsReleaseEverythingOnce) {
    const Lists l = NewLists();
    auto* curve = new CalibrationCurveSmplResult(1, NewDefined(0.1), l.messages, l.messagesNumber, l.debug,
                                                 l.debugNumber, 0);
    FreeCalibrationCurveSmplResult(&curve);
    EXPECT_EQ(curve, nullptr);
    auto* internal = new InternalStandardSmplResult(1, NewDefined(0.1), nullptr, 0, nullptr, 0, 0);
    FreeInternalStandardSmplResult(&internal);
    const Lists l2 = NewLists();
    // An aborted result that still owns its lists and an undefined standard deviation object.
    auto* response = new ResponseCurveSmplResult(1, new DefinedDouble{0, 0.0}, l2.messages, l2.messagesNumber,
                                                 l2.debug, l2.debugNumber, 1);
    FreeResponseCurveSmplResult(&response);
    EXPECT_EQ(response, nullptr);

    const Lists l3 = NewLists();
    auto* titration = new DilutionTitrationSmplResult(1, NewDefined(0.1), NewDefined(0.9), NewArray({1, 2, 0, 0}), 4,
                                                      l3.messages, l3.messagesNumber, l3.debug, l3.debugNumber, 0);
    FreeDilutionTitrationSmplResult(&titration);
    EXPECT_EQ(titration, nullptr);

    const Lists l4 = NewLists();
    // Both DefinedDouble objects and the lists are present although the array is null and the
    // abort flag is set.
    auto* titrationCal = new DilutionTitrationCalResult(2, NewDefined(0.04), 5, NewDefined(0.9), nullptr, 0,
                                                        l4.messages, l4.messagesNumber, l4.debug, l4.debugNumber, 1);
    FreeDilutionTitrationCalResult(&titrationCal);
    EXPECT_EQ(titrationCal, nullptr);
}

TEST(ResultClassesTest, AccessorsReturnTheirFields) {
    // The objects and arrays in this test live on the stack, so no result built from them may be
    // passed to a release function. The test also relies on the destructors leaving the pointed-to
    // blocks alone.
    DefinedDouble std{1, 0.1}, r2{1, 0.9}, r2s{0, 0.0};
    double fung[4] = {1, 2, 3, 4}, fungSample[2] = {5, 6}, xConc[3] = {7, 8, 9};
    MessageText messages[1] = {{0, nullptr}};
    char16_t* debug[1] = {nullptr};

    const DilutionTitrationResult titration(1.5, &std, &r2, &r2s, fung, 4, fungSample, 2, messages, 1, debug, 1, 0);
    // The bridge reads the base class's fields through the base's accessors.
    const Result& base = titration;
    EXPECT_EQ(base.GetRes(), 1.5);
    EXPECT_EQ(base.GetStd(), &std);
    EXPECT_EQ(base.GetR2(), &r2);
    // Pointers are compared, not contents: the accessor has to return the very address given to
    // the constructor.
    EXPECT_EQ(base.GetFung(), fung);
    EXPECT_EQ(base.GetFungNumber(), 4);
    EXPECT_EQ(base.GetMessages(), messages);
    EXPECT_EQ(base.GetMessagesNumber(), 1);
    EXPECT_EQ(base.GetDebug(), debug);
    EXPECT_EQ(base.GetDebugNumber(), 1);
    EXPECT_EQ(base.HasAborted(), 0);
    EXPECT_EQ(titration.GetR2Sample(), &r2s);
    EXPECT_EQ(titration.GetFungSample(), fungSample);
    EXPECT_EQ(titration.GetFungSampleNumber(), 2);

    const LATResult lat(2.5, &std, &r2, fung, 4, xConc, 3, nullptr, 0, nullptr, 0, 1);
    EXPECT_EQ(lat.GetRes(), 2.5);
    EXPECT_EQ(lat.GetFungNumber(), 4);
    EXPECT_EQ(lat.GetXConc(), xConc);
    EXPECT_EQ(lat.GetXConcNumber(), 3);
    EXPECT_EQ(lat.HasAborted(), 1);

    const DilutionTitrationSmplResult smpl(3.5, &std, &r2, fung, 4, messages, 1, debug, 1, 0);
    const SmplResult& smplBase = smpl;
    EXPECT_EQ(smplBase.GetRes(), 3.5);
    EXPECT_EQ(smplBase.GetStd(), &std);
    EXPECT_EQ(smplBase.GetMessagesNumber(), 1);
    EXPECT_EQ(smplBase.GetDebugNumber(), 1);
    EXPECT_EQ(smpl.GetR2(), &r2);
    EXPECT_EQ(smpl.GetFung(), fung);
    EXPECT_EQ(smpl.GetFungNumber(), 4);

    double row[2] = {1, 2};
    double* cov[1] = {row};
    // The fung array serves as the fit and fungSample as the fung array, so exchanging the two
    // pointers would fail the checks. The covariance is 1 by 2 so that swapped rows and columns
    // show up too.
    const ResponseCurveCalResult response(fung, 2, 0.25, cov, 1, 2, &r2, 0.75, 6, fungSample, 2, messages, 1, debug,
                                          1, 0);
    const CalResult& calBase = response;
    EXPECT_EQ(calBase.GetFit(), fung);
    EXPECT_EQ(calBase.GetFitNumber(), 2);
    EXPECT_EQ(calBase.GetVarc(), 0.25);
    EXPECT_EQ(calBase.GetCov(), cov);
    EXPECT_EQ(calBase.GetCovRows(), 1);
    EXPECT_EQ(calBase.GetCovColumns(), 2);
    EXPECT_EQ(calBase.GetR2(), &r2);
    EXPECT_EQ(calBase.GetFung(), fungSample);
    EXPECT_EQ(calBase.GetFungNumber(), 2);
    EXPECT_EQ(response.GetNormcal(), 0.75);
    EXPECT_EQ(response.GetLencal(), 6);

    // The variance and R2 arguments are different objects, r2s and r2, so mixing them up is
    // noticed.
    const DilutionTitrationCalResult cal(4.5, &r2s, 7, &r2, fung, 4, messages, 1, debug, 1, 1);
    EXPECT_EQ(cal.GetVstd(), 4.5);
    EXPECT_EQ(cal.GetVstdvar(), &r2s);
    EXPECT_EQ(cal.GetLencal(), 7);
    EXPECT_EQ(cal.GetR2(), &r2);
    EXPECT_EQ(cal.GetFung(), fung);
    EXPECT_EQ(cal.GetFungNumber(), 4);
    EXPECT_EQ(cal.GetMessages(), messages);
    EXPECT_EQ(cal.GetDebug(), debug);
    EXPECT_EQ(cal.HasAborted(), 1);
}

TEST(ResultClassesTest, AssignmentIsShallow) {
    CalibrationCurveResult* first = NewCurveResult(false);
    // Starts with null pointers, so the assignment overwrites no block that would then be lost.
    CalibrationCurveResult copy(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    copy = *first;
    EXPECT_EQ(copy.GetStd(), first->GetStd());
    EXPECT_EQ(copy.GetFung(), first->GetFung());
    EXPECT_EQ(copy.GetMessages(), first->GetMessages());
    // The value 1.5 set by NewCurveResult has replaced the initial 0. Once first is released, the
    // pointers in copy dangle, so copy must be neither read nor released after that.
    EXPECT_EQ(copy.GetRes(), 1.5);
    // Both share the blocks: only one may be released.
    FreeCalibrationCurveResult(&first);
}

}  // namespace
