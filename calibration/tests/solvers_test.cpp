// The LAPACK-backed least-squares solution and inverse: closed forms, and
// every problem LAPACK would refuse or get wrong ending as 20004 without
// reaching LAPACK's process-ending error handler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/CTrelException.h"
#include "calibration/Lapack.h"
#include "calibration/Solvers.h"
#include "lapack_guard.h"

namespace {

using Rows = std::vector<std::vector<double>>;

COneBasedMatrix<double> MakeMatrix(const Rows& rows) {
    COneBasedMatrix<double> m;
    for (const auto& r : rows) m.AppendTo(COneBasedArray<double>(r.begin(), r.end()));
    return m;
}

COneBasedNumericArray<double> MakeArray(const std::vector<double>& v) {
    return COneBasedNumericArray<double>(v.begin(), v.end());
}

// Number of the CTrelException the call throws; 0 when it throws none.
template <class Call>
int ThrownNumber(Call call) {
    try {
        call();
    } catch (const CTrelException& e) {
        return e.number;
    }
    return 0;
}

// Fails the test when LAPACK's error handler was reached during it.
class SolverTest : public ::testing::Test {
protected:
    void SetUp() override { m_handlerCalls = lapack_guard::Calls(); }
    void TearDown() override {
        EXPECT_EQ(lapack_guard::Calls(), m_handlerCalls)
            << "LAPACK's error handler was reached from " << lapack_guard::LastRoutine() << " (parameter "
            << lapack_guard::LastParameter() << ")";
    }

private:
    int m_handlerCalls = 0;
};

// Calls dgels with LDB < M and ends the process: status 3 when the replaced
// handler recorded the call (and LAPACK returned INFO = -8), 4 otherwise.
void CallDgelsWithAnIllegalLdbAndExit() {
    const int m = 3, n = 2, nrhs = 1, lda = 3, ldb = 2, lwork = 64;
    double a[6] = {1, 1, 1, 0, 1, 2};
    double b[3] = {1, 3, 5};
    double work[64] = {};
    int info = 0;
    dgels_("N", &m, &n, &nrhs, a, &lda, b, &ldb, work, &lwork, &info, 1);
    const bool recorded = lapack_guard::Calls() == 1 && lapack_guard::LastRoutine() == "DGELS" &&
                          lapack_guard::LastParameter() == 8 && info == -8;
    _exit(recorded ? 3 : 4);
}

// The guard itself: an illegal argument does reach the replaced handler. In a
// child process, so that a handler that ends the process (with status 0)
// shows as a wrong exit status.
TEST(LapackGuardTest, IllegalArgumentReachesTheReplacedHandler) {
    EXPECT_EXIT(CallDgelsWithAnIllegalLdbAndExit(), ::testing::ExitedWithCode(3), "");
}

TEST_F(SolverTest, LeastSquaresSolvesAnExactSystem) {
    const std::unique_ptr<COneBasedNumericArray<double>> x(
        SolveLeastSquaresQR(MakeMatrix({{1, 0}, {1, 1}, {1, 2}}), MakeArray({1, 3, 5})));
    ASSERT_EQ(x->Count(), 2);
    EXPECT_NEAR((*x)[1], 1.0, 1e-14);
    EXPECT_NEAR((*x)[2], 2.0, 1e-14);
}

TEST_F(SolverTest, LeastSquaresMatchesTheNormalEquationsOfALine) {
    const std::vector<double> t{0, 1, 2, 3, 4};
    const std::vector<double> y{1.1, 2.9, 5.2, 6.8, 9.1};
    Rows rows;
    for (double ti : t) rows.push_back({1, ti});
    const std::unique_ptr<COneBasedNumericArray<double>> x(SolveLeastSquaresQR(MakeMatrix(rows), MakeArray(y)));
    // Closed form of the straight-line fit.
    double st = 0, sy = 0, stt = 0, sty = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        st += t[i];
        sy += y[i];
        stt += t[i] * t[i];
        sty += t[i] * y[i];
    }
    const double n = static_cast<double>(t.size());
    const double slope = (n * sty - st * sy) / (n * stt - st * st);
    const double intercept = (sy - slope * st) / n;
    EXPECT_NEAR((*x)[1], intercept, 1e-13);
    EXPECT_NEAR((*x)[2], slope, 1e-13);
}

TEST_F(SolverTest, LeastSquaresKeepsIllConditionedButFullRankDesigns) {
    // Basis 1 and x around 1e6: far from rank deficient relative to the
    // columns, though the columns are nearly parallel.
    const std::unique_ptr<COneBasedNumericArray<double>> x(SolveLeastSquaresQR(
        MakeMatrix({{1, 1e6}, {1, 1e6 + 1}, {1, 1e6 + 2}}), MakeArray({5 + 2e6, 5 + 2e6 + 2, 5 + 2e6 + 4})));
    // Condition number about 1e12: the intercept keeps about four digits.
    EXPECT_NEAR((*x)[1], 5.0, 1e-2);
    EXPECT_NEAR((*x)[2], 2.0, 1e-8);
}

