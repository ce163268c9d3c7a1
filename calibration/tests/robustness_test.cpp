// Randomized inputs with fixed seeds through the calibration-curve exports:
// whatever the input, a call returns a result that can be released, never
// reaches LAPACK's error handler (lapack_guard.cpp), and reports no
// non-finite value as defined. Only these invariants are asserted; the
// values themselves are pinned by the other tests.
//
// TREL_ROBUSTNESS_CASES raises the number of cases per export and
// TREL_ROBUSTNESS_SEED shifts the seeds, for longer runs by hand; the
// defaults keep the suite quick under the sanitizers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "test_support.h"

namespace {

// Reads the variable as a base-10 number. Text without leading digits parses as 0 and falls back
// to the test's own default, as do negative numbers and 10000000 or more; trailing text is
// ignored, so "500x" gives 500. The upper bound also makes the cast to int lossless and keeps the
// loop counters in range.
int CaseCount(int fallback) {
    const char* text = std::getenv("TREL_ROBUSTNESS_CASES");
    if (text == nullptr || *text == 0) return fallback;
    const long n = std::strtol(text, nullptr, 10);
    return n > 0 && n < 10000000 ? static_cast<int>(n) : fallback;
}

// Added to the seed base of each test. To repeat a case, shift by its index: seed 1007 from the
// test with base 1000 was case 7, and a shift of 7 makes it case 0 of the next run. Text that is
// not a number counts as 0, and the sum of shift, base and index wraps as unsigned arithmetic.
std::uint32_t SeedShift() {
    const char* text = std::getenv("TREL_ROBUSTNESS_SEED");
    return text == nullptr ? 0u : static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

// The source of random values for one case. The helpers draw from the one engine, so the order of
// the calls is part of what a seed means: a draw added, removed or moved changes the later inputs
// of that case. The standard fixes the sequence of mt19937 but not how uniform_int_distribution
// maps it, so a seed may give other inputs with another standard library.
class Inputs {
public:
    explicit Inputs(std::uint32_t seed) : m_rng(seed) {}

    // Both ends are included and lo must not exceed hi. That is why callers test n > 0 before they
    // draw an index with Int(0, n - 1).
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // True for percent of the 100 equally likely values: Chance(5) holds for 0 to 4. In conditions
    // it usually stands first, so that its draw happens whatever the other operand says.
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // A magnitude anywhere from 1e-300 to 1e300, mostly ordinary.
    double Magnitude() {
        // Seven of ten draws give exactly 1. The powers of ten stay within the normal range of a
        // double, so one magnitude is finite, but a product of two need not be: 1e300 * 1e300 is
        // infinite.
        switch (Int(0, 9)) {
            case 0:
                return std::pow(10.0, Int(-300, 300));
            case 1:
                return std::pow(10.0, Int(-20, 20));
            case 2:
                // A quarter of these draws, one in forty overall, is an exact zero; the rest lie
                // between 1e-300 and 9e-300, where a square underflows to zero.
                return Int(0, 3) == 0 ? 0.0 : 1e-300 * Int(1, 9);
            default:
                return 1.0;
        }
    }

    double Extreme() {
        // Six equally likely values. Only the first three are non-finite; the largest double, the
        // smallest subnormal and negative zero are finite, so a check with isfinite lets them
        // through and the calculation has to cope with them.
        switch (Int(0, 5)) {
            case 0:
                return std::numeric_limits<double>::quiet_NaN();
            case 1:
                return std::numeric_limits<double>::infinity();
            case 2:
                return -std::numeric_limits<double>::infinity();
            case 3:
                return std::numeric_limits<double>::max();
            case 4:
                return std::numeric_limits<double>::denorm_min();
            default:
                return -0.0;
        }
    }

    // Standards: repeated x, x = 0, negative x, extremes of equal size and
    // opposite sign, identical or zero signals, falling curves.
    void Standards(std::vector<double>& x, std::vector<double>& y) {
        // One case in ten has 0 to 60 points, about 4.5% (5% of the remaining 90%) have none or
        // one, and the others have 2 to 12. The small counts reach the branches for too few
        // points.
        const int n = Chance(10) ? Int(0, 60) : (Chance(5) ? Int(0, 1) : Int(2, 12));
        // One scale for the whole axis, so the points of a case share their order of magnitude. A
        // zero scale puts them all at x = 0, whatever the shape.
        const double scale = Magnitude();
        const double yscale = Magnitude();
        // Drawn once per case. Shapes 0 to 4 are the special layouts of x below; 5 to 9 give
        // evenly rising x, and 6 of these also bends the signals.
        const int shape = Int(0, 9);
        // Between 0.5 and 2.5 in steps of 0.02, and negative in 30% of the cases. It is never
        // zero, so flat signals come from a zero yscale or from the replacements further down.
        const double slope = (Chance(30) ? -1.0 : 1.0) * (0.5 + Int(0, 100) / 50.0);
        x.clear();
        y.clear();
        for (int i = 0; i < n; ++i) {
            double xi = 0;
            switch (shape) {
                case 0:
                    xi = 0;
                    break;
                case 1:
                    // With n = 5 the factors are -2, -1, 0, 1, 2. Dividing by 2.0 rather than 2
                    // keeps the halves for an even n: n = 4 gives -1.5, -0.5, 0.5, 1.5.
                    xi = scale * (i - (n - 1) / 2.0);  // symmetric: min + max = 0
                    break;
                case 2:
                    // The integer division makes groups of three: i = 0 to 5 gives 0, 0, 0, 1, 1,
                    // 1. With n up to 3 all points share x = 0.
                    xi = scale * (i / 3);  // repeated
                    break;
                case 3:
                    xi = -scale * i;
                    break;
                case 4:
                    xi = scale;
                    break;
                default:
                    xi = scale * i;
            }
            x.push_back(xi);
            double yi = 0;
            // Drawn anew for each point, unlike shape, so single points drop to zero or jump to
            // yscale while their neighbours stay on the curve.
            switch (Int(0, 11)) {
                case 0:
                    yi = 0;
                    break;
                case 1:
                    yi = yscale;
                    break;
                default:
                    // The line runs over the index i and not over xi, so repeated or symmetric x
                    // still get changing signals. With slope 1, i = 3 and a draw of 20 the factor
                    // is 3 + 0.2 = 3.2; shape 6 adds 0.1 * 9 and makes it 4.1. At i = 0 only the
                    // noise of up to 0.5 either way is left, so the first signal can be negative.
                    yi = yscale * (slope * i + 0.01 * Int(-50, 50) + (shape == 6 ? 0.1 * i * i : 0));
            }
            y.push_back(yi);
        }
        // Replaces one value after the curve is built, so the other points keep their pattern. The
        // test of n keeps the index range from being empty.
        if (Chance(5) && n > 0) x[static_cast<std::size_t>(Int(0, n - 1))] = Extreme();
        if (Chance(5) && n > 0) y[static_cast<std::size_t>(Int(0, n - 1))] = Extreme();
        if (Chance(5) && n > 0) y.assign(static_cast<std::size_t>(n), y[0]);
    }

    // Gives 0 to 10 signals around one randomly chosen element of y, so that they mostly fall
    // within the range of the curve. If that element is non-finite, so are the samples built on
    // it. Other tests pass fit parameters or ratios as y; only the role of a list of centres
    // matters here.
    std::vector<double> Samples(const std::vector<double>& y) {
        std::vector<double> ym;
        const int n = Int(0, 10);
        const double base = y.empty() ? Magnitude() : y[static_cast<std::size_t>(Int(0, static_cast<int>(y.size()) - 1))];
        // Identical samples have no scatter, which tests a sample variance of exactly zero.
        // Otherwise each value varies by up to 20%, and one in ten is shifted by a magnitude that
        // may dwarf it.
        const bool identical = Chance(20);
        for (int i = 0; i < n; ++i) {
            double v = base;
            if (!identical) v = base * (1 + 0.01 * Int(-20, 20)) + (Chance(10) ? Magnitude() : 0.0);
            ym.push_back(v);
        }
        if (Chance(5) && n > 0) ym[static_cast<std::size_t>(Int(0, n - 1))] = Extreme();
        return ym;
    }

    // The values -1, 0, 8 and 9 come only from the second range. They are 4 of its 11 values, so
    // about 7% of the calls name a model outside 1 to 7.
    int Model() { return Chance(80) ? Int(1, 7) : Int(-1, 9); }
    int Weighted() { return Int(0, 2); }
    // Bit 0 is drawn on its own, at 15%. The mask clears it from the random bits, so these cannot
    // raise its share: a draw of 13 contributes 12. The sign bit is never set because the draw
    // stops at INT_MAX.
    int Flags() {
        int flags = Chance(15) ? 1 : 0;
        if (Chance(20)) flags |= Int(0, INT_MAX) & ~1;
        return flags;
    }

    // A count handed with an array: usually its size, sometimes wrong in a
    // way the export must refuse (negative, or positive with a null pointer).
    struct Passed {
        // Borrowed from the vector given to Pass, so that vector must outlive the export call and
        // must not be resized before it.
        const double* values;
        int count;
    };
    // Called separately for each array, so wrong counts also make arrays disagree with each other.
    // A count larger than the vector is only ever paired with a null pointer; with a real pointer
    // it would make the export read past the end. An empty vector is passed as an explicit null,
    // since what data() returns for it is up to the library.
    Passed Pass(const std::vector<double>& v) {
        switch (Int(0, 59)) {
            case 0:
                // The added one keeps the count positive even for an empty vector, so this is
                // always the case of values announced but not given.
                return {nullptr, static_cast<int>(v.size()) + 1};
            case 1:
                return {v.empty() ? nullptr : v.data(), -Int(1, 3)};
            case 2:
                // An array left out altogether, even though the case has values for it.
                return {nullptr, 0};
            default:
                return {v.empty() ? nullptr : v.data(), static_cast<int>(v.size())};
        }
    }

    // One in ten is an extreme. Otherwise the result is a signed magnitude times 0.0 to 10.0: a
    // negative sign, magnitude 1 and a draw of 25 give -2.5. Zero comes up through the factor as
    // well as through the magnitude.
    double Any() { return Chance(10) ? Extreme() : (Chance(50) ? -1.0 : 1.0) * Magnitude() * Int(0, 100) / 10.0; }

    std::mt19937& Rng() { return m_rng; }

private:
    std::mt19937 m_rng;
};

// A stored calibration as a caller may hand it back, sound or not.
struct StoredCalibration {
    std::vector<double> fit;
    double varc = 0;
    // Owns the numbers of the table, one vector per row; the rows may differ in length.
    std::vector<std::vector<double>> cells;
    // Points into cells. A copy of the struct would have its own cells, but its rows and table
    // would still point at the original, so fill one object and pass it by reference.
    std::vector<const double*> rows;
    // Either null or the start of rows. It can also be null together with a column count above
    // zero, a combination the export has to handle.
    const double* const* table = nullptr;
    int covRows = 0;
    int covColumns = 0;
    // Passed as the number of calibration points, a plain number that need not match anything else
    // in the struct.
    int ncal = 0;
};

// k: the parameter count of the model the call will name; most stored
// calibrations have that shape, the rest any other.
void RandomStored(Inputs& in, int k, StoredCalibration& s) {
    // Replaces the local k, so the parameters, the square tables and the point count near k below
    // agree with each other even where they contradict the model. The redraw can also hit the
    // right value, so fewer than 30% of the cases are wrong in this way.
    if (in.Chance(30)) k = in.Int(0, 4);
    // Appends, as the loop over the rows does too, so s must be freshly constructed.
    for (int i = 0; i < k; ++i) s.fit.push_back(in.Any());
    // The value -1 gets a case of its own because it is what the calibration step returns for "no
    // variance". The other negative values have no such meaning. Three of the seven draws give an
    // ordinary value from zero up to one magnitude.
    switch (in.Int(0, 6)) {
        case 0:
            s.varc = -1;
            break;
        case 1:
            s.varc = 0;
            break;
        case 2:
            s.varc = -in.Magnitude() * in.Int(1, 5);
            break;
        case 3:
            s.varc = in.Extreme();
            break;
        default:
            s.varc = in.Magnitude() * in.Int(0, 10) / 10.0;
    }
    // Shape 0 has no rows, 1 is ragged, 2 is square of a random size, and 3 to 5, half of the
    // cases, are square with the size of the fit.
    const int shape = in.Int(0, 5);
    const int rows = shape == 0 ? 0 : (shape >= 3 ? k : in.Int(0, 4));
    for (int r = 0; r < rows; ++r) {
        const int columns = shape == 1 ? in.Int(0, 4) : rows;  // ragged or square
        std::vector<double> row;
        // About half of the diagonal elements are forced to be non-negative, like a variance; the
        // remaining elements may have either sign or be extreme. Nothing makes the table
        // symmetric, so it is seldom a real covariance matrix.
        for (int c = 0; c < columns; ++c) row.push_back(in.Chance(50) && c == r ? in.Magnitude() : in.Any());
        s.cells.push_back(row);
    }
    // Done once cells is complete; a row resized after this would leave a dangling pointer here.
    // An empty row becomes a null pointer within the table.
    for (auto& row : s.cells) s.rows.push_back(row.empty() ? nullptr : row.data());
    s.covRows = rows;
    // Takes the length of the first row, which for a ragged table says nothing about the others.
    // Without rows there is no cells[0] to ask, hence the separate branch.
    s.covColumns = rows == 0 ? in.Int(0, 3) : static_cast<int>(s.cells[0].size());
    // A column count that contradicts the table, possibly negative. If it is too large for a row
    // that can be read, the check below sets it to 0.
    if (in.Chance(10)) s.covColumns = in.Int(-2, 5);
    if (in.Chance(5)) s.covRows = -in.Int(1, 3);
    // rows is never null for a table with rows. The next line draws again for every empty table,
    // including those that are empty because k or the random size came out as 0.
    s.table = shape == 0 && in.Chance(50) ? nullptr : s.rows.data();
    if (s.rows.empty() && in.Chance(50)) s.table = nullptr;
    // Every row the export may read must exist: at most the rows built.
    if (s.covRows > rows) s.covRows = rows;
    // Each row that can be read must hold covColumns values, or the export would read past a
    // vector. Rows of length 3 and 1 with covColumns = 3 fail at the second row, and the count
    // becomes 0. Too small a column count is kept, since it only leaves values unread. A null row
    // has length 0, so it never goes with positive row and column counts.
    if (s.table != nullptr && s.covColumns > 0) {
        for (int r = 0; r < s.covRows; ++r)
            if (static_cast<int>(s.cells[static_cast<std::size_t>(r)].size()) < s.covColumns) s.covColumns = 0;
    }
    // The extremes of int are there for arithmetic on the count: INT_MIN minus any positive
    // parameter count overflows. k - 1, k and k + 1 surround the point where there are as many
    // calibration points as parameters and no degree of freedom is left.
    switch (in.Int(0, 7)) {
        case 0:
            s.ncal = 0;
            break;
        case 1:
            s.ncal = -in.Int(1, 100);
            break;
        case 2:
            s.ncal = INT_MIN;
            break;
        case 3:
            s.ncal = INT_MAX;
            break;
        case 4:
            s.ncal = k + in.Int(-1, 1);
            break;
        default:
            s.ncal = in.Int(1, 60);
    }
}

// Seventeen significant digits identify a double uniquely, so a list printed with a failure can be
// typed into a test and gives the same values. An empty list prints as {}.
std::string Describe(const std::vector<double>& v) {
    std::ostringstream os;
    os.precision(17);
    os << "{";
    for (std::size_t i = 0; i < v.size(); ++i) os << (i ? ", " : "") << v[i];
    os << "}";
    return os.str();
}

// The invariants of the lists every result carries.
template <class R>
void ExpectSoundLists(const R* r, const std::string& where) {
    // ASSERT in a helper returns from this helper only, not from the test that called it. It is
    // used where going on would loop over a bad count or read a null list, EXPECT where the rest
    // can still be checked.
    ASSERT_GE(r->GetMessagesNumber(), 0) << where;
    ASSERT_GE(r->GetDebugNumber(), 0) << where;
    // A null list is accepted as long as its count is zero.
    if (r->GetMessagesNumber() > 0) {
        ASSERT_NE(r->GetMessages(), nullptr) << where;
    }
    if (r->GetDebugNumber() > 0) {
        ASSERT_NE(r->GetDebug(), nullptr) << where;
    }
    // Type 1 is what counts as an error here. The rule works in one direction only: an abort needs
    // at least one such message, but such a message without an abort passes.
    bool anyError = false;
    for (int i = 0; i < r->GetMessagesNumber(); ++i) {
        EXPECT_NE(r->GetMessages()[i].text, nullptr) << where;
        anyError = anyError || r->GetMessages()[i].type == 1;
    }
    for (int i = 0; i < r->GetDebugNumber(); ++i) EXPECT_NE(r->GetDebug()[i], nullptr) << where;
    // An aborted calculation tells why.
    if (r->HasAborted() != 0) {
        EXPECT_TRUE(anyError) << where;
    }
}

// The flag must be exactly 0 or 1. The value is checked only when the flag is set, so what an
// undefined number holds is left open here.
void ExpectSoundDefined(const DefinedDouble* d, const char* name, const std::string& where) {
    ASSERT_NE(d, nullptr) << name << " " << where;
    EXPECT_TRUE(d->defined == 0 || d->defined == 1) << name << " " << where;
    if (d->defined != 0) {
        EXPECT_TRUE(std::isfinite(d->value)) << name << "=" << d->value << " " << where;
    }
}

// The null test is repeated because the ASSERT in ExpectSoundDefined returns from that function
// only. The parameter named std does not disturb std::string, as a name in front of :: is looked
// up among namespaces and types only.
void ExpectSoundHalfWidth(const DefinedDouble* std, const std::string& where) {
    ExpectSoundDefined(std, "Std", where);
    if (std != nullptr && std->defined != 0) {
        EXPECT_GE(std->value, 0.0) << "Std " << where;
    }
}

// With a count of zero the pointer does not matter. A negative count, or a null pointer with a
// positive one, ends the helper before the loop can read anything.
void ExpectFiniteArray(const double* values, int count, const char* name, const std::string& where) {
    ASSERT_GE(count, 0) << name << " " << where;
    if (count > 0) {
        ASSERT_NE(values, nullptr) << name << " " << where;
    }
    for (int i = 0; i < count; ++i) EXPECT_TRUE(std::isfinite(values[i])) << name << "[" << i << "] " << where;
}

// How the cases ended, so that a change of the generator that stops reaching
// the computed results shows.
struct Tally {
    // Each counted result adds to either aborted or completed; withHalfWidth is a part of
    // completed and not a third outcome.
    int aborted = 0;
    int completed = 0;
    int withHalfWidth = 0;
    template <class R>
    void Count(const R* r) {
        // An aborted result is not asked for its half-width, so withHalfWidth never exceeds
        // completed.
        if (r->HasAborted() != 0) {
            ++aborted;
        } else {
            ++completed;
            if (r->GetStd()->defined != 0) ++withHalfWidth;
        }
    }
    // Prints the totals and demands that each outcome occurred at least once. A run cut down to
    // one case through TREL_ROBUSTNESS_CASES therefore fails here, since one counted case cannot
    // be both completed and aborted; when repeating a single seed, look at the other assertions.
    void Report(const char* name) const {
        std::cout << name << ": " << completed << " completed (" << withHalfWidth << " with a half-width), "
                  << aborted << " aborted\n";
        EXPECT_GT(completed, 0) << name;
        EXPECT_GT(withHalfWidth, 0) << name;
        EXPECT_GT(aborted, 0) << name;
    }
};

// The invariants of a one-call result: sound lists, half-width and R2, a
// finite result and relative calibration function unless the calculation
// aborted, and then no function at all; counted in the tally.
template <class R>
void ExpectSoundWhole(const R* r, const std::string& where, Tally& tally) {
    // Half-width and R2 are checked for aborted results too, so an abort must still hand out both
    // objects, even if they are marked undefined.
    ExpectSoundLists(r, where);
    ExpectSoundHalfWidth(r->GetStd(), where);
    ExpectSoundDefined(r->GetR2(), "R2", where);
    tally.Count(r);
    if (r->HasAborted() != 0) {
        EXPECT_EQ(r->GetFung(), nullptr) << where;
        EXPECT_EQ(r->GetFungNumber(), 0) << where;
    } else {
        // Only a completed calculation promises a finite result; what GetRes holds after an abort
        // is not checked.
        EXPECT_TRUE(std::isfinite(r->GetRes())) << "Res=" << r->GetRes() << " " << where;
        ExpectFiniteArray(r->GetFung(), r->GetFungNumber(), "Fung", where);
    }
}

// The invariants of a sample-step result: sound lists and half-width, and a
// finite result unless the calculation aborted; counted in the tally.
template <class R>
void ExpectSoundSample(const R* s, const std::string& where, Tally& tally) {
    ExpectSoundLists(s, where);
    ExpectSoundHalfWidth(s->GetStd(), where);
    tally.Count(s);
    if (s->HasAborted() == 0) {
        EXPECT_TRUE(std::isfinite(s->GetRes())) << "Res=" << s->GetRes() << " " << where;
    }
}

// The output path and the confidence level are settings of the library that outlive a single test,
// so the fixture sets the path before each test and puts both back afterwards.
class CalibrationRobustnessTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestOutputPath(calibration_test::Wide(m_dir.File("records.txt")).c_str()); }
    void TearDown() override {
        // TearDown runs before the fixture and its m_dir are destroyed, so the library has let go
        // of the path while the directory object still exists.
        SetTestOutputPath(nullptr);
        SetConvidenceLevel(68);
    }

