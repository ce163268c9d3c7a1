// Curved base lines (types 3 to 6): the subdivision against an independent
// construction, the manual builder, the automatic builder on convex
// backgrounds with its foot moves, crossing centring, cut-and-rebuild loop
// and no-list exits, and how the driver uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/CurvedBase.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/pipeline/DebugTrace.h"

namespace {

#include "data/curved_base_reference.inc"

using synthetic::ChainFixture;
using synthetic::LimitedPeak;
using synthetic::Num;
using synthetic::ResultListPtr;
using synthetic::Substance;
using ListPtr = std::unique_ptr<FlatPointList>;
using Fn = std::function<double(double)>;

// Joins the four builder bits only. TraceBLine is not among them, so a test that wants the
// driver's own lines has to add it, as WrongSlopesOfTypeFive and the manual limits test do.
constexpr int kAllTraces = TraceCurvedBase0 | TraceCurvedBase1 | TraceGetCurvedBase | TraceGetCurvedBaseMan;

// The number list of a trace line.
std::u16string Nums(std::initializer_list<double> values) {
    // The separator goes in front of a value only once s holds text, so {75, 125} gives the two
    // numbers with one comma and blank between them. The cut-and-rebuild test splits trace lines
    // at that same separator.
    std::u16string s;
    for (double v : values) s += (s.empty() ? u"" : u", ") + Num(v);
    return s;
}

// rfind with start position 0 can match only at the very beginning of a line, so this is a
// starts-with test and text further inside a line never counts.
int CountPrefix(const std::vector<std::u16string>& lines, const std::u16string& prefix) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::u16string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A background with its derivative, and optionally a Gaussian peak of height
// 2 at 100 (sigma 6), sampled exactly at 1..200.
struct Background {
    // dy has to be the exact derivative of y, because Fill writes the two into ds0 and ds1
    // independently and the base line code takes its slopes from ds1, not from differences of ds0.
    Fn y, dy;
};
const Background kFallingExp{[](double x) { return 1 + 4 * std::exp(-x / 40); },
                             [](double x) { return -0.1 * std::exp(-x / 40); }};
const Background kRisingExp{[](double x) { return 1 + 0.5 * std::exp(x / 40); },
                            [](double x) { return 0.0125 * std::exp(x / 40); }};
// Convex with its lowest point before or after the peak: falling a little
// at the front foot and rising steeply at the rear, or the other way round.
const Background kRisingValley{[](double x) { return 1 + 0.001 * (x - 85) * (x - 85); },
                               [](double x) { return 0.002 * (x - 85); }};
const Background kFallingValley{[](double x) { return 1 + 0.001 * (x - 115) * (x - 115); },
                                [](double x) { return 0.002 * (x - 115); }};

// Clears both curves first, so a fixture can be filled again. The derivative of the Gaussian g is
// -g * z / 6, hence the minus sign in ds1. At k = 100 z is 0, so ds0 is the background plus 2 and
// ds1 the background slope alone.
void Fill(ChainFixture& f, const Background& b, bool peak = true) {
    f.ds0.clear();
    f.ds1.clear();
    for (int k = 1; k <= 200; ++k) {
        const double z = (k - 100) / 6.0;
        const double g = peak ? 2 * std::exp(-0.5 * z * z) : 0.0;
        f.ds0.AppendTo(b.y(k) + g);
        f.ds1.AppendTo(b.dy(k) - g * z / 6.0);
    }
}

// Runs the automatic builder the way its caller must: the end heights y1 and y2 are local fits of
// ds0 at the feet, not raw samples. The result is owned by the returned pointer, which stays empty
// when GetCurvedBase leaves the list unwritten.
ListPtr Automatic(ChainFixture& f, int type, double x1, double x2, int flags = kAllTraces) {
    FlatPointList* list = nullptr;
    double y1 = 0, y2 = 0;
    FitLocalValue(Round(x1), &f.ds0, y1, f.messages, x1);
    FitLocalValue(Round(x2), &f.ds0, y2, f.messages, x2);
    GetCurvedBase(type, list, f.context, &f.ds0, &f.ds1, flags, f.messages, f.debug, x1, x2, y1, y2);
    return ListPtr(list);
}

// mode is the subdivision scheme, 3 or 5, and not the base line type: types 4 and 6 have to be
// mapped to 3 and 5 before this call. An empty pointer means that no curve could be built.
ListPtr Curve1(TMessageList& messages, TDebugList& debug, int mode, double x1, double x2, double y1, double y2,
               double s1, double s2, int flags = 0) {
    FlatPointList* list = nullptr;
    CurvedBase1(messages, list, mode, flags, debug, x1, x2, y1, y2, s1, s2);
    return ListPtr(list);
}

// x strictly ascending from first to last.
void ExpectAscending(const FlatPointList& L) {
    // The list holds x and y in turn from index 1, so the odd indexes are the x values: i = 3
    // compares L[1] with L[3] and reports point 2. The ASSERT leaves only this helper; the calling
    // test carries on.
    for (int i = 3; i < L.Count(); i += 2) ASSERT_LT(L[i - 2], L[i]) << "point " << (i + 1) / 2;
}

// The accepted base touches the data at its ends and does not cut it by
// more than the construction's allowance.
void ExpectRestsOnTheData(const ChainFixture& f, const FlatPointList& L) {
    // Negative indexes count from the end, so L[-2] is the last x and L[-1] the last y. Both feet
    // must be whole numbers before they may be used as sample indexes.
    const double a = L[1];
    const double b = L[-2];
    EXPECT_EQ(a, std::round(a));
    EXPECT_EQ(b, std::round(b));
    EXPECT_EQ(L[2], f.ds0[static_cast<int>(a)]);
    EXPECT_EQ(L[-1], f.ds0[static_cast<int>(b)]);
    // Two percent of the height difference between the front foot and the sample in the middle.
    // For feet 80 and 120 that compares ds0[80] with ds0[100]. The factor 1 + 1e-12 in the loop
    // only absorbs rounding.
    const double allowance = 0.02 * std::fabs(f.ds0[static_cast<int>(a)] - f.ds0[Round((a + b) * 0.5)]);
    for (int k = static_cast<int>(a); k <= static_cast<int>(b); ++k)
        EXPECT_LE(PolylineValueAt(&L, k) - f.ds0[k], allowance * (1 + 1e-12)) << k;
}

Substance Subst(std::u16string name, int type) {
    Substance s;
    s.name = std::move(name);
    s.baseLineType = type;
    return s;
}

ResultListPtr RunChain(ChainFixture& f, const std::vector<synthetic::Peak>& peaks, int flags = 0,
                       const BaseLineBuilders& builders = DefaultBaseLineBuilders()) {
    // The input list is released when this function returns while the output list lives on in the
    // caller, so the results must not point into the input.
    ResultListPtr in = synthetic::MakePeaks(peaks);
    TResultList* out = nullptr;
    BLineRuns(builders, f.context, &f.ds0, &f.ds1, f.substances.get(), in.get(), flags, out, f.messages, f.debug,
              0.002);
    return ResultListPtr(out);
}

}  // namespace

// ---- The subdivision ---------------------------------------------------------

