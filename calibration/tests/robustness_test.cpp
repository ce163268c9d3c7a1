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

int CaseCount(int fallback) {
    const char* text = std::getenv("TREL_ROBUSTNESS_CASES");
    if (text == nullptr || *text == 0) return fallback;
    const long n = std::strtol(text, nullptr, 10);
    return n > 0 && n < 10000000 ? static_cast<int>(n) : fallback;
}

std::uint32_t SeedShift() {
    const char* text = std::getenv("TREL_ROBUSTNESS_SEED");
    return text == nullptr ? 0u : static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

class Inputs {
public:
    explicit Inputs(std::uint32_t seed) : m_rng(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // A magnitude anywhere from 1e-300 to 1e300, mostly ordinary.
    double Magnitude() {
        switch (Int(0, 9)) {
            case 0:
                return std::pow(10.0, Int(-300, 300));
            case 1:
                return std::pow(10.0, Int(-20, 20));
            case 2:
                return Int(0, 3) == 0 ? 0.0 : 1e-300 * Int(1, 9);
            default:
                return 1.0;
        }
    }

    double Extreme() {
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
        const int n = Chance(10) ? Int(0, 60) : (Chance(5) ? Int(0, 1) : Int(2, 12));
        const double scale = Magnitude();
        const double yscale = Magnitude();
        const int shape = Int(0, 9);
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
                    xi = scale * (i - (n - 1) / 2.0);  // symmetric: min + max = 0
                    break;
                case 2:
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
            switch (Int(0, 11)) {
                case 0:
                    yi = 0;
                    break;
                case 1:
                    yi = yscale;
                    break;
                default:
                    yi = yscale * (slope * i + 0.01 * Int(-50, 50) + (shape == 6 ? 0.1 * i * i : 0));
            }
            y.push_back(yi);
        }
        if (Chance(5) && n > 0) x[static_cast<std::size_t>(Int(0, n - 1))] = Extreme();
        if (Chance(5) && n > 0) y[static_cast<std::size_t>(Int(0, n - 1))] = Extreme();
        if (Chance(5) && n > 0) y.assign(static_cast<std::size_t>(n), y[0]);
    }

    std::vector<double> Samples(const std::vector<double>& y) {
        std::vector<double> ym;
        const int n = Int(0, 10);
        const double base = y.empty() ? Magnitude() : y[static_cast<std::size_t>(Int(0, static_cast<int>(y.size()) - 1))];
        const bool identical = Chance(20);
        for (int i = 0; i < n; ++i) {
            double v = base;
            if (!identical) v = base * (1 + 0.01 * Int(-20, 20)) + (Chance(10) ? Magnitude() : 0.0);
            ym.push_back(v);
        }
        if (Chance(5) && n > 0) ym[static_cast<std::size_t>(Int(0, n - 1))] = Extreme();
        return ym;
    }

    int Model() { return Chance(80) ? Int(1, 7) : Int(-1, 9); }
    int Weighted() { return Int(0, 2); }
    int Flags() {
        int flags = Chance(15) ? 1 : 0;
        if (Chance(20)) flags |= Int(0, INT_MAX) & ~1;
        return flags;
    }

    // A count handed with an array: usually its size, sometimes wrong in a
    // way the export must refuse (negative, or positive with a null pointer).
    struct Passed {
        const double* values;
        int count;
    };
    Passed Pass(const std::vector<double>& v) {
        switch (Int(0, 59)) {
            case 0:
                return {nullptr, static_cast<int>(v.size()) + 1};
            case 1:
                return {v.empty() ? nullptr : v.data(), -Int(1, 3)};
            case 2:
                return {nullptr, 0};
            default:
                return {v.empty() ? nullptr : v.data(), static_cast<int>(v.size())};
        }
    }

    double Any() { return Chance(10) ? Extreme() : (Chance(50) ? -1.0 : 1.0) * Magnitude() * Int(0, 100) / 10.0; }

    std::mt19937& Rng() { return m_rng; }

private:
    std::mt19937 m_rng;
};

// A stored calibration as a caller may hand it back, sound or not.
struct StoredCalibration {
    std::vector<double> fit;
    double varc = 0;
    std::vector<std::vector<double>> cells;
    std::vector<const double*> rows;
    const double* const* table = nullptr;
    int covRows = 0;
    int covColumns = 0;
    int ncal = 0;
};

// k: the parameter count of the model the call will name; most stored
// calibrations have that shape, the rest any other.
void RandomStored(Inputs& in, int k, StoredCalibration& s) {
    if (in.Chance(30)) k = in.Int(0, 4);
    for (int i = 0; i < k; ++i) s.fit.push_back(in.Any());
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
    const int shape = in.Int(0, 5);
    const int rows = shape == 0 ? 0 : (shape >= 3 ? k : in.Int(0, 4));
    for (int r = 0; r < rows; ++r) {
        const int columns = shape == 1 ? in.Int(0, 4) : rows;  // ragged or square
        std::vector<double> row;
        for (int c = 0; c < columns; ++c) row.push_back(in.Chance(50) && c == r ? in.Magnitude() : in.Any());
        s.cells.push_back(row);
    }
    for (auto& row : s.cells) s.rows.push_back(row.empty() ? nullptr : row.data());
    s.covRows = rows;
    s.covColumns = rows == 0 ? in.Int(0, 3) : static_cast<int>(s.cells[0].size());
    if (in.Chance(10)) s.covColumns = in.Int(-2, 5);
    if (in.Chance(5)) s.covRows = -in.Int(1, 3);
    s.table = shape == 0 && in.Chance(50) ? nullptr : s.rows.data();
    if (s.rows.empty() && in.Chance(50)) s.table = nullptr;
    // Every row the export may read must exist: at most the rows built.
    if (s.covRows > rows) s.covRows = rows;
    if (s.table != nullptr && s.covColumns > 0) {
        for (int r = 0; r < s.covRows; ++r)
            if (static_cast<int>(s.cells[static_cast<std::size_t>(r)].size()) < s.covColumns) s.covColumns = 0;
    }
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
    ASSERT_GE(r->GetMessagesNumber(), 0) << where;
    ASSERT_GE(r->GetDebugNumber(), 0) << where;
    if (r->GetMessagesNumber() > 0) {
        ASSERT_NE(r->GetMessages(), nullptr) << where;
    }
    if (r->GetDebugNumber() > 0) {
        ASSERT_NE(r->GetDebug(), nullptr) << where;
    }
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

void ExpectSoundDefined(const DefinedDouble* d, const char* name, const std::string& where) {
    ASSERT_NE(d, nullptr) << name << " " << where;
    EXPECT_TRUE(d->defined == 0 || d->defined == 1) << name << " " << where;
    if (d->defined != 0) {
        EXPECT_TRUE(std::isfinite(d->value)) << name << "=" << d->value << " " << where;
    }
}

void ExpectSoundHalfWidth(const DefinedDouble* std, const std::string& where) {
    ExpectSoundDefined(std, "Std", where);
    if (std != nullptr && std->defined != 0) {
        EXPECT_GE(std->value, 0.0) << "Std " << where;
    }
}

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
    int aborted = 0;
    int completed = 0;
    int withHalfWidth = 0;
    template <class R>
    void Count(const R* r) {
        if (r->HasAborted() != 0) {
            ++aborted;
        } else {
            ++completed;
            if (r->GetStd()->defined != 0) ++withHalfWidth;
        }
    }
    void Report(const char* name) const {
        std::cout << name << ": " << completed << " completed (" << withHalfWidth << " with a half-width), "
                  << aborted << " aborted\n";
        EXPECT_GT(completed, 0) << name;
        EXPECT_GT(withHalfWidth, 0) << name;
        EXPECT_GT(aborted, 0) << name;
    }
};

class CalibrationRobustnessTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestOutputPath(calibration_test::Wide(m_dir.File("records.txt")).c_str()); }
    void TearDown() override {
        SetTestOutputPath(nullptr);
        SetConvidenceLevel(68);
    }

    // One of the accepted levels, or a refused one that must leave the level.
    static void RandomLevel(Inputs& in) {
        static const int kLevels[] = {68, 90, 95, 99, 0, -1, 50, 100, 91, INT_MIN, INT_MAX};
        const int level = kLevels[in.Int(0, 10)];
        const int before = GetConvidenceLevel();
        const bool accepted = level == 68 || level == 90 || level == 95 || level == 99;
        EXPECT_EQ(SetConvidenceLevel(level), accepted) << level;
        EXPECT_EQ(GetConvidenceLevel(), accepted ? level : before);
    }

    calibration_test::TempDir m_dir;
};

