// One-based matrices: COneBasedMatrix<T>, a list of one-based rows (rows may
// differ in length), and COneBasedNumericMatrix<T> with the products.
//
// Rows of a numeric T are COneBasedNumericArray<T> (a COneBasedArray<T> with
// the numeric members), so m[i].Total() works on a row.
//
// Two conversions give the plain blocks that cross library boundaries:
//   ConvertMatrix           table of Rows() row pointers into one row-major block;
//   ConvertMatrixTransposed table of Columns() column pointers into one
//                           column-major block (leading dimension Rows()), for LAPACK.
// Both blocks are released as `delete[] table[0]; delete[] table;`
// (ReleaseConvertedMatrix does that). The table always has at least one
// entry; when the matrix has no cells (no rows or no columns) no block is
// allocated and every entry is null, so that release never reads past the
// table and nothing leaks.
//
// Null objects: as for the arrays, `Checked(p).Member(...)` throws the
// member's "invalid pointer" text for a null p; the products and the copy
// from a matrix that may be missing take pointer overloads.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "containers/BasicString.h"
#include "containers/OneBasedArray.h"

template <class T>
using COneBasedRow = std::conditional_t<std::is_arithmetic_v<T>, COneBasedNumericArray<T>, COneBasedArray<T>>;

template <class T>
class COneBasedMatrix : public std::vector<COneBasedRow<T>> {
public:
    using ElementType = T;
    using RowType = COneBasedRow<T>;
    using Base = std::vector<RowType>;

    COneBasedMatrix() = default;
    COneBasedMatrix(const COneBasedMatrix&) = default;
    COneBasedMatrix(COneBasedMatrix&&) = default;
    // Copy of a matrix that may be missing: a null source throws.
    explicit COneBasedMatrix(const COneBasedMatrix* source) : Base(Source(source)) {}
    // One row, a copy of row.
    explicit COneBasedMatrix(const COneBasedArray<T>& row) { AppendTo(row); }
    // One row of nCopies copies of expr.
    COneBasedMatrix(const T& expr, int nCopies) { AddTable(expr, nCopies); }
    // The caller's row-pointer form: row k holds rows[k-1][0..nCols-1]. A null
    // table or nRows <= 0 gives no rows, nCols <= 0 empty rows; every row
    // pointer must address nCols values.
    COneBasedMatrix(const T* const* rows, int nRows, int nCols) {
        if (rows == nullptr || nRows <= 0) return;
        Base::reserve(static_cast<std::size_t>(nRows));
        for (int k = 0; k < nRows; ++k) {
            if (nCols <= 0) {
                Base::emplace_back();
            } else {
                Base::push_back(RowType(rows[k], rows[k] + nCols));
            }
        }
    }
    ~COneBasedMatrix() = default;
    COneBasedMatrix& operator=(const COneBasedMatrix&) = default;
    COneBasedMatrix& operator=(COneBasedMatrix&&) = default;

    int Rows() const { return static_cast<int>(Base::size()); }
    int Count() const { return Rows(); }
    // Length of the longest row; 0 without rows.
    int Columns() const {
        int c = 0;
        for (const RowType& row : *this) c = std::max(c, row.Count());
        return c;
    }

    // Row i; a negative i counts from the last row. There is no "Cannot take
    // positions" test for rows: every miss gives the index text.
    RowType& operator[](int i) { return Base::operator[](RowOffset(i)); }
    const RowType& operator[](int i) const { return Base::operator[](RowOffset(i)); }

    // The copy is made before the matrix grows, so a row of this matrix may
    // be appended.
    void AppendTo(const COneBasedArray<T>& row) {
        RowType copy(row);
        Base::push_back(std::move(copy));
    }
    // One row of nCopies copies of expr; a negative count is a caller's error
    // (std::length_error, nothing appended).
    void AddTable(const T& expr, int nCopies) {
        if (nCopies < 0) throw std::length_error("COneBasedMatrix::AddTable() negative count");
        RowType row(static_cast<std::size_t>(nCopies), expr);
        Base::push_back(std::move(row));
    }

    // True when there are rows and all have one length (then in columns).
    // No rows: false, columns 0. Rows of different lengths: false, and
    // columns means nothing.
    bool IsEqualColumnSize(int& columns) const {
        columns = 0;
        if (Base::empty()) return false;
        columns = Base::front().Count();
        for (const RowType& row : *this)
            if (row.Count() != columns) return false;
        return true;
    }

