// The drivers: the technique and base-line tables, the mapping back to the
// caller's axes and sampling, the hand-over between slots, Preprocess, and
// DoTrel / EvaluatePeaks driven through stand-in steps of the peak chain.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MessageLists.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/SlotHandOver.h"
#include "platform/wide_text.h"
#include "testsupport/ThrownText.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using Positions = COneBasedNumericArray<int>;
using Strings = std::vector<std::u16string>;
using trel::platform::WideCopyToNew;
using trel::testing::ThrownText;

// A null name becomes the text "<null>", because building a u16string from a null pointer is
// undefined. A missing name then shows up as a failed comparison.
std::u16string Text(const char16_t* t) { return t == nullptr ? u"<null>" : t; }

}  // namespace

// ---- Tables -------------------------------------------------------------------

TEST(Techniques, NamesOfTheCodes) {
    // The index is the code. The empty entries at 0 and 8 pin the codes just outside 1..7, which
    // must give an empty name and not read past a table.
    const char16_t* names[] = {u"", u"DoTrel", u"DoCVS", u"DoCPVS", u"DoCP", u"DoAC2", u"DoDC", u"DoPSA", u""};
    for (int code = 0; code <= 8; ++code) EXPECT_EQ(TechniqueName(code), names[code]) << code;
    EXPECT_EQ(TechniqueName(-1), u"");
}

// Samples from the table, with 0 and 19 as the neighbours of the valid range 1..18. Both give an
// empty name.
TEST(BaseLineTypes, NamesOfTheCodes) {
    EXPECT_EQ(BaseLineTypeName(1), u"LinearAutomatic");
    EXPECT_EQ(BaseLineTypeName(9), u"HorizontalFrontManual");
    EXPECT_EQ(BaseLineTypeName(14), u"LinearRearManual");
    EXPECT_EQ(BaseLineTypeName(15), u"Automatic");
    EXPECT_EQ(BaseLineTypeName(18), u"Manual0");
    EXPECT_EQ(BaseLineTypeName(0), u"");
    EXPECT_EQ(BaseLineTypeName(19), u"");
}

// Each string is read by position, so the character at index t answers for type t. Technique 6,
// for example, takes 1, 2 and 11..14. Technique 4 accepts even 0 and 19, so a true answer there
// does not mean that the type has a name.
TEST(BaseLineTypes, AllowedPerTechnique) {
    // Types 1..18 (and 0, 19) per technique: '+' allowed.
    struct Case {
        int technique;
        const char* types;  // index 0 .. 19
    } cases[] = {
        {1, "-++++++++++++++-----"},
        {2, "---------------++++-"},
        {3, "---------------++++-"},
        {4, "++++++++++++++++++++"},
        {5, "-++-----------------"},
        {6, "-++--------++++-----"},
        {7, "-++++++++++++++-----"},
    };
    for (const Case& c : cases)
        for (int t = 0; t <= 19; ++t)
            EXPECT_EQ(BaseLineTypeAllowed(c.technique, t), c.types[t] == '+') << c.technique << " type " << t;
}

// ---- Axes and sampling ----------------------------------------------------------

TEST(ResampleCurve, InsertsKMinusOneLinearPointsPerStep) {
    // A curve of n points resampled by k has (n - 1) * k + 1 points, since nothing is added after
    // the last one: 5 points give 9 for k = 2 and 13 for k = 3.
    const Curve y{0.0, 1.0, 4.0, 5.0, 5.0};
    Curve* r = ResampleCurve(y, 2);
    EXPECT_EQ(*r, (Curve{0.0, 0.5, 1.0, 2.5, 4.0, 4.5, 5.0, 5.0, 5.0}));
    delete r;
    r = ResampleCurve(y, 3);
    ASSERT_EQ(r->Count(), 13);
    // With k = 3 the caller's points land on 1, 4, 7, 10 and 13. Point 6 is thus two thirds of the
    // way from 1.0 to 4.0, which is 3.0.
    EXPECT_EQ((*r)[6], 2 * ((4.0 - 1.0) / 3) + 1.0);
    delete r;
    // Even a factor of one returns a new array, which the caller has to delete like the others.
    r = ResampleCurve(y, 1);
    EXPECT_EQ(*r, y);
    delete r;
}