    // One of the accepted levels, or a refused one that must leave the level.
    static void RandomLevel(Inputs& in) {
        // The draw below must match the number of entries, eleven with indices 0 to 10. Four are
        // accepted and seven refused, among them 91 right next to a valid level.
        static const int kLevels[] = {68, 90, 95, 99, 0, -1, 50, 100, 91, INT_MIN, INT_MAX};
        const int level = kLevels[in.Int(0, 10)];
        // A refused level leaves the one of the previous case in force, so the level depends on
        // the cases before. A seed run on its own can therefore be computed at another level than
        // within the full run.
        const int before = GetConvidenceLevel();
        const bool accepted = level == 68 || level == 90 || level == 95 || level == 99;
        EXPECT_EQ(SetConvidenceLevel(level), accepted) << level;
        EXPECT_EQ(GetConvidenceLevel(), accepted ? level : before);
    }

    calibration_test::TempDir m_dir;
};

// Each case builds its inputs, describes them in where, calls the export and checks the result.
// The description starts with the seed, so a failing assertion names the case to repeat.
TEST_F(CalibrationRobustnessTest, CalibrationCurveKeepsItsInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        // The bases keep the default runs of most tests apart. Some tests share a base, and long
        // runs overlap; that only reuses a seed with a different sequence of draws, as each case
        // has its own Inputs.
        const std::uint32_t seed = SeedShift() + 1000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        std::vector<double> x, y;
        in.Standards(x, y);
        const std::vector<double> ym = in.Samples(y);
        const int model = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pm = in.Pass(ym), px = in.Pass(x), py = in.Pass(y);
        std::ostringstream where;
        where << "seed " << seed << " ym=" << Describe(ym) << " x=" << Describe(x) << " y=" << Describe(y)
              << " counts " << pm.count << "," << px.count << "," << py.count << " model " << model << " weighted "
              << weighted << " flags " << flags;

        CalibrationCurveResult* r =
            CalibrationCurve(pm.values, pm.count, px.values, px.count, py.values, py.count, model, weighted, flags);
        // In the body of the test, ASSERT ends the whole test, so a null result is never
        // dereferenced below.
        ASSERT_NE(r, nullptr) << where.str();
        ExpectSoundWhole(r, where.str(), tally);
        // Takes the address of the pointer and must reset it to null. Aborted results go through
        // the same call, so they have to be releasable as well.
        FreeCalibrationCurveResult(&r);
        EXPECT_EQ(r, nullptr);
    }
    tally.Report("CalibrationCurve");
}