TEST(CurvedBase1, MatchesTheIndependentConstruction) {
    // The script's first case is the textbook one: (0, 0) to (10, -5) with
    // end slopes -1 and 0, whose tangents cross at (5, -5).
    EXPECT_EQ(kCurvedBaseReferences[0].crossingX, 5.0);
    EXPECT_EQ(kCurvedBaseReferences[0].crossingY, -5.0);
    for (const CurvedBaseReference& r : kCurvedBaseReferences) {
        SCOPED_TRACE(r.name);
        TMessageList messages;
        TDebugList debug;
        ListPtr L = Curve1(messages, debug, r.mode, r.x1, r.x2, r.y1, r.y2, r.s1, r.s2);
        ASSERT_TRUE(L);
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(L->Count(), 2 * r.count);
        // The counts agree with n points giving 3 * floor((n - 1) / 2) + 2 in one pass. From three
        // points that is 5, 8, 11, 17, 26, 38, 56: five passes end at 26 (mode 5) and seven at 56
        // (mode 3).
        EXPECT_EQ(r.count, r.mode == 5 ? 26 : 56);
        for (int p = 0; p < r.count; ++p) {
            EXPECT_NEAR((*L)[2 * p + 1], r.points[p][0], 1e-12 * (1 + std::fabs(r.points[p][0]))) << p;
            EXPECT_NEAR((*L)[2 * p + 2], r.points[p][1], 1e-12 * (1 + std::fabs(r.points[p][1]))) << p;
            // Checked without any tolerance, so rounding in the subdivision must not push a single
            // point above the higher or below the lower end height.
            const double lo = std::min(r.y1, r.y2);
            const double hi = std::max(r.y1, r.y2);
            EXPECT_TRUE(lo <= (*L)[2 * p + 2] && (*L)[2 * p + 2] <= hi) << p;
        }
        ExpectAscending(*L);
        // The first point has to equal the input bit for bit, while EXPECT_DOUBLE_EQ grants the
        // last one four units in the last place.
        EXPECT_EQ((*L)[1], r.x1);
        EXPECT_EQ((*L)[2], r.y1);
        EXPECT_DOUBLE_EQ((*L)[-2], r.x2);
        EXPECT_DOUBLE_EQ((*L)[-1], r.y2);
    }
}

TEST(CurvedBasePoints, OnePassAndTheCountsOfRepeatedPasses) {
    const CurvedBaseScheme& s = *CurvedBaseSchemeOf(5);
    // The first point is the origin, so its weight adds nothing to the expected values; they show
    // only the weights at index 1 (middle point) and index 2 (third point).
    const FlatPointList three{0, 0, 3, 6, 9, 3};
    FlatPointList* raw = nullptr;
    CurvedBasePoints(&three, s.w1, s.w2, s.w3, raw);
    ListPtr once(raw);
    // p1, the three weighted points of the one window, p3.
    const FlatPointList expected{0,  0,  s.w1[1] * 3 + s.w1[2] * 9, s.w1[1] * 6 + s.w1[2] * 3,
                                 s.w2[1] * 3 + s.w2[2] * 9, s.w2[1] * 6 + s.w2[2] * 3,
                                 s.w3[1] * 3 + s.w3[2] * 9, s.w3[1] * 6 + s.w3[2] * 3, 9, 3};
    EXPECT_EQ(*once, expected);

    // The weights differ between the two modes but the number of points depends only on the number
    // of passes, so both are held against the same table. It has eight entries: the three starting
    // points and the result of each of seven passes.
    for (int mode : {3, 5}) {
        const CurvedBaseScheme& m = *CurvedBaseSchemeOf(mode);
        ListPtr current(new FlatPointList(three));
        std::vector<int> counts{current->Count() / 2};
        for (int pass = 1; pass <= 7; ++pass) {
            FlatPointList* next = nullptr;
            CurvedBasePoints(current.get(), m.w1, m.w2, m.w3, next);
            // The previous list is released only here, after the pass that read it has finished;
            // each pass reads one list and hands back a new one.
            current.reset(next);
            counts.push_back(current->Count() / 2);
        }
        EXPECT_EQ(counts, std::vector<int>(std::begin(kCurvedBasePassCounts), std::end(kCurvedBasePassCounts)));
    }
    EXPECT_EQ(CurvedBaseSchemeOf(5)->passes, 5);
    EXPECT_EQ(CurvedBaseSchemeOf(3)->passes, 7);

    // An even count: the last point follows the last full window.
    const FlatPointList four{0, 0, 1, 1, 2, 1, 3, 0};
    // raw still points at the list that once owns. The call overwrites the pointer with a new
    // list, so the two owners never hold the same object.
    CurvedBasePoints(&four, s.w1, s.w2, s.w3, raw);
    ListPtr even(raw);
    ASSERT_EQ(even->Count(), 10);
    EXPECT_EQ((*even)[-2], 3);
    EXPECT_EQ((*even)[-1], 0);
}

// The end points are (0, 0) and (10, 5). With slopes 1 and 2 the tangents y = x and y = 5 + 2(x -
// 10) meet at (15, 15); with 2 and 1 they meet at (-5, -10). Both lie outside 0 to 10, so no curve
// can be drawn.
TEST(CurvedBase1, NoListWithoutACrossingInsideAndWarning10002OnlyWithItsTraceBit) {
    struct Case {
        const char* what;
        double s1, s2;
        double xm, ym;  // the relative polygon of warning 10002; NaN: none
    } cases[] = {
        {"equal slopes at 15 digits", 0.1, 0.1 * (1 + 1e-16), NAN, NAN},
        {"crossing beyond the end", 1.0, 2.0, 15.0, 15.0},
        {"crossing before the start", 2.0, 1.0, -5.0, -10.0},
    };
    for (const Case& c : cases) {
        for (bool bit : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (bit ? ", traced" : ""));
            ChainFixture f;
            ListPtr L = Curve1(f.messages, f.debug, 3, 0, 10, 0, 5, c.s1, c.s2, bit ? TraceCurvedBase1 : 0);
            EXPECT_FALSE(L);
            // Two conditions are needed for the warning: the trace bit and an existing crossing.
            // Parallel tangents have no polygon to report, so they leave only a trace line even
            // when the bit is set.
            if (!bit || std::isnan(c.xm)) {
                EXPECT_TRUE(f.messages.empty());
            } else {
                ASSERT_EQ(f.MessageCodes(), std::vector<int>{10002});
                EXPECT_EQ(f.messages[0]->type, 0);
                EXPECT_EQ(f.Parameters(0),
                          (std::vector<std::u16string>{u"0.0", u"0.0", Num(c.xm), Num(c.ym), Num(10), Num(5)}));
            }
            const auto lines = f.DebugLines();
            if (!bit) {
                EXPECT_TRUE(lines.empty());
                continue;
            }
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], u"CurvedBase1 In {{x1,x2},{y1,y2},{s1,s2},mode}: " + Nums({0, 10, 0, 5, c.s1, c.s2, 3}));
            if (std::isnan(c.xm)) {
                // The text lacks its first letter, as it always has.
                ASSERT_EQ(lines.size(), 2u);
                EXPECT_EQ(lines[1], u"urvedBase1: Line not applicable. Slope1/2 identical.");
            }
        }
    }
}