// Negating x reverses the order of the limits. When the negated start lies behind the negated end,
// the two change places and take their set flags and slopes with them. Tolerance, widths and
// threshold have no direction and stay.
TEST(MirrorSubstances, FallingAxisNegatesPositionsAndSwapsLimitsThatCross) {
    TSubstanceList list(2);
    TSubstance& only = list[1];  // only the start is set, before the axis start
    only.Umid = 0.4;
    only.Tol = 0.05;
    only.WMin = 0.01;
    only.WMax = 0.1;
    only.Ithr = 2;
    // Negated, the start becomes 0.3 and lies behind the end that was never set, which counts as
    // zero. The pair is exchanged: 0.3 ends up as the end with its flag, and the start is left
    // unset.
    only.manualStart = -0.3;
    only.startSet = 1;
    only.slope1 = 1.5;
    only.slope1Set = 1;
    TSubstance& both = list[2];  // both limits set: negated, they cross and are exchanged
    both.manualStart = 0.1;
    both.manualEnd = 0.3;
    both.startSet = both.endSet = 1;
    both.slope1 = 1;
    both.slope2 = 2;
    MirrorSubstancesX(list);
    EXPECT_EQ(only.Umid, -0.4);
    EXPECT_EQ(only.Tol, 0.05);
    EXPECT_EQ(only.WMin, 0.01);
    EXPECT_EQ(only.WMax, 0.1);
    EXPECT_EQ(only.Ithr, 2);
    EXPECT_EQ(only.manualEnd, 0.3);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so this pins a zero start but not its sign.
    EXPECT_EQ(only.manualStart, -0.0);
    EXPECT_EQ(only.endSet, 1);
    EXPECT_EQ(only.startSet, 0);
    // The slope changes sign because x does, and it follows its limit to the other side: slope1 =
    // 1.5 arrives as slope2 = -1.5.
    EXPECT_EQ(only.slope2, -1.5);
    EXPECT_EQ(only.slope2Set, 1);
    EXPECT_EQ(only.slope1Set, 0);
    EXPECT_EQ(both.manualStart, -0.3);
    EXPECT_EQ(both.manualEnd, -0.1);
    // Both effects at once: 1 and 2 are negated to -1 and -2 and then exchanged with their limits.
    EXPECT_EQ(both.slope1, -2);
    EXPECT_EQ(both.slope2, -1);

    // This works on the list already mirrored in x. Turning y over changes the sign of the slopes
    // again but moves no limit, so nothing is exchanged.
    MirrorSubstancesY(list);
    EXPECT_EQ(both.slope1, 2);
    EXPECT_EQ(both.slope2, 1);
    EXPECT_EQ(both.manualStart, -0.3);
}

namespace {

// A peak in index units of the resampled curve. Its base line points are allocated because the
// peak outlives this function and goes into the fixture's list.
TResult MappedPeak() {
    TResult r;
    r.inflexionXFrontCoarse = 4;
    r.inflexionXRearCoarse = 8;
    r.peakXCoarse = 5;
    r.inflexionXFrontFine = 4.5;
    r.inflexionXRearFine = 7.0;
    r.inflexionYFrontFine = 0.25;
    r.inflexionYRearFine = -0.5;
    r.peakYCoarse = 3.0;
    r.limitModeFront = -2;
    r.limitXFrontCoarse = 2.0;
    r.limitXRearCoarse = 9.0;
    r.limitYFrontCoarse = 0.5;
    r.maxPeakX = 5.5;
    r.maxPeakY = 3.5;
    r.peakHeight = 2.0;
    r.peakArea = 6.0;
    r.diffFirstDeriv = 0.75;
    r.baseLineType = 3;
    r.baseLine.startX = 2.0;
    r.baseLine.endX = 9.0;
    r.baseLine.functionPointCount = 2;
    r.baseLine.functionPoints = new TPoint[2]{{2.0, 0.5}, {9.0, 0.75}};
    return r;
}

// An output with its positions in x units. It differs from the peak above in that resampling must
// not touch it, while mirroring must.
TOutput MappedOutput() {
    TOutput o;
    o.baseStartVoltage = 0.1;
    o.peakVoltage = 0.2;
    o.baseEndVoltage = 0.3;
    o.peakY = 4.0;
    o.peakHeight = 2.0;
    o.peakArea = 1.5;
    o.diffFirstDeriv = 0.5;
    o.baseLineFunctionPointCount = 2;
    o.baseLineFunctionPoints = new TPoint[2]{{0.1, 1.0}, {0.3, 2.0}};
    return o;
}

// The lists a driver hands back, owned by the fixture.
class MapBackTest : public ::testing::Test {
protected:
    // The 9 points are what a curve of 5 points becomes at factor two. The spikes include both
    // ends and position 4, which falls between two of the caller's points.
    void SetUp() override {
        results = new TResultList{MappedPeak()};
        outputs = new TOutputList{MappedOutput()};
        smoothed = new Curve{1, 2, 3, 4, 5, 6, 7, 8, 9};
        spikes = new Positions{1, 4, 5, 9};
    }
    // Also called by hand from a test that needs fresh lists. The pointers to the results and
    // outputs must not be used again until SetUp has replaced them.
    void TearDown() override {
        DeleteResults(results);
        DeleteOutputs(outputs);
        SafeDeleteArray(smoothed);
        SafeDeleteArray(spikes);
    }
    // These have no initial values. SetUp fills them before each test body runs.
    TResultList* results;
    TOutputList* outputs;
    Curve* smoothed;
    Positions* spikes;
};

}  // namespace