// Runs the calibration step, checks it, and feeds its output to the sample step. Only the sample
// step enters the tally: a case whose calibration aborts is counted nowhere, so the aborts
// demanded by Report must come from CalibrationCurveSmpl itself.
TEST_F(CalibrationRobustnessTest, CalibrationCurveCalAndSmplKeepTheirInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 50000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        std::vector<double> x, y;
        in.Standards(x, y);
        const int model = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto px = in.Pass(x), py = in.Pass(y);
        std::ostringstream where;
        where << "seed " << seed << " x=" << Describe(x) << " y=" << Describe(y) << " counts " << px.count
              << "," << py.count << " model " << model << " weighted " << weighted << " flags " << flags;

        CalibrationCurveCalResult* cal =
            CalibrationCurveCal(px.values, px.count, py.values, py.count, model, weighted, flags);
        ASSERT_NE(cal, nullptr) << where.str();
        ExpectSoundLists(cal, where.str());
        ExpectSoundDefined(cal->GetR2(), "R2", where.str());
        // After an abort no part of a calibration may be left over: pointers are null and counts
        // zero, so a caller cannot store half a result.
        if (cal->HasAborted() != 0) {
            EXPECT_EQ(cal->GetFit(), nullptr) << where.str();
            EXPECT_EQ(cal->GetFitNumber(), 0) << where.str();
            EXPECT_EQ(cal->GetCov(), nullptr) << where.str();
            EXPECT_EQ(cal->GetCovRows(), 0) << where.str();
            EXPECT_EQ(cal->GetCovColumns(), 0) << where.str();
            EXPECT_EQ(cal->GetFung(), nullptr) << where.str();
            EXPECT_EQ(cal->GetFungNumber(), 0) << where.str();
        } else {
            ExpectFiniteArray(cal->GetFit(), cal->GetFitNumber(), "Fit", where.str());
            ExpectFiniteArray(cal->GetFung(), cal->GetFungNumber(), "Fung", where.str());
            const double varc = cal->GetVarc();
            // Exactly -1 stands for "no variance available"; any other value must be finite and
            // not negative. A varc of -0.5 would fail.
            EXPECT_TRUE(varc == -1 || (std::isfinite(varc) && varc >= 0)) << "Varc=" << varc << " " << where.str();
            if (varc != -1) {
                // With a variance there is one row and one column of covariance per parameter, so
                // a fit of 3 parameters comes with a 3 x 3 table.
                EXPECT_EQ(cal->GetCovRows(), cal->GetFitNumber()) << where.str();
                EXPECT_EQ(cal->GetCovColumns(), cal->GetFitNumber()) << where.str();
                for (int i = 0; i < cal->GetCovRows(); ++i) {
                    ExpectFiniteArray(cal->GetCov()[i], cal->GetCovColumns(), "Cov", where.str());
                    // A variance on the diagonal is never negative.
                    if (i < cal->GetCovColumns()) {
                        EXPECT_GE(cal->GetCov()[i][i], 0.0) << "Cov diagonal " << where.str();
                    }
                }
            }

            // The stored calibration handed back with new samples.
            const std::vector<double> ym = in.Samples(y);
            const auto pm = in.Pass(ym);
            const int smplFlags = in.Flags();
            // The pointers still belong to cal, which is why cal is released only after this call.
            // The count of the standards goes in as the number of calibration points, and model
            // and weighting are the same as in the first step, while the flags are drawn anew.
            CalibrationCurveSmplResult* s = CalibrationCurveSmpl(
                pm.values, pm.count, cal->GetFit(), cal->GetFitNumber(), varc, cal->GetCov(), cal->GetCovRows(),
                cal->GetCovColumns(), px.count, model, weighted, smplFlags);
            const std::string smplWhere = where.str() + " ym=" + Describe(ym) + " smpl flags " +
                                          std::to_string(smplFlags);
            ASSERT_NE(s, nullptr) << smplWhere;
            ExpectSoundSample(s, smplWhere, tally);
            FreeCalibrationCurveSmplResult(&s);
            EXPECT_EQ(s, nullptr);
        }
        FreeCalibrationCurveCalResult(&cal);
        EXPECT_EQ(cal, nullptr);
    }
    tally.Report("CalibrationCurveSmpl after CalibrationCurveCal");
}