TEST_F(CalibrationRobustnessTest, CalibrationCurveKeepsItsInvariants) {
    const int cases = CaseCount(250);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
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
        ASSERT_NE(r, nullptr) << where.str();
        ExpectSoundLists(r, where.str());
        ExpectSoundHalfWidth(r->GetStd(), where.str());
        ExpectSoundDefined(r->GetR2(), "R2", where.str());
        tally.Count(r);
        if (r->HasAborted() != 0) {
            EXPECT_EQ(r->GetFung(), nullptr) << where.str();
            EXPECT_EQ(r->GetFungNumber(), 0) << where.str();
        } else {
            EXPECT_TRUE(std::isfinite(r->GetRes())) << "Res=" << r->GetRes() << " " << where.str();
            ExpectFiniteArray(r->GetFung(), r->GetFungNumber(), "Fung", where.str());
        }
        FreeCalibrationCurveResult(&r);
        EXPECT_EQ(r, nullptr);
    }
    tally.Report("CalibrationCurve");
}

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
            EXPECT_TRUE(varc == -1 || (std::isfinite(varc) && varc >= 0)) << "Varc=" << varc << " " << where.str();
            if (varc != -1) {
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
            CalibrationCurveSmplResult* s = CalibrationCurveSmpl(
                pm.values, pm.count, cal->GetFit(), cal->GetFitNumber(), varc, cal->GetCov(), cal->GetCovRows(),
                cal->GetCovColumns(), px.count, model, weighted, smplFlags);
            const std::string smplWhere = where.str() + " ym=" + Describe(ym) + " smpl flags " +
                                          std::to_string(smplFlags);
            ASSERT_NE(s, nullptr) << smplWhere;
            ExpectSoundLists(s, smplWhere);
            ExpectSoundHalfWidth(s->GetStd(), smplWhere);
            tally.Count(s);
            if (s->HasAborted() == 0) {
                EXPECT_TRUE(std::isfinite(s->GetRes())) << "Res=" << s->GetRes() << " " << smplWhere;
            }
            FreeCalibrationCurveSmplResult(&s);
            EXPECT_EQ(s, nullptr);
        }
        FreeCalibrationCurveCalResult(&cal);
        EXPECT_EQ(cal, nullptr);
    }
    tally.Report("CalibrationCurveSmpl after CalibrationCurveCal");
}

