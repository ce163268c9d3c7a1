// Final peak checks, base-line comparison, output records and the running
// integral.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/PeakChecks.h"

namespace {

using synthetic::ChainFixture;
using synthetic::Num;
using synthetic::ResultListPtr;
using synthetic::Substance;

// A finished peak: base line from startX to endX (two points), maximum and
// height.
struct Finished {
    // Used for the record's substanceName; the tests match peaks and substances by these names.
    std::u16string name;
    double startX;
    double endX;
    double maxPeakX;
    double height;
    // Plays no part in acceptance in these tests; it only comes back as the second parameter of
    // the 10006 warning.
    int peakXCoarse = 0;
    // Both modes default to 1, so a peak is named by CheckPeaks only if a test sets a negative
    // mode on purpose.
    int modeFront = 1;
    int modeRear = 1;
    // Replaces the two default points when not empty. startX and endX are still set on their own,
    // so a test that gives points must keep both descriptions of the base line in agreement.
    std::vector<TPoint> points = {};  // default: (startX, 0), (endX, 0)
};

// Builds the records in a staging list that merely borrows its pointers: the names from specs, the
// points from a local vector. Both are gone once the caller's statement has ended, so staging
// itself can't be handed out. Running it through RemoveResults with no positions to remove yields
// the separate list that is returned.
ResultListPtr MakeFinished(const std::vector<Finished>& specs) {
    TResultList staging;
    std::vector<std::vector<TPoint>> points;
    points.reserve(specs.size());
    for (const Finished& f : specs) {
        points.push_back(f.points.empty() ? std::vector<TPoint>{{f.startX, 0.0}, {f.endX, 0.0}} : f.points);
        TResult r;
        // The record wants a mutable pointer, hence the cast; the text belongs to specs, which
        // outlives staging.
        r.substanceName = const_cast<char16_t*>(f.name.c_str());
        r.baseLine.startX = f.startX;
        r.baseLine.endX = f.endX;
        r.baseLine.functionPoints = points.back().data();
        r.baseLine.functionPointCount = static_cast<int>(points.back().size());
        r.maxPeakX = f.maxPeakX;
        r.peakHeight = f.height;
        r.peakXCoarse = f.peakXCoarse;
        r.limitModeFront = f.modeFront;
        r.limitModeRear = f.modeRear;
        staging.AppendTo(r);
    }
    TResultList* list = nullptr;
    const TPositionList none;
    RemoveResults(&staging, &none, list);
    return ResultListPtr(list);
}

// Substance window 40..60 (Umid 50, Tol 10), width 10..30, height 1.
Substance Subst(std::u16string name, std::vector<std::u16string> fused = {}) {
    Substance s;
    s.name = std::move(name);
    s.Umid = 50;
    s.Tol = 10;
    s.WMin = 10;
    s.WMax = 30;
    s.Ithr = 1;
    s.fusedIons = std::move(fused);
    return s;
}

// Holds the substances, the collected messages and the name list for one CheckPeaks run. Names
// that CheckPeaks puts into the list become the test's property and are released in the destructor
// with delete[], so Names() hands out copies.
class CheckPeaksTest : public ::testing::Test {
protected:
    ResultListPtr Run(const TResultList& peaks) {
        TResultList* out = nullptr;
        CheckPeaks(&peaks, fixture.substances.get(), 0, out, names, fixture.messages, fixture.debug);
        return ResultListPtr(out);
    }
    ~CheckPeaksTest() override {
        for (char16_t* n : names) delete[] n;
    }
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> v;
        for (const char16_t* n : names) v.emplace_back(n);
        return v;
    }
    ChainFixture fixture;
    TNameList names;
};

}  // namespace

// Each rejected row breaks exactly one limit and keeps the others. "too narrow" has a width of
// 49.9 - 40 = 9.9 against WMin 10 while its maximum 45 and height 2 are fine; "before the window"
// has width 20 and height 2, but its maximum 39.99 lies below 50 - 10 = 40. A row that broke two
// limits could not show which test rejected it.
TEST_F(CheckPeaksTest, EachTestRejectsOnItsOwnAndBoundariesPass) {
    fixture.Use(std::vector<Substance>{Subst(u"A")});
    struct Case {
        const char* what;
        double startX, endX, maxPeakX, height;
        bool accepted;
    } cases[] = {
        {"inside", 40, 60, 50, 2, true},
        {"width WMin", 40, 50, 45, 2, true},
        {"width WMax within 15 digits", 35, 65.000000000000001, 50, 2, true},
        {"too narrow", 40, 49.9, 45, 2, false},
        {"too wide", 35, 65.1, 50, 2, false},
        {"too low", 40, 60, 50, 0.99, false},
        {"height Ithr", 40, 60, 50, 1, true},
        {"before the window", 30, 50, 39.99, 2, false},
        {"at the window start", 30, 50, 40, 2, true},
        {"after the window", 50, 70, 60.01, 2, false},
    };
    for (const Case& c : cases) {
        fixture.messages.clear();
        ResultListPtr in = MakeFinished({{u"A", c.startX, c.endX, c.maxPeakX, c.height}});
        ResultListPtr out = Run(*in);
        EXPECT_EQ(out->Count(), c.accepted ? 1 : 0) << c.what;
        // A rejected peak is warned about (10006), then missing (10005).
        const std::vector<int> expected = c.accepted ? std::vector<int>{} : std::vector<int>{10006, 10005};
        EXPECT_EQ(fixture.MessageCodes(), expected) << c.what;
        // The vector holds plain pointers, so the records are deleted before it is cleared.
        // Without the clearing, the codes of one case would be counted into the next.
        for (MessageRecord* m : fixture.messages) trel::messages_detail::DeleteRecord(m);
        fixture.messages.clear();
    }
}

