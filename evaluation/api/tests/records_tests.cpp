// Record lists: deep copies, conversions at the export boundary, filters,
// release and the order of peaks.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaluation/api/EvaluationRecords.h"
#include "platform/wide_text.h"

namespace {

using trel::platform::WideCopyToNew;

// Building a std::u16string from null is undefined, so a null text is mapped to a visible marker
// that a failed comparison can print.
std::u16string Text(const char16_t* t) { return t == nullptr ? u"<null>" : std::u16string(t); }

// A substance that owns its texts, as the bridge builds one.
TSubstance MakeSubstance(const char16_t* name, std::vector<std::u16string> fused = {}) {
    // Most values differ from the record's defaults, and the four flags alternate between 1 and 0,
    // so a field that a copy forgets or swaps with its neighbour shows up in the comparison.
    TSubstance s;
    s.name = name != nullptr ? WideCopyToNew(name) : nullptr;
    s.Umid = 0.5;
    s.Tol = 0.01;
    s.WMin = 0.02;
    s.WMax = 0.2;
    s.Ithr = 1e-9;
    s.baseLineType = 3;
    s.singleBase = 1;
    s.manualStart = 0.1;
    s.manualEnd = 0.9;
    s.slope1 = -2.0;
    s.slope2 = 3.0;
    s.startSet = 1;
    s.endSet = 0;
    s.slope1Set = 1;
    s.slope2Set = 0;
    // Without fused names both the array and its count keep their defaults, null and 0, which is
    // the state the copy tests compare against.
    if (!fused.empty()) {
        s.fusedIonCount = static_cast<int>(fused.size());
        s.fusedIons = new char16_t*[fused.size()];
        for (std::size_t k = 0; k < fused.size(); ++k) s.fusedIons[k] = WideCopyToNew(fused[k]);
    }
    return s;
}

// The pointers are freed but not reset, so call this once per record. The variable may afterwards
// serve only as a destination that is overwritten.
void FreeSubstance(TSubstance& s) {
    delete[] s.name;
    for (int k = 0; k < s.fusedIonCount; ++k) delete[] s.fusedIons[k];
    delete[] s.fusedIons;
}

// Derives the other fields from the two inflexion indices. For front 4 and rear 9 the peak index
// is 13 / 2 = 6 in integer division, the area is 40, and the base line runs from 2.5 to 10.5.
TResult MakePeak(const char16_t* name, int front, int rear, int points = 0) {
    TResult r;
    r.substanceName = name != nullptr ? WideCopyToNew(name) : nullptr;
    r.inflexionXFrontCoarse = front;
    r.inflexionXRearCoarse = rear;
    r.peakXCoarse = (front + rear) / 2;
    r.peakArea = front * 10.0;
    r.baseLine.startX = front - 1.5;
    r.baseLine.endX = rear + 1.5;
    r.baseLine.functionPointCount = points;
    // Point k lies at x = front + k and y = 0.25 * k. With no points requested the pointer stays
    // null.
    if (points > 0) {
        r.baseLine.functionPoints = new TPoint[points];
        for (int k = 0; k < points; ++k) r.baseLine.functionPoints[k] = {front + k * 1.0, 0.25 * k};
    }
    return r;
}

// A list of peaks that the list owns (released by the fixture).
class PeakListTest : public ::testing::Test {
protected:
    // The null checks are needed because DeleteResults throws on a null list. It also resets the
    // pointer it is given, so a test that has already released its list is not released again
    // here.
    void TearDown() override {
        if (list != nullptr) DeleteResults(list);
        if (out != nullptr) DeleteResults(out);
    }
    // Peak i gets front 10 * i, rear 10 * i + 5 and i % 3 base line points, so peaks 1 and 2 carry
    // points and peak 3 has none. The old pointer is overwritten without a release, so call this
    // at most once per test.
    void Fill(int count) {
        list = new TResultList();
        for (int i = 1; i <= count; ++i) list->AppendTo(MakePeak(u"P", 10 * i, 10 * i + 5, i % 3));
    }
    TResultList* list = nullptr;
    TResultList* out = nullptr;
};

}  // namespace