// An index x on the resampled curve maps to (x - 1) / 2 + 1. Coarse positions are integers and
// truncate, whereas fine ones keep their fraction.
TEST_F(MapBackTest, ResamplingFactorTwoMapsPositionsAreasAndDerivatives) {
    MapBack(1, false, false, 2, 5, results, outputs, smoothed, spikes);
    const TResult& r = (*results)[1];
    EXPECT_EQ(r.inflexionXFrontCoarse, 2);  // (4 - 1) / 2 + 1, truncating
    // (8 - 1) / 2 is 3 in integer division, so 8 maps to 4, although 8 lies halfway between the
    // caller's points 4 and 5.
    EXPECT_EQ(r.inflexionXRearCoarse, 4);
    EXPECT_EQ(r.peakXCoarse, 3);
    // The same formula without truncation: (4.5 - 1) / 2 + 1 = 2.75.
    EXPECT_EQ(r.inflexionXFrontFine, 2.75);
    EXPECT_EQ(r.inflexionXRearFine, 4.0);
    EXPECT_EQ(r.limitXFrontCoarse, 1.5);
    EXPECT_EQ(r.limitXRearCoarse, 5.0);
    EXPECT_EQ(r.maxPeakX, 3.25);
    EXPECT_EQ(r.baseLine.startX, 1.5);
    EXPECT_EQ(r.baseLine.endX, 5.0);
    EXPECT_EQ(r.baseLine.functionPoints[0].x, 1.5);
    EXPECT_EQ(r.baseLine.functionPoints[1].x, 5.0);
    // Derivatives are per point. One of the caller's steps spans two resampled steps, so the slope
    // doubles from 0.25 to 0.5.
    EXPECT_EQ(r.inflexionYFrontFine, 0.5);
    EXPECT_EQ(r.inflexionYRearFine, -1.0);
    EXPECT_EQ(r.diffFirstDeriv, 1.5);
    // The area is summed in point widths, and the caller has half as many steps over the same
    // stretch, so 6.0 becomes 3.0.
    EXPECT_EQ(r.peakArea, 3.0);
    // In signal units or codes: unchanged.
    EXPECT_EQ(r.peakYCoarse, 3.0);
    EXPECT_EQ(r.maxPeakY, 3.5);
    EXPECT_EQ(r.peakHeight, 2.0);
    EXPECT_EQ(r.limitYFrontCoarse, 0.5);
    EXPECT_EQ(r.limitModeFront, -2);
    EXPECT_EQ(r.baseLineType, 3);
    EXPECT_EQ(r.baseLine.functionPoints[1].y, 0.75);
    // Outputs are in x units already.
    EXPECT_EQ((*outputs)[1].peakVoltage, 0.2);
    EXPECT_EQ((*outputs)[1].peakArea, 1.5);
    // Spike positions truncate like the coarse ones: 4 gives 3 / 2 + 1 = 2, and the last point 9
    // gives 5.
    EXPECT_EQ(*spikes, (Positions{1, 2, 3, 5}));
    // Going back keeps the points 1, 3, 5, 7 and 9, which are the caller's own samples, and drops
    // the inserted ones.
    EXPECT_EQ(*smoothed, (Curve{1, 3, 5, 7, 9}));
}

TEST_F(MapBackTest, FactorOneChangesNothing) {
    MapBack(1, false, false, 1, 9, results, outputs, smoothed, spikes);
    EXPECT_EQ((*results)[1].peakXCoarse, 5);
    EXPECT_EQ((*results)[1].peakArea, 6.0);
    EXPECT_EQ(smoothed->Count(), 9);
    EXPECT_EQ(*spikes, (Positions{1, 4, 5, 9}));
}

// Start and end are negated but not exchanged, unlike the limits in MirrorSubstancesX. The start
// stays the side that comes first in the caller's point order, even though -0.1 is now the larger
// value.
TEST_F(MapBackTest, FallingAxisMirrorsOnlyTheOutputsXValues) {
    MapBack(1, true, false, 1, 9, results, outputs, smoothed, spikes);
    const TOutput& o = (*outputs)[1];
    EXPECT_EQ(o.baseStartVoltage, -0.1);
    EXPECT_EQ(o.peakVoltage, -0.2);
    EXPECT_EQ(o.baseEndVoltage, -0.3);
    EXPECT_EQ(o.baseLineFunctionPoints[1].x, -0.3);
    EXPECT_EQ(o.baseLineFunctionPoints[1].y, 2.0);
    EXPECT_EQ(o.peakY, 4.0);
    // Positions refer to the caller's point order already.
    EXPECT_EQ((*results)[1].peakXCoarse, 5);
    EXPECT_EQ((*results)[1].baseLine.functionPoints[0].x, 2.0);
    EXPECT_EQ(*spikes, (Positions{1, 4, 5, 9}));
    EXPECT_EQ((*smoothed)[1], 1.0);
}