TEST_F(CheckPeaksTest, RejectionReportsTenParametersInPointSteps) {
    fixture.Use(std::vector<Substance>{Subst(u"A")});
    ResultListPtr in = MakeFinished({{u"A", 40.25, 72.5, 61.5, 3.75, 57}});
    ResultListPtr out = Run(*in);
    ASSERT_EQ(fixture.MessageCodes(), (std::vector<int>{10006, 10005}));
    EXPECT_EQ(fixture.messages[0]->type, 0);
    EXPECT_EQ(fixture.Parameters(0),
              (std::vector<std::u16string>{u"A", u"57", Num(10), Num(32.25), Num(30), Num(1), Num(3.75), Num(40),
                                           Num(61.5), Num(60)}));
    // Spells the text out, because the list above is built with Num and would follow along if that
    // helper changed its format.
    EXPECT_EQ(fixture.Parameters(0)[3], u"3.225000000000000e+001");
    EXPECT_EQ(fixture.Parameters(1), (std::vector<std::u16string>{u"A"}));
}

TEST_F(CheckPeaksTest, OnlyRejectedPeaksWithASharedFootAreNamed) {
    fixture.Use(std::vector<Substance>{Subst(u"A"), Subst(u"B"), Subst(u"C")});
    Finished a{u"A", 40, 45, 42, 2};  // too narrow, modes 1, 1
    Finished b{u"B", 40, 45, 42, 2};
    // Width 5 rejects b just as it rejects a; the negative front mode is what gets b named.
    b.modeFront = -2;
    Finished c{u"C", 40, 60, 50, 2};
    c.modeRear = -1;  // accepted: not named
    ResultListPtr in = MakeFinished({a, b, c});
    ResultListPtr out = Run(*in);
    EXPECT_EQ(synthetic::Names(*out), (std::vector<std::u16string>{u"C"}));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B"}));
}

