// The column-orthogonalisation least-squares solver: exact small systems, its
// rank rule, its return codes, and random well-conditioned systems against
// LAPACK's dgels (data/make_least_squares_reference.py).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaluation/pipeline/ColumnLeastSquares.h"
#include "testsupport/ThrownText.h"

namespace {

using trel::testing::ThrownText;

// One reference system: a holds rows * cols numbers row by row, b one number per row and x the
// expected solution, one number per column. All three count from zero, while the solver's
// containers count from one, so c.x[k] is compared with x[k + 1].
struct LeastSquaresCase {
    int rows;
    int cols;
    std::vector<double> a;  // row-major
    std::vector<double> b;
    std::vector<double> x;
};

#include "data/least_squares_reference.inc"

// Each inner list becomes one row. An empty outer list gives a matrix without rows, which the
// tests of refused shapes rely on.
CColumnMatrix Matrix(const std::vector<std::vector<double>>& rows) {
    CColumnMatrix m;
    for (const std::vector<double>& r : rows) m.AppendTo(CColumnVector(r));
    return m;
}

// Row i is the slice from i * cols up to but not including (i + 1) * cols. With 3 columns, row 1
// takes a[3], a[4] and a[5].
CColumnMatrix MatrixOf(const LeastSquaresCase& c) {
    CColumnMatrix m;
    for (int i = 0; i < c.rows; ++i)
        m.AppendTo(CColumnVector(std::vector<double>(c.a.begin() + i * c.cols, c.a.begin() + (i + 1) * c.cols)));
    return m;
}

// Rows [x^3, x^2, x, 1] of the cubic interpolation of the CPVS spike removal.
CColumnMatrix Cubic(const std::vector<double>& xs) {
    CColumnMatrix m;
    for (double x : xs) m.AppendTo(CColumnVector{x * x * x, x * x, x, 1.0});
    return m;
}

}  // namespace

TEST(SolveLeastSquares, StraightLineThroughThreePointsIsTheExactLeastSquaresLine) {
    // The normal equations are 3 x1 + 6 x2 = 5 and 6 x1 + 14 x2 = 11. Taking twice the first from
    // the second leaves 2 x2 = 1, so x2 = 1/2 and x1 = (5 - 3) / 3 = 2/3.
    const CColumnMatrix A = Matrix({{1, 1}, {1, 2}, {1, 3}});
    const CColumnVector b{1, 2, 2};
    CColumnVector x{9, 9, 9, 9};  // replaced, not appended to
    ASSERT_EQ(SolveLeastSquares(&A, &b, x), 0);
    ASSERT_EQ(x.Count(), 2);
    EXPECT_NEAR(x[1], 2.0 / 3.0, 1e-15);
    EXPECT_NEAR(x[2], 1.0 / 2.0, 1e-15);
}

TEST(SolveLeastSquares, CubicThroughFourPointsRecoversItsCoefficients) {
    // The coefficients run from the cube down to the constant, the column order that Cubic builds,
    // so c[k] belongs to x[k + 1].
    struct Case {
        std::vector<double> xs;
        double c[4];
    } cases[] = {
        {{3, 4, 7, 8}, {2, -3, 0.5, 7}},
        {{3, 4, 7, 8}, {0, 0, 0, 1}},          // a constant
        {{3, 4, 7, 8}, {-0.25, 4, -11, 0.125}},
        {{98, 99, 103, 104}, {1e-6, -2e-4, 0.01, 3}},  // far from the origin, as deep in a segment
    };
    for (const Case& c : cases) {
        const CColumnMatrix A = Cubic(c.xs);
        CColumnVector b;
        // The right-hand side comes from the same cubic, so the system of four equations has an
        // exact solution and what remains is rounding.
        for (double x : c.xs) b.AppendTo(((c.c[0] * x * x * x + c.c[1] * x * x) + c.c[2] * x) + c.c[3]);
        CColumnVector x;
        ASSERT_EQ(SolveLeastSquares(&A, &b, x), 0);
        ASSERT_EQ(x.Count(), 4);
        // The cubic itself is reproduced at the support points and between them.
        for (double t : {c.xs[0], c.xs[1], 5.5, c.xs[2], c.xs[3]}) {
            const double want = ((c.c[0] * t * t * t + c.c[1] * t * t) + c.c[2] * t) + c.c[3];
            const double got = ((x[1] * t * t * t + x[2] * t * t) + x[3] * t) + x[4];
            // For the points 98 to 104, t = 5.5 would be a far extrapolation that magnifies
            // rounding, so it is skipped and just the four support points are compared. For 3, 4,
            // 7, 8 it lies between 4 and 7 and is checked.
            if (c.xs[0] < 50 || t > 50) {
                EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want))) << "at " << t;
            }
        }
        // Near 100 the four columns are almost dependent, so single coefficients can drift while
        // the curve still fits at its points. They are compared one by one only for the points
        // near the origin.
        if (c.xs[0] < 50) {
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(x[k + 1], c.c[k], 1e-9 * (1 + std::fabs(c.c[k]))) << k;
        }
    }
}