TEST_F(MapBackTest, MirroredYNegatesSignalsBackExceptTheHeightsOfAc2) {
    for (int technique = 1; technique <= 7; ++technique) {
        // MapBack changes the lists in place, so each technique needs a new set. Without it the
        // second pass would negate the values of the first one back.
        TearDown();
        SetUp();
        MapBack(technique, false, true, 1, 9, results, outputs, smoothed, spikes);
        const TOutput& o = (*outputs)[1];
        // Code 5 is DoAC2. Its height, area and derivative difference keep their sign, while the
        // signal at the peak and the base line are still turned back as for the other techniques.
        const double sign = technique == 5 ? 1.0 : -1.0;
        EXPECT_EQ(o.peakY, -4.0);
        EXPECT_EQ(o.baseLineFunctionPoints[0].y, -1.0);
        EXPECT_EQ(o.baseLineFunctionPoints[0].x, 0.1);
        EXPECT_EQ(o.peakHeight, sign * 2.0) << technique;
        EXPECT_EQ(o.peakArea, sign * 1.5) << technique;
        EXPECT_EQ(o.diffFirstDeriv, sign * 0.5) << technique;
        EXPECT_EQ(*smoothed, (Curve{-1, -2, -3, -4, -5, -6, -7, -8, -9}));
        // Peaks keep the orientation in which they were evaluated.
        EXPECT_EQ((*results)[1].peakYCoarse, 3.0);
        EXPECT_EQ((*results)[1].peakHeight, 2.0);
    }
}

TEST(MapBack, MissingListsStayMissing) {
    Curve* smoothed = nullptr;
    // Both mirrors and a factor of three are asked for at once, so every one of these mappings has
    // to cope with a missing list.
    MapBack(1, true, true, 3, 5, nullptr, nullptr, smoothed, nullptr);
    EXPECT_EQ(smoothed, nullptr);
}

// ---- Hand-over between slots -----------------------------------------------------

TEST(AssginInFreeOut, MovesAPendingResultOrCopiesTheSource) {
    CTrelEvaluation context;
    const Curve source{1, 2, 3};
    Curve* out = nullptr;
    Curve* pending = new Curve{7, 8};
    // Remembers the address, so that the check below can tell a moved array from an equal copy.
    Curve* kept = pending;
    AssginInFreeOut(context, out, pending, &source);
    EXPECT_EQ(out, kept);
    EXPECT_EQ(pending, nullptr);
    SafeDeleteArray(out);

    // The pending slot is now empty and out was cleared by SafeDeleteArray, so this call has to
    // copy the source. The new array belongs to the holder of out.
    AssginInFreeOut(context, out, pending, &source);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, &source);
    EXPECT_EQ(*out, source);

    // A full out slot is refused whatever the other arguments.
    Curve* other = new Curve{5};
    // The refusal comes before anything is moved, so other is still owned here and is deleted at
    // the end of the test.
    EXPECT_EQ(ThrownText([&] { AssginInFreeOut(context, out, other, &source); }),
              "CTrelEvaluation::AssginInFreeOut() First argument must be a nullptr");
    // The full slot is reported ahead of the missing source, which shows that out is checked
    // first.
    EXPECT_EQ(ThrownText([&] { AssginInFreeOut(context, out, pending, nullptr); }),
              "CTrelEvaluation::AssginInFreeOut() First argument must be a nullptr");
    EXPECT_EQ(*other, (Curve{5}));
    SafeDeleteArray(out);
    SafeDeleteArray(other);
    // With out empty and nothing pending, the call gets as far as the source itself, and the null
    // pointer is reported from there.
    EXPECT_EQ(ThrownText([&] { AssginInFreeOut(context, out, pending, nullptr); }),
              "COneBasedArray::Count() invalid pointer");
}

// An empty slot means that no step produced anything, so the target gets the source. A filled slot
// wins over the source and is empty afterwards.
TEST(HandOverOut, TargetReceivesTheLatestResult) {
    const Curve source{1, 2, 3};
    Curve target{9};
    Curve* slot = nullptr;
    HandOverOut(source, target, slot);
    EXPECT_EQ(target, source);

    slot = new Curve{4, 5};
    HandOverOut(source, target, slot);  // the slot's array is freed
    EXPECT_EQ(target, (Curve{4, 5}));
    EXPECT_EQ(slot, nullptr);
}

