// One-based arrays: COneBasedArray<T> and, for numbers, COneBasedNumericArray<T>.
//
// Positions run from 1 to Count(); a negative position counts from the end
// (-1 is the last element). Every violation is reported by throwing a plain
// `const char*` text that names the class and the member; the engines' exports
// turn those texts into message records, so the texts are part of the
// interface and must not change.
//
// Null objects: a member call through a null pointer is undefined behaviour
// (and g++ deletes `this == nullptr` tests), so the members cannot test their
// own object. A caller holding a pointer that may be null writes
// `Checked(p).Member(...)`: the proxy throws that member's "invalid pointer"
// text when p is null and forwards the call otherwise. Members that take
// another array which may be missing have a pointer overload that throws the
// text of the argument test for a null argument.
//
// Heap results (Take, Union, Reverse(true), the matrix product) are new
// objects owned by the caller (release with SafeDeleteArray); plain buffers
// (ToString, ConvertArray, CopyToZeroBasedArray) are new[] blocks released
// with delete[].
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "containers/BasicString.h"
#include "containers/Power.h"

template <class T>
class COneBasedMatrix;
template <class T>
class COneBasedNumericMatrix;
template <class T>
class COneBasedNumericArray;

template <class T>
class COneBasedArray : public std::vector<T> {
    using Base = std::vector<T>;

public:
    // All constructors of the standard vector ({1, 2, 3}, (n, value), (first, last)).
    using Base::Base;
    COneBasedArray() = default;
    COneBasedArray(const COneBasedArray&) = default;
    COneBasedArray(COneBasedArray&&) = default;
    COneBasedArray(const Base& v) : Base(v) {}
    COneBasedArray(Base&& v) : Base(std::move(v)) {}
    ~COneBasedArray() = default;

    // Copy first, then swap: a failed copy leaves this array as it was, and
    // self-assignment changes nothing.
    COneBasedArray& operator=(const COneBasedArray& other) {
        if (this != &other) {
            COneBasedArray copy(other);
            this->swap(copy);
        }
        return *this;
    }
    COneBasedArray& operator=(COneBasedArray&&) = default;

    int Count() const { return static_cast<int>(Base::size()); }
    int UpperBound() const { return Count(); }

    // Rule 1: a negative i becomes Count() + i + 1, any other i (0 included)
    // stays; |i| > Count() throws.
    int ConvertNegativeIndex(int i) const {
        const int n = Count();
        if (i > n || i < -n) throw "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";
        return i < 0 ? n + i + 1 : i;
    }

    T& operator[](int i) { return Base::operator[](Offset(i)); }
    const T& operator[](int i) const { return Base::operator[](Offset(i)); }
    T& At(int i) { return Base::operator[](Offset(i)); }
    const T& At(int i) const { return Base::operator[](Offset(i)); }

    // Checks and normalises the two ends of a sub-range; the converted ends
    // are written back only when every check passed. end = start - 1 is the
    // empty range.
    void Internal_Take(int& nStartIdx, int& nEndIdx) const {
        const int s = ConvertNegativeIndex(nStartIdx);
        const int e = ConvertNegativeIndex(nEndIdx);
        if (s == 0 || e == 0)
            throw "COneBasedArray::Internal_Take(int nStartIdx, int nEndIdx) Start and(or) End indexes must be strictly positive.";
        if (s > Count() || e > Count())
            throw "COneBasedArray::Internal_Take(int nStartIdx, int nEndIdx) one or both index(es) out of range.";
        if (e < s - 1) throw "COneBasedArray::Internal_Take(int nStartIdx, int nEndIdx) nEndIdx < nStartIdx - 1.";
        nStartIdx = s;
        nEndIdx = e;
    }

    void AppendTo(const T& x) { Base::push_back(x); }
    void AppendTo(T&& x) { Base::push_back(std::move(x)); }
    void PrependTo(const T& x) { Base::insert(Base::begin(), x); }