// The input order F, A, B, C, D, E differs from the substance order so that the grouping shows.
// Rejections follow the peaks (F, then E), the shared base line comes next, and the missing
// substances follow the substance list (E, then F). The fused ion "b" must find the substance "B"
// in spite of its case.
TEST_F(CheckPeaksTest, WarningsComeInThreeGroups) {
    // B and D are fused ions of A and C: A-B share their base line (10007),
    // C-D have distinct ones.
    fixture.Use(std::vector<Substance>{Subst(u"A", {u"b"}), Subst(u"B"), Subst(u"C", {u"D"}), Subst(u"D"), Subst(u"E"),
                                       Subst(u"F")});
    Finished bad{u"F", 40, 41, 40.5, 2};
    Finished a{u"A", 40, 55, 45, 2};
    Finished b{u"B", 40, 55, 50, 2};  // identical base line
    Finished c{u"C", 41, 52, 46, 2};
    Finished d{u"D", 45, 60, 53, 2};
    // The heights of 1 matter: with the default zeros, D would share its y values with C, and
    // CompareBaseLines takes a single equal value as not distinct.
    d.points = {{45, 1}, {60, 1}};
    Finished e{u"E", 35, 51, 44, 0.5};  // too low
    ResultListPtr in = MakeFinished({bad, a, b, c, d, e});
    ResultListPtr out = Run(*in);
    EXPECT_EQ(synthetic::Names(*out), (std::vector<std::u16string>{u"A", u"B", u"C", u"D"}));
    EXPECT_EQ(fixture.MessageCodes(), (std::vector<int>{10006, 10006, 10007, 10005, 10005}));
    EXPECT_EQ(fixture.Parameters(0)[0], u"F");
    EXPECT_EQ(fixture.Parameters(1)[0], u"E");
    EXPECT_EQ(fixture.Parameters(2), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(fixture.Parameters(3), (std::vector<std::u16string>{u"E"}));
    EXPECT_EQ(fixture.Parameters(4), (std::vector<std::u16string>{u"F"}));
}

// The result answers "are they distinct", not "are they equal", so a base line compared with
// itself gives false.
TEST(CompareBaseLines, TrueOnlyWhenEveryValueDiffers) {
    // Owns the point arrays that the base lines refer to by plain pointer, so it has to outlive
    // them. Growing the vector moves only the owners; the arrays stay where they are.
    std::vector<std::unique_ptr<TPoint[]>> keep;
    auto make = [&](const std::vector<TPoint>& p) {
        TBaseLine b;
        b.startX = p.front().x;
        b.endX = p.back().x;
        b.functionPointCount = static_cast<int>(p.size());
        keep.emplace_back(new TPoint[p.size()]);
        b.functionPoints = keep.back().get();
        for (std::size_t k = 0; k < p.size(); ++k) b.functionPoints[k] = p[k];
        return b;
    };
    const TBaseLine a = make({{10, 1}, {20, 2}});
    EXPECT_FALSE(CompareBaseLines(a, a));
    EXPECT_TRUE(CompareBaseLines(a, make({{11, 1.5}, {21, 2.5}})));
    EXPECT_FALSE(CompareBaseLines(a, make({{11, 1}, {21, 2.5}})));         // one equal y
    // All values differ here, so the point count alone turns the result to false.
    EXPECT_FALSE(CompareBaseLines(a, make({{11, 1.5}, {15, 3}, {21, 2.5}})));  // other count
    EXPECT_FALSE(CompareBaseLines(a, make({{11, 1.5}, {20.000000000000001, 2.5}})));  // equal end at 15 digits
}

// A position p becomes start + (p - 1) * step, so point 1 is the start 0.1 itself and point 51 is
// 0.1 + 50 * 0.002 = 0.2. The area is multiplied by the step, 50 * 0.002 = 0.1, and the derivative
// divided by it, 4 / 0.002 = 2000. Heights and y values are carried over unscaled.
TEST(FillOutput, PositionsAreaAndDerivativeInXUnits) {
    std::u16string name = u"Pb";
    TPoint points[2] = {{1, 0.5}, {51, 0.75}};
    TResult r;
    r.substanceName = name.data();
    r.baseLine = TBaseLine{1, 51, points, 2};
    r.maxPeakX = 1;
    r.maxPeakY = 3.5;
    r.peakHeight = 2.5;
    r.peakArea = 50;
    r.diffFirstDeriv = 4;
    TOutput o;
    FillOutput(0.1, 0.002, r, o);
    // FillOutput allocates the name and the points for the caller. They get owners before the
    // first check, since a failed ASSERT leaves the test early.
    std::unique_ptr<char16_t[]> ownedName(o.substanceName);
    std::unique_ptr<TPoint[]> ownedPoints(o.baseLineFunctionPoints);
    EXPECT_EQ(std::u16string(o.substanceName), u"Pb");
    EXPECT_NE(o.substanceName, r.substanceName);
    EXPECT_DOUBLE_EQ(o.peakVoltage, 0.1);
    EXPECT_DOUBLE_EQ(o.baseStartVoltage, 0.1);
    EXPECT_DOUBLE_EQ(o.baseEndVoltage, 0.2);
    EXPECT_DOUBLE_EQ(o.peakArea, 0.1);
    EXPECT_DOUBLE_EQ(o.diffFirstDeriv, 2000);
    EXPECT_EQ(o.peakY, 3.5);
    EXPECT_EQ(o.peakHeight, 2.5);
    ASSERT_EQ(o.baseLineFunctionPointCount, 2);
    EXPECT_DOUBLE_EQ(o.baseLineFunctionPoints[1].x, 0.2);
    EXPECT_EQ(o.baseLineFunctionPoints[1].y, 0.75);

    // A record without name and points gives null pointers, so there is nothing to release.
    TResult bare;
    TOutput empty;
    FillOutput(0, 1, bare, empty);
    EXPECT_EQ(empty.substanceName, nullptr);
    EXPECT_EQ(empty.baseLineFunctionPoints, nullptr);
}

// Points are one step apart: {1, 3, 5} gives 0, then (1 + 3) / 2 = 2, then 2 + (3 + 5) / 2 = 6. A
// single value spans no interval and gives 0.
TEST(RunningIntegral, CumulativeTrapezoidFromZero) {
    auto run = [](const COneBasedNumericArray<double>& x) {
        COneBasedNumericArray<double>* out = nullptr;
        RunningIntegral(&x, out);
        std::unique_ptr<COneBasedNumericArray<double>> owned(out);
        // The copy is made before owned releases the array.
        return *out;
    };
    EXPECT_EQ(run({1, 3, 5}), (COneBasedNumericArray<double>{0, 2, 6}));
    EXPECT_EQ(run({7}), (COneBasedNumericArray<double>{0}));

    const COneBasedNumericArray<double> none;
    COneBasedNumericArray<double>* out = nullptr;
    // Empty input throws, but only after out has been set to an array with a single 0. The caller
    // therefore has to release it even after the exception.
    EXPECT_THROW(RunningIntegral(&none, out), const char*);
    std::unique_ptr<COneBasedNumericArray<double>> owned(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(*out, (COneBasedNumericArray<double>{0}));
}