TEST(RecordDefaults, NumbersZeroPointersNullBaseLineTypeOne) {
    const TSubstance s;
    const TResult r;
    const TOutput o;
    EXPECT_EQ(s.name, nullptr);
    EXPECT_EQ(s.fusedIons, nullptr);
    EXPECT_EQ(s.baseLineType, 1);
    EXPECT_EQ(s.Umid, 0.0);
    EXPECT_EQ(r.baseLineType, 1);
    EXPECT_EQ(r.baseLine.functionPoints, nullptr);
    EXPECT_EQ(r.peakXCoarse, 0);
    EXPECT_EQ(o.baseLineFunctionPoints, nullptr);
    EXPECT_EQ(o.baseLineFunctionPointCount, 0);
    // A sized list creates its elements with these defaults.
    TResultList list(3);
    // Lists count from one, so index 3 is the last of the three elements.
    EXPECT_EQ(list[3].baseLineType, 1);
}

TEST(CopySubstance, EveryFieldWithNewTexts) {
    TSubstance source = MakeSubstance(u"Pb", {u"Cd", u"Zn"});
    TSubstance copy;
    CopySubstance(copy, source);
    // Different pointers with equal texts are what tells a deep copy from a copied pointer; the
    // array of fused ions and its entries are checked the same way.
    EXPECT_NE(copy.name, source.name);
    EXPECT_EQ(Text(copy.name), u"Pb");
    ASSERT_EQ(copy.fusedIonCount, 2);
    ASSERT_NE(copy.fusedIons, source.fusedIons);
    EXPECT_NE(copy.fusedIons[0], source.fusedIons[0]);
    EXPECT_EQ(Text(copy.fusedIons[0]), u"Cd");
    EXPECT_EQ(Text(copy.fusedIons[1]), u"Zn");
    EXPECT_EQ(copy.Umid, source.Umid);
    EXPECT_EQ(copy.Tol, source.Tol);
    EXPECT_EQ(copy.WMin, source.WMin);
    EXPECT_EQ(copy.WMax, source.WMax);
    EXPECT_EQ(copy.Ithr, source.Ithr);
    EXPECT_EQ(copy.baseLineType, 3);
    EXPECT_EQ(copy.singleBase, 1);
    EXPECT_EQ(copy.manualStart, 0.1);
    EXPECT_EQ(copy.manualEnd, 0.9);
    EXPECT_EQ(copy.slope1, -2.0);
    EXPECT_EQ(copy.slope2, 3.0);
    EXPECT_EQ(copy.startSet, 1);
    EXPECT_EQ(copy.endSet, 0);
    EXPECT_EQ(copy.slope1Set, 1);
    EXPECT_EQ(copy.slope2Set, 0);
    // The copy stands alone: releasing the source leaves it intact.
    FreeSubstance(source);
    EXPECT_EQ(Text(copy.fusedIons[1]), u"Zn");
    FreeSubstance(copy);
}

// A missing name becomes an allocated empty text here, whereas CopyResult keeps a null name null.
// The caller therefore has a name to free after either copy of this test.
TEST(CopySubstance, NoFusedIonsGivesNullAndAMissingNameTheEmptyText) {
    TSubstance source = MakeSubstance(nullptr);
    TSubstance copy;
    CopySubstance(copy, source);
    ASSERT_NE(copy.name, nullptr);
    EXPECT_EQ(Text(copy.name), u"");
    EXPECT_EQ(copy.fusedIons, nullptr);
    EXPECT_EQ(copy.fusedIonCount, 0);
    FreeSubstance(copy);

    // A count without an array is no fused ion: nothing is read through null.
    source.fusedIonCount = 2;
    // The destination still holds the pointers freed just above. The test relies on the copy
    // overwriting them without reading or releasing them.
    CopySubstance(copy, source);
    EXPECT_EQ(copy.fusedIons, nullptr);
    EXPECT_EQ(copy.fusedIonCount, 0);
    FreeSubstance(copy);
}