TEST(SolveLeastSquares, EqualColumnPairSolvesTheOneColumnProblemWithTheSecondAtZero) {
    // The second orthogonalised column is exactly zero: its component is set
    // to 0 and the first solves min |a x - b| alone, x = a.b / a.a.
    const CColumnMatrix A = Matrix({{1, 1}, {2, 2}, {3, 3}});
    // With a = (1, 2, 3), a.b is 1 + 4 + 12 = 17 and a.a is 1 + 4 + 9 = 14, hence the 17/14 below.
    const CColumnVector b{1, 2, 4};
    CColumnVector x;
    ASSERT_EQ(SolveLeastSquares(&A, &b, x), 0);
    ASSERT_EQ(x.Count(), 2);
    EXPECT_NEAR(x[1], 17.0 / 14.0, 1e-15);
    EXPECT_EQ(x[2], 0.0);
    // A column after the zero one cannot be projected onto it.
    const CColumnMatrix B = Matrix({{1, 1, 0}, {2, 2, 1}, {3, 3, 5}});
    EXPECT_EQ(SolveLeastSquares(&B, &b, x), -2);
}

TEST(SolveLeastSquares, ShapesThatCannotBeSolvedGiveMinusOne) {
    // At least two rows, two columns, no more columns than rows, and a b as long as the rows are
    // needed. The 1x1 case is refused although 2 x = 4 has a solution, and a 2x2 matrix is refused
    // on the length of b alone.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> a;
        std::vector<double> b;
    } cases[] = {
        {"1x1", {{2}}, {4}},
        {"2x3, more columns than rows", {{1, 2, 3}, {4, 5, 6}}, {1, 2}},
        {"b shorter than the rows", {{1, 0}, {0, 1}, {1, 1}}, {1, 2}},
        {"b longer than the rows", {{1, 0}, {0, 1}}, {1, 2, 3}},
        {"one column", {{1}, {2}, {3}}, {1, 2, 3}},
        {"no rows", {}, {}},
    };
    for (const Case& c : cases) {
        const CColumnMatrix A = Matrix(c.a);
        const CColumnVector b(c.b);
        CColumnVector x;
        EXPECT_EQ(SolveLeastSquares(&A, &b, x), -1) << c.name;
    }
}

TEST(SolveLeastSquares, AgreesWithLapackOnRandomWellConditionedSystems) {
    for (const LeastSquaresCase& c : kLeastSquaresCases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols);
        const CColumnMatrix A = MatrixOf(c);
        const CColumnVector b(c.b);
        CColumnVector x;
        ASSERT_EQ(SolveLeastSquares(&A, &b, x), 0);
        ASSERT_EQ(x.Count(), c.cols);
        // The bound is absolute for components near zero and grows with large ones: for x = 100 it
        // is 1.01e-11.
        for (int k = 0; k < c.cols; ++k) EXPECT_NEAR(x[k + 1], c.x[k], 1e-13 * (1 + std::fabs(c.x[k]))) << k;
    }
}

TEST(SolveLeastSquares, MissingArgumentsThrowTheContainerTexts) {
    const CColumnMatrix A = Matrix({{1, 1}, {1, 2}});
    const CColumnVector b{1, 2};
    CColumnVector x;
    // The text tells which argument was null: the matrix is first asked for its rows, the vector
    // for its count.
    EXPECT_EQ(ThrownText([&] { SolveLeastSquares(nullptr, &b, x); }), "COneBasedMatrix::Rows() invalid pointer");
    EXPECT_EQ(ThrownText([&] { SolveLeastSquares(&A, nullptr, x); }), "COneBasedArray::Count() invalid pointer");
}