// The sample step alone, with a calibration that no calibration step produced: wrong sizes,
// negative variances and non-finite parameters reach it directly.
TEST_F(CalibrationRobustnessTest, CalibrationCurveSmplKeepsItsInvariantsForAnyStoredCalibration) {
    const int cases = CaseCount(300);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 90000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        const int model = in.Model();
        StoredCalibration stored;
        // The parameter count for the model: 1 for model 1, 3 for models 4 and 6, and 2 for the
        // rest. Numbers outside 1 to 7 also get 2. If a model is added or changed, this expression
        // has to follow, or the stored calibrations stop fitting their model and fewer cases
        // complete.
        RandomStored(in, model == 1 ? 1 : (model == 4 || model == 6 ? 3 : 2), stored);
        // There are no standards here, so the samples scatter around one of the parameters. If the
        // choice falls on the first one, they lie near it.
        const std::vector<double> ym = in.Samples(stored.fit);
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pm = in.Pass(ym), pf = in.Pass(stored.fit);
        std::ostringstream where;
        where << "seed " << seed << " ym=" << Describe(ym) << " fit=" << Describe(stored.fit) << " counts "
              << pm.count << "," << pf.count << " varc " << stored.varc << " cov " << stored.covRows << "x"
              << stored.covColumns << (stored.table == nullptr ? " (null)" : "") << " ncal " << stored.ncal
              << " model " << model << " flags " << flags;

        CalibrationCurveSmplResult* s =
            CalibrationCurveSmpl(pm.values, pm.count, pf.values, pf.count, stored.varc, stored.table,
                                 stored.covRows, stored.covColumns, stored.ncal, model, weighted, flags);
        ASSERT_NE(s, nullptr) << where.str();
        ExpectSoundSample(s, where.str(), tally);
        FreeCalibrationCurveSmplResult(&s);
        EXPECT_EQ(s, nullptr);
    }
    tally.Report("CalibrationCurveSmpl");
}

// Cases the randomized runs found, through the exports as a caller sees them.
TEST_F(CalibrationRobustnessTest, ValuesBeyondTheDoubleRangeAreNotReportedAsDefined) {
    {
        SCOPED_TRACE("covariance beyond the range: no variance, no covariance");
        const double x[] = {1e-100, 2e-100, 3e-100, 4e-100, 5e-100};
        const double y[] = {1.2, 3.9, 9.1, 16.2, 24.8};
        CalibrationCurveCalResult* r = CalibrationCurveCal(x, 5, y, 5, 3, 0, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->HasAborted(), 0);
        ExpectFiniteArray(r->GetFit(), r->GetFitNumber(), "Fit", "");
        EXPECT_EQ(r->GetVarc(), -1);
        EXPECT_EQ(r->GetCovRows(), 0);
        EXPECT_EQ(r->GetCovColumns(), 0);
        FreeCalibrationCurveCalResult(&r);
    }
    {
        SCOPED_TRACE("parameters beyond the range: aborted");
        const double x[] = {0, 1e-80, 2e-80, 3e-80};
        const double y[] = {0.1, 1.0, 2.1, 2.9};
        CalibrationCurveCalResult* r = CalibrationCurveCal(x, 4, y, 4, 5, 0, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetFit(), nullptr);
        EXPECT_EQ(r->GetFitNumber(), 0);
        FreeCalibrationCurveCalResult(&r);
    }
    {
        // The signal unit does not decide whether there is a result: signals
        // of order 1e-300 give the concentration of the same signals in units
        // of 1 or 1e300 (their squares underflow, so the variances need not
        // survive), instead of a refusal of their slope for its size.
        const double x[] = {1, 2, 3, 4, 5};
        const double y[] = {1.1, 1.9, 3.2, 3.9, 5.1};
        const double ym[] = {2.5, 2.6};
        CalibrationCurveResult* reference = CalibrationCurve(ym, 2, x, 5, y, 5, 2, 0, 0);
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(reference->HasAborted(), 0);
        for (double unit : {1e-300, 1e300}) {
            SCOPED_TRACE(::testing::Message() << "signals in units of " << unit);
            double yu[5];
            for (int i = 0; i < 5; ++i) yu[i] = y[i] * unit;
            const double ymu[] = {ym[0] * unit, ym[1] * unit};
            CalibrationCurveResult* r = CalibrationCurve(ymu, 2, x, 5, yu, 5, 2, 0, 0);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->HasAborted(), 0);
            EXPECT_NEAR(r->GetRes(), reference->GetRes(), 1e-12 * reference->GetRes());
            EXPECT_EQ(r->GetR2()->defined, 1);
            EXPECT_NEAR(r->GetR2()->value, reference->GetR2()->value, 1e-12);
            ExpectSoundHalfWidth(r->GetStd(), "");
            FreeCalibrationCurveResult(&r);
        }
        FreeCalibrationCurveResult(&reference);
    }
}