    // New heap transpose; a matrix that is not rectangular gives a new empty one.
    COneBasedMatrix* TransposeCopy() const { return new COneBasedMatrix(TransposedValue<COneBasedMatrix>()); }
    // copy = true: TransposeCopy(). copy = false: this matrix becomes its
    // transpose (empty when it was not rectangular) and is returned.
    COneBasedMatrix* Transpose(bool copy) {
        if (copy) return TransposeCopy();
        COneBasedMatrix t = TransposedValue<COneBasedMatrix>();
        Base::swap(t);
        return this;
    }

    // New[] wide text "{row text, row text}" of the rows' ToString texts;
    // "" without rows. Released with delete[].
    char16_t* ToString() const {
        CBasicString<char16_t> text;
        if (!Base::empty()) {
            text += u"{";
            bool first = true;
            for (const RowType& row : *this) {
                if (!first) text += u", ";
                const std::unique_ptr<char16_t[]> rowText(row.ToString());
                text += rowText.get();
                first = false;
            }
            text += u"}";
        }
        return text.CopyToNewArray();
    }

    // Row-pointer form: entry k-1 points at cell (k-1)·columns of one
    // row-major block. Cells behind a short row's last element are 0.
    T** ConvertMatrix(int& rows, int& columns) const {
        rows = Rows();
        columns = Columns();
        const std::size_t r = static_cast<std::size_t>(rows);
        const std::size_t c = static_cast<std::size_t>(columns);
        std::unique_ptr<T*[]> table(new T*[std::max<std::size_t>(r, 1)]());
        if (r == 0 || c == 0) return table.release();
        std::unique_ptr<T[]> block(new T[r * c]());
        for (std::size_t k = 0; k < r; ++k) {
            T* cells = block.get() + k * c;
            table[k] = cells;
            const RowType& row = Base::operator[](k);
            std::copy(row.begin(), row.end(), cells);
        }
        block.release();
        return table.release();
    }

    // Column-major form: entry j-1 points at cell (j-1)·rows; element (i, j)
    // at cell (j-1)·rows + (i-1). A row shorter than Columns() throws the
    // index text (nothing is leaked).
    T** ConvertMatrixTransposed(int& rows, int& columns) const {
        rows = Rows();
        columns = Columns();
        const std::size_t r = static_cast<std::size_t>(rows);
        const std::size_t c = static_cast<std::size_t>(columns);
        std::unique_ptr<T*[]> table(new T*[std::max<std::size_t>(c, 1)]());
        if (r == 0 || c == 0) return table.release();
        std::unique_ptr<T[]> block(new T[r * c]());
        for (int j = 1; j <= columns; ++j) {
            T* cells = block.get() + static_cast<std::size_t>(j - 1) * r;
            table[static_cast<std::size_t>(j - 1)] = cells;
            for (int i = 1; i <= rows; ++i) cells[i - 1] = (*this)[i][j];
        }
        block.release();
        return table.release();
    }

protected:
    template <class R>
    R TransposedValue() const {
        R t;
        int columns = 0;
        if (!IsEqualColumnSize(columns)) return t;
        t.reserve(static_cast<std::size_t>(columns));
        for (int j = 1; j <= columns; ++j) {
            RowType column;
            column.reserve(Base::size());
            for (const RowType& row : *this) column.AppendTo(row[j]);
            t.push_back(std::move(column));
        }
        return t;
    }

private:
    static const Base& Source(const COneBasedMatrix* source) {
        if (source == nullptr) throw "COneBasedMatrix::Rows() invalid pointer";
        return *source;
    }
    std::size_t RowOffset(int i) const {
        const long long n = Rows();
        const long long k = i < 0 ? n + i + 1 : i;
        if (k < 1 || k > n) throw "Index out of range. Make sure that you pass a one based index!";
        return static_cast<std::size_t>(k - 1);
    }
};

template <class T>
class COneBasedNumericMatrix : public COneBasedMatrix<T> {
    static_assert(std::is_arithmetic_v<T>, "COneBasedNumericMatrix holds numbers");
    using Matrix = COneBasedMatrix<T>;
    using Array = COneBasedArray<T>;

public:
    using Matrix::Matrix;
    COneBasedNumericMatrix() = default;
    COneBasedNumericMatrix(const COneBasedNumericMatrix&) = default;
    COneBasedNumericMatrix(COneBasedNumericMatrix&&) = default;
    COneBasedNumericMatrix(const Matrix& m) : Matrix(m) {}
    COneBasedNumericMatrix(Matrix&& m) : Matrix(std::move(m)) {}
    COneBasedNumericMatrix& operator=(const COneBasedNumericMatrix&) = default;
    COneBasedNumericMatrix& operator=(COneBasedNumericMatrix&&) = default;