TEST(CopyResult, PointsCopiedOnlyWhenCounted) {
    TResult source = MakePeak(u"Cu", 4, 9, 3);
    TResult copy;
    CopyResult(copy, source);
    ASSERT_NE(copy.baseLine.functionPoints, source.baseLine.functionPoints);
    EXPECT_EQ(copy.baseLine.functionPointCount, 3);
    // MakePeak placed the third point at x = 4 + 2 and y = 0.25 * 2, hence 6.0 and 0.5.
    EXPECT_EQ(copy.baseLine.functionPoints[2].x, 6.0);
    EXPECT_EQ(copy.baseLine.functionPoints[2].y, 0.5);
    EXPECT_EQ(copy.inflexionXRearCoarse, 9);
    EXPECT_EQ(copy.baseLine.endX, 10.5);
    EXPECT_NE(copy.substanceName, source.substanceName);
    EXPECT_EQ(Text(copy.substanceName), u"Cu");
    // Plain assignment hands the pointers of both records to the array, and FreeResultArray then
    // frees the texts and points along with it. Neither copy nor source may be freed separately
    // after this.
    TResult* arr = new TResult[2];
    arr[0] = copy;
    arr[1] = source;
    FreeResultArray(2, arr);
    EXPECT_EQ(arr, nullptr);

    // No points and no name: both stay null, the count is kept as it was.
    TResult bare;
    // A negative count passes through CopyResult unchanged, unlike CopyOutput, which turns it into
    // 0. Code that reads the points has to test for a positive count, not for a nonzero one.
    bare.baseLine.functionPointCount = -1;
    CopyResult(copy, bare);
    EXPECT_EQ(copy.substanceName, nullptr);
    EXPECT_EQ(copy.baseLine.functionPoints, nullptr);
    EXPECT_EQ(copy.baseLine.functionPointCount, -1);
}

TEST(CopyOutput, CountOfZeroOrLessGivesNullAndZero) {
    TOutput source;
    source.substanceName = WideCopyToNew(u"Hg");
    source.peakArea = 2.5;
    // The count of -3 has no array behind it, so the copy must normalise both fields: null pointer
    // and count 0.
    source.baseLineFunctionPointCount = -3;
    TOutput copy;
    CopyOutput(copy, source);
    EXPECT_EQ(copy.baseLineFunctionPoints, nullptr);
    EXPECT_EQ(copy.baseLineFunctionPointCount, 0);
    EXPECT_EQ(copy.peakArea, 2.5);
    EXPECT_EQ(Text(copy.substanceName), u"Hg");
    // The name is the only memory this first copy owns. It is freed by hand because the next
    // CopyOutput writes a new pointer over it.
    delete[] copy.substanceName;

    source.baseLineFunctionPointCount = 2;
    source.baseLineFunctionPoints = new TPoint[2]{{1.0, 2.0}, {3.0, 4.0}};
    CopyOutput(copy, source);
    ASSERT_NE(copy.baseLineFunctionPoints, source.baseLineFunctionPoints);
    EXPECT_EQ(copy.baseLineFunctionPoints[1].y, 4.0);
    // The array takes over the texts and points of both records, so the single FreeOutputArray
    // call releases the source as well as the copy.
    TOutput* arr = new TOutput[2];
    arr[0] = copy;
    arr[1] = source;
    FreeOutputArray(2, arr);
    EXPECT_EQ(arr, nullptr);
}

// Each way of passing no substances must still produce a real, empty list, because the list
// functions throw on a null one. The cases with a valid array and a count of 0 or -2 show that the
// count alone can empty the list.
TEST(ConvertSubstancesIn, NullArrayOrNoCountGivesAnEmptyList) {
    TSubstance one = MakeSubstance(u"A");
    struct Case {
        const TSubstance* array;
        int count;
    } cases[] = {{nullptr, 3}, {&one, 0}, {&one, -2}, {nullptr, 0}};
    for (const Case& c : cases) {
        TSubstanceList* list = nullptr;
        ConvertSubstancesIn(c.array, c.count, list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 0);
        DeleteSubstances(list);
        EXPECT_EQ(list, nullptr);
    }
    // The lists above copied nothing, so the texts of this record still belong to the test.
    FreeSubstance(one);
}