// A stored covariance that is not positive definite: with fit {0, 1} and
// cov {{1, 0}, {0, -1}} the calibration term at x = 5 is (1 - 25) varc < 0,
// while the sample term (variance 50 over 2 signals) keeps the sum positive.
// A negative variance gives no half-width.
TEST_F(CalibrationRobustnessTest, NegativeCalibrationVarianceGivesNoHalfWidth) {
    // The mean of 0 and 10 is 5, and the line with intercept 0 and slope 1 turns it into x = 5.
    // The squared deviations 25 + 25 give a variance of 50, and 50 / 2 = 25 for the sample term.
    // With varc = 1 the calibration term is -24, so the sum is 1 and its root would look like a
    // valid half-width.
    const double ym[] = {0, 10};
    const double fit[] = {0, 1};
    const double row1[] = {1, 0};
    const double row2[] = {0, -1};
    const double* const cov[] = {row1, row2};
    CalibrationCurveSmplResult* r = CalibrationCurveSmpl(ym, 2, fit, 2, 1.0, cov, 2, 2, 5, 2, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(r->GetRes(), 5);
    // The calibration term has to be tested by itself; a test of the sum alone would let this case
    // through. The result stays usable, and the undefined half-width carries the value 0.
    EXPECT_EQ(r->GetStd()->defined, 0);
    EXPECT_EQ(r->GetStd()->value, 0);
    FreeCalibrationCurveSmplResult(&r);
}

// ---------------------------------------------------------------------------
// Standard addition, LAT and the internal standard method, with the same
// invariants (and LAPACK's handler, checked after all tests, never reached).

// Added volumes: usually rising from 0, sometimes equal, zero, negative, of
// any magnitude or with an extreme value.
std::vector<double> RandomVolumes(Inputs& in, int n) {
    std::vector<double> v;
    // Four of five cases step by 0.5 to 2.0. The others multiply a magnitude by -2 to 5, which
    // gives zero and negative steps, so the shape called falling below can also rise.
    const double step = in.Chance(80) ? 0.5 * in.Int(1, 4) : in.Magnitude() * in.Int(-2, 5);
    const int shape = in.Int(0, 9);
    for (int i = 0; i < n; ++i) {
        switch (shape) {
            case 0:
                v.push_back(step);  // all equal
                break;
            case 1:
                // Ends one step above zero: n = 4 and a step of 0.5 give 2, 1.5, 1, 0.5, so this
                // shape has no reading without an addition.
                v.push_back(step * (n - i));  // falling
                break;
            default:
                // The usual shape, starting at exactly 0: a step of 0.5 gives 0, 0.5, 1, 1.5.
                v.push_back(step * i);
        }
    }
    if (in.Chance(5) && n > 0) v[static_cast<std::size_t>(in.Int(0, n - 1))] = in.Extreme();
    return v;
}

// Signals of a sensitivity k, a sample concentration c and, for LAT, a blank
// level, with noise; sometimes all equal, zero or extreme.
double AdditionSignal(Inputs& in, double k, double blank, double c, double vsmpl, double cstd, double v, double V) {
    // The amounts from sample and standard are diluted to the total volume V. With k = 1, no
    // blank, c = 2, vsmpl = 10, cstd = 100 and v = 0.5, V = 10.5 gives (20 + 50) / 10.5, about
    // 6.67, before noise of up to 20%. A V of zero yields an infinite or NaN signal, which is
    // passed on as one more input.
    if (in.Chance(3)) return in.Extreme();
    if (in.Chance(5)) return 0;
    return (blank + k * (c * vsmpl + cstd * v) / V) * (1 + 0.01 * in.Int(-20, 20));
}

// A count one off from the values now and then.
int PassedCount(Inputs& in, int count) { return in.Chance(8) ? std::max(0, count + in.Int(-1, 1)) : count; }

// Signals are computed from known volumes and concentrations, so most cases have the straight-line
// form the method evaluates, while about one in ten of each quantity is replaced by an arbitrary
// number.
TEST_F(CalibrationRobustnessTest, StandardAdditionKeepsItsInvariants) {
    const int cases = CaseCount(300);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 130000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        const int n = in.Chance(10) ? in.Int(0, 2) : in.Int(2, 9);
        const std::vector<double> vadd = RandomVolumes(in, n);
        // Usually exactly 10, with 100 for cadd and 1 for k, because Magnitude mostly returns 1.
        // The three magnitudes are drawn independently, so a case can also combine very large and
        // very small ones.
        const double vsmpl = in.Chance(10) ? in.Any() : 10 * in.Magnitude();
        const double cadd = in.Chance(10) ? in.Any() : 100 * in.Magnitude();
        const double k = in.Chance(10) ? in.Any() : in.Magnitude();
        const double conc = in.Any();
        std::vector<double> y;
        for (double v : vadd) y.push_back(AdditionSignal(in, k, 0, conc, vsmpl, cadd, v, v + vsmpl));
        if (in.Chance(5) && !y.empty()) y.assign(y.size(), y[0]);
        // PassedCount can return one more than n. The minimum removes that, as y holds only n
        // values, and what remains is a count equal to n or one short of it, which then
        // contradicts the count of vadd.
        const int yCount = std::min(PassedCount(in, n), n);
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        std::ostringstream where;
        where << "seed " << seed << " ymeas=" << Describe(y) << " vadd=" << Describe(vadd) << " counts " << yCount
              << " vsmpl " << vsmpl << " cadd " << cadd << " weighted " << weighted << " flags " << flags;

        // The arrays do not go through Pass here: a null pointer is passed only for an empty
        // vector, together with a count of 0.
        StandardAdditionResult* r = StandardAddition(y.empty() ? nullptr : y.data(), yCount, cadd,
                                                     vadd.empty() ? nullptr : vadd.data(), n, vsmpl, weighted, flags);
        ASSERT_NE(r, nullptr) << where.str();
        ExpectSoundWhole(r, where.str(), tally);
        FreeStandardAdditionResult(&r);
        EXPECT_EQ(r, nullptr);
    }
    tally.Report("StandardAddition");
}

// Follows the pattern of the standard addition test, with blank readings and a base volume added,
// and checks one more list in the result, the values of GetXConc.
TEST_F(CalibrationRobustnessTest, LATKeepsItsInvariants) {
    const int cases = CaseCount(300);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 170000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        // In 15% of the cases there are no blank readings at all, and the export gets a null
        // pointer with a count of 0.
        const int nb = in.Chance(15) ? 0 : in.Int(1, 4);
        const int na = in.Chance(10) ? in.Int(0, 2) : in.Int(2, 8);
        const std::vector<double> vadd = RandomVolumes(in, na);
        const double vsmpl = in.Chance(10) ? in.Any() : 10 * in.Magnitude();
        // Zero in at least a fifth of the cases, so the total volume is then only that of the
        // sample and the addition.
        const double vbase = in.Chance(20) ? 0.0 : (in.Chance(10) ? in.Any() : 10 * in.Magnitude());
        const double cstd = in.Chance(10) ? in.Any() : 100 * in.Magnitude();
        const double k = in.Chance(10) ? in.Any() : in.Magnitude();
        // Normally a tenth of the sensitivity, which keeps the blank small beside the signals when
        // the other quantities are ordinary.
        const double blank = in.Chance(20) ? in.Any() : 0.1 * k;
        const double conc = in.Any();
        std::vector<double> yblank, yadd;
        for (int i = 0; i < nb; ++i) yblank.push_back(in.Chance(3) ? in.Extreme() : blank * (1 + 0.01 * in.Int(-20, 20)));
        // The blank level is added undiluted to each signal, and the total volume includes vbase.
        // The same blank value is the centre of the readings in yblank, so both lists describe one
        // consistent measurement.
        for (double v : vadd) yadd.push_back(AdditionSignal(in, k, blank, conc, vsmpl, cstd, v, v + vsmpl + vbase));
        const int yaddCount = std::min(PassedCount(in, na), na);
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        std::ostringstream where;
        where << "seed " << seed << " yblank=" << Describe(yblank) << " yadd=" << Describe(yadd)
              << " vadd=" << Describe(vadd) << " counts " << yaddCount << " vsmpl " << vsmpl << " vbase " << vbase
              << " cstd " << cstd << " weighted " << weighted << " flags " << flags;

        LATResult* r = LAT(yblank.empty() ? nullptr : yblank.data(), nb, yadd.empty() ? nullptr : yadd.data(),
                           yaddCount, vadd.empty() ? nullptr : vadd.data(), na, vsmpl, vbase, cstd, weighted, flags);
        ASSERT_NE(r, nullptr) << where.str();
        ExpectSoundLists(r, where.str());
        ExpectSoundHalfWidth(r->GetStd(), where.str());
        ExpectSoundDefined(r->GetR2(), "R2", where.str());
        tally.Count(r);
        if (r->HasAborted() != 0) {
            // The list of GetXConc follows the same rule as the function: nothing of it is left
            // after an abort.
            EXPECT_EQ(r->GetFung(), nullptr) << where.str();
            EXPECT_EQ(r->GetXConc(), nullptr) << where.str();
            EXPECT_EQ(r->GetXConcNumber(), 0) << where.str();
        } else {
            EXPECT_TRUE(std::isfinite(r->GetRes())) << "Res=" << r->GetRes() << " " << where.str();
            ExpectFiniteArray(r->GetFung(), r->GetFungNumber(), "Fung", where.str());
            ExpectFiniteArray(r->GetXConc(), r->GetXConcNumber(), "XConc", where.str());
            // One value per added volume is expected. The comparison is with na, the full length
            // of vadd, and not with the count passed for the signals.
            EXPECT_EQ(r->GetXConcNumber(), na) << where.str();
        }
        FreeLATResult(&r);
        EXPECT_EQ(r, nullptr);
    }
    tally.Report("LAT");
}

// Reference signals for ratios y: mostly positive and drifting, sometimes
// zero, negative or extreme; the analyte signals are y times them.
void RatioSignals(Inputs& in, const std::vector<double>& y, std::vector<double>& I, std::vector<double>& Iref) {
    const double scale = in.Chance(10) ? in.Any() : in.Magnitude();
    I.clear();
    Iref.clear();
    for (double r : y) {
        // Varies by up to 50% around the scale. As the analyte signal is the ratio times this
        // value, dividing the two gives the ratio back up to rounding: a reference of 1.2 and a
        // ratio of 3 give 3.6, and 3.6 / 1.2 is 3.
        double ref = scale * (1 + 0.05 * in.Int(-10, 10));
        // A zero reference makes the analyte signal zero too for a finite ratio, so the export
        // faces 0 / 0. The extreme is drawn after it and wins if both happen.
        if (in.Chance(3)) ref = 0;
        if (in.Chance(3)) ref = in.Extreme();
        Iref.push_back(ref);
        I.push_back(r * ref);
    }
}