// Here slot and target are the same array. Freeing the slot as in the usual case would destroy the
// target, so only the pointer may be cleared.
TEST(HandOverOut, ASlotHoldingTheTargetIsOnlyCleared) {
    const Curve source{1, 2, 3};
    Curve* target = new Curve{6, 7};
    Curve* slot = target;
    HandOverOut(source, *target, slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(*target, (Curve{6, 7}));  // still alive and unchanged
    // The array still has exactly one owner, and this delete would be a double free if the
    // hand-over had released it.
    delete target;
}

// ---- Preprocess ----------------------------------------------------------------

namespace {

class PipelineTest : public ::testing::Test {
protected:
    // Releases whatever a test left in the slots. A test that empties a slot by hand must leave it
    // null, or the array would be freed twice here.
    void TearDown() override {
        SafeDeleteArray(ds0);
        SafeDeleteArray(ds1);
        SafeDeleteArray(spikes);
        if (results != nullptr) DeleteResults(results);
        if (outputs != nullptr) DeleteOutputs(outputs);
        ReleaseMessageVector(&messages);
        ReleaseDebugVector(&debug);
    }
    Strings DebugLines() const { return Strings(debug->begin(), debug->end()); }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const MessageRecord* m : *messages) codes.push_back(m->code);
        return codes;
    }

    CTrelEvaluation context;
    // The slots start out null because the steps refuse to write into a filled one. The message
    // and debug lists below must exist from the start, since the drivers take them by reference.
    Curve* ds0 = nullptr;
    Curve* ds1 = nullptr;
    Positions* spikes = nullptr;
    TResultList* results = nullptr;
    TOutputList* outputs = nullptr;
    MessageList* messages = new MessageList();
    DebugList* debug = new DebugList();
};

// 30 points at step 0.01, one spike at 10.
Curve SpikedCurve() {
    Curve y;
    for (int i = 1; i <= 30; ++i) y.AppendTo(1.0 + 0.02 * i);
    // The rest of the curve is a straight line, so the spike is the only point that stands out:
    // 1.7 between 1.18 and 1.22.
    y[10] += 0.5;
    return y;
}

}  // namespace

TEST_F(PipelineTest, PreprocessWithoutStepsGivesACopyOfTheCurve) {
    const Curve y = SpikedCurve();
    // Spike removal is off and the smoothing level is zero. The smoothed slot still gets an array
    // of its own, while the derivative and spike slots stay null because no step fills them.
    Preprocess(context, 1, false, 0, 0, &y, ds0, ds1, spikes, *messages, *debug, 0.01);
    ASSERT_NE(ds0, nullptr);
    EXPECT_NE(ds0, &y);
    EXPECT_EQ(*ds0, y);
    EXPECT_EQ(ds1, nullptr);
    EXPECT_EQ(spikes, nullptr);
    EXPECT_TRUE(debug->empty());
}

TEST_F(PipelineTest, PreprocessSpikeRemovalOnlyAndItsTrace) {
    const Curve y = SpikedCurve();
    const Curve before = y;
    Preprocess(context, 0x400, true, 0, 0, &y, ds0, ds1, spikes, *messages, *debug, 0.01);
    EXPECT_EQ(*spikes, (Positions{10}));
    // A spike is replaced by the mean of its two neighbours, here (1.18 + 1.22) / 2 = 1.2, the
    // value on the line.
    EXPECT_EQ((*ds0)[10], ((*ds0)[9] + (*ds0)[11]) * 0.5);
    EXPECT_EQ(DebugLines(), (Strings{u"Next: SpikeElim", u"Spikes:", u"Spike at: 1.000000000000000e+001"}));
    EXPECT_EQ(y, before);  // the curve is not changed
}

TEST_F(PipelineTest, PreprocessRefusesAFullSmoothedSlot) {
    const Curve y = SpikedCurve();
    ds0 = new Curve{1};
    EXPECT_EQ(ThrownText([&] {
                  Preprocess(context, 0, true, 2, 1, &y, ds0, ds1, spikes, *messages, *debug, 0.01);
              }),
              "CTrelEvaluation::AssginInFreeOut() First argument must be a nullptr");
    // The old content is neither freed nor overwritten by the refusal, so TearDown still has to
    // release it.
    EXPECT_EQ(*ds0, (Curve{1}));
}

// ---- DoTrel and EvaluatePeaks through stand-in steps ----------------------------