TEST(ConvertSubstancesIn, ElementIIsADeepCopyOfArrayElementIMinusOne) {
    TSubstance array[2] = {MakeSubstance(u"A", {u"B"}), MakeSubstance(u"B")};
    // Gives the second record a value the first does not have, so a shift between zero-based array
    // and one-based list would be noticed.
    array[1].Umid = -0.25;
    TSubstanceList* list = nullptr;
    ConvertSubstancesIn(array, 2, list);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(Text((*list)[1].name), u"A");
    EXPECT_NE((*list)[1].name, array[0].name);
    EXPECT_EQ(Text((*list)[1].fusedIons[0]), u"B");
    EXPECT_EQ((*list)[2].Umid, -0.25);
    // The sources are released before the list is read again. A list that merely shared their
    // texts would make the later comparison read freed memory; the same trick is then repeated
    // between the list and its copy.
    FreeSubstance(array[0]);
    FreeSubstance(array[1]);
    TSubstanceList* copy = nullptr;
    CopySubstances(list, copy);
    DeleteSubstances(list);
    EXPECT_EQ(Text((*copy)[1].fusedIons[0]), u"B");
    DeleteSubstances(copy);
    // The previous delete has reset copy to null, so the non-null pointer afterwards must come
    // from this call. A null source gives an empty list here instead of the throw that the removal
    // functions answer with.
    CopySubstances(nullptr, copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Count(), 0);
    DeleteSubstances(copy);
}

TEST_F(PeakListTest, ConvertResultsOutCopiesEveryRecordAndLeavesAnEmptyListsPreset) {
    Fill(3);
    TResult* array = nullptr;
    int count = 0;
    ConvertResultsOut(list, array, count);
    ASSERT_EQ(count, 3);
    // Array index 2 corresponds to list element 3, whose front is 10 * 3 = 30.
    EXPECT_EQ(array[2].inflexionXFrontCoarse, 30);
    EXPECT_NE(array[2].substanceName, (*list)[3].substanceName);
    // Fill gave peak 1 exactly 1 % 3 = 1 point, so this record also checks that the points are
    // duplicated.
    EXPECT_EQ(array[0].baseLine.functionPointCount, 1);
    EXPECT_NE(array[0].baseLine.functionPoints, (*list)[1].baseLine.functionPoints);
    FreeResultArray(count, array);

    TResultList empty;
    // A stack record serves as a marker: if its address is still in the pointer afterwards, the
    // call did not write it. It must not reach FreeResultArray.
    TResult preset;
    array = &preset;
    count = 7;
    ConvertResultsOut(&empty, array, count);
    EXPECT_EQ(array, &preset);
    EXPECT_EQ(count, 7);

    TOutputList emptyOutputs;
    TOutput presetOutput;
    TOutput* outputs = &presetOutput;
    // The count still holds 7 from the step before, so the 0 below was written by this call. For
    // an empty list the two conversions differ: results leave pointer and count alone, outputs
    // leave the pointer but set the count to 0. Callers should preset both.
    ConvertOutputsOut(&emptyOutputs, outputs, count);
    EXPECT_EQ(outputs, &presetOutput);
    EXPECT_EQ(count, 0);
}