TEST_F(CalibrationRobustnessTest, InternalStandardKeepsItsInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 210000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        std::vector<double> conc, ratio;
        in.Standards(conc, ratio);
        // Standards supplies the ratios, and RatioSignals splits each list of ratios into a pair
        // of signal lists. The sample ratios scatter around one calibration ratio, so they tend to
        // lie on the curve.
        std::vector<double> Ical, Icalref, Is, Isref;
        RatioSignals(in, ratio, Ical, Icalref);
        RatioSignals(in, in.Samples(ratio), Is, Isref);
        const double concsmplref = in.Chance(10) ? in.Any() : in.Magnitude() * in.Int(1, 10);
        const int model = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pI = in.Pass(Ical), pR = in.Pass(Icalref), pc = in.Pass(conc);
        const auto ps = in.Pass(Is), psr = in.Pass(Isref);
        // Pass has already chosen the pointer and a count; this may shift the count by one so that
        // it disagrees with the analyte signals. The shifted number is limited below before it
        // goes to the export.
        const int refCount = PassedCount(in, pR.count);
        const int smplRefCount = PassedCount(in, psr.count);
        std::ostringstream where;
        where << "seed " << seed << " Ical=" << Describe(Ical) << " Icalref=" << Describe(Icalref)
              << " conccal=" << Describe(conc) << " Ismpl=" << Describe(Is) << " Ismplref=" << Describe(Isref)
              << " counts " << ps.count << "," << smplRefCount << "," << pI.count << "," << refCount << ","
              << pc.count << " concsmplref " << concsmplref << " model " << model << " weighted " << weighted
              << " flags " << flags;

        // A count one higher than the values is only passed with no pointer.
        const int safeRefCount = pR.values == nullptr ? pR.count : std::min(refCount, static_cast<int>(Icalref.size()));
        // With five values and a real pointer, a drawn 6 is cut to 5, while 4 stays and
        // contradicts the number of sample signals. Negative counts pass through the minimum
        // unchanged.
        const int safeSmplRefCount =
            psr.values == nullptr ? psr.count : std::min(smplRefCount, static_cast<int>(Isref.size()));
        InternalStandardResult* r =
            InternalStandard(ps.values, ps.count, psr.values, safeSmplRefCount, pI.values, pI.count, pR.values,
                             safeRefCount, concsmplref, pc.values, pc.count, model, weighted, flags);
        ASSERT_NE(r, nullptr) << where.str();
        ExpectSoundLists(r, where.str());
        ExpectSoundHalfWidth(r->GetStd(), where.str());
        ExpectSoundDefined(r->GetR2(), "R2", where.str());
        tally.Count(r);
        if (r->HasAborted() != 0) {
            EXPECT_EQ(r->GetFung(), nullptr) << where.str();
        } else {
            EXPECT_TRUE(std::isfinite(r->GetRes())) << "Res=" << r->GetRes() << " " << where.str();
            ExpectFiniteArray(r->GetFung(), r->GetFungNumber(), "Fung", where.str());
        }
        FreeInternalStandardResult(&r);
        EXPECT_EQ(r, nullptr);
    }
    tally.Report("InternalStandard");
}

// The two-step form: the calibration is checked by itself, then its own output is handed to the
// sample step together with new signals. As in the calibration curve test, only the sample step is
// tallied.
TEST_F(CalibrationRobustnessTest, InternalStandardCalAndSmplKeepTheirInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 250000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        std::vector<double> conc, ratio;
        in.Standards(conc, ratio);
        std::vector<double> Ical, Icalref;
        RatioSignals(in, ratio, Ical, Icalref);
        const int model = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pI = in.Pass(Ical), pR = in.Pass(Icalref), pc = in.Pass(conc);
        std::ostringstream where;
        where << "seed " << seed << " Ical=" << Describe(Ical) << " Icalref=" << Describe(Icalref)
              << " conccal=" << Describe(conc) << " counts " << pI.count << "," << pR.count << "," << pc.count
              << " model " << model << " weighted " << weighted << " flags " << flags;

        InternalStandardCalResult* cal =
            InternalStandardCal(pI.values, pI.count, pR.values, pR.count, pc.values, pc.count, model, weighted, flags);
        ASSERT_NE(cal, nullptr) << where.str();
        ExpectSoundLists(cal, where.str());
        ExpectSoundDefined(cal->GetR2(), "R2", where.str());
        if (cal->HasAborted() != 0) {
            EXPECT_EQ(cal->GetFit(), nullptr) << where.str();
            EXPECT_EQ(cal->GetCov(), nullptr) << where.str();
            EXPECT_EQ(cal->GetCovRows(), 0) << where.str();
            EXPECT_EQ(cal->GetFung(), nullptr) << where.str();
        } else {
            ExpectFiniteArray(cal->GetFit(), cal->GetFitNumber(), "Fit", where.str());
            ExpectFiniteArray(cal->GetFung(), cal->GetFungNumber(), "Fung", where.str());
            const double varc = cal->GetVarc();
            EXPECT_TRUE(varc == -1 || (std::isfinite(varc) && varc >= 0)) << "Varc=" << varc << " " << where.str();
            // Without a variance there must be no covariance table either, so a caller can rely on
            // -1 alone to know that both are absent.
            if (varc == -1) {
                EXPECT_EQ(cal->GetCov(), nullptr) << where.str();
                EXPECT_EQ(cal->GetCovRows(), 0) << where.str();
            } else {
                EXPECT_EQ(cal->GetCovRows(), cal->GetFitNumber()) << where.str();
                for (int i = 0; i < cal->GetCovRows(); ++i) {
                    ExpectFiniteArray(cal->GetCov()[i], cal->GetCovColumns(), "Cov", where.str());
                    EXPECT_GE(cal->GetCov()[i][i], 0.0) << "Cov diagonal " << where.str();
                }
            }

            std::vector<double> Is, Isref;
            // The new samples are built from the ratios of the same standards, so they suit the
            // calibration just computed. They are drawn only when it completed, which is harmless
            // because each case has its own engine.
            RatioSignals(in, in.Samples(ratio), Is, Isref);
            const double concsmplref = in.Chance(10) ? in.Any() : in.Magnitude() * in.Int(1, 10);
            const auto ps = in.Pass(Is), psr = in.Pass(Isref);
            const int smplFlags = in.Flags();
            // Reads fit and covariance straight from cal, so the release of cal has to stay below.
            // The count of the analyte signals serves as the number of calibration points.
            InternalStandardSmplResult* s = InternalStandardSmpl(
                ps.values, ps.count, psr.values, psr.count, concsmplref, cal->GetFit(), cal->GetFitNumber(), varc,
                cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), pI.count, model, weighted, smplFlags);
            const std::string smplWhere = where.str() + " Ismpl=" + Describe(Is) + " Ismplref=" + Describe(Isref) +
                                          " smpl flags " + std::to_string(smplFlags);
            ASSERT_NE(s, nullptr) << smplWhere;
            ExpectSoundSample(s, smplWhere, tally);
            FreeInternalStandardSmplResult(&s);
            EXPECT_EQ(s, nullptr);
        }
        FreeInternalStandardCalResult(&cal);
        EXPECT_EQ(cal, nullptr);
    }
    tally.Report("InternalStandardSmpl after InternalStandardCal");
}

}  // namespace

// ---------------------------------------------------------------------------
// Response curve and dilution titration.

namespace {

// A count of start readings: mostly inside the array, sometimes none, all,
// negative or beyond it.
int StartCount(Inputs& in, int size) {
    // Takes the size of the vector, not the count that Pass may have altered, so the two can also
    // disagree. INT_MIN and INT_MAX test sums and differences with the count for overflow.
    switch (in.Int(0, 9)) {
        case 0:
            return 0;
        case 1:
            return -in.Int(1, 3);
        case 2:
            return size + in.Int(0, 2);
        case 3:
            return in.Chance(50) ? INT_MIN : INT_MAX;
        default:
            // At most half of the readings, but at least one: size 9 allows 1 to 4, and size 1,
            // where the half is 0, still gives 1. An empty array has no such choice and gets 0.
            return size == 0 ? 0 : in.Int(1, std::max(1, size / 2));
    }
}

// Half of the draws give an ordinary level between 0.3 and 1.3, so values above 1 are included.
// The others are zero, a fixed negative level or an arbitrary number that may be non-finite.
double CutLevel(Inputs& in) {
    switch (in.Int(0, 5)) {
        case 0:
            return 0;
        case 1:
            return in.Any();
        case 2:
            return -0.5;
        default:
            return 0.3 + in.Int(0, 100) / 100.0;
    }
}

// Sample signals: start readings near a level, then responses.
std::vector<double> SampleSignals(Inputs& in, const std::vector<double>& Ical) {
    std::vector<double> s = in.Samples(Ical);
    // The first calibration signal is the reference for the start readings, so both series begin
    // at a similar level, within 5%.
    const double level = Ical.empty() ? in.Magnitude() : Ical[0];
    const int starts = in.Int(0, 3);
    // Inserted at the front, because the start readings come first in the array. How many there
    // are is independent of the start count the test passes later, so that count may cover
    // responses or leave out start readings.
    for (int i = 0; i < starts; ++i) s.insert(s.begin(), level * (1 + 0.01 * in.Int(-5, 5)));
    return s;
}

// A titration curve: signals falling from q0 with the volume fraction, with
// repeated volumes, noise and now and then a shape that cannot be evaluated.
void Titration(Inputs& in, std::vector<double>& q, std::vector<double>& vadd, double vvms) {
    // One case in twenty has at most two points; the others have 3 to 16.
    const int n = in.Chance(5) ? in.Int(0, 2) : in.Int(3, 16);
    const double q0 = in.Chance(10) ? in.Any() : in.Magnitude() * (1 + in.Int(0, 20));
    // With -1 the signal rises with the volume, the opposite of a titration. Otherwise the drop
    // factor is 1.0 to 4.0, and the larger ones can push the signal below zero.
    const double k = in.Chance(10) ? -1.0 : 1.0 + in.Int(0, 30) / 10.0;
    // The first one to three points keep v = 0, so the curve starts with repeated readings without
    // any addition.
    const int leading = in.Int(1, 3);
    q.clear();
    vadd.clear();
    double v = 0;
    for (int i = 0; i < n; ++i) {
        // After the leading points one in five repeats the volume before it. The others move by
        // 0.1 to 2.1, now and then backwards, so the volumes are not guaranteed to be sorted.
        if (i >= leading && !in.Chance(20)) v += (in.Chance(5) ? -1 : 1) * (0.1 + in.Int(0, 20) / 10.0);
        vadd.push_back(v);
        // The added share of the total volume: v = 2.5 with vvms = 10 gives 0.2, and with k = 2
        // the signal falls to 0.6 of q0 before curvature and noise. An arbitrary vvms can make the
        // total zero, and the signal then becomes non-finite.
        const double x = v / (v + vvms);
        q.push_back(q0 * (1 - k * x + (in.Chance(20) ? 0.3 * x * x : 0.0)) * (1 + 0.002 * in.Int(-10, 10)));
    }
    if (in.Chance(5) && n > 0) q[static_cast<std::size_t>(in.Int(0, n - 1))] = in.Extreme();
    if (in.Chance(5) && n > 0) vadd[static_cast<std::size_t>(in.Int(0, n - 1))] = in.Extreme();
    // Has to come last: the index drawn for the extreme value goes up to n - 1, which would lie
    // past the end of a shortened vadd.
    if (in.Chance(5) && n > 1) vadd.pop_back();  // counts that differ
}

// Usually a whole number from 1 to 41, so ordinary cases have a positive volume.
double Volume(Inputs& in) { return in.Chance(10) ? in.Any() : 1 + in.Int(0, 40); }
// Usually 0.00 to 1.00 in steps of 0.01. The titration tests add 0.5 to it for the start levels
// and use it as it is for the evaluation level.
double Level(Inputs& in) { return in.Chance(10) ? in.Any() : in.Int(0, 100) / 100.0; }

}  // namespace