TEST_F(SolverTest, LeastSquaresIsIndependentOfTheScaleOfTheSystem) {
    // 1e-300 makes dgels scale the matrix internally before it factors it.
    for (double scale : {1e-200, 1e-300, 1e200, 1e300}) {
        const std::unique_ptr<COneBasedNumericArray<double>> x(
            SolveLeastSquaresQR(MakeMatrix({{scale, 0}, {scale, scale}, {scale, 2 * scale}}),
                                MakeArray({scale, 3 * scale, 5 * scale})));
        EXPECT_NEAR((*x)[1], 1.0, 1e-13) << scale;
        EXPECT_NEAR((*x)[2], 2.0, 1e-13) << scale;
    }
}

TEST_F(SolverTest, LeastSquaresUsesTheFirstRowsOfALongerRightHandSide) {
    // LDB is the length of b, which LAPACK accepts when it is at least m.
    const std::unique_ptr<COneBasedNumericArray<double>> x(
        SolveLeastSquaresQR(MakeMatrix({{1, 0}, {1, 1}, {1, 2}}), MakeArray({1, 3, 5, 99})));
    ASSERT_EQ(x->Count(), 2);
    EXPECT_NEAR((*x)[1], 1.0, 1e-14);
    EXPECT_NEAR((*x)[2], 2.0, 1e-14);
}

struct FailedSolve {
    const char* name;
    Rows a;
    std::vector<double> b;
};

void PrintTo(const FailedSolve& c, std::ostream* os) { *os << c.name; }

class LeastSquaresFailureTest : public SolverTest, public ::testing::WithParamInterface<FailedSolve> {};

TEST_P(LeastSquaresFailureTest, IsAFailedSolve) {
    const FailedSolve& c = GetParam();
    const COneBasedMatrix<double> a = MakeMatrix(c.a);
    const COneBasedNumericArray<double> b = MakeArray(c.b);
    EXPECT_EQ(ThrownNumber([&] { delete SolveLeastSquaresQR(a, b); }), 20004);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Solvers, LeastSquaresFailureTest,
    ::testing::Values(
        // LAPACK would refuse these (LDA or LDB too small): checked before the call.
        FailedSolve{"FewerRowsThanColumns", {{1, 2, 3}, {4, 5, 6}}, {1, 2}},
        FailedSolve{"NoRows", {}, {}},
        FailedSolve{"NoColumns", {{}, {}}, {1, 2}},
        FailedSolve{"RightHandSideShorterThanRows", {{1, 0}, {1, 1}, {1, 2}}, {1, 3}},
        // Rank deficient: the factorization may end with a tiny diagonal
        // instead of an exact zero.
        FailedSolve{"ProportionalColumns", {{1, 2}, {2, 4}, {3, 6}}, {1, 2, 3}},
        FailedSolve{"ProportionalColumnsWithRounding", {{0.1, 0.3}, {0.7, 2.1}, {1.3, 3.9}}, {1, 2, 3}},
        FailedSolve{"NearlyDependentColumn", {{1, 3}, {1, 3}, {1, 3 + 4.4e-16 * 3}}, {1, 2, 3}},
        FailedSolve{"ZeroColumn", {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}},
        FailedSolve{"AllZero", {{0, 0}, {0, 0}, {0, 0}}, {1, 2, 3}},
        FailedSolve{"NotANumberInTheMatrix", {{1, 0}, {1, kNaN}, {1, 2}}, {1, 3, 5}},
        FailedSolve{"InfinityOnTheRightHandSide", {{1, 0}, {1, 1}, {1, 2}}, {1, kInf, 5}}),
    [](const ::testing::TestParamInfo<FailedSolve>& info) { return std::string(info.param.name); });

TEST_F(SolverTest, LeastSquaresRejectsRowsOfDifferentLengthWithTheContainerText) {
    COneBasedMatrix<double> a = MakeMatrix({{1, 0}, {1}, {1, 2}});
    EXPECT_THROW(delete SolveLeastSquaresQR(a, MakeArray({1, 3, 5})), const char*);
}

Rows ToRows(const COneBasedNumericMatrix<double>& m) {
    Rows rows;
    for (int i = 1; i <= m.Rows(); ++i) rows.emplace_back(m[i].begin(), m[i].end());
    return rows;
}

void ExpectRowsNear(const Rows& actual, const Rows& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "row " << i + 1;
        for (std::size_t j = 0; j < expected[i].size(); ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance * std::max(1.0, std::fabs(expected[i][j])))
                << "element (" << i + 1 << ", " << j + 1 << ")";
    }
}