TEST(RecordLists, NullListsThrowTheCountText) {
    const std::string text = "COneBasedArray::Count() invalid pointer";
    TResult* results = nullptr;
    TOutput* outputs = nullptr;
    int count = 0;
    TResultList* r = nullptr;
    TOutputList* o = nullptr;
    TSubstanceList* s = nullptr;
    TPositionList positions{1};
    TNameList names;
    // Only a thrown const char* is caught, and its characters are compared rather than its
    // address. An exception of another type would leave the lambda and fail the test.
    auto expectText = [&](auto call) {
        try {
            call();
            ADD_FAILURE() << "no throw";
        } catch (const char* thrown) {
            EXPECT_EQ(thrown, text);
        }
    };
    // The first five calls must throw before they set their output lists. The null pointers r, o
    // and s are then what the three delete calls are tested with, so this order matters.
    expectText([&] { ConvertResultsOut(nullptr, results, count); });
    expectText([&] { ConvertOutputsOut(nullptr, outputs, count); });
    expectText([&] { RemoveResults(nullptr, &positions, r); });
    expectText([&] { RemoveOutputs(nullptr, &positions, o); });
    expectText([&] { RemoveSubstancesByName(nullptr, names, s); });
    expectText([&] { DeleteResults(r); });
    expectText([&] { DeleteOutputs(o); });
    expectText([&] { DeleteSubstances(s); });
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(s, nullptr);
    // Nothing to free in an unset exported array.
    FreeResultArray(3, results);
    FreeOutputArray(3, outputs);
}

TEST_F(PeakListTest, RemoveResultsKeepsTheOthersInOrder) {
    // Positions refer to the source list, not to a list that shrinks on the way. With {1, 3, 3,
    // 1}, removing 10 first and then the third of the remaining peaks would drop 40; the expected
    // 20 and 40 rule that out. Repeated positions count once.
    struct Case {
        std::vector<int> positions;
        std::vector<int> keptFronts;
    } cases[] = {
        {{3, 1}, {20, 40}},
        {{1, 3, 3, 1}, {20, 40}},
        {{}, {10, 20, 30, 40}},
        {{0, 5, -1}, {10, 20, 30, 40}},  // exact positions only; -1 is no "last"
        {{4, 3, 2, 1}, {}},
    };
    Fill(4);
    for (const Case& c : cases) {
        TPositionList positions(c.positions);
        RemoveResults(list, &positions, out);
        ASSERT_NE(out, nullptr);
        std::vector<int> fronts;
        for (const TResult& r : *out) fronts.push_back(r.inflexionXFrontCoarse);
        EXPECT_EQ(fronts, c.keptFronts);
        // The last case removes every peak, and element 1 of an empty list may not be read.
        if (out->Count() > 0) {
            EXPECT_NE((*out)[1].substanceName, (*list)[1].substanceName);
        }
        // Releasing resets out to null, so the assertion in the next round tests a newly created
        // list.
        DeleteResults(out);
    }
    EXPECT_EQ(list->Count(), 4);
}

TEST(RemoveOutputs, KeepsTheOthersAsDeepCopies) {
    TOutputList* list = new TOutputList(3);
    for (int i = 1; i <= 3; ++i) {
        (*list)[i].peakVoltage = i;
        (*list)[i].substanceName = WideCopyToNew(u"X");
    }
    // Removing the middle element shows the renumbering: source element 3 becomes element 2 of the
    // new list.
    TPositionList positions{2};
    TOutputList* out = nullptr;
    RemoveOutputs(list, &positions, out);
    ASSERT_EQ(out->Count(), 2);
    EXPECT_EQ((*out)[1].peakVoltage, 1.0);
    EXPECT_EQ((*out)[2].peakVoltage, 3.0);
    EXPECT_NE((*out)[2].substanceName, (*list)[3].substanceName);
    DeleteOutputs(list);
    DeleteOutputs(out);
}

