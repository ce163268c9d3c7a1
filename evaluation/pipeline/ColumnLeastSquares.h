// A small dense least-squares solver: A x = b through a QR factorisation of A
// by modified Gram-Schmidt orthogonalisation of its columns, then back
// substitution. Exact (to rounding) for a square non-singular A. The
// evaluation library solves its few small systems here and does not link
// LAPACK.
//
// Matrices are COneBasedNumericMatrix<double>; cols is the length of the
// longest row. Every routine returns 0 on success and a negative code
// otherwise; none records a message. Output arrays and matrices are replaced
// (their previous contents are discarded).
#pragma once

#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

using CColumnMatrix = COneBasedNumericMatrix<double>;
using CColumnVector = COneBasedNumericArray<double>;

// out = column c of M (rows values). -1 when c < 1 or c > cols. A null M
// throws "COneBasedMatrix::Rows() invalid pointer".
int GetColumn(const CColumnMatrix* M, int c, CColumnVector& out);

// Column c of M becomes v. 0 at once when M has no rows; -1 when c < 1,
// c > cols or v's count differs from rows. A null M throws
// "COneBasedMatrix::Rows() invalid pointer", a null v
// "COneBasedArray::Count() invalid pointer".
int SetColumn(CColumnMatrix* M, int c, const CColumnVector* v);

// out = ((a.b) / (b.b)) b. -1 when the counts differ; -2 when |b.b| < 1e-15
// (out then holds a copy of b). A null a or b throws
// "COneBasedArray::Count() invalid pointer".
int ProjectOnto(const CColumnVector* a, const CColumnVector* b, CColumnVector& out);

// A = Q R with Q (rows x cols) of orthonormal columns and R (cols x cols)
// upper triangular. -1 when rows < 2 or cols < 2. A column that becomes zero
// is normalised by a division by zero (its Q column is not finite) and the
// next projection onto it returns -2; a zero last column is no failure here.
int OrthogonalizeColumns(const CColumnMatrix* A, CColumnMatrix& Q, CColumnMatrix& R);

// x (cols values) minimising |A x - b|. -1 when rows < cols or b's count
// differs from rows; -2 when the factorisation did not give Q of rows x cols
// and R of cols x cols; a nonzero code of OrthogonalizeColumns is passed on.
// A diagonal element of R with |R[v][v]| <= 1e-15 (or not a number) sets
// x[v] = 0 instead of failing.
int SolveLeastSquares(const CColumnMatrix* A, const CColumnVector* b, CColumnVector& x);