    // A negative count is a caller's error: std::length_error, nothing appended.
    void PadRight(int n, const T& x) {
        if (n < 0) throw std::length_error("COneBasedArray::PadRight() negative count");
        Base::insert(Base::end(), static_cast<std::size_t>(n), x);
    }

    // Join(*this) doubles the array: the source is copied first, because a
    // range insert may not read the storage it grows.
    void Join(const COneBasedArray& other) {
        if (&other == this) {
            const Base copy(*this);
            Base::insert(Base::end(), copy.begin(), copy.end());
        } else {
            Base::insert(Base::end(), other.begin(), other.end());
        }
    }

    // n > 0 removes the first n, n < 0 the last |n|; |n| >= Count() empties
    // the array (capacity kept).
    void Drop(int n) {
        const int c = Count();
        if (n >= c || n <= -c) {
            Base::clear();
        } else if (n > 0) {
            Base::erase(Base::begin(), Base::begin() + n);
        } else if (n < 0) {
            Base::erase(Base::end() + n, Base::end());
        }
    }

    // First n (n > 0) or last |n| (n < 0) elements as a new heap array.
    COneBasedArray* Take(int n) const { return TakeNew<COneBasedArray>(n); }
    COneBasedArray* Take(int nStartIdx, int nEndIdx) const { return TakeNew<COneBasedArray>(nStartIdx, nEndIdx); }
    // The same sub-array as Take(nStartIdx, nEndIdx), by value.
    COneBasedArray TakeValue(int nStartIdx, int nEndIdx) const {
        return TakeRange<COneBasedArray>(nStartIdx, nEndIdx);
    }

    // Copies other over positions p..p+other.Count()-1.
    void Assign(int p, const COneBasedArray& other) { AssignChecked(p, &other); }
    // A null other throws the argument test's text.
    void Assign(int p, const COneBasedArray* other) { AssignChecked(p, other); }

    // comp must be a strict weak ordering that does not throw.
    template <class Compare>
    void Sort(Compare comp) {
        std::sort(Base::begin(), Base::end(), comp);
    }

    // New[] wide text "{e1, e2, ...}" ("" for an empty array); doubles in the
    // number text, ints in decimal. Released with delete[].
    char16_t* ToString() const {
        static_assert(std::is_arithmetic_v<T>, "ToString needs numeric elements");
        CBasicString<char16_t> text;
        if (!Base::empty()) {
            text += u"{";
            bool first = true;
            for (const T& e : *this) {
                if (!first) text += u", ";
                if constexpr (std::is_integral_v<T>) {
                    text += static_cast<int>(e);
                } else {
                    text += static_cast<double>(e);
                }
                first = false;
            }
            text += u"}";
        }
        return text.CopyToNewArray();
    }

    // count = Count(); a new[] block of the elements as doubles (zero-length
    // for an empty array). Released with delete[].
    double* ConvertArray(int& count) const {
        count = Count();
        double* block = new double[Base::size()];
        std::transform(Base::begin(), Base::end(), block, [](const T& e) { return static_cast<double>(e); });
        return block;
    }

    // out = new[] copy of the elements. Released with delete[].
    void CopyToZeroBasedArray(T*& out) const {
        std::unique_ptr<T[]> block(new (std::nothrow) T[Base::size()]);
        if (!block) throw "COneBasedArray::CopyToZeroBasedArray() error allocating memory";
        std::copy(Base::begin(), Base::end(), block.get());
        out = block.release();
    }

protected:
    // Zero-based offset of position i by rule 2.
    std::size_t Offset(int i) const {
        const int k = ConvertNegativeIndex(i);
        if (k < 1 || k > Count()) throw "Index out of range. Make sure that you pass a one based index!";
        return static_cast<std::size_t>(k - 1);
    }