namespace {

// What the stand-ins saw and do.
struct ChainLog {
    // FakeDetection adds one entry per call, so the size of this list is the number of times the
    // chain has run.
    std::vector<std::vector<std::u16string>> substancesPerRun;
    std::vector<std::u16string> rejectOnFirstRun;
    std::vector<std::u16string> rejectOnSecondRun;
    bool subSpecsFail = false;
    bool bLineFails = false;
    bool correctThrows = false;
    bool checkThrows = false;
    int checkRuns = 0;
};
ChainLog g_log;

void CopyPeaks(const TResultList* in, TResultList*& out) {
    Positions none;
    RemoveResults(in, &none, out);
}

void FakeGetSubSpecs(CTrelEvaluation&, const TSubstanceList* substances, int, int, TSubstanceList*& out,
                     TMessageList& messages, TDebugList&, double, double) {
    if (g_log.subSpecsFail) {
        // The output stays null and only the message is left, which is how a step tells the driver
        // that it has failed.
        AddMessage(messages, trel::kMessageError, 20003);
        return;
    }
    CopySubstances(substances, out);
}

void FakeDetection(CTrelEvaluation&, const Curve* ds1, const TSubstanceList* substances, int,
                   TResultList*& out, TDebugList&) {
    // The count is not used. The call is there to touch the derivative, so that detection depends
    // on having received one.
    Checked(ds1).Count();
    out = new TResultList();
    std::vector<std::u16string> names;
    for (int i = 1; i <= substances->Count(); ++i) {
        TResult r;
        r.substanceName = WideCopyToNew((*substances)[i].name);
        // Spaced so that peaks do not overlap: substance 1 covers 10 to 14, substance 2 covers 20
        // to 24.
        r.inflexionXFrontCoarse = 10 * i;
        r.inflexionXRearCoarse = 10 * i + 4;
        out->AppendTo(r);
        names.push_back((*substances)[i].name);
    }
    g_log.substancesPerRun.push_back(names);
}

void FakeRefineP(CTrelEvaluation&, const Curve*, const Curve*, const TResultList* in, int, TResultList*& out,
                 TMessageList&, TDebugList&) {
    CopyPeaks(in, out);
}

void FakeBLine(CTrelEvaluation&, const Curve*, const Curve*, const TSubstanceList*, const TResultList* in, int,
               TResultList*& out, TMessageList& messages, TDebugList&, double) {
    if (g_log.bLineFails) {
        AddMessage(messages, trel::kMessageError, 20001, {CBasicString<char16_t>(u"19")});
        return;
    }
    CopyPeaks(in, out);
}

void FakeCorrectPeakMax(CTrelEvaluation&, const Curve*, const TResultList* in, int, TResultList*& out,
                        TMessageList&, TDebugList&) {
    CopyPeaks(in, out);
    // The list is stored before the throw, so the chain is left holding a finished output that it
    // has to release while the exception passes through.
    if (g_log.correctThrows) throw "Index out of range. Make sure that you pass a one based index!";
}

void FakeGetOutValues(const Curve*, const Curve*, const TResultList* in, TResultList*& out) { CopyPeaks(in, out); }

void FakeCheckPeaks(const TResultList* in, const TSubstanceList*, int, TResultList*& out, TNameList& names,
                    TMessageList&, TDebugList&) {
    // The increment happens after the comparison: the first call sees 0 and takes the first list,
    // and later calls take the second.
    const auto& reject = g_log.checkRuns++ == 0 ? g_log.rejectOnFirstRun : g_log.rejectOnSecondRun;
    if (g_log.checkThrows) {
        CopyPeaks(in, out);  // stored at once, then the throw
        throw "COneBasedArray::Count() invalid pointer";
    }
    out = new TResultList();
    for (const TResult& r : *in) {
        if (std::find(reject.begin(), reject.end(), Text(r.substanceName)) != reject.end()) {
            // A rejected peak leaves only its name behind; the others are copied into the output.
            // Walking the peaks in order makes the names come out in peak order, not in that of
            // the reject list.
            names.push_back(WideCopyToNew(r.substanceName));
        } else {
            TResult copy;
            CopyResult(copy, r);
            out->AppendTo(copy);
        }
    }
}

void FakeBuildOutputs(const TResultList* peaks, TOutputList*& out, double, double) {
    out = new TOutputList();
    for (const TResult& r : *peaks) {
        TOutput o;
        o.substanceName = WideCopyToNew(r.substanceName);
        out->AppendTo(o);
    }
}

PeakChainSteps FakeSteps() {
    PeakChainSteps s;
    s.getSubSpecs = &FakeGetSubSpecs;
    s.detection = &FakeDetection;
    s.refineP = &FakeRefineP;
    s.bLine = &FakeBLine;
    s.correctPeakMax = &FakeCorrectPeakMax;
    s.getOutValues = &FakeGetOutValues;
    s.checkPeaks = &FakeCheckPeaks;
    s.buildOutputs = &FakeBuildOutputs;
    return s;
}

class DoTrelTest : public PipelineTest {
protected:
    void SetUp() override {
        // Reset first, because the log is global and the failure switches of an earlier test would
        // otherwise still be on.
        g_log = ChainLog();
        for (const char16_t* name : {u"Pb", u"Cd", u"Cu", u"Zn"}) {
            TSubstance s;
            s.name = WideCopyToNew(name);
            substances->AppendTo(s);
        }
    }
    void TearDown() override {
        // The substances go first, then the base class releases the rest. The pointer is not
        // renewed here, so a test that calls this by hand must assign a new list before it calls
        // SetUp.
        DeleteSubstances(substances);
        PipelineTest::TearDown();
    }
    void Run(int traceFlags, double ustep = 0.01) {
        // The curve is gone when Run returns, so whatever the tests read from the slots afterwards
        // has to be the driver's own copy.
        const Curve y = SpikedCurve();
        DoTrel(context, &y, substances, 2, traceFlags, 0.1, ustep, results, outputs, ds0, spikes, *messages,
               *debug, FakeSteps());
    }
    std::vector<std::u16string> ResultNames() const {
        std::vector<std::u16string> names;
        for (const TResult& r : *results) names.push_back(Text(r.substanceName));
        return names;
    }
    TSubstanceList* substances = new TSubstanceList();
};

}  // namespace