    COneBasedNumericMatrix* TransposeCopy() const {
        return new COneBasedNumericMatrix(this->template TransposedValue<COneBasedNumericMatrix>());
    }
    COneBasedNumericMatrix* Transpose(bool copy) {
        if (copy) return TransposeCopy();
        COneBasedNumericMatrix t = this->template TransposedValue<COneBasedNumericMatrix>();
        this->swap(t);
        return this;
    }

    // Every element of row i becomes v[i]·element, rows in order. Only
    // non-empty rows read v; a row beyond v's count throws the index text
    // after the earlier rows were changed.
    void MultiplyVector(const Array& v) { MultiplyVector(&v); }
    void MultiplyVector(const Array* v) {
        for (int i = 1; i <= this->Rows(); ++i) {
            auto& row = (*this)[i];
            if (row.empty()) continue;
            if (v == nullptr) throw "COneBasedArray::const At() invalid pointer";
            const T factor = v->At(i);
            for (T& e : row) e = factor * e;
        }
    }

    // Matrix times column vector: a new heap array, element i = sum over j of
    // (i, j)·vec[j], ascending j. Not rectangular, no rows or vec's count
    // different from the column count: a new empty array.
    COneBasedNumericArray<T>* DotProduct(const Array& vec) const { return DotProduct(&vec); }
    COneBasedNumericArray<T>* DotProduct(const Array* vec) const {
        auto result = std::make_unique<COneBasedNumericArray<T>>();
        int columns = 0;
        if (!this->IsEqualColumnSize(columns)) return result.release();
        if (vec == nullptr) throw "COneBasedArray::Count() invalid pointer";
        if (vec->Count() != columns) return result.release();
        result->reserve(this->size());
        for (const auto& row : *this) {
            T sum = 0;
            for (int j = 1; j <= columns; ++j) sum = sum + row[j] * (*vec)[j];
            result->AppendTo(sum);
        }
        return result.release();
    }

    // Matrix product: a new heap matrix. Either side not rectangular, or this
    // column count different from mxOther's row count: a new empty matrix.
    COneBasedNumericMatrix* DotProduct(const Matrix& mxOther) const { return DotProduct(&mxOther); }
    COneBasedNumericMatrix* DotProduct(const Matrix* mxOther) const {
        auto result = std::make_unique<COneBasedNumericMatrix>();
        int columns = 0;
        if (!this->IsEqualColumnSize(columns)) return result.release();
        if (mxOther == nullptr) throw "COneBasedMatrix::IsEqualColumnSize() invalid pointer";
        int otherColumns = 0;
        if (!mxOther->IsEqualColumnSize(otherColumns) || columns != mxOther->Rows()) return result.release();
        result->reserve(this->size());
        for (const auto& row : *this) result->push_back(RowTimes(row, *mxOther, otherColumns));
        return result.release();
    }

    // Row vector times a rectangular matrix with row.Count() rows.
    static COneBasedNumericArray<T> RowTimes(const Array& row, const Matrix& mx, int columns) {
        COneBasedNumericArray<T> out;
        out.reserve(static_cast<std::size_t>(columns));
        for (int j = 1; j <= columns; ++j) {
            T sum = 0;
            for (int i = 1; i <= row.Count(); ++i) sum = sum + row[i] * mx[i][j];
            out.AppendTo(sum);
        }
        return out;
    }
};

template <class T>
COneBasedNumericArray<T>* COneBasedNumericArray<T>::DotProduct(const COneBasedMatrix<T>& mx) const {
    return DotProduct(&mx);
}

template <class T>
COneBasedNumericArray<T>* COneBasedNumericArray<T>::DotProduct(const COneBasedMatrix<T>* mx) const {
    if (mx == nullptr) throw "COneBasedMatrix::IsEqualColumnSize() invalid pointer";
    int columns = 0;
    if (!mx->IsEqualColumnSize(columns) || mx->Rows() != this->Count())
        throw "COneBasedNumericArray::DotProduct() input tensors have incompatible shapes";
    return new COneBasedNumericArray<T>(COneBasedNumericMatrix<T>::RowTimes(*this, *mx, columns));
}