// The signals from Standards serve as raw calibration signals, and the start counts tell the
// export how many of the first ones are start readings. As these counts are often unsuitable, many
// cases differ only in how the same kind of data is divided.
TEST_F(CalibrationRobustnessTest, ResponseCurveKeepsItsInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 130000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        std::vector<double> x, I;
        in.Standards(x, I);
        const std::vector<double> Ismpl = SampleSignals(in, I);
        const int ncal = StartCount(in, static_cast<int>(I.size()));
        const int nsmpl = StartCount(in, static_cast<int>(Ismpl.size()));
        const double cutrel = CutLevel(in);
        const int model = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pI = in.Pass(I), pS = in.Pass(Ismpl), px = in.Pass(x);
        std::ostringstream where;
        where << "seed " << seed << " Ical=" << Describe(I) << " Ismpl=" << Describe(Ismpl) << " xcal=" << Describe(x)
              << " counts " << pI.count << "," << pS.count << "," << px.count << " ncal " << ncal << " nsmpl "
              << nsmpl << " cutrel " << cutrel << " model " << model << " flags " << flags;

        ResponseCurveResult* r = ResponseCurve(pI.values, pI.count, ncal, pS.values, pS.count, nsmpl, px.values,
                                               px.count, cutrel, model, weighted, flags);
        ASSERT_NE(r, nullptr) << where.str();
        ExpectSoundWhole(r, where.str(), tally);
        FreeResponseCurveResult(&r);
        EXPECT_EQ(r, nullptr);
    }
    tally.Report("ResponseCurve");
}

// The calibration step and the sample step in turn. The sample step needs more than the fit here:
// it also gets the calibration signals, their start count, and the values of GetNormcal and
// GetLencal.
TEST_F(CalibrationRobustnessTest, ResponseCurveCalAndSmplKeepTheirInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 170000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        std::vector<double> x, I;
        in.Standards(x, I);
        const int ncal = StartCount(in, static_cast<int>(I.size()));
        const double cutrel = CutLevel(in);
        const int model = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pI = in.Pass(I), px = in.Pass(x);
        std::ostringstream where;
        where << "seed " << seed << " Ical=" << Describe(I) << " xcal=" << Describe(x) << " counts " << pI.count
              << "," << px.count << " ncal " << ncal << " cutrel " << cutrel << " model " << model << " flags "
              << flags;

        ResponseCurveCalResult* cal =
            ResponseCurveCal(pI.values, pI.count, ncal, px.values, px.count, cutrel, model, weighted, flags);
        ASSERT_NE(cal, nullptr) << where.str();
        ExpectSoundLists(cal, where.str());
        ExpectSoundDefined(cal->GetR2(), "R2", where.str());
        if (cal->HasAborted() != 0) {
            EXPECT_EQ(cal->GetFit(), nullptr) << where.str();
            EXPECT_EQ(cal->GetCov(), nullptr) << where.str();
            EXPECT_EQ(cal->GetFung(), nullptr) << where.str();
        } else {
            ExpectFiniteArray(cal->GetFit(), cal->GetFitNumber(), "Fit", where.str());
            ExpectFiniteArray(cal->GetFung(), cal->GetFungNumber(), "Fung", where.str());
            // Goes back into the export below, so a completed calibration has to provide a value
            // that is finite and not zero.
            EXPECT_TRUE(std::isfinite(cal->GetNormcal()) && cal->GetNormcal() != 0) << where.str();
            // A completed calibration must rest on at least as many points as it has parameters;
            // with fewer the fit would not be determined.
            EXPECT_GE(cal->GetLencal(), cal->GetFitNumber()) << where.str();
            const double varc = cal->GetVarc();
            EXPECT_TRUE(varc == -1 || (std::isfinite(varc) && varc >= 0)) << "Varc=" << varc << " " << where.str();
            if (varc == -1) {
                EXPECT_EQ(cal->GetCov(), nullptr) << where.str();
                EXPECT_EQ(cal->GetCovRows(), 0) << where.str();
            } else {
                EXPECT_EQ(cal->GetCovRows(), cal->GetFitNumber()) << where.str();
                for (int i = 0; i < cal->GetCovRows(); ++i)
                    ExpectFiniteArray(cal->GetCov()[i], cal->GetCovColumns(), "Cov", where.str());
            }

            const std::vector<double> Ismpl = SampleSignals(in, I);
            const int nsmpl = StartCount(in, static_cast<int>(Ismpl.size()));
            const auto pS = in.Pass(Ismpl);
            const int smplFlags = in.Flags();
            // Uses the same pointers and counts for xcal and Ical as the calibration did,
            // including any altered by Pass, and reads fit and covariance from cal before it is
            // released.
            ResponseCurveSmplResult* s = ResponseCurveSmpl(
                px.values, px.count, cal->GetNormcal(), pI.values, pI.count, ncal, pS.values, pS.count, nsmpl,
                cal->GetLencal(), cal->GetFit(), cal->GetFitNumber(), varc, cal->GetCov(), cal->GetCovRows(),
                cal->GetCovColumns(), model, weighted, smplFlags);
            const std::string smplWhere = where.str() + " Ismpl=" + Describe(Ismpl) + " nsmpl " +
                                          std::to_string(nsmpl) + " smpl flags " + std::to_string(smplFlags);
            ASSERT_NE(s, nullptr) << smplWhere;
            ExpectSoundSample(s, smplWhere, tally);
            FreeResponseCurveSmplResult(&s);
            EXPECT_EQ(s, nullptr);
        }
        FreeResponseCurveCalResult(&cal);
        EXPECT_EQ(cal, nullptr);
    }
    tally.Report("ResponseCurveSmpl after ResponseCurveCal");
}

// Combines an invented calibration with standards drawn independently of it, so parameters,
// normalisation and signals need not belong together.
TEST_F(CalibrationRobustnessTest, ResponseCurveSmplKeepsItsInvariantsForAnyStoredCalibration) {
    const int cases = CaseCount(300);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 210000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        const int model = in.Model();
        StoredCalibration stored;
        RandomStored(in, model == 1 ? 1 : (model == 4 || model == 6 ? 3 : 2), stored);
        std::vector<double> x, I;
        in.Standards(x, I);
        const std::vector<double> Ismpl = SampleSignals(in, stored.fit);
        const int ncal = StartCount(in, static_cast<int>(I.size()));
        const int nsmpl = StartCount(in, static_cast<int>(Ismpl.size()));
        // Mostly the first calibration signal, which can itself be zero or extreme, or 1 if there
        // are no signals. One in five is arbitrary.
        const double normcal = in.Chance(20) ? in.Any() : (I.empty() ? 1.0 : I[0]);
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto px = in.Pass(x), pI = in.Pass(I), pS = in.Pass(Ismpl), pf = in.Pass(stored.fit);
        std::ostringstream where;
        where << "seed " << seed << " xcal=" << Describe(x) << " Ical=" << Describe(I) << " Ismpl=" << Describe(Ismpl)
              << " fit=" << Describe(stored.fit) << " normcal " << normcal << " ncal " << ncal << " nsmpl " << nsmpl
              << " lencal " << stored.ncal << " varc " << stored.varc << " cov " << stored.covRows << "x"
              << stored.covColumns << " model " << model << " flags " << flags;

        // stored.ncal takes the place of the value GetLencal would supply, while ncal is the start
        // count of the calibration signals; the two numbers are unrelated.
        ResponseCurveSmplResult* s = ResponseCurveSmpl(
            px.values, px.count, normcal, pI.values, pI.count, ncal, pS.values, pS.count, nsmpl, stored.ncal,
            pf.values, pf.count, stored.varc, stored.table, stored.covRows, stored.covColumns, model, weighted, flags);
        ASSERT_NE(s, nullptr) << where.str();
        ExpectSoundSample(s, where.str(), tally);
        FreeResponseCurveSmplResult(&s);
        EXPECT_EQ(s, nullptr);
    }
    tally.Report("ResponseCurveSmpl");
}