TEST_F(DoTrelTest, StepNotAboveZeroIsRefusedWithoutFillingASlot) {
    // 1e-15 is positive but still refused, so the limit is a small tolerance above zero and not
    // zero itself.
    for (double ustep : {0.0, -0.01, 1e-15}) {
        Run(1, ustep);
        EXPECT_EQ(Codes(), (std::vector<int>{20002})) << ustep;
        EXPECT_EQ(ds0, nullptr);
        EXPECT_EQ(spikes, nullptr);
        EXPECT_EQ(results, nullptr);
        EXPECT_EQ(outputs, nullptr);
        EXPECT_TRUE(debug->empty());
        // A new list for each step value, otherwise the second round would find two codes where
        // one is expected.
        ReleaseMessageVector(&messages);
        messages = new MessageList();
    }
}

TEST_F(DoTrelTest, RejectedSubstancesAreReportedOnceAndTheChainRunsAgainWithoutThem) {
    g_log.rejectOnFirstRun = {u"Zn", u"Cd"};
    g_log.rejectOnSecondRun = {u"Cu"};  // the second run's rejections are not acted on
    MessageList* m = messages;
    Run(0);
    ASSERT_EQ(Codes(), (std::vector<int>{10001}));
    const MessageRecord* r = (*m)[0];
    EXPECT_EQ(r->type, 0);
    ASSERT_EQ(r->paramCount, 1);
    EXPECT_EQ(Text(r->params[0]), u"Cd; Zn");  // in the order the checks listed them
    ASSERT_EQ(g_log.substancesPerRun.size(), 2u);
    EXPECT_EQ(g_log.substancesPerRun[0], (std::vector<std::u16string>{u"Pb", u"Cd", u"Cu", u"Zn"}));
    // Cd and Zn were rejected in the first run and are missing from the second. Cu is still there
    // and is dropped only by the second check, which leaves Pb as the single result and adds no
    // further message.
    EXPECT_EQ(g_log.substancesPerRun[1], (std::vector<std::u16string>{u"Pb", u"Cu"}));
    EXPECT_EQ(ResultNames(), (std::vector<std::u16string>{u"Pb"}));
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(outputs->Count(), 1);
    // The caller's substances are untouched.
    EXPECT_EQ(substances->Count(), 4);
}

TEST_F(DoTrelTest, TraceLinesOfTheDriverInOrder) {
    Run(0x400);
    const Strings lines = DebugLines();
    // DoTrel, Preprocess, HWFIL, the converted substances (4 x 9), then the
    // ten lines of EvaluatePeaks with five dumps of 4 peaks (19 lines each).
    ASSERT_EQ(lines.size(), 1u + 5u + 1u + 36u + 10u + 5u * 76u);
    // One line from DoTrel, five from Preprocess, the filter width, and then the first line of the
    // converted substances.
    EXPECT_EQ(Strings(lines.begin(), lines.begin() + 8),
              (Strings{u"DoTrel In: ustart, ustep = 1.000000000000000e-001, 1.000000000000000e-002",
                       u"Next: SpikeElim", u"Spikes:", u"Spike at: 1.000000000000000e+001", u"Next: PreSmooth",
                       u"Next: Smooth", u"HWFIL= 3.000000000000000", u"Name"}));
    Strings driverLines;
    // Index 43 is the first line after the 1 + 5 + 1 + 36 lines that precede the chain. The filter
    // then drops the peak dumps and leaves the ten headings.
    for (std::size_t i = 43; i < lines.size(); ++i) {
        const std::u16string& l = lines[i];
        if (l.rfind(u"Next:", 0) == 0 || l.find(u"Out = ") != std::u16string::npos) driverLines.push_back(l);
    }
    EXPECT_EQ(driverLines, (Strings{u"Next: Detection", u"Detection: Out = ", u"Next: Refine", u"RefineP: Out = ",
                                    u"BLine: Out = ", u"Next: CorrectPeakMax", u"CorrectPeakMax: Out = ",
                                    u"Next: GetOutValues", u"Next: CheckPeaks", u"CheckPeaks: Out = "}));
    EXPECT_EQ(lines[43], u"Next: Detection");
    EXPECT_EQ(lines[44], u"Detection: Out = ");
    EXPECT_EQ(lines[45], u"Substance name:");
    EXPECT_EQ(lines.back(), u" max-min of 1.derivative: 0.0");
}