// Two numbers make a point, so the lists hold 112 values for mode 3 and 52 for mode 5. A mode
// without a scheme is a message of type 1, unlike the crossing warning of type 0, and needs no
// trace bit to be reported.
TEST(CurvedBase0, OnlyModesThreeAndFiveHaveASchemeElseError20008) {
    for (int mode : {3, 5, 4, 0}) {
        SCOPED_TRACE(mode);
        ChainFixture f;
        FlatPointList* raw = nullptr;
        CurvedBase0(raw, f.messages, mode, TraceCurvedBase0, f.debug, -5, 0.5, -5);
        ListPtr L(raw);
        // The input line is written before the scheme is looked up, so the unsupported modes 4 and
        // 0 leave exactly one line as well.
        ASSERT_EQ(f.DebugLines().size(), 1u);
        EXPECT_EQ(f.DebugLines()[0], u"CurvedBase0 In {y2,xm,ym,mode}: =" + Nums({-5, 0.5, -5, double(mode)}));
        if (mode == 3 || mode == 5) {
            ASSERT_TRUE(L);
            EXPECT_EQ(L->Count(), mode == 3 ? 112 : 52);
            EXPECT_TRUE(f.messages.empty());
        } else {
            EXPECT_FALSE(L);
            ASSERT_EQ(f.MessageCodes(), std::vector<int>{20008});
            EXPECT_EQ(f.messages[0]->type, 1);
            EXPECT_EQ(f.Parameters(0), std::vector<std::u16string>{mode == 4 ? u"4" : u"0"});
        }
    }
}

// The cursor is one object reused for all queries, whereas PolylineValueAt starts afresh on each
// call. Anything the cursor keeps between queries must therefore never change a result, not even
// in the last bit.
TEST(PolylineCursor, GivesExactlyPolylineValueAtInAnyOrder) {
    const CurvedBaseReference& r = kCurvedBaseReferences[3];
    FlatPointList curve;
    for (int p = 0; p < r.count; ++p) {
        curve.AppendTo(r.points[p][0]);
        curve.AppendTo(r.points[p][1]);
    }
    // Besides a full curve these are the small shapes where a segment search can go wrong: a
    // single segment, a lone point without any segment, and two segments.
    const FlatPointList lists[] = {curve, FlatPointList{1, 0, 3, 2}, FlatPointList{4, 7}, FlatPointList{1, 0, 3, 2, 5, 6}};
    for (const FlatPointList& L : lists) {
        SCOPED_TRACE(L.Count());
        std::vector<double> xs;
        // Walks upward in small steps and then back down in steps of 1, both starting and ending 3
        // outside the list, so the extrapolation on either side is compared too.
        for (double x = L[1] - 3; x <= L[-2] + 3; x += 0.37) xs.push_back(x);
        for (double x = L[-2] + 3; x >= L[1] - 3; x -= 1) xs.push_back(x);
        for (int i = 1; i < L.Count(); i += 2) xs.push_back(L[i]);  // the points themselves
        for (int i = 1; i < L.Count(); i += 2) xs.push_back(L[i] * (1 + 1e-16));
        // Two jumps instead of steps: from the rear end back to about half its x, then far in
        // front of the first point.
        xs.push_back(std::floor(L[-2] / 2));
        xs.push_back(L[1] - 100);
        PolylineCursor cursor(L);
        for (double x : xs) {
            const double expected = PolylineValueAt(&L, x);
            const double got = cursor.At(x);
            // NaN never equals itself, so a plain comparison would fail where both sides agree on
            // NaN.
            EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected))) << x << ": " << got << " vs " << expected;
        }
    }
    const FlatPointList empty;
    PolylineCursor none(empty);
    // An empty list may be handed to the constructor; the error comes with the first query and is
    // thrown as a plain string, so a handler for std::exception would not catch it.
    EXPECT_THROW(none.At(1), const char*);
}

// ---- The manual curved base ----------------------------------------------------

TEST(GetCurvedBaseMan, ManualSlopesReplaceOnlyTheirOwnFittedSlope) {
    // Covers all four combinations of the two flags, so a manual slope that leaks to the other
    // foot, or is used while its flag is 0, shows up. The types alternate so that both schemes are
    // run.
    struct Case {
        int type;
        int slope1Set, slope2Set;
    } cases[] = {{4, 0, 0}, {6, 1, 0}, {4, 0, 1}, {6, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " set " << c.slope1Set << c.slope2Set);
        ChainFixture f;
        Fill(f, kRisingValley);
        Substance s = Subst(u"M", c.type);
        s.slope1 = -0.03;  // index units, used unchanged
        s.slope2 = 0.09;
        s.slope1Set = c.slope1Set;
        s.slope2Set = c.slope2Set;
        f.Use(std::vector<Substance>{s});
        // The feet lie between samples on purpose of the check: the fit is centred on the nearest
        // index, 78 and 122, but evaluated at 78.4 and 121.6, so taking the sample at the rounded
        // index would give different numbers.
        const double x1 = 78.4, x2 = 121.6;
        double xpeak = 0, ypeak = 0;
        FlatPointList* raw = nullptr;
        // The name goes in as a small m while the substance is called M. The manual slopes are
        // found only if the lookup ignores case.
        GetCurvedBaseMan(f.context, &f.ds0, &f.ds1, c.type, u"m", f.substances.get(), TraceGetCurvedBaseMan, xpeak,
                         ypeak, raw, f.messages, f.debug, x1, x2);
        ListPtr L(raw);
        ASSERT_TRUE(L);
        auto fit = [&](const synthetic::Curve& d, double x) {
            double v = 0;
            FitLocalValue(Round(x), &d, v, f.messages, x);
            return v;
        };
        const double s1 = c.slope1Set ? -0.03 : fit(f.ds1, x1);
        const double s2 = c.slope2Set ? 0.09 : fit(f.ds1, x2);
        // Type 4 uses the exponential scheme 3 and type 6 the polynomial scheme 5. The mode in the
        // second trace line is this mapped value, while the first line carries the type as given.
        const int mode = c.type == 4 ? 3 : 5;
        TMessageList none;
        TDebugList quiet;
        // Equality with a direct CurvedBase1 call from the same feet shows that the manual builder
        // never moves the feet it is given, unlike the automatic one.
        ListPtr expected = Curve1(none, quiet, mode, x1, x2, fit(f.ds0, x1), fit(f.ds0, x2), s1, s2);
        ASSERT_TRUE(expected);
        EXPECT_EQ(*L, *expected);
        EXPECT_EQ(L->Count(), mode == 3 ? 112 : 52);
        // The expected peak is not the highest raw sample. On this rising background ds0[100] is
        // 1.225 + 2 = 3.225, but ds0[101] is 1.256 + 1.972 = 3.228. 100 is also the middle between
        // the feet 78.4 and 121.6.
        EXPECT_EQ(xpeak, 100);
        EXPECT_EQ(ypeak, f.ds0[100]);
        const auto lines = f.DebugLines();
        // Only the bit of the manual builder was passed, so CurvedBase1, which it calls, adds no
        // line of its own.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], u"GetCurvedBaseMan In: {x1,x2,mode}= " + Nums({x1, x2, double(c.type)}));
        EXPECT_EQ(lines[1], u"GetCurvedBaseMan next CurvedBase1: {x1,x2,y1,y2,s1,s2,mode}= " +
                                Nums({x1, x2, fit(f.ds0, x1), fit(f.ds0, x2), s1, s2, double(mode)}));
        EXPECT_EQ(lines[2], u"GetCurvedBaseMan Out: {peak}= " + Nums({100, f.ds0[100]}));
        // The records and the text lines are held by raw pointer in these local lists and are
        // released by hand; the lines come from new[] and need delete[].
        for (auto* m : none) trel::messages_detail::DeleteRecord(m);
        for (auto* l : quiet) delete[] l;
    }
}