// Two independent curves, one for the standard and one for the sample, each with its own volume,
// start level and model, go through a single call.
TEST_F(CalibrationRobustnessTest, DilutionTitrationKeepsItsInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 250000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        const double vvmscal = Volume(in), vvmssmpl = Volume(in);
        std::vector<double> qcal, vaddcal, qsmpl, vaddsmpl;
        Titration(in, qcal, vaddcal, vvmscal);
        Titration(in, qsmpl, vaddsmpl, vvmssmpl);
        // The start levels usually lie between 0.5 and 1.5 and the evaluation level between 0 and
        // 1. The order is not enforced, so the evaluation level can also exceed a start level.
        const double startcal = Level(in) + 0.5, startsmpl = Level(in) + 0.5, eval = Level(in);
        const double cstd = in.Chance(10) ? in.Any() : 1 + in.Int(0, 10);
        const int modelcal = in.Model(), modelsmpl = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pqc = in.Pass(qcal), pqs = in.Pass(qsmpl), pvc = in.Pass(vaddcal), pvs = in.Pass(vaddsmpl);
        std::ostringstream where;
        where << "seed " << seed << " qcal=" << Describe(qcal) << " vaddcal=" << Describe(vaddcal)
              << " qsmpl=" << Describe(qsmpl) << " vaddsmpl=" << Describe(vaddsmpl) << " counts " << pqc.count << ","
              << pqs.count << "," << pvc.count << "," << pvs.count << " start " << startcal << "," << startsmpl
              << " eval " << eval << " vvms " << vvmscal << "," << vvmssmpl << " cstd " << cstd << " models "
              << modelcal << "," << modelsmpl << " flags " << flags;

        DilutionTitrationResult* r =
            DilutionTitration(pqc.values, pqc.count, pqs.values, pqs.count, pvc.values, pvc.count, pvs.values,
                              pvs.count, startcal, startsmpl, eval, vvmscal, vvmssmpl, cstd, modelcal, modelsmpl,
                              weighted, flags);
        ASSERT_NE(r, nullptr) << where.str();
        ExpectSoundLists(r, where.str());
        ExpectSoundHalfWidth(r->GetStd(), where.str());
        ExpectSoundDefined(r->GetR2(), "R2", where.str());
        // The sample curve has an R2 of its own, which must be present and sound even if the
        // calculation aborted, like that of the standard.
        ExpectSoundDefined(r->GetR2Sample(), "R2Sample", where.str());
        tally.Count(r);
        if (r->HasAborted() != 0) {
            // An abort must leave no function for either curve, even if only one of them could not
            // be evaluated.
            EXPECT_EQ(r->GetFung(), nullptr) << where.str();
            EXPECT_EQ(r->GetFungSample(), nullptr) << where.str();
            EXPECT_EQ(r->GetFungSampleNumber(), 0) << where.str();
        } else {
            EXPECT_TRUE(std::isfinite(r->GetRes())) << "Res=" << r->GetRes() << " " << where.str();
            ExpectFiniteArray(r->GetFung(), r->GetFungNumber(), "Fung", where.str());
            ExpectFiniteArray(r->GetFungSample(), r->GetFungSampleNumber(), "FungSample", where.str());
        }
        FreeDilutionTitrationResult(&r);
        EXPECT_EQ(r, nullptr);
    }
    tally.Report("DilutionTitration");
}

// Unlike the other two-step tests, this one runs the sample step even after an aborted
// calibration, because only single numbers are handed over and these can be replaced. Each case
// therefore adds exactly one result to the tally.
TEST_F(CalibrationRobustnessTest, DilutionTitrationCalAndSmplKeepTheirInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 290000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        const double vvms = Volume(in);
        std::vector<double> q, vadd;
        Titration(in, q, vadd, vvms);
        const double start = Level(in) + 0.5, eval = Level(in);
        const double cstd = in.Chance(10) ? in.Any() : 1 + in.Int(0, 10);
        const int model = in.Model();
        const int weighted = in.Weighted();
        const int flags = in.Flags();
        const auto pq = in.Pass(q), pv = in.Pass(vadd);
        std::ostringstream where;
        where << "seed " << seed << " q=" << Describe(q) << " vadd=" << Describe(vadd) << " counts " << pq.count
              << "," << pv.count << " start " << start << " eval " << eval << " vvms " << vvms << " cstd " << cstd
              << " model " << model << " flags " << flags;

        DilutionTitrationCalResult* cal =
            DilutionTitrationCal(pq.values, pq.count, pv.values, pv.count, start, eval, cstd, vvms, model, weighted,
                                 flags);
        ASSERT_NE(cal, nullptr) << where.str();
        ExpectSoundLists(cal, where.str());
        ExpectSoundDefined(cal->GetR2(), "R2", where.str());
        ExpectSoundDefined(cal->GetVstdvar(), "Vstdvar", where.str());
        // A variance, so a defined one must not be negative.
        if (cal->GetVstdvar()->defined != 0) {
            EXPECT_GE(cal->GetVstdvar()->value, 0.0) << where.str();
        }
        if (cal->HasAborted() != 0) {
            EXPECT_EQ(cal->GetFung(), nullptr) << where.str();
        } else {
            EXPECT_TRUE(std::isfinite(cal->GetVstd())) << where.str();
            ExpectFiniteArray(cal->GetFung(), cal->GetFungNumber(), "Fung", where.str());
        }

        // The stored standard (or any other) against a sample curve.
        const double svvms = Volume(in);
        std::vector<double> qs, vs;
        Titration(in, qs, vs, svvms);
        // After an abort GetVstd is not used at all and an arbitrary value takes its place; the
        // same happens in one of ten completed cases. The short-circuit skips the draw of Chance
        // after an abort, so later inputs depend on how the first step ended.
        const double vstd = cal->HasAborted() == 0 && !in.Chance(10) ? cal->GetVstd() : in.Any();
        // A copy, so changing the source of the value does not touch cal. The invented one is
        // marked as defined although its number may be negative or non-finite, which the sample
        // step must not pass on as a half-width.
        const DefinedDouble stored = in.Chance(10) ? DefinedDouble{1, in.Any()} : *cal->GetVstdvar();
        // In one of ten cases the pointer is null: no variance is given at all, as opposed to one
        // that is given but marked undefined.
        const DefinedDouble* vstdvar = in.Chance(10) ? nullptr : &stored;
        const int smplModel = in.Model();
        const int smplFlags = in.Flags();
        const auto pqs = in.Pass(qs), pvs = in.Pass(vs);
        std::ostringstream smplWhere;
        smplWhere << where.str() << " sample q=" << Describe(qs) << " vadd=" << Describe(vs) << " vvms " << svvms
                  << " vstd " << vstd << " vstdvar "
                  << (vstdvar == nullptr ? std::string("null") : std::to_string(stored.value)) << " model "
                  << smplModel << " flags " << smplFlags;
        // GetLencal is read even from an aborted calibration, so the call also sees whatever count
        // such a result carries.
        DilutionTitrationSmplResult* s =
            DilutionTitrationSmpl(pqs.values, pqs.count, pvs.values, pvs.count, svvms, start, eval, vstd, vstdvar,
                                  cstd, cal->GetLencal(), smplModel, weighted, smplFlags);
        ASSERT_NE(s, nullptr) << smplWhere.str();
        ExpectSoundLists(s, smplWhere.str());
        ExpectSoundHalfWidth(s->GetStd(), smplWhere.str());
        ExpectSoundDefined(s->GetR2(), "R2", smplWhere.str());
        tally.Count(s);
        if (s->HasAborted() == 0) {
            EXPECT_TRUE(std::isfinite(s->GetRes())) << "Res=" << s->GetRes() << " " << smplWhere.str();
            ExpectFiniteArray(s->GetFung(), s->GetFungNumber(), "Fung", smplWhere.str());
        } else {
            EXPECT_EQ(s->GetFung(), nullptr) << smplWhere.str();
        }
        FreeDilutionTitrationSmplResult(&s);
        EXPECT_EQ(s, nullptr);
        // Released at the end of the case, since the sample call above still reads from cal.
        FreeDilutionTitrationCalResult(&cal);
        EXPECT_EQ(cal, nullptr);
    }
    tally.Report("DilutionTitrationSmpl after DilutionTitrationCal");
}
