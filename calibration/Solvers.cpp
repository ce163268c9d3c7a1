#include "calibration/Solvers.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>

#include "calibration/CTrelException.h"
#include "calibration/CalibrationFrame.h"
#include "calibration/Lapack.h"

namespace {

[[noreturn]] void SolveFailed() { throw CTrelException(CalibrationMessage::kSolveFailed); }

// A's column-major block (element (i, j) at (j - 1) * rows + i - 1), through
// the containers' conversion, whose row-length check stays in force.
void ToColumnMajor(const COneBasedMatrix<double>& A, ColumnMajorBlock& out) {
    int rows = 0;
    int columns = 0;
    double** table = A.ConvertMatrixTransposed(rows, columns);
    out.rows = rows;
    out.columns = columns;
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    try {
        out.values.assign(table[0], table[0] + (cells == 0 ? 0 : cells));
    } catch (...) {
        ReleaseConvertedMatrix(table);
        throw;
    }
    ReleaseConvertedMatrix(table);
}

bool AllFinite(const double* values, std::size_t count) {
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// Euclidean norm without overflow or underflow of the squares.
double ColumnNorm(const double* column, int rows) {
    double scale = 0.0;
    for (int i = 0; i < rows; ++i) scale = std::max(scale, std::fabs(column[i]));
    if (scale == 0.0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < rows; ++i) {
        const double q = column[i] / scale;
        sum += q * q;
    }
    return scale * std::sqrt(sum);
}

double ColumnMaxAbs(const double* column, int rows) {
    double m = 0.0;
    for (int i = 0; i < rows; ++i) m = std::max(m, std::fabs(column[i]));
    return m;
}

// A diagonal element is taken as zero unless it clearly exceeds the
// tolerance of its column (a NaN never does).
bool DiagonalIsZero(double diagonal, double columnScale, int rows, int columns) {
    const double tolerance = kSolverRankTolerance * static_cast<double>(std::max(rows, columns)) * DBL_EPSILON;
    return !(std::fabs(diagonal) > tolerance * columnScale);
}

// The factor by which dgels scales A before it factors it (its norm brought
// into [smlnum, bignum]), so that the rank test compares like with like.
double DgelsScaleFactor(const std::vector<double>& a) {
    double anrm = 0.0;
    for (double v : a) anrm = std::max(anrm, std::fabs(v));
    const double smlnum = DBL_MIN / DBL_EPSILON;
    const double bignum = 1.0 / smlnum;
    if (anrm > 0.0 && anrm < smlnum) return smlnum / anrm;
    if (anrm > bignum) return bignum / anrm;
    return 1.0;
}

// LWORK from a workspace query; 0 when the query gave nothing usable.
int WorkspaceSize(double query) {
    if (!(query > 0.0) || query >= static_cast<double>(INT_MAX)) return 0;
    return static_cast<int>(query);
}

}  // namespace

COneBasedNumericArray<double>* SolveLeastSquaresQR(const COneBasedMatrix<double>& A,
                                                    const COneBasedNumericArray<double>& b) {
    ColumnMajorBlock a;
    ToColumnMajor(A, a);
    const int m = a.rows;
    const int n = a.columns;
    const int nb = b.Count();
    // dgels needs LDA = m >= 1 and LDB = nb >= max(1, m, n); an empty or
    // underdetermined system is no calibration fit either.
    if (m < 1 || n < 1 || m < n || nb < m) SolveFailed();
    std::vector<double> rhs(b.begin(), b.end());
    if (!AllFinite(a.values.data(), a.values.size()) || !AllFinite(rhs.data(), static_cast<std::size_t>(m)))
        SolveFailed();

    std::vector<double> columnNorms(static_cast<std::size_t>(n));
    const double scale = DgelsScaleFactor(a.values);
    for (int j = 0; j < n; ++j)
        columnNorms[static_cast<std::size_t>(j)] = scale * ColumnNorm(&a.values[static_cast<std::size_t>(j) * m], m);

    const int nrhs = 1;
    int info = 0;
    double query = 0.0;
    int lwork = -1;
    dgels_("N", &m, &n, &nrhs, a.values.data(), &m, rhs.data(), &nb, &query, &lwork, &info, 1);
    lwork = WorkspaceSize(query);
    if (info != 0 || lwork == 0) SolveFailed();
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dgels_("N", &m, &n, &nrhs, a.values.data(), &m, rhs.data(), &nb, work.data(), &lwork, &info, 1);
    if (info != 0) SolveFailed();
    // R is in the upper triangle of a; r_jj is the distance of column j from
    // the span of the columns before it.
    for (int j = 0; j < n; ++j) {
        const double diagonal = a.values[static_cast<std::size_t>(j) * m + j];
        if (DiagonalIsZero(diagonal, columnNorms[static_cast<std::size_t>(j)], m, n)) SolveFailed();
    }
    return new COneBasedNumericArray<double>(rhs.begin(), rhs.begin() + std::min(m, n));
}

COneBasedNumericArray<int> FactorLU(const COneBasedMatrix<double>& A, ColumnMajorBlock& factors) {
    ToColumnMajor(A, factors);
    const int m = factors.rows;
    const int n = factors.columns;
    if (m < 1 || n < 1) SolveFailed();  // dgetrf needs LDA = m >= 1
    if (!AllFinite(factors.values.data(), factors.values.size())) SolveFailed();
    std::vector<double> columnScale(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        columnScale[static_cast<std::size_t>(j)] = ColumnMaxAbs(&factors.values[static_cast<std::size_t>(j) * m], m);

    COneBasedNumericArray<int> pivots(static_cast<std::size_t>(std::min(m, n)), 0);
    int info = 0;
    dgetrf_(&m, &n, factors.values.data(), &m, pivots.data(), &info);
    if (info != 0) SolveFailed();  // info > 0: an exactly zero pivot
    for (int j = 0; j < std::min(m, n); ++j) {
        const double diagonal = factors.values[static_cast<std::size_t>(j) * m + j];
        if (DiagonalIsZero(diagonal, columnScale[static_cast<std::size_t>(j)], m, n)) SolveFailed();
    }
    return pivots;
}

COneBasedNumericMatrix<double>* InvertMatrix(const COneBasedMatrix<double>& A) {
    if (A.Rows() != A.Columns()) SolveFailed();  // only a square matrix has an inverse
    ColumnMajorBlock factors;
    const COneBasedNumericArray<int> pivots = FactorLU(A, factors);
    const int n = factors.columns;
    const int lda = factors.rows;

    int info = 0;
    double query = 0.0;
    int lwork = -1;
    dgetri_(&n, factors.values.data(), &lda, pivots.data(), &query, &lwork, &info);
    lwork = WorkspaceSize(query);
    if (info != 0 || lwork == 0) SolveFailed();
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dgetri_(&n, factors.values.data(), &lda, pivots.data(), work.data(), &lwork, &info);
    if (info != 0) SolveFailed();

    auto* inverse = new COneBasedNumericMatrix<double>();
    try {
        inverse->reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            COneBasedNumericArray<double> row;
            row.reserve(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) row.AppendTo(factors.values[static_cast<std::size_t>(j) * lda + i]);
            inverse->push_back(std::move(row));
        }
    } catch (...) {
        delete inverse;
        throw;
    }
    return inverse;
}