TEST(GetCurvedBaseMan, CrossingOutsideGivesNoListAndWarning10002OnlyWithItsTraceBit) {
    // Nearly parallel manual slopes: the tangents cross far beyond the end.
    for (int flags : {0, TraceCurvedBase1}) {
        SCOPED_TRACE(flags);
        ChainFixture f;
        Fill(f, kRisingValley);
        Substance s = Subst(u"M", 6);
        // From 80 to 120 the data rise by 1.2, but the rear tangent rises by 0.101 * 40 = 4.04.
        // The gap of 2.84 closes at only 0.001 per point, so the tangents meet 2840 points behind
        // the front foot.
        s.slope1 = 0.1;
        s.slope2 = 0.101;
        s.slope1Set = s.slope2Set = 1;
        // The direct call below gets its feet as arguments; these limits and their flags serve the
        // run through the whole chain further down.
        s.manualStart = 80;
        s.manualEnd = 120;
        s.startSet = s.endSet = 1;
        f.Use(std::vector<Substance>{s});
        double xpeak = 0, ypeak = 0;
        FlatPointList* raw = nullptr;
        GetCurvedBaseMan(f.context, &f.ds0, &f.ds1, 6, u"M", f.substances.get(), flags, xpeak, ypeak, raw,
                         f.messages, f.debug, 80, 120);
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(f.MessageCodes(), flags ? std::vector<int>{10002} : std::vector<int>{});

        // In the chain the peak falls back to the tangent base either way.
        for (auto* m : f.messages) trel::messages_detail::DeleteRecord(m);
        // Emptied right after the records are deleted, so no dangling pointer stays in the fixture
        // and the codes read next come from the chain run alone.
        f.messages.clear();
        ResultListPtr out = RunChain(f, {LimitedPeak(u"M", 100, 80, 120)}, flags);
        ASSERT_EQ(out->Count(), 1);
        EXPECT_EQ((*out)[1].baseLineType, 1);
        const std::vector<int> codes = f.MessageCodes();
        // Only the last code is compared, because with the trace bit set the crossing warning
        // 10002 comes before the fallback warning 10008.
        EXPECT_EQ(codes.back(), 10008);
        for (auto* m : f.messages) trel::messages_detail::DeleteRecord(m);
        f.messages.clear();
    }
}

// ---- The automatic curved base --------------------------------------------------