TEST_F(DoTrelTest, NoTraceLinesForANegativeOrZeroWord) {
    // The second value has only the top bit set and is negative as an int. The trace word must be
    // above zero before any bit counts.
    for (int flags : {0, static_cast<int>(0x80000000u)}) {
        Run(flags);
        EXPECT_TRUE(debug->empty()) << flags;
        // The fixture is rebuilt by hand for the next value. The new lists must exist before
        // SetUp, which appends to the substances, and the last set is released by the regular
        // TearDown.
        TearDown();
        messages = new MessageList();
        debug = new DebugList();
        substances = new TSubstanceList();
        SetUp();
    }
}

TEST_F(DoTrelTest, NoSubstancesInIndexUnitsEndsTheEvaluationKeepingTheCurves) {
    g_log.subSpecsFail = true;
    Run(0x400);  // tracing would dump the missing list
    EXPECT_EQ(Codes(), (std::vector<int>{20003}));
    ASSERT_NE(ds0, nullptr);
    EXPECT_EQ(ds0->Count(), 30);
    EXPECT_EQ(*spikes, (Positions{10}));
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(outputs, nullptr);
    // Detection was never reached, so nothing was logged.
    EXPECT_TRUE(g_log.substancesPerRun.empty());
    EXPECT_EQ(DebugLines().back(), u"HWFIL= 3.000000000000000");
}

TEST_F(DoTrelTest, TooFewPointsToSmoothEndsTheEvaluationKeepingTheCurves) {
    const Curve y{1.0, 1.1, 1.2, 1.3, 1.4};
    // The level is zero, yet the smoothing is still entered, as the last trace line shows. It
    // fails on five points, and the slot keeps the curve as it was before smoothing.
    DoTrel(context, &y, substances, 0, 0x400, 0.0, 0.01, results, outputs, ds0, spikes, *messages, *debug,
           FakeSteps());
    EXPECT_EQ(Codes(), (std::vector<int>{20017}));
    EXPECT_EQ(*ds0, y);
    // Spike removal did run, so the slot holds an empty list and is not null.
    EXPECT_EQ(spikes->Count(), 0);
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(outputs, nullptr);
    EXPECT_EQ(DebugLines().back(), u"Next: Smooth");
}

// A null list after a step stops the chain at once: the later steps, the check and the second run
// are all skipped.
TEST_F(DoTrelTest, AStepThatLeavesNoListEndsTheChain) {
    g_log.bLineFails = true;
    Run(0x400);
    EXPECT_EQ(Codes(), (std::vector<int>{20001}));
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(outputs, nullptr);
    EXPECT_EQ(g_log.checkRuns, 0);
    EXPECT_EQ(DebugLines().back(), u" max-min of 1.derivative: 0.0");  // the dump after RefineP
}

TEST_F(DoTrelTest, AThrowingStepLeavesNoListBehindButWhatTheSlotsHold) {
    // Inside the chain: its own lists are released on the way out.
    g_log.correctThrows = true;
    EXPECT_EQ(ThrownText([&] { Run(0); }), "Index out of range. Make sure that you pass a one based index!");
    EXPECT_EQ(results, nullptr);
    EXPECT_NE(ds0, nullptr);  // the caller's slots keep what they got (released by the caller)
    // The failed run left these slots filled, and the next run would be refused if they were not
    // emptied first.
    SafeDeleteArray(ds0);
    SafeDeleteArray(spikes);
    // In the last step: the partial result list stays in the caller's slot.
    g_log = ChainLog();
    g_log.checkThrows = true;
    EXPECT_EQ(ThrownText([&] { Run(0); }), "COneBasedArray::Count() invalid pointer");
    ASSERT_NE(results, nullptr);
    // The check rejected nothing before it threw, so all four detected peaks are in the list. The
    // outputs are built after the check and therefore do not exist.
    EXPECT_EQ(results->Count(), 4);
    EXPECT_EQ(outputs, nullptr);
}