TEST_F(SolverTest, InverseOfATwoByTwoMatrix) {
    const std::unique_ptr<COneBasedNumericMatrix<double>> inverse(InvertMatrix(MakeMatrix({{4, 7}, {2, 6}})));
    ExpectRowsNear(ToRows(*inverse), {{0.6, -0.7}, {-0.2, 0.4}}, 1e-15);
}

TEST_F(SolverTest, InverseOfTheHilbertMatrixIsIntegral) {
    const std::unique_ptr<COneBasedNumericMatrix<double>> inverse(
        InvertMatrix(MakeMatrix({{1, 1.0 / 2, 1.0 / 3}, {1.0 / 2, 1.0 / 3, 1.0 / 4}, {1.0 / 3, 1.0 / 4, 1.0 / 5}})));
    ExpectRowsNear(ToRows(*inverse), {{9, -36, 30}, {-36, 192, -180}, {30, -180, 180}}, 1e-11);
}

TEST_F(SolverTest, InverseNeedsRowPivotingAndIsNotTransposed) {
    // A zero in the first pivot position, and an unsymmetric matrix: row i of
    // the result must be row i of the inverse.
    const std::unique_ptr<COneBasedNumericMatrix<double>> inverse(
        InvertMatrix(MakeMatrix({{0, 1, 0}, {0, 0, 1}, {2, 0, 0}})));
    ExpectRowsNear(ToRows(*inverse), {{0, 0, 0.5}, {1, 0, 0}, {0, 1, 0}}, 1e-15);
}

TEST_F(SolverTest, InverseOfADiagonalMatrixOfVeryDifferentScales) {
    const std::unique_ptr<COneBasedNumericMatrix<double>> inverse(InvertMatrix(MakeMatrix({{1e-200, 0}, {0, 1e200}})));
    ExpectRowsNear(ToRows(*inverse), {{1e200, 0}, {0, 1e-200}}, 1e-15);
}

TEST_F(SolverTest, FactorLUReturnsPivotsAndFactors) {
    ColumnMajorBlock factors;
    const COneBasedNumericArray<int> pivots = FactorLU(MakeMatrix({{1, 2}, {3, 4}}), factors);
    ASSERT_EQ(pivots.Count(), 2);
    EXPECT_EQ(pivots[1], 2);  // row 2 holds the larger first element
    EXPECT_EQ(pivots[2], 2);
    ASSERT_EQ(factors.rows, 2);
    ASSERT_EQ(factors.columns, 2);
    // Column-major: U = [[3, 4], [0, 2/3]], L = [[1, 0], [1/3, 1]].
    EXPECT_DOUBLE_EQ(factors.values[0], 3.0);
    EXPECT_DOUBLE_EQ(factors.values[1], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(factors.values[2], 4.0);
    EXPECT_NEAR(factors.values[3], 2.0 / 3.0, 1e-15);
}

struct FailedInverse {
    const char* name;
    Rows a;
};

void PrintTo(const FailedInverse& c, std::ostream* os) { *os << c.name; }

class InverseFailureTest : public SolverTest, public ::testing::WithParamInterface<FailedInverse> {};

TEST_P(InverseFailureTest, IsAFailedSolve) {
    const COneBasedMatrix<double> a = MakeMatrix(GetParam().a);
    EXPECT_EQ(ThrownNumber([&] { delete InvertMatrix(a); }), 20004);
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, InverseFailureTest,
    ::testing::Values(FailedInverse{"Singular", {{1, 2}, {2, 4}}},
                      // Passes the factorization with a pivot of 2^-52.
                      FailedInverse{"NumericallySingular", {{1, 1}, {1, 1 + DBL_EPSILON}}},
                      FailedInverse{"SingularThreeByThree", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
                      FailedInverse{"ZeroMatrix", {{0, 0}, {0, 0}}},
                      FailedInverse{"MoreRowsThanColumns", {{1, 0}, {0, 1}, {1, 1}}},
                      FailedInverse{"MoreColumnsThanRows", {{1, 0, 1}, {0, 1, 1}}},
                      FailedInverse{"NoRows", {}},
                      FailedInverse{"EmptyRows", {{}, {}}},
                      FailedInverse{"NotANumber", {{1, 0}, {0, kNaN}}},
                      FailedInverse{"Infinity", {{kInf, 0}, {0, 1}}}),
    [](const ::testing::TestParamInfo<FailedInverse>& info) { return std::string(info.param.name); });

TEST_F(SolverTest, FactorLUOfAnEmptyMatrixFails) {
    ColumnMajorBlock factors;
    EXPECT_EQ(ThrownNumber([&] { FactorLU(MakeMatrix({}), factors); }), 20004);
}

}  // namespace