TEST(OrthogonalizeColumns, FactorsIntoOrthonormalColumnsAndAnUpperTriangle) {
    for (const LeastSquaresCase& c : kLeastSquaresCases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols);
        const CColumnMatrix A = MatrixOf(c);
        CColumnMatrix Q, R;
        // Q keeps the shape of A and R is square with one row per column, so that Q times R has
        // the shape of A again.
        ASSERT_EQ(OrthogonalizeColumns(&A, Q, R), 0);
        ASSERT_EQ(Q.Rows(), c.rows);
        ASSERT_EQ(Q.Columns(), c.cols);
        ASSERT_EQ(R.Rows(), c.cols);
        ASSERT_EQ(R.Columns(), c.cols);
        for (int f = 1; f <= c.cols; ++f) {
            for (int j = 1; j <= c.cols; ++j) {
                double qq = 0;
                // Dot product of columns f and j of Q: near 1 for a column with itself, near 0 for
                // two different ones.
                for (int i = 1; i <= c.rows; ++i) qq += Q[i][f] * Q[i][j];
                EXPECT_NEAR(qq, f == j ? 1.0 : 0.0, 1e-14) << f << "," << j;
                if (j < f) {
                    // Entries below the diagonal must be exact zeros, not leftovers of rounding,
                    // so no tolerance is given.
                    EXPECT_EQ(R[f][j], 0.0);
                }
            }
        }
        for (int i = 1; i <= c.rows; ++i)
            for (int j = 1; j <= c.cols; ++j) {
                double qr = 0;
                // The sum runs over all of k, including the zeros of R below its diagonal, and
                // must give back the entry of A.
                for (int k = 1; k <= c.cols; ++k) qr += Q[i][k] * R[k][j];
                EXPECT_NEAR(qr, A[i][j], 1e-14 * 4) << i << "," << j;
            }
    }
}

TEST(OrthogonalizeColumns, NeedsTwoRowsAndTwoColumns) {
    CColumnMatrix Q, R;
    using Rows = std::vector<std::vector<double>>;
    for (const Rows& rows : {Rows{{1, 2}}, Rows{{1}, {2}}, Rows{}}) {
        const CColumnMatrix A = Matrix(rows);
        EXPECT_EQ(OrthogonalizeColumns(&A, Q, R), -1);
    }
}

TEST(ColumnOperations, ReturnCodesAndResults) {
    CColumnMatrix M = Matrix({{1, 2, 3}, {4, 5, 6}});
    // The five old values must vanish: GetColumn replaces the contents of out, leaving the two
    // values of column 2.
    CColumnVector out{7, 7, 7, 7, 7};
    EXPECT_EQ(GetColumn(&M, 2, out), 0);
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), (std::vector<double>{2, 5}));
    EXPECT_EQ(GetColumn(&M, 0, out), -1);
    EXPECT_EQ(GetColumn(&M, 4, out), -1);

    const CColumnVector v{8, 9};
    EXPECT_EQ(SetColumn(&M, 3, &v), 0);
    EXPECT_EQ(M[1][3], 8.0);
    EXPECT_EQ(M[2][3], 9.0);
    const CColumnVector three{1, 2, 3};
    // Three values do not fit a matrix of two rows, and column numbers outside 1..3 are refused as
    // well.
    EXPECT_EQ(SetColumn(&M, 1, &three), -1);
    EXPECT_EQ(SetColumn(&M, 0, &v), -1);
    EXPECT_EQ(SetColumn(&M, 4, &v), -1);
    CColumnMatrix empty;
    // A matrix without rows refuses neither the column number nor the length, unlike M above.
    EXPECT_EQ(SetColumn(&empty, 5, &three), 0);

    const CColumnVector a{3, 4};
    const CColumnVector b{1, 0};
    // The first vector is projected onto the second: (a.b / b.b) b = 3 (1, 0). The other way round
    // would give (0.36, 0.48), so the order of the arguments matters.
    EXPECT_EQ(ProjectOnto(&a, &b, out), 0);
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), (std::vector<double>{3, 0}));
    EXPECT_EQ(ProjectOnto(&a, &three, out), -1);
    // Not exactly zero, but its square sum is about 1e-16, which the rank rule treats as zero. The
    // return code is then -2, and out is still written.
    const CColumnVector zero{0, 1e-8};
    EXPECT_EQ(ProjectOnto(&a, &zero, out), -2);
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), (std::vector<double>{0, 1e-8}));  // a copy of b

    EXPECT_EQ(ThrownText([&] { GetColumn(nullptr, 1, out); }), "COneBasedMatrix::Rows() invalid pointer");
    EXPECT_EQ(ThrownText([&] { SetColumn(nullptr, 1, &v); }), "COneBasedMatrix::Rows() invalid pointer");
    EXPECT_EQ(ThrownText([&] { SetColumn(&M, 1, nullptr); }), "COneBasedArray::Count() invalid pointer");
    EXPECT_EQ(ThrownText([&] { ProjectOnto(nullptr, &b, out); }), "COneBasedArray::Count() invalid pointer");
    EXPECT_EQ(ThrownText([&] { ProjectOnto(&a, nullptr, out); }), "COneBasedArray::Count() invalid pointer");
}