namespace onebased_detail {
template <class T>
std::true_type ProbeMatrix(const COneBasedMatrix<T>*);
std::false_type ProbeMatrix(...);
template <class M>
using IsMatrix = decltype(ProbeMatrix(static_cast<std::remove_cv_t<M>*>(nullptr)));
}  // namespace onebased_detail

// Deletes a heap matrix (every row, the row buffer, then the object); p is
// null afterwards in either case.
template <class M, std::enable_if_t<onebased_detail::IsMatrix<M>::value, int> = 0>
void SafeDeleteMatrix(M*& p) {
    delete p;
    p = nullptr;
}

// Releases a table made by ConvertMatrix or ConvertMatrixTransposed (the
// block through the first entry, then the table) and nulls the pointer.
template <class T>
void ReleaseConvertedMatrix(T**& table) {
    if (table != nullptr) {
        delete[] table[0];
        delete[] table;
        table = nullptr;
    }
}

// Checked(p).Member(...) for matrices: the member's "invalid pointer" text
// when p is null.
template <class M>
class CCheckedMatrix {
    using T = typename std::remove_cv_t<M>::ElementType;
    using Array = COneBasedArray<T>;
    using Matrix = COneBasedMatrix<T>;

public:
    explicit CCheckedMatrix(M* p) : m_p(p) {}

    M* Get() const { return m_p; }

    int Rows() const { return Obj("COneBasedMatrix::Rows() invalid pointer").Rows(); }
    int Count() const { return Obj("COneBasedMatrix::Count() invalid pointer").Count(); }
    int Columns() const { return Obj("COneBasedMatrix::Columns() invalid pointer").Columns(); }
    decltype(auto) operator[](int i) const { return Obj("COneBasedMatrix::operator[] invalid pointer")[i]; }
    void AppendTo(const Array& row) const { Obj("COneBasedMatrix::AppendTo() invalid pointer").AppendTo(row); }
    void AddTable(const T& expr, int nCopies) const {
        Obj("COneBasedMatrix::AddTable(const T& expr, int nCopies) invalid pointer").AddTable(expr, nCopies);
    }
    bool IsEqualColumnSize(int& columns) const {
        return Obj("COneBasedMatrix::IsEqualColumnSize() invalid pointer").IsEqualColumnSize(columns);
    }
    auto Transpose(bool copy) const { return Obj("COneBasedMatrix::Transpose() invalid pointer").Transpose(copy); }
    auto TransposeCopy() const { return Obj("COneBasedMatrix::TransposeCopy() invalid pointer").TransposeCopy(); }
    char16_t* ToString() const { return Obj("COneBasedMatrix::ToString() invalid pointer").ToString(); }
    T** ConvertMatrix(int& rows, int& columns) const {
        return Obj("COneBasedMatrix::ConvertMatrix() invalid pointer").ConvertMatrix(rows, columns);
    }
    T** ConvertMatrixTransposed(int& rows, int& columns) const {
        return Obj("COneBasedMatrix::ConvertMatrixTransposed() invalid pointer").ConvertMatrixTransposed(rows, columns);
    }

    // Numeric members.
    void MultiplyVector(const Array& v) const { Obj(kMultiplyText).MultiplyVector(v); }
    void MultiplyVector(const Array* v) const { Obj(kMultiplyText).MultiplyVector(v); }
    auto DotProduct(const Array& vec) const { return Obj(kDotVectorText).DotProduct(vec); }
    auto DotProduct(const Array* vec) const { return Obj(kDotVectorText).DotProduct(vec); }
    auto DotProduct(const Matrix& mxOther) const { return Obj(kDotMatrixText).DotProduct(mxOther); }
    auto DotProduct(const Matrix* mxOther) const { return Obj(kDotMatrixText).DotProduct(mxOther); }

private:
    static constexpr const char* kMultiplyText = "COneBasedNumericMatrix::MultiplyVector() invalid pointer";
    static constexpr const char* kDotVectorText =
        "COneBasedNumericMatrix::DotProduct(const COneBasedNumericArray<T>& vec) invalid pointer";
    static constexpr const char* kDotMatrixText =
        "COneBasedNumericMatrix::DotProduct(const COneBasedNumericMatrix<T>& mxOther) invalid this-pointer";

    M& Obj(const char* nullText) const {
        if (m_p == nullptr) throw nullText;
        return *m_p;
    }

    M* m_p;
};

template <class M, std::enable_if_t<onebased_detail::IsMatrix<M>::value, int> = 0>
CCheckedMatrix<M> Checked(M* p) {
    return CCheckedMatrix<M>(p);
}
