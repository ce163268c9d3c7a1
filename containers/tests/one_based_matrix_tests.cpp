// One-based matrices: rows and their index rule, transposition, the two
// plain-block layouts, products against hand-computed results, null texts.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "containers/OneBasedMatrix.h"
#include "containers/tests/one_based_test_support.h"

// Explicit instantiation makes the compiler generate every ordinary member of these classes, so a
// member that no test calls must still compile for the given element type.
template class COneBasedMatrix<double>;
template class COneBasedNumericMatrix<double>;
template class COneBasedMatrix<int>;

namespace {

using namespace onebased_test;
using DArray = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using Rows = std::vector<std::vector<double>>;

// Appends one row per inner list, so rows may differ in length and an empty inner list still
// counts: {{}, {1}} gives two rows, the first without elements.
Matrix Make(const Rows& rows) {
    Matrix m;
    for (const auto& row : rows) m.AppendTo(DArray(row));
    return m;
}

// Reads through the public index, from 1 up to and including Rows(), into plain vectors. One
// comparison then covers the row count, each row's length and every element.
Rows RowsOf(const COneBasedMatrix<double>& m) {
    Rows out;
    for (int i = 1; i <= m.Rows(); ++i) out.push_back(Values(m[i]));
    return out;
}

// Owns a converted table and releases it the way callers do.
struct Converted {
    double** table = nullptr;
    // The counts start at -1, which is no valid count, so a test that expects 0 shows that the
    // conversion really wrote it.
    int rows = -1;
    int columns = -1;
    // Runs on an early return from a failed ASSERT as well, so the table is released on that path
    // too. Only one Converted may hold a given table, because each one releases what it holds.
    ~Converted() { ReleaseConvertedMatrix(table); }
};

// ---------------------------------------------------------------- construction

TEST(OneBasedMatrixConstruction, FromRowsCopiesAndTables) {
    const DArray row{1, 2};
    EXPECT_EQ(RowsOf(Matrix(row)), (Rows{{1, 2}}));
    // A value and a count make a single row of that many elements, not that many rows.
    EXPECT_EQ(RowsOf(Matrix(7.0, 3)), (Rows{{7, 7, 7}}));

    const Matrix source = Make({{1}, {2, 3}});
    Matrix copy(source);
    // Writing to the copy and then comparing the source shows that the two share no elements.
    copy[1][1] = 9;
    EXPECT_EQ(RowsOf(source), (Rows{{1}, {2, 3}}));
    EXPECT_EQ(RowsOf(Matrix(&source)), (Rows{{1}, {2, 3}}));
    // The typed variable selects the constructor that takes a matrix pointer. The expected text
    // names Rows(), not the constructor, so that is the name a caller sees for a null source.
    const Matrix* none = nullptr;
    EXPECT_EQ(ThrownText([&] { Matrix m(none); }), "COneBasedMatrix::Rows() invalid pointer");
}

TEST(OneBasedMatrixConstruction, FromTheCallersRowPointers) {
    double r1[] = {1, 2, 3};
    double r2[] = {4, 5, 6};
    double* table[] = {r1, r2};
    EXPECT_EQ(RowsOf(Matrix(table, 2, 3)), (Rows{{1, 2, 3}, {4, 5, 6}}));
    // The column count passed in limits what is read from each row, so a width of 2 takes only the
    // leading part of the three-element arrays.
    EXPECT_EQ(RowsOf(Matrix(table, 2, 2)), (Rows{{1, 2}, {4, 5}}));
    // Zero columns still keep both rows, each empty, whereas a row count of zero or below, as in
    // the next checks, leaves no rows at all.
    EXPECT_EQ(RowsOf(Matrix(table, 2, 0)), (Rows{{}, {}}));
    EXPECT_EQ(RowsOf(Matrix(table, -1, 0)), Rows{});
    EXPECT_EQ(Matrix(table, 0, 3).Rows(), 0);

    // A null table gives an empty matrix whatever counts come with it. The cast picks the
    // row-pointer constructor.
    const Matrix empty(static_cast<double**>(nullptr), 3, 3);
    EXPECT_EQ(empty.Rows(), 0);
    Converted c;
    c.table = empty.ConvertMatrix(c.rows, c.columns);
    EXPECT_EQ(c.rows, 0);
    EXPECT_EQ(c.columns, 0);
}

// ------------------------------------------------------------------ row access

TEST(OneBasedMatrixRows, IndexRuleWithoutTheTakeText) {
    // Each row holds its own position as its value, so the value read back tells which row an
    // index reached.
    Matrix m = Make({{1}, {2}, {3}});
    const Matrix& cm = m;
    // With three rows, 1 to 3 count from the front and -1 to -3 from the back, so -1 reaches row 3
    // and -3 reaches row 1. Zero and anything further out throw. INT_MIN is included because
    // negating it does not fit in an int.
    const struct {
        int i;
        double first;
        bool fails;
    } cases[] = {
        {1, 1, false}, {3, 3, false}, {-1, 3, false}, {-3, 1, false},
        {0, 0, true},  {4, 0, true},  {-4, 0, true},  {INT_MIN, 0, true}, {INT_MAX, 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.i);
        if (k.fails) {
            EXPECT_EQ(ThrownText([&] { m[k.i]; }), kIndexText);
            EXPECT_EQ(ThrownText([&] { cm[k.i]; }), kIndexText);
        } else {
            EXPECT_EQ(m[k.i][1], k.first);
            EXPECT_EQ(cm[k.i][1], k.first);
        }
    }
    // Elements within a row follow the array rules.
    EXPECT_EQ(ThrownText([&] { m[1][2]; }), kTakePositions);
    // Negative indexes also work for writing: the last element of the last row is element 1 of row
    // 3, which the next line reads back.
    m[-1][-1] = 8;
    EXPECT_EQ(m[3][1], 8);
    // Rows are numeric arrays.
    EXPECT_EQ(m[2].Total(), 2);
}

TEST(OneBasedMatrixRows, ColumnsAndRectangles) {
    const Matrix ragged = Make({{1, 2}, {1, 2, 3, 4, 5}, {1, 2, 3}});
    EXPECT_EQ(ragged.Rows(), 3);
    EXPECT_EQ(ragged.Count(), 3);
    // Columns() is the length of the longest row, here 5 out of 2, 5 and 3, and not that of the
    // first row. It does not mean that every row has that many elements.
    EXPECT_EQ(ragged.Columns(), 5);
    int columns = -1;
    EXPECT_FALSE(ragged.IsEqualColumnSize(columns));

    const Matrix none;
    EXPECT_EQ(none.Columns(), 0);
    // A matrix without rows counts as not rectangular, and the output argument is set to 0. Rows
    // that are all empty, tested further down, do count as rectangular with 0 columns, so the
    // count alone cannot tell the two apart.
    EXPECT_FALSE(none.IsEqualColumnSize(columns));
    EXPECT_EQ(columns, 0);

    EXPECT_TRUE(Make({{1, 2}, {3, 4}, {5, 6}}).IsEqualColumnSize(columns));
    EXPECT_EQ(columns, 2);
    EXPECT_TRUE(Make({{}, {}}).IsEqualColumnSize(columns));
    EXPECT_EQ(columns, 0);
}

TEST(OneBasedMatrixRows, AppendAndAddTable) {
    Matrix m;
    m.AddTable(2.5, 2);
    // Zero copies still append a row, an empty one.
    m.AddTable(1.0, 0);
    m.AppendTo(DArray{1});
    // Dropping spare capacity makes it likely that the next append has to move the rows while its
    // argument refers to one of them. The expected fourth row shows that the argument's contents
    // survive this.
    m.shrink_to_fit();
    m.AppendTo(m[1]);  // a row of the matrix itself
    EXPECT_EQ(RowsOf(m), (Rows{{2.5, 2.5}, {}, {1}, {2.5, 2.5}}));
    // The failing call must leave the matrix as it was, which the row count of 4 confirms.
    EXPECT_THROW(m.AddTable(1.0, -1), std::length_error);
    EXPECT_EQ(m.Rows(), 4);
}

// ---------------------------------------------------------------- transposing

TEST(OneBasedMatrixTranspose, TwoByThree) {
    const Matrix m = Make({{1, 2, 3}, {4, 5, 6}});
    // The transposed copy is a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Matrix> t(m.TransposeCopy());
    ASSERT_EQ(t->Rows(), 3);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ((*t)[j][i], m[i][j]);
    EXPECT_EQ(RowsOf(*t), (Rows{{1, 4}, {2, 5}, {3, 6}}));

    Matrix n = m;
    // With true the result is a separate matrix owned by the caller, and n stays unchanged.
    std::unique_ptr<Matrix> copy(n.Transpose(true));
    EXPECT_EQ(RowsOf(*copy), RowsOf(*t));
    EXPECT_EQ(RowsOf(n), RowsOf(m));
    // With false the matrix is transposed in place and returns its own address, so this result
    // must not be deleted.
    EXPECT_EQ(n.Transpose(false), &n);
    EXPECT_EQ(RowsOf(n), RowsOf(*t));
}

TEST(OneBasedMatrixTranspose, NotRectangularGivesEmpty) {
    Matrix ragged = Make({{1, 2}, {1, 2, 3, 4, 5}, {1, 2, 3}});
    std::unique_ptr<Matrix> t(ragged.TransposeCopy());
    EXPECT_EQ(t->Rows(), 0);
    // Transposing a ragged matrix in place discards its rows instead of throwing. A caller that
    // still needs the data has to check IsEqualColumnSize() beforehand.
    ragged.Transpose(false);
    EXPECT_EQ(ragged.Rows(), 0);
    std::unique_ptr<Matrix> none(Matrix().TransposeCopy());
    EXPECT_EQ(none->Rows(), 0);
}

TEST(OneBasedMatrixToString, NestedBraceLists) {
    EXPECT_EQ(Narrow(Make({{1, 2}, {3, 4}}).ToString()),
              "{{1.000000000000000, 2.000000000000000}, {3.000000000000000, 4.000000000000000}}");
    // No rows give an empty text, not a pair of braces.
    EXPECT_EQ(Narrow(Matrix().ToString()), "");
    // An empty row contributes an empty text.
    EXPECT_EQ(Narrow(Make({{}, {1}}).ToString()), "{, {1.000000000000000}}");
}

// -------------------------------------------------------------- plain blocks

TEST(OneBasedMatrixBlocks, RowPointersOverOneRowMajorBlock) {
    const Matrix m = Make({{1, 2, 3}, {4, 5, 6}});
    Converted c;
    c.table = m.ConvertMatrix(c.rows, c.columns);
    ASSERT_EQ(c.rows, 2);
    ASSERT_EQ(c.columns, 3);
    const double* block = c.table[0];
    // The second row pointer lies one row length, 3 elements, after the first, so both rows sit in
    // the same block without a gap.
    EXPECT_EQ(c.table[1], block + 3);
    EXPECT_EQ(std::vector<double>(block, block + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(OneBasedMatrixBlocks, ColumnPointersOverOneColumnMajorBlock) {
    const Matrix m = Make({{1, 2, 3}, {4, 5, 6}});
    Converted c;
    c.table = m.ConvertMatrixTransposed(c.rows, c.columns);
    // The counts still describe the source matrix, 2 by 3, although the table now has one entry
    // per column, three in all, each leading to 2 elements.
    ASSERT_EQ(c.rows, 2);
    ASSERT_EQ(c.columns, 3);
    const double* block = c.table[0];
    EXPECT_EQ(c.table[1], block + 2);
    EXPECT_EQ(c.table[2], block + 4);
    EXPECT_EQ(std::vector<double>(block, block + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

// Element (i, j) = 10 i + j, placed by each layout's formula.
TEST(OneBasedMatrixBlocks, CellFormulasOnALargerMatrix) {
    // The two sizes differ so that swapping them in a formula would pick another cell. For element
    // (3, 2), value 32, the row layout gives (3-1)*4+(2-1) = 9 and the column layout (2-1)*5+(3-1)
    // = 7.
    const int r = 5, cols = 4;
    Matrix m;
    for (int i = 1; i <= r; ++i) {
        DArray row;
        for (int j = 1; j <= cols; ++j) row.AppendTo(10.0 * i + j);
        m.AppendTo(row);
    }
    Converted rowMajor, colMajor;
    rowMajor.table = m.ConvertMatrix(rowMajor.rows, rowMajor.columns);
    colMajor.table = m.ConvertMatrixTransposed(colMajor.rows, colMajor.columns);
    for (int i = 1; i <= r; ++i) {
        for (int j = 1; j <= cols; ++j) {
            EXPECT_EQ(rowMajor.table[0][(i - 1) * cols + (j - 1)], 10.0 * i + j);
            EXPECT_EQ(rowMajor.table[i - 1][j - 1], 10.0 * i + j);
            EXPECT_EQ(colMajor.table[0][(j - 1) * r + (i - 1)], 10.0 * i + j);
            EXPECT_EQ(colMajor.table[j - 1][i - 1], 10.0 * i + j);
        }
    }
}

// Without cells no block is made and every table entry is null, so the
// release (block through the first entry, then the table) reads nothing
// beyond the table and leaks nothing (LeakSanitizer checks the latter).
TEST(OneBasedMatrixBlocks, NoRowsOrNoColumnsNeedNoBlock) {
    // The first shape has no rows, the second has three rows without elements. Both lead to zero
    // cells, but they report different row counts.
    const Matrix shapes[] = {Matrix(), Make({{}, {}, {}})};
    for (const Matrix& m : shapes) {
        SCOPED_TRACE(m.Rows());
        Converted a, b;
        a.table = m.ConvertMatrix(a.rows, a.columns);
        b.table = m.ConvertMatrixTransposed(b.rows, b.columns);
        EXPECT_EQ(a.rows, m.Rows());
        EXPECT_EQ(a.columns, 0);
        EXPECT_EQ(b.rows, m.Rows());
        EXPECT_EQ(b.columns, 0);
        // Even with no rows the table itself exists and has a readable first entry, which the
        // release depends on.
        ASSERT_NE(a.table, nullptr);
        ASSERT_NE(b.table, nullptr);
        EXPECT_EQ(a.table[0], nullptr);
        EXPECT_EQ(b.table[0], nullptr);
        for (int k = 0; k < a.rows; ++k) EXPECT_EQ(a.table[k], nullptr);
    }
    double** table = nullptr;
    ReleaseConvertedMatrix(table);  // a null table is left alone
    EXPECT_EQ(table, nullptr);
}

TEST(OneBasedMatrixBlocks, ShortRowsInBothLayouts) {
    const Matrix ragged = Make({{1, 2, 3}, {4}});
    Converted c;
    c.table = ragged.ConvertMatrix(c.rows, c.columns);
    ASSERT_EQ(c.columns, 3);
    // The row layout fills a short row with zeros up to the longest row's length, so {4} becomes
    // 4, 0, 0.
    EXPECT_EQ(std::vector<double>(c.table[0], c.table[0] + 6), (std::vector<double>{1, 2, 3, 4, 0, 0}));

    // The column form reads every element checked: the short row throws, and
    // the table and block made so far are released.
    int rows = -1, columns = -1;
    // Row 2 has one element, so reading element (2, 2) fails. Plain ints are enough for the counts
    // here because no table is returned.
    EXPECT_EQ(ThrownText([&] { ragged.ConvertMatrixTransposed(rows, columns); }), kTakePositions);
}

// -------------------------------------------------------------------- products

TEST(OneBasedMatrixProducts, MultiplyVectorScalesEachRow) {
    Matrix m = Make({{1, 2}, {3}, {}, {4, 5}});
    // Element i of the vector scales the whole of row i: 3 becomes 30 by the second factor, and 99
    // meets the empty row and changes nothing.
    m.MultiplyVector(DArray{2, 10, 99, -1});
    EXPECT_EQ(RowsOf(m), (Rows{{2, 4}, {30}, {}, {-4, -5}}));
}

TEST(OneBasedMatrixProducts, MultiplyVectorNeedsAnElementForEveryNonEmptyRow) {
    Matrix m = Make({{1, 2}, {3, 4}, {5}});
    // Row 3 has an element but the vector has no third factor, so the call throws on reaching that
    // row.
    EXPECT_EQ(ThrownText([&] { m.MultiplyVector(DArray{2, 3}); }), kTakePositions);
    // The rows before the failing one were changed.
    EXPECT_EQ(RowsOf(m), (Rows{{2, 4}, {9, 12}, {5}}));

    // Empty rows read nothing: a short vector suffices.
    Matrix trailing = Make({{1}, {}, {}});
    trailing.MultiplyVector(DArray{3});
    EXPECT_EQ(RowsOf(trailing), (Rows{{3}, {}, {}}));

    const DArray* none = nullptr;
    // The null vector is noticed only when a factor is read, so the text comes from the array's
    // At().
    EXPECT_EQ(ThrownText([&] { m.MultiplyVector(none); }), "COneBasedArray::const At() invalid pointer");
    Matrix empties = Make({{}, {}});
    // With only empty rows no factor is read, so even a null vector passes without an exception.
    EXPECT_EQ(ThrownText([&] { empties.MultiplyVector(none); }), kNoThrow);
}

TEST(OneBasedMatrixProducts, MatrixTimesVector) {
    const Matrix m = Make({{1, 2, 3}, {4, 5, 6}});
    std::unique_ptr<DArray> sums(m.DotProduct(DArray{1, 1, 1}));
    EXPECT_EQ(Values(*sums), (std::vector<double>{6, 15}));
    // The first sum is 1*2 - 2*1 + 3*0.5 = 1.5, the second 4*2 - 5*1 + 6*0.5 = 6.
    std::unique_ptr<DArray> p(m.DotProduct(DArray{2, -1, 0.5}));
    EXPECT_EQ(Values(*p), (std::vector<double>{1.5, 6}));

    const DArray* none = nullptr;
    // Shapes that do not fit give a new, empty array, neither null nor an exception. The caller
    // still owns it and has to check its count.
    const struct {
        std::function<DArray*()> call;
    } empties[] = {
        {[&] { return m.DotProduct(DArray{1, 1}); }},
        {[&] { return Make({{1, 2}, {3}}).DotProduct(DArray{1, 1}); }},
        {[&] { return Matrix().DotProduct(DArray{}); }},
        {[&] { return Make({{1, 2}, {3}}).DotProduct(none); }},  // shape first, then the pointer
    };
    for (const auto& k : empties) {
        std::unique_ptr<DArray> r(k.call());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Count(), 0);
    }
    // This matrix is rectangular, so the shape check passes and the null vector is reached. The
    // delete matters only if the call unexpectedly returns.
    EXPECT_EQ(ThrownText([&] { delete m.DotProduct(none); }), kCountNull);
}

// (2 x 3)(3 x 2), worked by hand:
// [1 2 3]   [ 7  8]   [1·7+2·9+3·11  1·8+2·10+3·12]   [ 58  64]
// [4 5 6] · [ 9 10] = [4·7+5·9+6·11  4·8+5·10+6·12] = [139 154]
//           [11 12]
TEST(OneBasedMatrixProducts, MatrixTimesMatrix) {
    const Matrix a = Make({{1, 2, 3}, {4, 5, 6}});
    const Matrix b = Make({{7, 8}, {9, 10}, {11, 12}});
    std::unique_ptr<Matrix> ab(a.DotProduct(b));
    EXPECT_EQ(RowsOf(*ab), (Rows{{58, 64}, {139, 154}}));
    // (3 x 2)(2 x 3): b·a
    std::unique_ptr<Matrix> ba(b.DotProduct(a));
    // As a sample, row 1 of b times column 1 of a is 7*1 + 8*4 = 39.
    EXPECT_EQ(RowsOf(*ba), (Rows{{39, 54, 69}, {49, 68, 87}, {59, 82, 105}}));

    // A null operand throws only when the left matrix is rectangular. If the left one is ragged,
    // its own check ends the call first with an empty result.
    const Matrix* none = nullptr;
    const std::vector<std::function<Matrix*()>> empties = {
        [&] { return a.DotProduct(a); },                          // 3 columns, 2 rows
        [&] { return a.DotProduct(Make({{1}, {2, 3}, {4}})); },   // other not rectangular
        [&] { return Make({{1}, {2, 3}}).DotProduct(b); },        // this not rectangular
        [&] { return Matrix().DotProduct(Matrix()); },
        [&] { return Make({{1}, {2, 3}}).DotProduct(none); },     // this checked first
    };
    for (const auto& call : empties) {
        std::unique_ptr<Matrix> r(call());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Rows(), 0);
    }
    EXPECT_EQ(ThrownText([&] { delete a.DotProduct(none); }), "COneBasedMatrix::IsEqualColumnSize() invalid pointer");
}

TEST(OneBasedMatrixProducts, RowVectorTimesMatrix) {
    const Matrix m = Make({{1, 0, 2}, {0, 1, 3}});
    // Each column of the matrix gives one sum; the third is 1*2 + 2*3 = 8.
    std::unique_ptr<DArray> r(DArray{1, 2}.DotProduct(m));
    EXPECT_EQ(Values(*r), (std::vector<double>{1, 2, 8}));

    // Called on an array, a mismatch throws, unlike the matrix products above, which return an
    // empty result. The cases are a wrong length, a ragged matrix and a matrix without rows.
    EXPECT_EQ(ThrownText([&] { delete DArray{1, 2, 3}.DotProduct(m); }), kIncompatible);
    EXPECT_EQ(ThrownText([&] { delete DArray{1, 2}.DotProduct(Make({{1, 0}, {1}})); }), kIncompatible);
    EXPECT_EQ(ThrownText([&] { delete DArray{}.DotProduct(Matrix()); }), kIncompatible);
}

// ------------------------------------------------------------- null objects

TEST(OneBasedMatrixNullObject, CheckedThrowsEachMembersText) {
    Matrix* p = nullptr;
    const DArray v{1};
    const Matrix other(1.0, 1);
    int rows = 0, columns = 0;
    // Where a member has overloads, the text includes the parameter list, so the two DotProduct
    // entries also show which overload was chosen. The matrix overload says "this-pointer", as its
    // operand can be null as well.
    const struct {
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {[&] { Checked(p).Rows(); }, "COneBasedMatrix::Rows() invalid pointer"},
        {[&] { Checked(p).Count(); }, "COneBasedMatrix::Count() invalid pointer"},
        {[&] { Checked(p).Columns(); }, "COneBasedMatrix::Columns() invalid pointer"},
        {[&] { Checked(p)[1]; }, "COneBasedMatrix::operator[] invalid pointer"},
        {[&] { Checked(p).AppendTo(v); }, "COneBasedMatrix::AppendTo() invalid pointer"},
        {[&] { Checked(p).AddTable(1.0, 1); }, "COneBasedMatrix::AddTable(const T& expr, int nCopies) invalid pointer"},
        {[&] { Checked(p).IsEqualColumnSize(columns); }, "COneBasedMatrix::IsEqualColumnSize() invalid pointer"},
        {[&] { Checked(p).Transpose(false); }, "COneBasedMatrix::Transpose() invalid pointer"},
        {[&] { Checked(p).TransposeCopy(); }, "COneBasedMatrix::TransposeCopy() invalid pointer"},
        {[&] { Checked(p).ToString(); }, "COneBasedMatrix::ToString() invalid pointer"},
        {[&] { Checked(p).ConvertMatrix(rows, columns); }, "COneBasedMatrix::ConvertMatrix() invalid pointer"},
        {[&] { Checked(p).ConvertMatrixTransposed(rows, columns); },
         "COneBasedMatrix::ConvertMatrixTransposed() invalid pointer"},
        {[&] { Checked(p).MultiplyVector(v); }, "COneBasedNumericMatrix::MultiplyVector() invalid pointer"},
        {[&] { Checked(p).DotProduct(v); },
         "COneBasedNumericMatrix::DotProduct(const COneBasedNumericArray<T>& vec) invalid pointer"},
        {[&] { Checked(p).DotProduct(other); },
         "COneBasedNumericMatrix::DotProduct(const COneBasedNumericMatrix<T>& mxOther) invalid this-pointer"},
    };
    for (const auto& k : cases) EXPECT_EQ(ThrownText(k.call), k.text);

    Matrix m = Make({{1, 2}});
    // With a valid pointer, Checked gives access to the object itself: the write turns the row
    // into {1, 4}, and the product below is therefore 1 + 4 = 5.
    Checked(&m)[1][2] = 4;
    EXPECT_EQ(Checked(&m).Columns(), 2);
    std::unique_ptr<DArray> r(Checked(&m).DotProduct(DArray{1, 1}));
    EXPECT_EQ(Values(*r), (std::vector<double>{5}));
}

TEST(OneBasedMatrixNullObject, SafeDeleteMatrixReleasesAndNulls) {
    Matrix* p = new Matrix(Make({{1, 2}, {3}}));
    SafeDeleteMatrix(p);
    EXPECT_EQ(p, nullptr);
    // The first call set the pointer to null, so a repeated call has nothing to delete.
    SafeDeleteMatrix(p);
    EXPECT_EQ(p, nullptr);
    // The helper also accepts a pointer to the plain matrix class, not just to the numeric one.
    COneBasedMatrix<double>* plain = new COneBasedMatrix<double>(1.0, 2);
    SafeDeleteMatrix(plain);
    EXPECT_EQ(plain, nullptr);
}

}  // namespace