    template <class R>
    R TakeRange(int nStartIdx, int nEndIdx) const {
        Internal_Take(nStartIdx, nEndIdx);
        return R(Base::begin() + (nStartIdx - 1), Base::begin() + nEndIdx);
    }
    template <class R>
    R* TakeNew(int nStartIdx, int nEndIdx) const {
        return new R(TakeRange<R>(nStartIdx, nEndIdx));
    }
    template <class R>
    R* TakeNew(int n) const {
        if (n > 0) return TakeNew<R>(1, n);
        if (n < 0) return TakeNew<R>(n, Count());
        return new R();
    }

private:
    void AssignChecked(int p, const COneBasedArray* other) {
        p = ConvertNegativeIndex(p);
        if (p == 0) throw "COneBasedArray::Assign() input out of range";
        if (other == nullptr) throw "COneBasedArray::Count() invalid pointer";
        if (static_cast<long long>(Count()) < static_cast<long long>(other->Count()) + p - 1)
            throw "COneBasedArray::Assign() input out of range";
        // Onto itself only p = 1 passes, which changes nothing.
        if (other != this) std::copy(other->begin(), other->end(), Base::begin() + (p - 1));
    }
};

template <class T>
class COneBasedNumericArray : public COneBasedArray<T> {
    static_assert(std::is_arithmetic_v<T>, "COneBasedNumericArray holds numbers");
    using Array = COneBasedArray<T>;
    using Vec = std::vector<T>;

public:
    using Array::Array;
    COneBasedNumericArray() = default;
    COneBasedNumericArray(const COneBasedNumericArray&) = default;
    COneBasedNumericArray(COneBasedNumericArray&&) = default;
    COneBasedNumericArray(const Array& a) : Array(a) {}
    COneBasedNumericArray(Array&& a) : Array(std::move(a)) {}
    COneBasedNumericArray(const Vec& v) : Array(v) {}
    COneBasedNumericArray(Vec&& v) : Array(std::move(v)) {}
    COneBasedNumericArray& operator=(const COneBasedNumericArray&) = default;
    COneBasedNumericArray& operator=(COneBasedNumericArray&&) = default;

    // Sub-arrays stay numeric.
    COneBasedNumericArray* Take(int n) const { return this->template TakeNew<COneBasedNumericArray>(n); }
    COneBasedNumericArray* Take(int nStartIdx, int nEndIdx) const {
        return this->template TakeNew<COneBasedNumericArray>(nStartIdx, nEndIdx);
    }
    COneBasedNumericArray TakeValue(int nStartIdx, int nEndIdx) const {
        return this->template TakeRange<COneBasedNumericArray>(nStartIdx, nEndIdx);
    }

    void MultiplyValue(T x) {
        for (T& e : *this) e = e * x;
    }
    // Ints: a zero divisor (or INT_MIN / -1) throws before anything changes.
    void DivideValue(T x) {
        if constexpr (std::is_integral_v<T>) {
            if (!this->empty() && x == 0) throw "COneBasedNumericArray::DivideValue() integer division by zero";
            if (x == -1 && std::find(this->begin(), this->end(), std::numeric_limits<T>::min()) != this->end())
                throw "COneBasedNumericArray::DivideValue() integer overflow";
        }
        for (T& e : *this) e = e / x;
    }
    void AddValue(T x) {
        for (T& e : *this) e = e + x;
    }
    void SubtractValue(T x) {
        for (T& e : *this) e = e - x;
    }

    // e^n by square-and-multiply (not std::pow: the result must be the
    // repeated product); n < 0 gives 1 / e^|n|, n = 0 gives 1.
    void PowValue(int n) {
        const unsigned m0 = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
        Vec result;
        result.reserve(this->size());
        for (const T& e : *this) {
            T r = PowerBySquaring(e, m0);
            if (n < 0) {
                if constexpr (std::is_integral_v<T>) {
                    if (r == 0) throw "COneBasedNumericArray::PowValue() integer division by zero";
                }
                r = static_cast<T>(1) / r;
            }
            result.push_back(r);
        }
        std::copy(result.begin(), result.end(), this->begin());
    }