TEST(GetCurvedBase, ConvexBackgroundsRisingAndFalling) {
    // ruleTrace and target matter for type 3 only; the type 5 rows fill them with nullptr and 0
    // and the branch below never reads them. The target crossing lies at 0.2 of the base width on
    // a falling background and at 0.8 on a rising one, so nearer the higher end.
    struct Case {
        const char* what;
        const Background* background;
        int type;
        double x1, x2;
        const char16_t* ruleTrace;  // the slope rules of the direction, type 3
        double target;              // relative x of the target crossing, type 3
        double underPeak;           // the base at 100 within this of the background
        bool outward;               // both feet end outside the limits
    } cases[] = {
        {"exponential falling", &kFallingExp, 3, 80, 120, u"slope < 0: x1, x2, s1, s2: ", 0.2, 0.02, true},
        {"exponential rising", &kRisingExp, 3, 80, 120, u"slope > 0: x1, x2, s1, s2: ", 0.8, 0.45, true},
        // The front slope falls: the front foot climbs out of the valley.
        {"exponential on a valley", &kRisingValley, 3, 80, 120, u"slope > 0: x1, x2, s1, s2: ", 0.8, 0.08, false},
        {"polynomial rising", &kRisingValley, 5, 80, 120, nullptr, 0, 0.04, false},
        {"polynomial falling", &kFallingValley, 5, 80, 120, nullptr, 0, 0.04, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainFixture f;
        Fill(f, *c.background);
        ListPtr L = Automatic(f, c.type, c.x1, c.x2);
        ASSERT_TRUE(L);
        EXPECT_TRUE(f.messages.empty());
        EXPECT_EQ(L->Count(), c.type == 3 ? 112 : 52);
        ExpectAscending(*L);
        ExpectRestsOnTheData(f, *L);
        EXPECT_NEAR(PolylineValueAt(L.get(), 100), c.background->y(100), c.underPeak);
        const auto lines = f.DebugLines();
        ASSERT_FALSE(lines.empty());
        double y1 = 0, y2 = 0;
        FitLocalValue(80, &f.ds0, y1, f.messages, 80);
        FitLocalValue(120, &f.ds0, y2, f.messages, 120);
        // The heights are the fitted values that Automatic passes in, recomputed here by the same
        // calls, while the slopes are the plain ds1 samples at the feet.
        EXPECT_EQ(lines[0], u"GetCurvedBase In: x1,x2,y1,y2,s1,s2,mode: " +
                                Nums({c.x1, c.x2, y1, y2, f.ds1[80], f.ds1[120], double(c.type)}));
        EXPECT_EQ(lines.back(), u"GetCurvedBase: Out.");
        // One call of CurvedBase1 means that the first curve already passed the cut test; each
        // rebuild would add another such line.
        EXPECT_EQ(CountPrefix(lines, u"Next: CurvedBase1, x1,x2,y1,y2,s1,s2 = "), 1);
        if (c.type == 3) {
            EXPECT_EQ(CountPrefix(lines, c.ruleTrace), 1);
            EXPECT_EQ(CountPrefix(lines, u"After slope adjustment: x1, x2, s1, s2: "), 1);
            EXPECT_EQ(CountPrefix(lines, u"Relative soll: xm%%, ym%%, x1, x2: " + Nums({c.target, 0.25})), 1);
            if (c.outward) {
                // The feet moved outward towards the target crossing.
                EXPECT_LT((*L)[1], c.x1);
                EXPECT_GT((*L)[-2], c.x2);
            } else {
                EXPECT_GT((*L)[1], c.x1);
            }
            // Adds the moves of both feet, because which of the two has to move depends on the
            // background.
            EXPECT_GT(CountPrefix(lines, u"x1 changed: x1, x%%, y%%: ") + CountPrefix(lines, u"x2 changed: x2, x%%, y%%: "),
                      0);
        } else {
            // The slopes at 80 and 120 already suit a valley: no move.
            EXPECT_EQ((*L)[1], 80);
            // A valley needs a falling front and a rising rear. On the rising valley ds1 is about
            // -0.006 at 80 and +0.066 at 120, and the falling valley mirrors these, so neither
            // foot has a reason to move.
            EXPECT_EQ((*L)[-2], 120);
        }
    }
}

TEST(GetCurvedBase, FeetOnThePeakFlanksMoveOutward) {
    // Type 5 with both feet on the flanks (rising front, falling rear):
    // the outward search, then the slope correction.
    ChainFixture f;
    Fill(f, kFallingExp);
    ListPtr L = Automatic(f, 5, 90, 110);
    const auto lines = f.DebugLines();
    // One trace line per step of one point, so five lines take the front foot from 90 to 85. There
    // the peak's flank still outweighs the background: ds1[85] is about +0.025 and turns negative
    // only at 82, which is why a slope correction follows.
    EXPECT_EQ(CountPrefix(lines, u"x1, s1: "), 5);
    EXPECT_EQ(CountPrefix(lines, u"x2, s2: "), 5);
    EXPECT_EQ(CountPrefix(lines, u"x1, s1: " + Nums({85, f.ds1[85]})), 1);
    EXPECT_EQ(CountPrefix(lines, u"wrong slope: x1, s1: " + Nums({85, f.ds1[85]})), 1);
    EXPECT_EQ(CountPrefix(lines, u"Corrected slope: x1, s1: "), 1);
    // On a falling background the rear slope stays negative: no list, and
    // the reason is reported whatever the trace bits.
    EXPECT_FALSE(L);
    // The background falls everywhere and the rear flank of the peak falls as well, so ds1 is
    // negative at every point behind the peak and no move of the rear foot can find a rising
    // slope.
    EXPECT_EQ(f.MessageCodes(), std::vector<int>{20009});

    // Type 3 from the same feet: the slope rules take the feet off the
    // flanks, and the curve is built.
    ChainFixture g;
    Fill(g, kFallingExp);
    ListPtr C = Automatic(g, 3, 90, 110);
    ASSERT_TRUE(C);
    // The slope rules of type 3 go further out than the five steps of type 5, which would have
    // stopped at 85 and 115.
    EXPECT_LT((*C)[1], 85);
    EXPECT_GT((*C)[-2], 115);
    ExpectRestsOnTheData(g, *C);
}

TEST(GetCurvedBase, CrossingOutsideTheFeetIsCentredFirst) {
    // Narrow feet on a rising exponential: after the slope rules the
    // tangents cross beyond the rear foot; fifteen centring passes bring
    // the crossing inside.
    ChainFixture f;
    Fill(f, kRisingExp);
    ListPtr L = Automatic(f, 3, 90, 110);
    ASSERT_TRUE(L);
    const auto lines = f.DebugLines();
    EXPECT_EQ(CountPrefix(lines, u"x1,x2 changed:  x1, xm, x2: "), 15);
    const int inside = CountPrefix(lines, u"xm inside {x1,x2}:  x1, xm, x2: ");
    EXPECT_EQ(inside, 1);
    ExpectAscending(*L);
    ExpectRestsOnTheData(f, *L);
    // The crossing is inside the final feet.
    const double a = (*L)[1];
    // Recomputed from the finished curve, because the feet still move after centring, towards the
    // target crossing, and those moves must not push the crossing out again.
    const double b = (*L)[-2];
    const double xm = TangentCrossingX(&f.ds0, &f.ds1, a, b);
    EXPECT_LT(a, xm);
    EXPECT_LT(xm, b);
}

TEST(GetCurvedBase, CutBasesAreRebuiltAtMostFiveTimes) {
    // Flat data with one low point at 100 and hand-set slopes: the base
    // from 80 to 120 passes over the low point; each rebuild widens it by
    // a point per side, and only feet 25 or more points from 100 have
    // slopes steep enough to pass under it.
    struct Case {
        // The feet start 20 points from the centre, and five rebuilds bring them to 25. With
        // steepFrom 25 the last rebuild sees slopes of 0.3 and its tangents meet at -7.5, far
        // below the low point of -1. With 26 the slopes are still 0.001, the tangents meet at
        // -0.025 and the base still cuts.
        int steepFrom;  // distance from 100 where the slopes turn steep
        bool accepted;
    } cases[] = {{25, true}, {26, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steepFrom);
        ChainFixture f;
        for (int k = 1; k <= 200; ++k) {
            // The low point sits in the middle of the symmetric feet, so the cut allowance is 2
            // percent of 1, or 0.02. A nearly flat base lies almost 1 above the point and fails by
            // a wide margin.
            f.ds0.AppendTo(k == 100 ? -1.0 : 0.0);
            const double magnitude = std::abs(k - 100) >= c.steepFrom ? 0.3 : 0.001;
            f.ds1.AppendTo(k < 100 ? -magnitude : magnitude);
        }
        ListPtr L = Automatic(f, 5, 80, 120);
        const auto lines = f.DebugLines();
        EXPECT_EQ(CountPrefix(lines, u"GetCurvedBase: cut, base changed: x1, x2: "), 5);
        EXPECT_EQ(CountPrefix(lines, u"GetCurvedBase: cut, base changed: x1, x2: " + Nums({75, 125})), 1);
        EXPECT_EQ(lines.back(), u"GetCurvedBase: Out.");
        // The fifth rebuild is tested too: accepted when it no longer cuts.
        if (c.accepted) {
            ASSERT_TRUE(L);
            EXPECT_EQ((*L)[1], 75);
            EXPECT_EQ((*L)[-2], 125);
            EXPECT_EQ(CountPrefix(lines, u"GetCurvedBase: baseline cut, using LINEAR"), 0);
        } else {
            EXPECT_FALSE(L);
            // The reason stands directly before the closing line, so a base given up after cuts
            // still ends with the ordinary closing line.
            EXPECT_EQ(lines[lines.size() - 2], u"GetCurvedBase: baseline cut, using LINEAR");
        }
        // Giving up because of cuts is reported by trace only, whereas wrong slopes raise warning
        // 20009.
        EXPECT_TRUE(f.messages.empty());
    }

    // Type 3 narrows a cut base from the side of its low end: from the rear
    // on a falling background, from the front on a rising one.
    struct Narrow {
        // dipAt lies near the foot that has to move: 115 with the rear at 125, 85 with the front
        // at 75. There is no peak in these curves, so the dip alone causes the cut.
        const char* what;
        const Background* background;
        int dipAt;
        double x1, x2;
        bool frontMoves;
    } narrows[] = {{"falling", &kFallingExp, 115, 80, 125, false}, {"rising", &kRisingExp, 85, 75, 120, true}};
    for (const Narrow& c : narrows) {
        SCOPED_TRACE(c.what);
        ChainFixture f;
        Fill(f, *c.background, false);
        // Lowers ds0 only and leaves ds1 smooth. The slopes therefore do not know about the dip,
        // and the base built from them runs above it.
        f.ds0[c.dipAt] -= 0.2;
        ListPtr L = Automatic(f, 3, c.x1, c.x2);
        const auto lines = f.DebugLines();
        std::vector<double> fronts, rears;
        const std::u16string rebuilt = u"GetCurvedBase: cut, base changed: x1, x2: ";
        for (const auto& l : lines) {
            if (l.rfind(rebuilt, 0) != 0) continue;
            // Splits the two numbers at the separator that Nums writes. The digits are plain
            // ASCII, so narrowing each character for stod loses nothing.
            const std::u16string rest = l.substr(rebuilt.size());
            const auto comma = rest.find(u", ");
            fronts.push_back(std::stod(std::string(rest.begin(), rest.begin() + comma)));
            rears.push_back(std::stod(std::string(rest.begin() + comma + 2, rest.end())));
        }
        ASSERT_EQ(fronts.size(), 5u);
        for (std::size_t k = 1; k < fronts.size(); ++k) {
            // One foot must move strictly with each rebuild while the other keeps exactly the
            // place of the first. Five such steps do not get past the dip, so the list stays
            // empty.
            if (c.frontMoves) {
                EXPECT_GT(fronts[k], fronts[k - 1]);
                EXPECT_EQ(rears[k], rears[0]);
            } else {
                EXPECT_LT(rears[k], rears[k - 1]);
                EXPECT_EQ(fronts[k], fronts[0]);
            }
        }
        EXPECT_FALSE(L);
    }
}

TEST(GetCurvedBase, ExitsWithoutList) {
    // Each case ends with its own trace line and writes no list; the list
    // passed in stays as it was.
    struct Case {
        const char* what;
        int type;
        std::function<void(ChainFixture&)> data;
        std::u16string last;
    } cases[] = {
        {"equal slopes", 3,
         [](ChainFixture& f) {
             for (int k = 1; k <= 200; ++k) {
                 // A straight line: wherever the feet move both slopes are 0.1, so there is no
                 // crossing to centre on.
                 f.ds0.AppendTo(0.1 * k);
                 f.ds1.AppendTo(0.1);
             }
         },
         u"GetCurvedBase: slope must be different. Using LINEAR; mode: " + Num(3)},
        {"crossing far outside, centring cannot help", 3,
         [](ChainFixture& f) {
             // At feet 80 and 120 the tangents are 8 + 0.1t and 8.96 + 0.101t, with t counted from
             // 80, and meet at t = -960. Only index 120 has a different slope, so moving the rear
             // foot off it makes the tangents parallel instead of bringing the crossing closer.
             for (int k = 1; k <= 200; ++k) {
                 f.ds0.AppendTo(0.1 * k + (k >= 120 ? 1.0 : 0.0));
                 f.ds1.AppendTo(k == 120 ? 0.101 : 0.1);
             }
         },
         u"GetCurvedBase: wrong xm, using LINEAR: x1, xm, x2, mode: "},
        {"end tangents cross before the start", 5,
         [](ChainFixture& f) {
             // The slopes are right for a valley, so no correction takes place, but the step of 5
             // spoils the geometry: -0.01t = 5 + 0.01(t - 40) gives t = -230, far before the front
             // foot.
             for (int k = 1; k <= 200; ++k) {
                 f.ds0.AppendTo(k >= 120 ? 5.0 : 0.0);
                 f.ds1.AppendTo(k < 100 ? -0.01 : 0.01);
             }
         },
         u"Getcurvedbase: tangent cut outside, using linear: mode  " + Num(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainFixture f;
        c.data(f);
        // The pointer goes in set, so leaving it alone can be told apart from setting it to null.
        // It points to a local object, which the builder must neither replace nor delete.
        FlatPointList sentinel{1, 2};
        FlatPointList* list = &sentinel;
        GetCurvedBase(c.type, list, f.context, &f.ds0, &f.ds1, kAllTraces, f.messages, f.debug, 80, 120, f.ds0[80],
                      f.ds0[120]);
        EXPECT_EQ(list, &sentinel);
        const auto lines = f.DebugLines();
        ASSERT_FALSE(lines.empty());
        // These exits return before the closing line is written, so the reason itself is the last
        // line. Only the start is compared, since some texts go on with numbers.
        EXPECT_EQ(lines.back().substr(0, c.last.size()), c.last);
    }
}

TEST(GetCurvedBase, WrongSlopesOfTypeFiveWarnTheSameWhateverTheTraceBits) {
    // A rising exponential: the front slope stays positive. The outcome,
    // with or without the trace bit, is no list and warning 20009 (never an
    // error: the evaluation goes on with the tangent base).
    std::vector<std::vector<std::u16string>> parameters;
    std::vector<std::vector<TPoint>> bases;
    // No bit, the builder's own bit, and all bits together with the driver's. Tracing must not
    // change messages, parameters or base points.
    for (int flags : {0, TraceGetCurvedBase, kAllTraces | TraceBLine}) {
        SCOPED_TRACE(flags);
        ChainFixture f;
        Fill(f, kRisingExp);
        ListPtr L = Automatic(f, 5, 80, 120, flags);
        EXPECT_FALSE(L);
        ASSERT_EQ(f.MessageCodes(), std::vector<int>{20009});
        EXPECT_EQ(f.messages[0]->type, 0);
        parameters.push_back(f.Parameters(0));
        // The warning names the place where the search for a falling front slope ended, nine
        // points outside the limit of 80, and the slope there, which is still positive.
        EXPECT_EQ(parameters.back()[0], Num(71));
        EXPECT_EQ(parameters.back()[1], Num(f.ds1[71]));

        ChainFixture g;
        Fill(g, kRisingExp);
        g.Use(std::vector<Substance>{Subst(u"P", 5)});
        ResultListPtr out = RunChain(g, {LimitedPeak(u"P", 100, 80, 120)}, flags);
        ASSERT_EQ(out->Count(), 1);
        EXPECT_EQ((*out)[1].baseLineType, 1);
        // The builder's warning comes first and the driver's fallback warning second. Both are of
        // type 0, so the peak is kept, with a tangent base.
        EXPECT_EQ(g.MessageCodes(), (std::vector<int>{20009, 10008}));
        for (const auto* m : g.messages) EXPECT_EQ(m->type, 0);
        const TBaseLine& b = (*out)[1].baseLine;
        // Copies the points out by value, because out and the arrays its records point to are gone
        // at the end of this pass of the loop, while the comparison runs after it.
        bases.emplace_back(b.functionPoints, b.functionPoints + b.functionPointCount);
    }
    for (std::size_t k = 1; k < parameters.size(); ++k) {
        EXPECT_EQ(parameters[k], parameters[0]);
        ASSERT_EQ(bases[k].size(), bases[0].size());
        for (std::size_t p = 0; p < bases[k].size(); ++p) {
            EXPECT_EQ(bases[k][p].x, bases[0][p].x);
            EXPECT_EQ(bases[k][p].y, bases[0][p].y);
        }
    }
}

TEST(GetCurvedBase, FeetNeverLeaveTheComputedPartOfTheCurve) {
    // A short curve with the limits at the margins and slopes that keep
    // asking the feet to move outward: the feet stop at HWFIL and
    // n - HWFIL + 1 instead of reading beyond the data.
    struct Case {
        int type;
        double height;  // of the peak at the middle; negative: a dip
    } cases[] = {{5, 2.0}, {3, 2.0}, {5, -2.0}, {3, -2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " height " << c.height);
        // With a half width of 3 and 40 points the usable part runs from 3 to 40 - 3 + 1 = 38. The
        // front limit 5 leaves two points of room, and the rear limit 38 already stands on the
        // margin.
        ChainFixture f(3);
        for (int k = 1; k <= 40; ++k) {
            const double z = (k - 20) / 3.0;
            f.ds0.AppendTo(1 + c.height * std::exp(-0.5 * z * z) + 0.001 * k * k);
            f.ds1.AppendTo(-c.height * z / 3.0 * std::exp(-0.5 * z * z) + 0.002 * k);
        }
        ListPtr L;
        EXPECT_NO_THROW(L = Automatic(f, c.type, 5, 38));
        // Coming back without a list is a valid result here. What matters is that nothing throws
        // and that a list, if there is one, stays within the margins.
        if (L) {
            EXPECT_GE((*L)[1], 3);
            EXPECT_LE((*L)[-2], 38);
            ExpectAscending(*L);
        }
    }
}

TEST(GetCurvedBase, EveryTraceTextIsWrittenAsItStands) {
    // The texts up to their number list, as the users of the traces know
    // them (typing slips included).
    const std::u16string texts[] = {
        u"GetCurvedBase In: x1,x2,y1,y2,s1,s2,mode: ",
        u"x1, s1: ",
        u"x2, s2: ",
        u"slope < 0: x1, x2, s1, s2: ",
        u"slope1<sec < slope2: x1, x2, s1, sec, s2: ",
        u"slope1<slope2: x1, x2, s1, s2: ",
        u"slope > 0: x1, x2, s1, s2: ",
        u"slop1 < sec < slope2: x1, x2, s1, sec, s2}:  ",
        u"slope1 < slope2: x1, x2, s1, s2: ",
        u"After slope adjustment: x1, x2, s1, s2: ",
        u"GetCurvedBase: slope must be different. Using LINEAR; mode: ",
        u"Tangents crossing x1, xm, x2: ",
        u"x1,x2 changed:  x1, xm, x2: ",
        u"xm inside {x1,x2}:  x1, xm, x2: ",
        u"GetCurvedBase: wrong xm, using LINEAR: x1, xm, x2, mode: ",
        u"Relative soll: xm%%, ym%%, x1, x2: ",
        u"x1 changed: x1, x%%, y%%: ",
        u"x2 changed: x2, x%%, y%%: ",
        u"wrong slope: x1, s1: ",
        u"Corrected slope: x1, s1: ",
        u"wrong slope: x2, s2: ",
        u"Corrected slope: x2, s2: ",
        u"Next: CurvedBase1, x1,x2,y1,y2,s1,s2 = ",
        u"Getcurvedbase: tangent cut outside, using linear: mode  ",
        u"GetCurvedBase: Out.",
        u"GetCurvedBase: cut, base changed: x1, x2: ",
        u"GetCurvedBase: baseline cut, using LINEAR",
    };
    // Both functions are captured by value, so the returned filler stays valid after the arguments
    // of this call are gone.
    auto curve = [](std::function<double(int)> y, std::function<double(int)> dy) {
        return [y, dy](ChainFixture& f) {
            for (int k = 1; k <= 200; ++k) {
                f.ds0.AppendTo(y(k));
                f.ds1.AppendTo(dy(k));
            }
        };
    };
    struct Scenario {
        int type;
        double x1, x2;
        std::function<void(ChainFixture&)> data;
    } scenarios[] = {
        {3, 80, 120, [](ChainFixture& f) { Fill(f, kFallingExp); }},
        {3, 90, 110, [](ChainFixture& f) { Fill(f, kRisingExp); }},
        {5, 90, 110, [](ChainFixture& f) { Fill(f, kFallingExp); }},
        {3, 80, 120, curve([](int k) { return 0.1 * k; }, [](int) { return 0.1; })},
        {3, 80, 120, curve([](int k) { return 0.1 * k + (k >= 120 ? 1.0 : 0.0); },
                           [](int k) { return k == 120 ? 0.101 : 0.1; })},
        {5, 80, 120, curve([](int k) { return k >= 120 ? 5.0 : 0.0; }, [](int k) { return k < 100 ? -0.01 : 0.01; })},
        {5, 80, 120, curve([](int k) { return k == 100 ? -1.0 : 0.0; },
                           [](int k) { return (k < 100 ? -1 : 1) * (std::abs(k - 100) >= 26 ? 0.3 : 0.001); })},
    };
    // Collects the lines of all scenarios before testing, since no single run can write every
    // text: the exits without a list and the accepted bases exclude each other.
    std::vector<std::u16string> lines;
    for (const Scenario& s : scenarios) {
        ChainFixture f;
        s.data(f);
        ListPtr L = Automatic(f, s.type, s.x1, s.x2, TraceGetCurvedBase);
        for (const auto& l : f.DebugLines()) lines.push_back(l);
    }
    for (const std::u16string& text : texts) EXPECT_GT(CountPrefix(lines, text), 0) << std::string(text.begin(), text.end());
    // Without its bit GetCurvedBase writes nothing.
    ChainFixture quiet;
    Fill(quiet, kFallingExp);
    // Of the four bits only that of the manual builder is left, and the automatic builder must not
    // answer to it. The list is checked as well, so the silence does not come from an early exit.
    ListPtr L = Automatic(quiet, 3, 80, 120, kAllTraces & ~TraceGetCurvedBase & ~TraceCurvedBase1 & ~TraceCurvedBase0);
    EXPECT_TRUE(L);
    EXPECT_TRUE(quiet.DebugLines().empty());
}

TEST(CentreTangentCrossing, PicksTheMostCentralShiftAndSkipsParallelTangents) {
    ChainFixture f;
    Fill(f, kRisingExp, false);
    double a = 80, b = 120;
    // The crossings of (80 + da, 120 + db); the closest to the middle wins.
    const COneBasedNumericArray<double> shifts{0, 0, -1, 0, 1, 0, 0, -1, 0, 1};
    // Repeats the choice by trying each pair of shifts, measured from 100, the middle of the
    // unshifted feet. The crossing starts near 103.3; pulling the rear foot in to 119 brings it to
    // about 102.6, the closest of the five, so 80 and 119 are expected.
    double best = 1e300, da = 0, db = 0;
    for (int p = 1; p < shifts.Count(); p += 2) {
        const double d = std::fabs(TangentCrossingX(&f.ds0, &f.ds1, 80 + shifts[p], 120 + shifts[p + 1]) - 100);
        if (d < best) {
            best = d;
            da = shifts[p];
            db = shifts[p + 1];
        }
    }
    CentreTangentCrossing(&f.ds0, &f.ds1, shifts, a, b);
    EXPECT_EQ(a, 80 + da);
    EXPECT_EQ(b, 120 + db);
    // Parallel tangents cross nowhere: that pair is never taken, even first.
    ChainFixture flat;
    // Only index 121 has another slope, so feet 80 and 120 are parallel while 80 and 121 cross.
    for (int k = 1; k <= 200; ++k) {
        flat.ds0.AppendTo(0.1 * k);
        flat.ds1.AppendTo(k == 121 ? 0.2 : 0.1);
    }
    double c = 80, d = 120;
    // The second pair crosses at 121, right on its rear foot and far from the middle. It still has
    // to win, because the first pair has no crossing to compare with.
    CentreTangentCrossing(&flat.ds0, &flat.ds1, COneBasedNumericArray<double>{0, 0, 0, 1}, c, d);
    EXPECT_EQ(c, 80);
    EXPECT_EQ(d, 121);
    // TangentValueAt anchors the tangent of the integer part at a itself.
    EXPECT_DOUBLE_EQ(TangentValueAt(&f.ds0, &f.ds1, 80.5, 82.5), f.ds0[80] + 2 * f.ds1[80]);
}

// ---- In the driver --------------------------------------------------------------

TEST(CurvedBaseInBLine, ManualLimitsThatEncloseNoPointDropOnlyThatPeak) {
    struct Case {
        double start, end;
    } cases[] = {{60, 40}, {50, 50}, {50.2, 50.7}};
    for (int type : {4, 6}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << ": " << c.start << " .. " << c.end);
            ChainFixture f;
            Fill(f, kRisingValley);
            Substance good = Subst(u"K", type);
            good.manualStart = 75;
            good.manualEnd = 125;
            good.startSet = good.endSet = 1;
            Substance bad = Subst(u"M", type);
            bad.manualStart = c.start;
            bad.manualEnd = c.end;
            bad.startSet = bad.endSet = 1;
            f.Use(std::vector<Substance>{good, bad});
            ResultListPtr out =
                RunChain(f, {LimitedPeak(u"K", 100, 85, 115), LimitedPeak(u"M", 100, 85, 115)}, TraceBLine);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(synthetic::Names(*out), std::vector<std::u16string>{u"K"});
            ASSERT_EQ(f.MessageCodes(), std::vector<int>{10013});
            EXPECT_EQ(f.messages[0]->type, 0);
            ASSERT_EQ(f.messages[0]->paramCount, 1);
            EXPECT_EQ(std::u16string(f.messages[0]->params[0]), u"M");
            EXPECT_EQ((*out)[1].baseLineType, type);
            EXPECT_EQ((*out)[1].baseLine.functionPointCount, type == 4 ? 56 : 26);
            EXPECT_EQ(CountPrefix(f.DebugLines(), u"BLine, no baseline possible, peak eliminated: {x1,x2}= "), 1);
        }
    }
}

TEST(CurvedBaseInBLine, FusedRunPeaksKeepOnlyTheirOwnPartOfTheCurve) {
    // Three fused peaks share one curve of 56 points from 45 to 165; each
    // gets the points inside its own limits, in ascending x, with its ends
    // on the curve.
    ChainFixture f;
    Fill(f, kFallingExp);
    f.Use(std::vector<Substance>{Subst(u"A", 3), Subst(u"B", 3), Subst(u"C", 3)});
    TMessageList none;
    TDebugList quiet;
    // The tangents 2.5 - 0.05t and 1.44 - 0.002t, with t counted from 45, meet at t of about 22,
    // so x is about 67. That lies inside 45 to 165, so the curve can be built.
    ListPtr shared = Curve1(none, quiet, 3, 45, 165, 2.5, 1.2, -0.05, -0.002);
    ASSERT_TRUE(shared);
    // Hands out a fresh copy on each call, so shared stays whole as the reference for the
    // comparisons below.
    auto script = [&](BaseLineRun&) { return new FlatPointList(*shared); };
    // Only the third builder is set. The other entries are null, so the run must get by with this
    // one for all three peaks.
    const BaseLineBuilders builders{nullptr, nullptr, script, nullptr, nullptr};
    ResultListPtr out = RunChain(f,
                                 {LimitedPeak(u"A", 60, 50, 80.5, 1, -2), LimitedPeak(u"B", 100, 80.5, 120, -2, -2),
                                  LimitedPeak(u"C", 140, 120, 160, -2, 1)},
                                 0, builders);
    ASSERT_EQ(out->Count(), 3);
    // The outer peaks take over the ends of the curve, 45 and 165, instead of their own limits 50
    // and 160. The inner borders 80.5 and 120 stay as given, and neighbours share them exactly.
    const double from[] = {45, 80.5, 120};
    const double to[] = {80.5, 120, 165};
    int inner = 0;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const TBaseLine& b = (*out)[k].baseLine;
        EXPECT_EQ((*out)[k].baseLineType, 3);
        EXPECT_EQ(b.startX, from[k - 1]);
        EXPECT_EQ(b.endX, to[k - 1]);
        ASSERT_GE(b.functionPointCount, 2);
        EXPECT_EQ(b.functionPoints[0].x, b.startX);
        EXPECT_EQ(b.functionPoints[b.functionPointCount - 1].x, b.endX);
        for (int p = 0; p < b.functionPointCount; ++p) {
            if (p > 0) {
                EXPECT_LT(b.functionPoints[p - 1].x, b.functionPoints[p].x) << p;
            }
            EXPECT_DOUBLE_EQ(b.functionPoints[p].y, PolylineValueAt(shared.get(), b.functionPoints[p].x)) << p;
        }
        // Leaves out the two end points of each peak, since the borders between peaks are cut
        // points rather than points of the curve. A point lost or given to two neighbours would
        // change the sum of 54.
        inner += b.functionPointCount - 2;
    }
    // Every inner point of the curve lands in exactly one peak.
    EXPECT_EQ(inner, 56 - 2);
    EXPECT_EQ((*out)[1].baseLine.functionPoints[0].y, 2.5);
    EXPECT_DOUBLE_EQ((*out)[3].baseLine.functionPoints[(*out)[3].baseLine.functionPointCount - 1].y, 1.2);
    for (auto* m : none) trel::messages_detail::DeleteRecord(m);
    for (auto* l : quiet) delete[] l;
}