TEST(RemoveSubstancesByName, IgnoresLetterCaseButNotPrefixes) {
    TSubstanceList* list = new TSubstanceList();
    for (const char16_t* name : {u"Lead", u"Leader", u"Zinc", u"L\u00C9AD"}) list->AppendTo(MakeSubstance(name));
    char16_t* n1 = WideCopyToNew(u"lEAD");
    char16_t* n2 = WideCopyToNew(u"copper");
    // The name list only holds the pointers; the test frees both buffers itself at the end. The
    // second name matches no substance and must have no effect.
    TNameList names{n1, n2};
    TSubstanceList* out = nullptr;
    RemoveSubstancesByName(list, names, out);
    std::vector<std::u16string> kept;
    for (const TSubstance& s : *out) kept.push_back(Text(s.name));
    // Only A-Z fold: the accented name stays.
    EXPECT_EQ(kept, (std::vector<std::u16string>{u"Leader", u"Zinc", u"L\u00C9AD"}));
    DeleteSubstances(out);
    DeleteSubstances(list);
    delete[] n1;
    delete[] n2;
}

// The comparison looks at the rear of the left peak and the front of the right one: 11 against 12
// is smaller, 13 against 12 is not. Equal indices have no answer and throw the text checked below.
TEST(Smaller, OrdersByRearAgainstFrontAndThrowsOnTouchingPeaks) {
    struct Case {
        int lhsRear;
        int rhsFront;
        bool expected;
    } cases[] = {{11, 12, true}, {13, 12, false}, {-5, 0, true}};
    for (const Case& c : cases) {
        TResult lhs, rhs;
        lhs.inflexionXRearCoarse = c.lhsRear;
        rhs.inflexionXFrontCoarse = c.rhsFront;
        EXPECT_EQ(Smaller(lhs, rhs), c.expected) << c.lhsRear << " " << c.rhsFront;
    }
    TResult lhs, rhs;
    lhs.inflexionXRearCoarse = 12;
    rhs.inflexionXFrontCoarse = 12;
    try {
        Smaller(lhs, rhs);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text,
                     "TResults.Smaller cannot compare lhs rhs: lhs.inflexionXRearCoarse == "
                     "rhs.inflexionXFrontCoarse");
    }
}

TEST_F(PeakListTest, SortResultsOrdersPeaksAlongTheCurve) {
    list = new TResultList();
    // Each peak ends 5 after its front, and the closest fronts are 10 apart, so no two peaks
    // overlap or touch and Smaller gives a full order.
    for (int front : {70, 10, 50, 30, 90, 20}) list->AppendTo(MakePeak(u"P", front, front + 5));
    SortResults(list);
    std::vector<int> fronts;
    for (const TResult& r : *list) fronts.push_back(r.inflexionXFrontCoarse);
    EXPECT_EQ(fronts, (std::vector<int>{10, 20, 30, 50, 70, 90}));

    // Overlapping peaks have no order under Smaller; the sort still ends and
    // keeps every record.
    list->AppendTo(MakePeak(u"Q", 12, 40));
    list->AppendTo(MakePeak(u"Q", 12, 14));
    SortResults(list);
    ASSERT_EQ(list->Count(), 8);
    // Peaks 10..15 and 12..14 are not smaller than each other in either direction, so these three
    // positions fix the order the sort itself arrives at. A different algorithm may change them.
    EXPECT_EQ((*list)[1].inflexionXFrontCoarse, 10);
    EXPECT_EQ((*list)[2].inflexionXRearCoarse, 14);
    EXPECT_EQ((*list)[3].inflexionXRearCoarse, 40);
}

TEST_F(PeakListTest, SortResultsReportsPeaksThatTouchWithSmallersText) {
    list = new TResultList();
    list->AppendTo(MakePeak(u"B", 12, 20));
    // The rear of this peak equals the front of the one before, 12, so comparing them makes
    // Smaller throw out of the sort.
    list->AppendTo(MakePeak(u"A", 3, 12));
    try {
        SortResults(list);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_NE(std::strstr(text, "TResults.Smaller cannot compare"), nullptr);
    }
    // Both records are still in the list after the throw, and the fixture can release them as
    // usual.
    EXPECT_EQ(list->Count(), 2);
    // The null list is reported with a text naming Sort, not the Count text the other list
    // functions throw.
    TResultList* none = nullptr;
    try {
        SortResults(none);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Sort() invalid pointer");
    }
}