    // Doubles follow the floating-point rules (negative: NaN). An int has no
    // NaN, so a negative int element throws before anything changes.
    void Sqrt() {
        if constexpr (std::is_integral_v<T>) {
            if (std::any_of(this->begin(), this->end(), [](T e) { return e < 0; }))
                throw "COneBasedNumericArray::Sqrt() negative element";
            for (T& e : *this) e = static_cast<T>(std::sqrt(static_cast<double>(e)));
        } else {
            for (T& e : *this) e = std::sqrt(e);
        }
    }
    // Doubles: 1/0 is infinity. Ints: a zero element throws before anything changes.
    void Reciprocal() {
        if constexpr (std::is_integral_v<T>) {
            if (std::find(this->begin(), this->end(), T(0)) != this->end())
                throw "COneBasedNumericArray::Reciprocal() integer division by zero";
        }
        for (T& e : *this) e = static_cast<T>(1) / e;
    }

    // Element-wise with v; counts that differ change nothing and throw nothing.
    void AddVector(const Array& v) { AddVector(&v); }
    void AddVector(const Array* v) {
        if (SameCount(v)) Combine(*v, [](T a, T b) { return a + b; });
    }
    void SubtractVector(const Array& v) { SubtractVector(&v); }
    void SubtractVector(const Array* v) {
        if (SameCount(v)) Combine(*v, [](T a, T b) { return a - b; });
    }
    void MultiplyVector(const Array& v) { MultiplyVector(&v); }
    void MultiplyVector(const Array* v) {
        if (SameCount(v)) Combine(*v, [](T a, T b) { return a * b; });
    }
    // Ints: a zero divisor (or INT_MIN / -1) throws before anything changes.
    void DivideVector(const Array& v) { DivideVector(&v); }
    void DivideVector(const Array* v) {
        if (!SameCount(v)) return;
        if constexpr (std::is_integral_v<T>) {
            for (std::size_t k = 0; k < this->size(); ++k) {
                const T d = v->Vec::operator[](k);
                if (d == 0) throw "COneBasedNumericArray::DivideVector() integer division by zero";
                if (d == -1 && Elem(k) == std::numeric_limits<T>::min())
                    throw "COneBasedNumericArray::DivideVector() integer overflow";
            }
        }
        Combine(*v, [](T a, T b) { return a / b; });
    }

    // Empty: minus infinity (ints: the lowest int). Only a strictly larger
    // element replaces the current one.
    T Max() const {
        if (this->empty()) return EmptyMax();
        T best = this->front();
        for (const T& e : *this)
            if (e > best) best = e;
        return best;
    }
    // Empty: plus infinity (ints: the highest int).
    T Min() const {
        if (this->empty()) return EmptyMin();
        T best = this->front();
        for (const T& e : *this)
            if (e < best) best = e;
        return best;
    }
    // Position of the first largest element; Count() when Count() < 2.
    int MaxIndex() const {
        if (this->Count() < 2) return this->Count();
        int best = 1;
        for (int k = 2; k <= this->Count(); ++k)
            if ((*this)[k] > (*this)[best]) best = k;
        return best;
    }
    // Added from the first element to the last.
    T Total() const {
        T sum = 0;
        for (const T& e : *this) sum = sum + e;
        return sum;
    }
    // Total() / Count() (integer division for ints); empty: 0.
    T Mean() const {
        if (this->empty()) return 0;
        return Total() / static_cast<T>(this->Count());
    }
    // Corrected two-pass sample variance, n - 1 in the denominator.
    T Variance() const {
        if (this->Count() < 2)
            throw "COneBasedNumericArray::Variance(argument): argument should have at least two elements.";
        const T m = Mean();
        T d = 0;
        T c = 0;
        for (const T& e : *this) {
            const T x = e - m;
            d = d + x * x;
            c = c + x;
        }
        const T n = static_cast<T>(this->Count());
        return (d - c * c / n) / (n - 1);
    }

    // New heap array of the distinct values, ascending, compared exactly
    // (of values that compare equal, such as 0 and -0, the first one met).
    COneBasedNumericArray* Union() const {
        const std::set<T> distinct(this->begin(), this->end());
        return new COneBasedNumericArray(distinct.begin(), distinct.end());
    }