TEST(CurvedBaseInBLine, CurvedTypesGetTheirCurveOrFallBackToTheTangent) {
    // storedType 1 with 2 points is the tangent fallback; otherwise the stored type equals the
    // requested one and the point count is that of its scheme, 56 for type 3 and 26 for type 5.
    struct Case {
        const char* what;
        const Background* background;
        int type;
        int storedType;
        int points;
        std::vector<int> codes;
    } cases[] = {
        {"exponential on a falling exponential", &kFallingExp, 3, 3, 56, {}},
        {"polynomial on a valley", &kRisingValley, 5, 5, 26, {}},
        {"polynomial on a rising exponential", &kRisingExp, 5, 1, 2, {20009, 10008}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainFixture f;
        Fill(f, *c.background);
        f.Use(std::vector<Substance>{Subst(u"P", c.type)});
        ResultListPtr out = RunChain(f, {LimitedPeak(u"P", 100, 80, 120)});
        ASSERT_EQ(out->Count(), 1);
        const TResult& r = (*out)[1];
        EXPECT_EQ(r.baseLineType, c.storedType);
        EXPECT_EQ(r.baseLine.functionPointCount, c.points);
        EXPECT_EQ(f.MessageCodes(), c.codes);
        // The stored limits must repeat the first and last x of the points exactly, for the curve
        // as well as for the fallback, since a builder may have moved the feet away from the peak
        // limits.
        EXPECT_EQ(r.baseLine.startX, r.baseLine.functionPoints[0].x);
        EXPECT_EQ(r.baseLine.endX, r.baseLine.functionPoints[r.baseLine.functionPointCount - 1].x);
    }
}
