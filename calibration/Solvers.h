// The least-squares solution and the matrix inverse of the calibration
// library, over reference LAPACK (dgels, dgetrf, dgetri). Every failure is
// CTrelException(20004), thrown without a message record of its own (the
// method export records it); everything allocated is released first.
//
// Reference LAPACK ends the whole process on an illegal argument, so every
// dimension is checked before each call, and a problem LAPACK would refuse
// is a failed solve here. A rank-deficient system is a failed solve too, even
// when LAPACK's factorization reports success with a tiny diagonal element
// (see kSolverRankTolerance).
#pragma once
#include <vector>

#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

// A diagonal element r_jj of a triangular factor counts as zero when
// |r_jj| <= kSolverRankTolerance * max(rows, columns) * eps * scale_j, where scale_j
// is the Euclidean norm of column j of A (least squares: r_jj is the distance
// of that column from the span of the columns before it) or the largest
// magnitude in column j of A (LU). Column-relative, so the differently
// scaled basis columns of a design are judged alike.
constexpr double kSolverRankTolerance = 1.0;

// The LU factors in LAPACK's column-major form: element (i, j) (one-based) at
// values[(j - 1) * rows + i - 1].
struct ColumnMajorBlock {
    int rows = 0;
    int columns = 0;
    std::vector<double> values;
};

// The x (min(m, n) values) that minimises |A x - b| for A with m rows of n
// values and b with m values. m < n, m or n zero, b shorter than m, a
// non-finite element or a rank-deficient A: CTrelException(20004). A row
// shorter than the others throws the containers' text. The caller owns the
// result.
COneBasedNumericArray<double>* SolveLeastSquaresQR(const COneBasedMatrix<double>& A,
                                                    const COneBasedNumericArray<double>& b);

// LU factorization with partial pivoting of A (m rows of n values) into
// factors; returns the min(m, n) one-based pivot rows. An empty matrix, a
// non-finite element or a (numerically) singular A: CTrelException(20004).
COneBasedNumericArray<int> FactorLU(const COneBasedMatrix<double>& A, ColumnMajorBlock& factors);

// The inverse of the square matrix A (row i of the result is row i of the
// inverse). A non-square or empty A, or a (numerically) singular one:
// CTrelException(20004). The caller owns the result.
COneBasedNumericMatrix<double>* InvertMatrix(const COneBasedMatrix<double>& A);

