/*
 * Solves a linear system with at least as many equations as unknowns in the least-squares sense,
 * by a QR factorisation. The matrix is orthogonalised column by column into Q and R; the right
 * side is then multiplied by the transpose of Q, and back substitution in R gives the solution.
 * Rows, columns and elements are counted from 1, and a negative return code from a helper ends the
 * calculation and is passed up.
 */
#include "evaluation/pipeline/ColumnLeastSquares.h"

#include <cmath>
#include <cstddef>

namespace {

// rows x cols of zeros.
void Zeros(CColumnMatrix& m, int rows, int cols) {
    m.assign(static_cast<std::size_t>(rows), CColumnVector(static_cast<std::size_t>(cols), 0.0));
}

// v / sqrt(v.v), element by element.
void Normalised(const CColumnVector& v, CColumnVector& out) {
    const double norm = std::sqrt(v.DotProduct(v));
    out = v;
    out.DivideValue(norm);
}

}  // namespace

int GetColumn(const CColumnMatrix* M, int c, CColumnVector& out) {
    const int rows = Checked(M).Rows();
    if (c < 1 || c > M->Columns()) return -1;
    out.clear();
    out.reserve(static_cast<std::size_t>(rows));
    for (int i = 1; i <= rows; ++i) out.AppendTo((*M)[i][c]);
    return 0;
}

// The matrix must already have its full size, as elements are only overwritten. One without rows
// returns 0 before c and v are looked at.
int SetColumn(CColumnMatrix* M, int c, const CColumnVector* v) {
    const int rows = Checked(M).Rows();
    if (rows == 0) return 0;
    const int count = Checked(v).Count();
    if (c < 1 || c > M->Columns() || count != rows) return -1;
    for (int i = 1; i <= rows; ++i) (*M)[i][c] = (*v)[i];
    return 0;
}

// Computes (a.b / b.b) b: for a = (3, 4) and b = (2, 0) that is 6 / 4 * b = (3, 0). The limit
// applies to the squared length of b, and with -2 out holds b unscaled.
int ProjectOnto(const CColumnVector* a, const CColumnVector* b, CColumnVector& out) {
    const int na = Checked(a).Count();
    const int nb = Checked(b).Count();
    if (na != nb) return -1;
    const double bb = b->DotProduct(*b);
    out = *b;
    if (std::fabs(bb) < 1e-15) return -2;
    out.MultiplyValue(a->DotProduct(*b) / bb);
    return 0;
}

// Needs two rows and two columns at least, so a single-column fit returns -1. After a later
// failure Q and R may be partly filled.
int OrthogonalizeColumns(const CColumnMatrix* A, CColumnMatrix& Q, CColumnMatrix& R) {
    const int rows = Checked(A).Rows();
    const int cols = A->Columns();
    if (rows < 2 || cols < 2) return -1;
    Zeros(Q, rows, cols);
    Zeros(R, cols, cols);
    // Keeps the orthogonal columns at their own length, as ProjectOnto does the division by b.b
    // itself; Q receives the unit vectors.
    CColumnMatrix V;
    Zeros(V, rows, cols);

    CColumnVector v, q, w, p;
    int rc = GetColumn(A, 1, v);
    if (rc == 0) rc = SetColumn(&V, 1, &v);
    if (rc != 0) return rc;
    Normalised(v, q);
    if ((rc = SetColumn(&Q, 1, &q)) != 0) return rc;

    for (int i = 2; i <= cols; ++i) {
        if ((rc = GetColumn(A, i, v)) != 0) return rc;
        // Each projection is taken of the already reduced v (modified
        // Gram-Schmidt), which keeps the columns orthogonal to rounding.
        for (int l = 1; l <= i - 1; ++l) {
            if ((rc = GetColumn(&V, l, w)) != 0) return rc;
            if ((rc = ProjectOnto(&v, &w, p)) != 0) return rc;
            v.SubtractVector(p);
        }
        if ((rc = SetColumn(&V, i, &v)) != 0) return rc;
        Normalised(v, q);
        if ((rc = SetColumn(&Q, i, &q)) != 0) return rc;
    }

    for (int f = 1; f <= cols; ++f) {
        if ((rc = GetColumn(&Q, f, q)) != 0) return rc;
        for (int j = f; j <= cols; ++j) {
            if ((rc = GetColumn(A, j, v)) != 0) return rc;
            // Uses the original column of A, which makes R the transpose of Q times A. Elements
            // below the diagonal are skipped and keep their zeros.
            R[f][j] = q.DotProduct(v);
        }
    }
    return 0;
}

int SolveLeastSquares(const CColumnMatrix* A, const CColumnVector* b, CColumnVector& x) {
    const int rows = Checked(A).Rows();
    const int cols = A->Columns();
    if (rows < cols || Checked(b).Count() != rows) return -1;
    CColumnMatrix Q, R;
    const int rc = OrthogonalizeColumns(A, Q, R);
    if (rc != 0) return rc;
    int qCols = 0, rCols = 0;
    if (!Q.IsEqualColumnSize(qCols) || Q.Rows() != rows || qCols != cols ||
        !R.IsEqualColumnSize(rCols) || R.Rows() != cols || rCols != cols)
        return -2;

    CColumnVector c(static_cast<std::size_t>(cols), 0.0);
    for (int t = 1; t <= cols; ++t) {
        double sum = 0.0;
        for (int k = 1; k <= rows; ++k) sum = sum + Q[k][t] * (*b)[k];
        c[t] = sum;
    }
    CColumnVector solution(static_cast<std::size_t>(cols), 0.0);
    // Works upwards from the last unknown, as each row needs those after it. With R = (2 1; 0 4)
    // and c = (4, 8), the second is 8 / 4 = 2 and the first (4 - 1 * 2) / 2 = 1.
    for (int v = cols; v >= 1; --v) {
        double s = c[v];
        for (int i = cols; i >= v + 1; --i) s = s - R[v][i] * solution[i];
        // A (near) zero pivot leaves its component at 0 rather than failing.
        solution[v] = std::fabs(R[v][v]) > 1e-15 ? s / R[v][v] : 0.0;
    }
    // Only a full success reaches x; the error returns above leave it as it was.
    x.swap(solution);
    return 0;
}