    // Ascending positions k with pred(this[k], value); an empty pred throws
    // std::bad_function_call at the first element.
    COneBasedNumericArray<int> Position(T value, std::function<bool(T, T)> pred) const {
        COneBasedNumericArray<int> hits;
        for (int k = 1; k <= this->Count(); ++k)
            if (pred((*this)[k], value)) hits.AppendTo(k);
        return hits;
    }

    // copy = false: reversed in place, returns this; copy = true: a new heap
    // array in reverse order, this one unchanged.
    COneBasedNumericArray* Reverse(bool copy) {
        if (copy) return new COneBasedNumericArray(this->rbegin(), this->rend());
        std::reverse(this->begin(), this->end());
        return this;
    }

    // Element k (k >= 2) becomes a[k] - a[k-1] of the old values.
    void Differences() {
        for (int k = this->Count(); k >= 2; --k) (*this)[k] = (*this)[k] - (*this)[k - 1];
    }

    // Sum of this[k]·v[k], added in order.
    T DotProduct(const Array& v) const { return DotProduct(&v); }
    T DotProduct(const Array* v) const {
        if (v == nullptr) throw "COneBasedArray::Count() invalid pointer";
        if (v->Count() != this->Count())
            throw "COneBasedNumericArray::DotProduct() input tensors have incompatible shapes";
        return DotFrom(*v, 0);
    }
    // With the first n (n > 0) or the last |n| (n < 0) elements of v. Taking
    // them from v comes first, so |n| > v.Count() reports the index text even
    // when Count() != |n| as well.
    T DotProduct(int n, const Array& v) const { return DotProduct(n, &v); }
    T DotProduct(int n, const Array* v) const {
        if (v == nullptr) throw "COneBasedArray::Count() invalid pointer";
        const int vc = v->Count();
        if (n > vc || n < -vc) throw "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";
        const int len = n < 0 ? -n : n;
        if (this->Count() != len) throw "COneBasedNumericArray::DotProduct() input tensors have incompatible shapes";
        return DotFrom(*v, n < 0 ? static_cast<std::size_t>(vc - len) : 0);
    }
    // Row vector times matrix: element j = sum over i of this[i]·mx(i, j),
    // ascending i. Defined in OneBasedMatrix.h.
    COneBasedNumericArray* DotProduct(const COneBasedMatrix<T>& mx) const;
    // A null mx throws the matrix's IsEqualColumnSize() text.
    COneBasedNumericArray* DotProduct(const COneBasedMatrix<T>* mx) const;

private:
    static T EmptyMax() {
        if constexpr (std::numeric_limits<T>::has_infinity) return -std::numeric_limits<T>::infinity();
        return std::numeric_limits<T>::lowest();
    }
    static T EmptyMin() {
        if constexpr (std::numeric_limits<T>::has_infinity) return std::numeric_limits<T>::infinity();
        return std::numeric_limits<T>::max();
    }
    bool SameCount(const Array* v) const {
        if (v == nullptr) throw "COneBasedArray::Count() invalid pointer";
        return v->Count() == this->Count();
    }
    template <class Op>
    void Combine(const Array& v, Op op) {
        // Element by element, so v may be this array itself.
        for (std::size_t k = 0; k < this->size(); ++k) Elem(k) = op(Elem(k), v.Vec::operator[](k));
    }
    T& Elem(std::size_t k) { return this->Vec::operator[](k); }
    T DotFrom(const Array& v, std::size_t offset) const {
        T sum = 0;
        for (std::size_t k = 0; k < this->size(); ++k) sum = sum + this->Vec::operator[](k) * v.Vec::operator[](offset + k);
        return sum;
    }
};

namespace onebased_detail {
template <class T>
std::true_type ProbeArray(const COneBasedArray<T>*);
std::false_type ProbeArray(...);
template <class A>
using IsArray = decltype(ProbeArray(static_cast<std::remove_cv_t<A>*>(nullptr)));
}  // namespace onebased_detail