TEST_F(CalibrationRobustnessTest, CalibrationCurveSmplKeepsItsInvariantsForAnyStoredCalibration) {
    const int cases = CaseCount(300);
    Tally tally;
    for (int c = 0; c < cases; ++c) {
        const std::uint32_t seed = SeedShift() + 90000u + static_cast<std::uint32_t>(c);
        Inputs in(seed);
        RandomLevel(in);
        const int model = in.Model();
        StoredCalibration stored;
        RandomStored(in, model == 1 ? 1 : (model == 4 || model == 6 ? 3 : 2), stored);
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
        ExpectSoundLists(s, where.str());
        ExpectSoundHalfWidth(s->GetStd(), where.str());
        tally.Count(s);
        if (s->HasAborted() == 0) {
            EXPECT_TRUE(std::isfinite(s->GetRes())) << "Res=" << s->GetRes() << " " << where.str();
        }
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
        // A slope of order 1e-300 counts as zero at 15 digits: refused, not
        // divided by.
        const double x[] = {1, 2, 3, 4, 5};
        const double y[] = {1.1e-300, 1.9e-300, 3.2e-300, 3.9e-300, 5.1e-300};
        const double ym[] = {2.5e-300, 2.6e-300};
        CalibrationCurveResult* r = CalibrationCurve(ym, 2, x, 5, y, 5, 2, 0, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetFung(), nullptr);
        FreeCalibrationCurveResult(&r);
    }
    {
        SCOPED_TRACE("signals in units of 1e300");
        const double unit = 1e300;
        const double x[] = {1, 2, 3, 4, 5};
        const double y[] = {1.1 * unit, 1.9 * unit, 3.2 * unit, 3.9 * unit, 5.1 * unit};
        const double ym[] = {2.5 * unit, 2.6 * unit};
        CalibrationCurveResult* r = CalibrationCurve(ym, 2, x, 5, y, 5, 2, 0, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->HasAborted(), 0);
        EXPECT_EQ(r->GetR2()->defined, 1);
        EXPECT_TRUE(std::isfinite(r->GetR2()->value));
        EXPECT_TRUE(std::isfinite(r->GetRes()));
        ExpectSoundHalfWidth(r->GetStd(), "");
        FreeCalibrationCurveResult(&r);
    }
}

// A stored covariance that is not positive definite: with fit {0, 1} and
// cov {{1, 0}, {0, -1}} the calibration term at x = 5 is (1 - 25) varc < 0,
// while the sample term (variance 50 over 2 signals) keeps the sum positive.
// A negative variance gives no half-width.
TEST_F(CalibrationRobustnessTest, NegativeCalibrationVarianceGivesNoHalfWidth) {
    const double ym[] = {0, 10};
    const double fit[] = {0, 1};
    const double row1[] = {1, 0};
    const double row2[] = {0, -1};
    const double* const cov[] = {row1, row2};
    CalibrationCurveSmplResult* r = CalibrationCurveSmpl(ym, 2, fit, 2, 1.0, cov, 2, 2, 5, 2, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(r->GetRes(), 5);
    EXPECT_EQ(r->GetStd()->defined, 0);
    EXPECT_EQ(r->GetStd()->value, 0);
    FreeCalibrationCurveSmplResult(&r);
}

}  // namespace