// Deletes a heap array (elements, then the object) and nulls the pointer; a
// null pointer is left alone.
template <class A, std::enable_if_t<onebased_detail::IsArray<A>::value, int> = 0>
void SafeDeleteArray(A*& p) {
    if (p != nullptr) {
        delete p;
        p = nullptr;
    }
}

// Checked(p).Member(...): throws the member's "invalid pointer" text when p
// is null, else calls p->Member(...). Works for const and non-const arrays,
// plain and numeric.
template <class A>
class CCheckedArray {
    using T = typename std::remove_cv_t<A>::value_type;
    using Array = COneBasedArray<T>;
    static constexpr bool kConst = std::is_const_v<A>;

public:
    explicit CCheckedArray(A* p) : m_p(p) {}

    A* Get() const { return m_p; }

    int Count() const { return Obj("COneBasedArray::Count() invalid pointer").Count(); }
    int UpperBound() const { return Obj("COneBasedArray::UpperBound() invalid pointer").UpperBound(); }
    int ConvertNegativeIndex(int i) const {
        return Obj("COneBasedArray::Count() invalid pointer").ConvertNegativeIndex(i);
    }
    decltype(auto) operator[](int i) const {
        return Obj(kConst ? "COneBasedArray::const operator[] () invalid pointer"
                          : "COneBasedArray::operator[] () invalid pointer")[i];
    }
    decltype(auto) At(int i) const {
        return Obj(kConst ? "COneBasedArray::const At() invalid pointer" : "COneBasedArray::At() invalid pointer").At(i);
    }
    void Internal_Take(int& nStartIdx, int& nEndIdx) const {
        Obj("COneBasedArray::Internal_Take(int nStartIdx, int nEndIdx) invalid pointer.").Internal_Take(nStartIdx, nEndIdx);
    }
    template <class X>
    void AppendTo(X&& x) const {
        Obj("COneBasedArray::AppendTo() invalid pointer").AppendTo(std::forward<X>(x));
    }
    void PrependTo(const T& x) const { Obj("COneBasedArray::PrependTo() invalid pointer").PrependTo(x); }
    void PadRight(int n, const T& x) const { Obj("COneBasedArray::PadRight() invalid pointer").PadRight(n, x); }
    void Join(const Array& other) const { Obj("COneBasedArray::Join() invalid pointer").Join(other); }
    void Drop(int n) const { Obj("COneBasedArray::Drop() invalid pointer").Drop(n); }
    auto Take(int n) const { return Obj("COneBasedArray::Count() invalid pointer").Take(n); }
    auto Take(int nStartIdx, int nEndIdx) const { return Obj(kTakeText).Take(nStartIdx, nEndIdx); }
    auto TakeValue(int nStartIdx, int nEndIdx) const { return Obj(kTakeText).TakeValue(nStartIdx, nEndIdx); }
    template <class Other>
    void Assign(int p, Other&& other) const {
        Obj("COneBasedArray::Assign() invalid pointer").Assign(p, std::forward<Other>(other));
    }
    template <class Compare>
    void Sort(Compare comp) const {
        Obj("COneBasedArray::Sort() invalid pointer").Sort(comp);
    }
    char16_t* ToString() const { return Obj("COneBasedArray::ToString() invalid pointer").ToString(); }
    double* ConvertArray(int& count) const { return Obj("COneBasedArray::ConvertArray() invalid pointer").ConvertArray(count); }
    void CopyToZeroBasedArray(T*& out) const {
        Obj("COneBasedArray::CopyToZeroBasedArray() invalid pointer").CopyToZeroBasedArray(out);
    }

    // Numeric members.
    void MultiplyValue(T x) const { Obj("COneBasedNumericArray::MultiplyValue() invalid pointer").MultiplyValue(x); }
    void DivideValue(T x) const { Obj("COneBasedNumericArray::DivideValue() invalid pointer").DivideValue(x); }
    void AddValue(T x) const { Obj("COneBasedNumericArray::AddValue() invalid pointer").AddValue(x); }
    void SubtractValue(T x) const { Obj("COneBasedNumericArray::SubtractValue() invalid pointer").SubtractValue(x); }
    void PowValue(int n) const { Obj("COneBasedNumericArray::PowValue() invalid pointer").PowValue(n); }
    void Sqrt() const { Obj("COneBasedNumericArray::Sqrt() invalid pointer").Sqrt(); }
    void Reciprocal() const { Obj("COneBasedNumericArray::Reciprocal() invalid pointer").Reciprocal(); }
    template <class V>
    void AddVector(V&& v) const {
        Obj("COneBasedNumericArray::AddVector() invalid pointer").AddVector(std::forward<V>(v));
    }
    template <class V>
    void SubtractVector(V&& v) const {
        Obj("COneBasedNumericArray::SubtractVector() invalid pointer").SubtractVector(std::forward<V>(v));
    }
    template <class V>
    void MultiplyVector(V&& v) const {
        Obj("COneBasedNumericArray::MultiplyVector() invalid pointer").MultiplyVector(std::forward<V>(v));
    }
    template <class V>
    void DivideVector(V&& v) const {
        Obj("COneBasedNumericArray::DivideVector() invalid pointer").DivideVector(std::forward<V>(v));
    }
    T Max() const { return Obj("COneBasedNumericArray::Max() invalid pointer").Max(); }
    T Min() const { return Obj("COneBasedNumericArray::Min() invalid pointer").Min(); }
    int MaxIndex() const { return Obj("COneBasedNumericArray::MaxIndex() invalid pointer").MaxIndex(); }
    T Total() const { return Obj("COneBasedNumericArray::Total() invalid pointer").Total(); }
    T Mean() const { return Obj("COneBasedNumericArray::Mean() invalid pointer").Mean(); }
    T Variance() const { return Obj("COneBasedNumericArray::Variance() invalid pointer").Variance(); }
    auto Union() const { return Obj("COneBasedNumericArray::Union() invalid pointer").Union(); }
    template <class Pred>
    auto Position(T value, Pred&& pred) const {
        return Obj("COneBasedNumericArray::Position() invalid pointer").Position(value, std::forward<Pred>(pred));
    }
    auto Reverse(bool copy) const { return Obj("COneBasedNumericArray::Reverse() invalid pointer").Reverse(copy); }
    void Differences() const { Obj("COneBasedNumericArray::Differences() invalid pointer").Differences(); }
    T DotProduct(const Array& v) const { return Obj(kDotText).DotProduct(v); }
    T DotProduct(const Array* v) const { return Obj(kDotText).DotProduct(v); }
    T DotProduct(int n, const Array& v) const { return Obj(kDotText).DotProduct(n, v); }
    T DotProduct(int n, const Array* v) const { return Obj(kDotText).DotProduct(n, v); }
    auto DotProduct(const COneBasedMatrix<T>& mx) const { return Obj(kDotMatrixText).DotProduct(mx); }
    auto DotProduct(const COneBasedMatrix<T>* mx) const { return Obj(kDotMatrixText).DotProduct(mx); }

private:
    static constexpr const char* kTakeText = "COneBasedArray::Internal_Take(int nStartIdx, int nEndIdx) invalid pointer.";
    static constexpr const char* kDotText = "COneBasedNumericArray::DotProduct() invalid pointer";
    static constexpr const char* kDotMatrixText =
        "COneBasedNumericArray::DotProduct(const COneBasedNumericMatrix<T>& mx) invalid pointer";

    A& Obj(const char* nullText) const {
        if (m_p == nullptr) throw nullText;
        return *m_p;
    }

    A* m_p;
};

template <class A, std::enable_if_t<onebased_detail::IsArray<A>::value, int> = 0>
CCheckedArray<A> Checked(A* p) {
    return CCheckedArray<A>(p);
}
