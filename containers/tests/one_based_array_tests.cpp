// One-based arrays: index rules and their texts, list operations, numeric
// members against closed forms, and the int division guards.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"
#include "containers/tests/one_based_test_support.h"

// Every member of the instances in use must compile.
template class COneBasedArray<double>;
// Implicit instantiation compiles a member of a class template only when something uses it; the
// explicit form also reaches members that no test calls.
template class COneBasedArray<int>;
template class COneBasedNumericArray<double>;
template class COneBasedNumericArray<int>;

namespace {

using namespace onebased_test;
using DArray = COneBasedNumericArray<double>;
using IArray = COneBasedNumericArray<int>;

// Has no operators at all, so tests that use it show that the plain array asks nothing of its
// elements beyond copying; ordering comes from the caller.
struct Record {
    int key;
    double value;
};

// ---------------------------------------------------------------- index rules

class OneBasedArrayThreeElements : public ::testing::Test {
protected:
    DArray a{10.0, 20.0, 30.0};
    // Names the same array through a const reference, so the tests can reach the const overloads.
    // It must be declared after a, which it binds to.
    const DArray& c = a;
};

struct IndexCase {
    int position;
    double value;         // element expected when text is empty
    std::string text;     // expected thrown text
};

// Positions 1 to 3 count from the front and -1 to -3 from the back, as count + position + 1: -2
// gives 3 - 2 + 1 = 2. Zero has a text of its own, apart from the one for positions out of range.
// INT_MIN is listed because negating it to compare magnitudes would overflow.
const IndexCase kIndexCases[] = {
    {1, 10.0, ""},
    {2, 20.0, ""},
    {3, 30.0, ""},
    {-1, 30.0, ""},
    {-2, 20.0, ""},
    {-3, 10.0, ""},
    {0, 0, kIndexText},
    {4, 0, kTakePositions},
    {-4, 0, kTakePositions},
    {INT_MAX, 0, kTakePositions},
    {INT_MIN, 0, kTakePositions},
};

TEST_F(OneBasedArrayThreeElements, EveryElementAccessFollowsTheIndexRules) {
    for (const IndexCase& k : kIndexCases) {
        SCOPED_TRACE("position " + std::to_string(k.position));
        // Operator and At, each in its const and non-const form, are separate functions and must
        // agree on value and text alike. They are wrapped in std::function so that one loop can
        // try them all.
        const std::vector<std::function<double()>> accessors = {
            [&] { return a[k.position]; },
            [&] { return c[k.position]; },
            [&] { return a.At(k.position); },
            [&] { return c.At(k.position); },
        };
        for (const auto& get : accessors) {
            if (k.text.empty()) {
                EXPECT_EQ(get(), k.value);
            } else {
                EXPECT_EQ(ThrownText(get), k.text);
            }
        }
    }
}

// Writing through the result must change the array itself: -1 sets the third element and 1 the
// first, while the middle one stays.
TEST_F(OneBasedArrayThreeElements, AccessReturnsAReferenceToTheElement) {
    a[-1] = 7.0;
    a.At(1) = 5.0;
    EXPECT_EQ(Values(a), (std::vector<double>{5.0, 20.0, 7.0}));
}

// Zero passes through unchanged, even for an empty array, so a caller that needs a real element
// has to refuse 0 itself, as the element accessors do. Positive positions are still checked
// against the count.
TEST(OneBasedArrayConvertNegativeIndex, ConvertsOnlyNegativePositions) {
    const DArray a{1, 2, 3};
    EXPECT_EQ(a.ConvertNegativeIndex(0), 0);
    EXPECT_EQ(a.ConvertNegativeIndex(3), 3);
    EXPECT_EQ(a.ConvertNegativeIndex(-1), 3);
    EXPECT_EQ(a.ConvertNegativeIndex(-3), 1);
    EXPECT_EQ(ThrownText([&] { a.ConvertNegativeIndex(4); }), kTakePositions);
    EXPECT_EQ(ThrownText([&] { a.ConvertNegativeIndex(-4); }), kTakePositions);

    const DArray empty;
    EXPECT_EQ(empty.ConvertNegativeIndex(0), 0);
    EXPECT_EQ(ThrownText([&] { empty.ConvertNegativeIndex(1); }), kTakePositions);
    EXPECT_EQ(ThrownText([&] { empty.ConvertNegativeIndex(-1); }), kTakePositions);
    EXPECT_EQ(ThrownText([&] { empty[1]; }), kTakePositions);
    EXPECT_EQ(empty.UpperBound(), 0);
}

// ------------------------------------------------------------------- Take/Drop

struct RangeCase {
    // Both ends may be negative and are included in the range. An empty text means that the call
    // succeeds and gives values; otherwise text is what it must throw.
    int start;
    int end;
    std::vector<double> values;
    std::string text;
};

// The order of the checks decides which text wins: each end is converted first, then both must be
// positive, then end may not be less than start - 1. So {1, 0} is refused although 0 = start - 1,
// while {2, 1} is an empty range, and {3, 1} fails because 1 < 2.
const RangeCase kRangeCases[] = {
    {1, 3, {10, 20, 30}, ""},
    {2, 1, {}, ""},               // end = start - 1: empty
    {1, 0, {}, kTakePrefix + " Start and(or) End indexes must be strictly positive."},
    {3, 1, {}, kTakePrefix + " nEndIdx < nStartIdx - 1."},
    {0, 2, {}, kTakePrefix + " Start and(or) End indexes must be strictly positive."},
    {2, 0, {}, kTakePrefix + " Start and(or) End indexes must be strictly positive."},
    {-2, -1, {20, 30}, ""},
    {-3, -3, {10}, ""},
    {2, -3, {}, ""},              // -3 is position 1 = start - 1
    {3, 3, {30}, ""},
    {4, 4, {}, kTakePositions},
    {1, 4, {}, kTakePositions},
    {-4, 1, {}, kTakePositions},
    {4, 0, {}, kTakePositions},   // the start is converted first
};

TEST_F(OneBasedArrayThreeElements, TakeRangeFollowsInternalTake) {
    for (const RangeCase& k : kRangeCases) {
        SCOPED_TRACE("Take(" + std::to_string(k.start) + ", " + std::to_string(k.end) + ")");
        if (k.text.empty()) {
            // Take hands over a new array that the caller must delete, while TakeValue returns one
            // by value; the two must agree.
            std::unique_ptr<DArray> heap(a.Take(k.start, k.end));
            EXPECT_EQ(Values(*heap), k.values);
            EXPECT_EQ(Values(a.TakeValue(k.start, k.end)), k.values);
        } else {
            // The delete matters only if Take fails to throw: the array it then returns is
            // released instead of leaking.
            EXPECT_EQ(ThrownText([&] { delete a.Take(k.start, k.end); }), k.text);
            EXPECT_EQ(ThrownText([&] { a.TakeValue(k.start, k.end); }), k.text);
        }
        // Runs after successes and failures alike, since taking a range must never change the
        // source.
        EXPECT_EQ(Values(a), (std::vector<double>{10, 20, 30}));
    }
}

// The arguments are in-out: -2 and -1 become 2 and 3. In the second call -1 would become 3, and 1
// < 3 - 1 throws, so the caller's variables must keep what they held before the call.
TEST_F(OneBasedArrayThreeElements, InternalTakeWritesBackOnlyChecksThatPassed) {
    int s = -2, e = -1;
    a.Internal_Take(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 3);
    s = -1;
    e = 1;  // end < start - 1 after conversion
    EXPECT_NE(ThrownText([&] { a.Internal_Take(s, e); }), kNoThrow);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(e, 1);
}

struct TakeCountCase {
    int n;
    std::vector<double> values;
    std::string text;
};

// A positive n takes from the front, a negative one from the back. More elements than there are is
// an error here, while Drop accepts such a count.
TEST_F(OneBasedArrayThreeElements, TakeCountTakesFromEitherEnd) {
    const TakeCountCase cases[] = {
        {0, {}, ""},
        {2, {10, 20}, ""},
        {-2, {20, 30}, ""},
        {3, {10, 20, 30}, ""},
        {-3, {10, 20, 30}, ""},
        {4, {}, kTakePositions},
        {-4, {}, kTakePositions},
        {INT_MIN, {}, kTakePositions},
    };
    for (const TakeCountCase& k : cases) {
        SCOPED_TRACE("Take(" + std::to_string(k.n) + ")");
        if (k.text.empty()) {
            std::unique_ptr<DArray> heap(a.Take(k.n));
            ASSERT_NE(heap, nullptr);
            EXPECT_EQ(Values(*heap), k.values);
        } else {
            EXPECT_EQ(ThrownText([&] { delete a.Take(k.n); }), k.text);
        }
    }
    const DArray empty;
    // Zero elements of an empty array still give a new, empty array and not a null pointer.
    std::unique_ptr<DArray> none(empty.Take(0));
    EXPECT_EQ(none->Count(), 0);
}

// Through a reference to the base type the result is declared as the base array, whereas Take on a
// numeric array gives a numeric one.
TEST_F(OneBasedArrayThreeElements, TakeOfTheBaseClassGivesThePlainArray) {
    const COneBasedArray<double>& base = a;
    std::unique_ptr<COneBasedArray<double>> heap(base.Take(-1));
    EXPECT_EQ(Values(*heap), (std::vector<double>{30}));
}

// Positive n removes from the front and negative n from the back. A magnitude of 3 or more empties
// the array without throwing, even at INT_MIN, whose magnitude does not fit in an int.
TEST(OneBasedArrayDrop, RemovesFromEitherEndAndEmptiesBeyondTheCount) {
    const struct {
        int n;
        std::vector<double> values;
    } cases[] = {
        {0, {1, 2, 3}}, {1, {2, 3}},  {2, {3}},  {-1, {1, 2}}, {-2, {1}}, {3, {}},
        {-3, {}},       {5, {}},      {-5, {}},  {INT_MIN, {}}, {INT_MAX, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("Drop(" + std::to_string(k.n) + ")");
        DArray a{1, 2, 3};
        a.Drop(k.n);
        EXPECT_EQ(Values(a), k.values);
    }
    DArray a{1, 2, 3};
    // Emptying must keep the storage, so that later appends can reuse it.
    const auto capacity = a.capacity();
    a.Drop(5);
    EXPECT_EQ(a.capacity(), capacity);
}

// ------------------------------------------------------ growing and assigning

TEST(OneBasedArrayGrowing, AppendPrependAndPad) {
    // Traced: {2}, then {1, 2}, then two nines are added at the end; a count of 0 adds nothing, so
    // the 5 never appears.
    DArray a;
    a.AppendTo(2);
    a.PrependTo(1);
    a.PadRight(2, 9);
    a.PadRight(0, 5);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 9, 9}));
}

// The arguments refer to elements inside the array. Shrinking asks for a full buffer, so that the
// next insertion has to reallocate while its argument still points into the old storage.
// Prepending also shifts the elements under the reference.
TEST(OneBasedArrayGrowing, ElementsOfTheArrayItselfMayBeAdded) {
    DArray a{1, 2, 3};
    a.shrink_to_fit();
    a.AppendTo(a[1]);
    a.shrink_to_fit();
    a.PrependTo(a[-1]);
    a.shrink_to_fit();
    a.PadRight(2, a[2]);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 1, 2, 3, 1, 1, 1}));
}

// The failure is a std::length_error, and it must come before any element is added.
TEST(OneBasedArrayGrowing, NegativePadCountThrowsAndAppendsNothing) {
    DArray a{1};
    EXPECT_THROW(a.PadRight(-1, 0.0), std::length_error);
    EXPECT_EQ(Values(a), (std::vector<double>{1}));
}

TEST(OneBasedArrayGrowing, JoinAppendsInOrder) {
    DArray a{1, 2};
    a.Join(DArray{3, 4});
    a.Join(DArray{});
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3, 4}));
}

// Joining an array to itself grows the storage it reads from: it must still
// append exactly the old elements (ASan reports a read of freed storage).
TEST(OneBasedArrayGrowing, JoinWithItselfDoublesTheArray) {
    // Covers nothing to copy, the smallest sizes and a longer list; shrinking before the join
    // makes growth of the storage likely.
    for (int n : {0, 1, 2, 7, 64}) {
        SCOPED_TRACE(n);
        IArray a;
        for (int k = 1; k <= n; ++k) a.AppendTo(k);
        a.shrink_to_fit();
        a.Join(a);
        ASSERT_EQ(a.Count(), 2 * n);
        for (int k = 1; k <= n; ++k) {
            EXPECT_EQ(a[k], k);
            EXPECT_EQ(a[n + k], k);
        }
    }
}

// The copy owns its elements, so the later write to a[1] does not reach b. Assigning through the
// reference makes source and target the same object, which must not be emptied before it is read.
TEST(OneBasedArrayAssignment, CopiesAndSelfAssignmentKeepsTheArray) {
    DArray a{1, 2, 3};
    DArray b;
    b = a;
    a[1] = 9;
    EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 3}));
    DArray& self = b;
    b = self;
    EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 3}));
}

// values is the array after the call and is checked for the throwing cases too, where it equals
// the start {1, 2, 3}.
struct AssignCase {
    int p;
    std::vector<double> source;
    std::vector<double> values;
    std::string text;
};

TEST(OneBasedArrayAssign, CopiesOverPositionsOrThrowsLeavingTheArray) {
    const std::string outOfRange = "COneBasedArray::Assign() input out of range";
    // The last position written is p + count - 1 and may not pass 3: two values at p = 3 would
    // need position 4. The position is converted before that check, so p = 4 throws the position
    // text even with nothing to copy, while 0 passes the conversion and fails the range check.
    const AssignCase cases[] = {
        {1, {7, 8}, {7, 8, 3}, ""},
        {2, {7, 8}, {1, 7, 8}, ""},
        {-2, {7, 8}, {1, 7, 8}, ""},
        {3, {7}, {1, 2, 7}, ""},
        {1, {}, {1, 2, 3}, ""},
        {3, {7, 8}, {1, 2, 3}, outOfRange},
        {1, {5, 6, 7, 8}, {1, 2, 3}, outOfRange},
        {0, {7}, {1, 2, 3}, outOfRange},
        {4, {}, {1, 2, 3}, kTakePositions},
        {-4, {7}, {1, 2, 3}, kTakePositions},
    };
    for (const AssignCase& k : cases) {
        SCOPED_TRACE("Assign(" + std::to_string(k.p) + ")");
        DArray a{1, 2, 3};
        const DArray source(k.source);
        EXPECT_EQ(ThrownText([&] { a.Assign(k.p, source); }), k.text.empty() ? kNoThrow : k.text);
        EXPECT_EQ(Values(a), k.values);
    }
}

TEST(OneBasedArrayAssign, NullSourceAndSelf) {
    DArray a{1, 2, 3};
    const DArray* none = nullptr;
    EXPECT_EQ(ThrownText([&] { a.Assign(1, none); }), kCountNull);
    // p = 0 is refused before the source is looked at.
    EXPECT_EQ(ThrownText([&] { a.Assign(0, none); }), "COneBasedArray::Assign() input out of range");
    // Source and target are the same elements at the same positions, so the values must survive.
    a.Assign(1, a);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3}));
}

TEST(OneBasedArraySort, UsesTheCallersOrderingOnRecords) {
    COneBasedArray<Record> records;
    for (int key : {3, 1, 2}) records.AppendTo(Record{key, key * 0.5});
    // Whole records move, not just their keys: the one with key 2 still carries its value 2 * 0.5
    // = 1.0.
    records.Sort([](const Record& x, const Record& y) { return x.key < y.key; });
    ASSERT_EQ(records.UpperBound(), 3);
    EXPECT_EQ(records[1].key, 1);
    EXPECT_EQ(records[-1].key, 3);
    EXPECT_EQ(records[2].value, 1.0);
}

// ---------------------------------------------------------------- plain blocks

TEST(OneBasedArrayBlocks, ConvertArrayGivesDoublesInOrder) {
    // Starts at -1 so that a count which was never written cannot pass as a result.
    int count = -1;
    // The temporary array is gone after this statement, so the block must be a separate copy. The
    // caller frees it with delete[].
    std::unique_ptr<double[]> block(IArray{4, -5, 6}.ConvertArray(count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(block[0], 4.0);
    EXPECT_EQ(block[1], -5.0);
    EXPECT_EQ(block[2], 6.0);

    count = -1;
    std::unique_ptr<double[]> none(DArray{}.ConvertArray(count));
    EXPECT_EQ(count, 0);
    // Even without elements there is a block to release; the empty case shows in the count, not in
    // a null pointer.
    EXPECT_NE(none, nullptr);
}

TEST(OneBasedArrayBlocks, CopyToZeroBasedArrayCopiesRecords) {
    COneBasedArray<Record> records;
    records.AppendTo(Record{1, 1.5});
    records.AppendTo(Record{2, 2.5});
    Record* out = nullptr;
    records.CopyToZeroBasedArray(out);
    // Takes ownership before the assertion, which leaves the test at once when it fails.
    std::unique_ptr<Record[]> owned(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[1].key, 2);
    EXPECT_EQ(out[1].value, 2.5);
}

// Doubles are written as the number text with its 16 digits, separated by a comma and a blank. An
// empty array gives empty text, not a pair of braces.
TEST(OneBasedArrayToString, BraceListOfNumberTexts) {
    EXPECT_EQ(Narrow(DArray{1, 2}.ToString()), "{1.000000000000000, 2.000000000000000}");
    EXPECT_EQ(Narrow(DArray{-0.5}.ToString()), "{-5.000000000000000e-001}");
    EXPECT_EQ(Narrow(DArray{}.ToString()), "");
    // Ints are written in plain decimal.
    EXPECT_EQ(Narrow(IArray{1, -20, 300}.ToString()), "{1, -20, 300}");
    EXPECT_EQ(Narrow(IArray{}.ToString()), "");
}

// ------------------------------------------------------------- null objects

TEST(OneBasedArrayNullObject, CheckedThrowsEachMembersText) {
    // Checked wraps a pointer and forwards member calls, so a null object leads to a thrown text
    // instead of undefined behaviour. The const pointer is needed because the const overloads of
    // the operator and At have texts of their own.
    DArray* p = nullptr;
    const DArray* cp = nullptr;
    const DArray v{1};
    const COneBasedMatrix<double> mx(1.0, 1);
    int s = 1, e = 1, count = 0;
    double* out = nullptr;
    const std::string dot = "COneBasedNumericArray::DotProduct() invalid pointer";
    // Texts mostly name the member called, but some come from a step inside it:
    // ConvertNegativeIndex and Take(n) report the count text, and Take(1, 1) the text of
    // Internal_Take.
    const struct {
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {[&] { Checked(p).Count(); }, kCountNull},
        {[&] { Checked(p).ConvertNegativeIndex(1); }, kCountNull},
        {[&] { Checked(p).Take(1); }, kCountNull},
        {[&] { Checked(p).UpperBound(); }, "COneBasedArray::UpperBound() invalid pointer"},
        {[&] { Checked(p)[1]; }, "COneBasedArray::operator[] () invalid pointer"},
        {[&] { Checked(cp)[1]; }, "COneBasedArray::const operator[] () invalid pointer"},
        {[&] { Checked(p).At(1); }, "COneBasedArray::At() invalid pointer"},
        {[&] { Checked(cp).At(1); }, "COneBasedArray::const At() invalid pointer"},
        {[&] { Checked(p).Internal_Take(s, e); }, kTakePrefix + " invalid pointer."},
        {[&] { Checked(p).Take(1, 1); }, kTakePrefix + " invalid pointer."},
        {[&] { Checked(p).AppendTo(1.0); }, "COneBasedArray::AppendTo() invalid pointer"},
        {[&] { Checked(p).PrependTo(1.0); }, "COneBasedArray::PrependTo() invalid pointer"},
        {[&] { Checked(p).PadRight(1, 1.0); }, "COneBasedArray::PadRight() invalid pointer"},
        {[&] { Checked(p).Join(v); }, "COneBasedArray::Join() invalid pointer"},
        {[&] { Checked(p).Drop(1); }, "COneBasedArray::Drop() invalid pointer"},
        {[&] { Checked(p).Assign(1, v); }, "COneBasedArray::Assign() invalid pointer"},
        {[&] { Checked(p).Sort(std::less<double>()); }, "COneBasedArray::Sort() invalid pointer"},
        {[&] { Checked(p).ToString(); }, "COneBasedArray::ToString() invalid pointer"},
        {[&] { Checked(p).ConvertArray(count); }, "COneBasedArray::ConvertArray() invalid pointer"},
        {[&] { Checked(p).CopyToZeroBasedArray(out); }, "COneBasedArray::CopyToZeroBasedArray() invalid pointer"},
        {[&] { Checked(p).MultiplyValue(1); }, "COneBasedNumericArray::MultiplyValue() invalid pointer"},
        {[&] { Checked(p).DivideValue(1); }, "COneBasedNumericArray::DivideValue() invalid pointer"},
        {[&] { Checked(p).AddValue(1); }, "COneBasedNumericArray::AddValue() invalid pointer"},
        {[&] { Checked(p).SubtractValue(1); }, "COneBasedNumericArray::SubtractValue() invalid pointer"},
        {[&] { Checked(p).PowValue(2); }, "COneBasedNumericArray::PowValue() invalid pointer"},
        {[&] { Checked(p).Sqrt(); }, "COneBasedNumericArray::Sqrt() invalid pointer"},
        {[&] { Checked(p).Reciprocal(); }, "COneBasedNumericArray::Reciprocal() invalid pointer"},
        {[&] { Checked(p).AddVector(v); }, "COneBasedNumericArray::AddVector() invalid pointer"},
        {[&] { Checked(p).SubtractVector(v); }, "COneBasedNumericArray::SubtractVector() invalid pointer"},
        {[&] { Checked(p).MultiplyVector(v); }, "COneBasedNumericArray::MultiplyVector() invalid pointer"},
        {[&] { Checked(p).DivideVector(v); }, "COneBasedNumericArray::DivideVector() invalid pointer"},
        {[&] { Checked(p).Max(); }, "COneBasedNumericArray::Max() invalid pointer"},
        {[&] { Checked(p).Min(); }, "COneBasedNumericArray::Min() invalid pointer"},
        {[&] { Checked(p).MaxIndex(); }, "COneBasedNumericArray::MaxIndex() invalid pointer"},
        {[&] { Checked(p).Total(); }, "COneBasedNumericArray::Total() invalid pointer"},
        {[&] { Checked(p).Mean(); }, "COneBasedNumericArray::Mean() invalid pointer"},
        {[&] { Checked(p).Variance(); }, "COneBasedNumericArray::Variance() invalid pointer"},
        {[&] { Checked(p).Union(); }, "COneBasedNumericArray::Union() invalid pointer"},
        {[&] { Checked(p).Position(1.0, std::equal_to<double>()); }, "COneBasedNumericArray::Position() invalid pointer"},
        {[&] { Checked(p).Reverse(false); }, "COneBasedNumericArray::Reverse() invalid pointer"},
        {[&] { Checked(p).Differences(); }, "COneBasedNumericArray::Differences() invalid pointer"},
        {[&] { Checked(p).DotProduct(v); }, dot},
        {[&] { Checked(p).DotProduct(1, v); }, dot},
        {[&] { Checked(p).DotProduct(mx); },
         "COneBasedNumericArray::DotProduct(const COneBasedNumericMatrix<T>& mx) invalid pointer"},
    };
    for (const auto& k : cases) EXPECT_EQ(ThrownText(k.call), k.text);

    // A present object is reached unchanged.
    DArray a{1, 2};
    // The assignment goes through to a itself, making it {1, 5}, hence the total 6.
    Checked(&a)[2] = 5;
    EXPECT_EQ(Checked(&a).Total(), 6);
    EXPECT_EQ(Checked(&a).Get(), &a);
}

TEST(OneBasedArrayNullObject, NullArgumentsThrowTheCountText) {
    DArray a{1, 2};
    const DArray* none = nullptr;
    const COneBasedMatrix<double>* noMatrix = nullptr;
    // Here the object exists and only the argument is null. Both operands are read for their
    // counts before any element changes, so a must still be {1, 2} at the end.
    const std::vector<std::function<void()>> calls = {
        [&] { a.AddVector(none); },      [&] { a.SubtractVector(none); }, [&] { a.MultiplyVector(none); },
        [&] { a.DivideVector(none); },   [&] { a.DotProduct(none); },     [&] { a.DotProduct(1, none); },
        [&] { Checked(&a).AddVector(none); },
    };
    for (const auto& call : calls) EXPECT_EQ(ThrownText(call), kCountNull);
    // A null matrix is noticed by the column size check, so the text carries that member's name
    // and not the count text.
    EXPECT_EQ(ThrownText([&] { delete a.DotProduct(noMatrix); }), "COneBasedMatrix::IsEqualColumnSize() invalid pointer");
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2}));
}

// Takes the pointer by reference and sets it to null, so a second call finds nothing to release.
// Despite its name it releases a single array object made with plain new.
TEST(OneBasedArrayNullObject, SafeDeleteArrayReleasesAndNulls) {
    DArray* p = new DArray{1, 2};
    SafeDeleteArray(p);
    EXPECT_EQ(p, nullptr);
    SafeDeleteArray(p);
    EXPECT_EQ(p, nullptr);
    COneBasedArray<Record>* records = new COneBasedArray<Record>();
    SafeDeleteArray(records);
    EXPECT_EQ(records, nullptr);
}

// ------------------------------------------------------------ numeric members

TEST(OneBasedArrayValueArithmetic, ScalarsApplyToEveryElement) {
    // Each step works on the result of the one before. The values are all exact in binary, so
    // comparing for equality is sound.
    DArray a{1, 2, 4};
    a.MultiplyValue(3);
    EXPECT_EQ(Values(a), (std::vector<double>{3, 6, 12}));
    a.DivideValue(2);
    EXPECT_EQ(Values(a), (std::vector<double>{1.5, 3, 6}));
    a.AddValue(0.5);
    EXPECT_EQ(Values(a), (std::vector<double>{2, 3.5, 6.5}));
    a.SubtractValue(2);
    EXPECT_EQ(Values(a), (std::vector<double>{0, 1.5, 4.5}));
}

// Division by zero is guarded for ints only: doubles give infinity with the sign of the element,
// and 0/0 as well as the root of -1 give NaN.
TEST(OneBasedArrayValueArithmetic, DoublesFollowFloatingPointRules) {
    DArray a{1, -1, 0};
    a.DivideValue(0);
    EXPECT_EQ(a[1], std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[2], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(a[3]));

    DArray b{4, -1, 0};
    b.Sqrt();
    EXPECT_EQ(b[1], 2);
    EXPECT_TRUE(std::isnan(b[2]));
    EXPECT_EQ(b[3], 0);

    DArray r{4, 0};
    r.Reciprocal();
    EXPECT_EQ(r[1], 0.25);
    EXPECT_EQ(r[2], std::numeric_limits<double>::infinity());
}

// An int division by zero (or INT_MIN / -1) would raise SIGFPE and end the
// host process: it throws a text naming the member, before anything changes.
TEST(OneBasedArrayIntDivision, DivisionFaultsThrowAndLeaveTheArray) {
    // In most rows the element that causes the fault is not the first, so a check made during the
    // pass would be caught: {3, 0, 2} would already have turned its 3 into 1/3 = 0 before meeting
    // the zero.
    const struct {
        std::vector<int> values;
        std::function<void(IArray&)> call;
        std::string text;
    } cases[] = {
        {{1, 2}, [](IArray& a) { a.DivideValue(0); }, "COneBasedNumericArray::DivideValue() integer division by zero"},
        {{1, INT_MIN}, [](IArray& a) { a.DivideValue(-1); }, "COneBasedNumericArray::DivideValue() integer overflow"},
        {{3, 0, 2}, [](IArray& a) { a.Reciprocal(); }, "COneBasedNumericArray::Reciprocal() integer division by zero"},
        {{4, 6}, [](IArray& a) { a.DivideVector(IArray{2, 0}); },
         "COneBasedNumericArray::DivideVector() integer division by zero"},
        {{4, INT_MIN}, [](IArray& a) { a.DivideVector(IArray{2, -1}); },
         "COneBasedNumericArray::DivideVector() integer overflow"},
        {{2, 0}, [](IArray& a) { a.PowValue(-1); }, "COneBasedNumericArray::PowValue() integer division by zero"},
        {{4, -1}, [](IArray& a) { a.Sqrt(); }, "COneBasedNumericArray::Sqrt() negative element"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        IArray a(k.values);
        EXPECT_EQ(ThrownText([&] { k.call(a); }), k.text);
        EXPECT_EQ(Values(a), k.values);
    }
}

// Int quotients are cut toward zero, so -7 / 2 is -3 and the reciprocal of 2 is 0.
TEST(OneBasedArrayIntDivision, SafeDivisionsStillWork) {
    IArray empty;
    empty.DivideValue(0);  // nothing to divide
    empty.Reciprocal();
    EXPECT_EQ(empty.Count(), 0);

    IArray a{7, -7, INT_MIN};
    a.DivideValue(2);
    EXPECT_EQ(Values(a), (std::vector<int>{3, -3, INT_MIN / 2}));

    IArray r{1, -1, 2};
    r.Reciprocal();
    EXPECT_EQ(Values(r), (std::vector<int>{1, -1, 0}));

    // A negative power is the reciprocal of the positive one in int arithmetic: 2 gives 1 / 4 = 0,
    // while 1 and -1 both give 1.
    IArray p{1, -1, 2};
    p.PowValue(-2);
    EXPECT_EQ(Values(p), (std::vector<int>{1, 1, 0}));

    IArray d{9, 8};
    // The counts are compared before the divisors are examined, so this zero divisor does not
    // throw.
    d.DivideVector(IArray{0});  // counts differ: nothing happens
    d.DivideVector(IArray{3, -2});
    EXPECT_EQ(Values(d), (std::vector<int>{3, -4}));

    // The root is cut to an int: 15 gives 3.87... and so 3.
    IArray s{16, 15};
    s.Sqrt();
    EXPECT_EQ(Values(s), (std::vector<int>{4, 3}));
}

struct PowCase {
    double base;
    int n;
    double expected;
};

// Square-and-multiply: for n = 23 (binary 10111) the product is
// 10 · 10^2 · 10^4 · 10^16, each factor a square of the one before.
TEST(OneBasedArrayPowValue, IsTheSquareAndMultiplyProduct) {
    volatile double ten = 10;  // keep the compiler from folding the reference
    const double b1 = ten, b2 = b1 * b1, b4 = b2 * b2, b8 = b4 * b4, b16 = b8 * b8;
    // 23 = 1 + 2 + 4 + 16, multiplied from the lowest bit up. b8 is only a step on the way to b16,
    // because its bit is 0. The grouping is part of the expectation, since another order may round
    // differently.
    const double p23 = ((b1 * b2) * b4) * b16;
    // A negative n inverts the finished product once: 10^-23 is 1 / p23, not a product of tenths.
    // The magnitude of INT_MIN is 2^31, which does not fit in an int; it is even, so -1 gives 1,
    // and 2 overflows to infinity, whose reciprocal is 0.
    const PowCase cases[] = {
        {10, 23, p23},
        {10, -23, 1.0 / p23},
        {2, -2, 0.25},
        {0, 0, 1},
        {5, 0, 1},
        {3, 5, 243},
        {-2, 3, -8},
        {-2, 4, 16},
        {0, -1, std::numeric_limits<double>::infinity()},
        {1.5, 2, 2.25},
        {-1, INT_MIN, 1},
        {2, INT_MIN, 0},
    };
    for (const PowCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.base) + "^" + std::to_string(k.n));
        DArray a{k.base};
        a.PowValue(k.n);
        EXPECT_EQ(a[1], k.expected);
    }
    // The repeated product is not the correctly rounded power.
    EXPECT_NE(p23, std::pow(static_cast<double>(ten), 23.0));
}

// Zero to the power zero counts as 1 as well, so the result does not depend on the elements.
TEST(OneBasedArrayPowValue, ZeroPowerMakesEveryElementOne) {
    DArray a{0, -3, 0.1};
    a.PowValue(0);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 1, 1}));
}

// Traced: {2, 3, 4}, then {4, 9, 16}, then {3, 8, 15}, and the division brings back {1, 2, 3}.
TEST(OneBasedArrayVectorArithmetic, ElementWiseAndCountMismatchChangesNothing) {
    DArray a{1, 2, 3};
    a.AddVector(DArray{1, 1, 1});
    a.MultiplyVector(DArray{2, 3, 4});
    a.SubtractVector(DArray{1, 1, 1});
    a.DivideVector(DArray{3, 4, 5});
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3}));

    // A different count makes these four members do nothing, without an error, whereas DotProduct
    // throws in that case. A caller that must know has to compare the counts first.
    DArray four{1, 1, 1, 1};
    a.AddVector(four);
    a.SubtractVector(four);
    a.MultiplyVector(four);
    a.DivideVector(four);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Values(four), (std::vector<double>{1, 1, 1, 1}));

    // The operand is the array being changed; each element is added to itself once, which doubles
    // it.
    a.AddVector(a);
    EXPECT_EQ(Values(a), (std::vector<double>{2, 4, 6}));
}

// ------------------------------------------------------------------ statistics

TEST(OneBasedArrayStatistics, EmptyArrays) {
    // The extremes of nothing are the values that any element would replace, so they can start a
    // running maximum or minimum. The mean is 0 rather than the NaN that 0/0 would give.
    const DArray empty;
    EXPECT_EQ(empty.Max(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(empty.Min(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(empty.MaxIndex(), 0);
    EXPECT_EQ(empty.Total(), 0);
    EXPECT_EQ(empty.Mean(), 0);
    // Ints have no infinity: the extreme ints.
    EXPECT_EQ((IArray{}.Max()), INT_MIN);
    EXPECT_EQ((IArray{}.Min()), INT_MAX);
}

TEST(OneBasedArrayStatistics, ExtremesAndTheirPosition) {
    const struct {
        std::vector<double> values;
        double max, min;
        // One-based, and the first of equal maxima counts: {5, 7, 7} gives 2.
        int maxIndex;
    } cases[] = {
        {{5, 7, 7}, 7, 5, 2},
        {{4}, 4, 4, 1},
        {{-1, -3, -2}, -1, -3, 1},
        {{2, 9, 1, 9, 0}, 9, 0, 2},
    };
    for (const auto& k : cases) {
        const DArray a(k.values);
        EXPECT_EQ(a.Max(), k.max);
        EXPECT_EQ(a.Min(), k.min);
        EXPECT_EQ(a.MaxIndex(), k.maxIndex);
    }
}

TEST(OneBasedArrayStatistics, TotalAddsFromFirstToLast) {
    // (1e16 + 1) + 1 loses both ones; any other order would keep them.
    const DArray a{1e16, 1, 1};
    // Doubles near 1e16 lie 2 apart, so each added 1 is a tie that rounds back to 1e16. With the
    // ones first, their sum 2 is large enough to count.
    EXPECT_EQ(a.Total(), 1e16);
    EXPECT_EQ((DArray{1, 1, 1e16}.Total()), 1e16 + 2);
    EXPECT_EQ((DArray{1, 2, 3, 6}.Mean()), 3);
}

// Sample variance of the arithmetic sequence a + k·d (k = 1..n):
// d²·n(n+1)/12.
TEST(OneBasedArrayVariance, MatchesTheClosedFormOfArithmeticSequences) {
    // Shifting the data must not change the variance, so the expected value has no offset in it.
    // For step 1 and n = 4 it is 4 * 5 / 12 = 1.666..., the same as the literal case after the
    // loops.
    for (double offset : {0.0, -3.0, 1000.0}) {
        for (double step : {1.0, 0.5, 4.0}) {
            for (int n = 2; n <= 40; ++n) {
                DArray a;
                for (int k = 1; k <= n; ++k) a.AppendTo(offset + k * step);
                EXPECT_EQ(a.Variance(), step * step * (n * (n + 1.0)) / 12.0)
                    << "offset " << offset << " step " << step << " n " << n;
            }
        }
    }
    EXPECT_EQ((DArray{1, 2, 3, 4}.Variance()), 1.6666666666666667);
}

// Constant data has variance 0 even when the mean is not exactly the value:
// the correction term of the two-pass formula removes the rounding of the mean.
TEST(OneBasedArrayVariance, ConstantDataGivesZero) {
    // None of these values is exact in binary, so the sum divided by n can miss x by a rounding
    // error.
    for (double x : {0.1, 0.7, 1.1, 3.3}) {
        for (int n : {3, 6, 7, 10}) {
            // Parentheses select the constructor that takes a count and a value; braces would make
            // a list of two elements.
            const DArray a(static_cast<std::size_t>(n), x);
            EXPECT_EQ(a.Variance(), 0.0) << x << " x " << n;
        }
    }
}

// The sample variance divides by n - 1, which is 0 for one element, so this throws instead of
// giving NaN, even for doubles.
TEST(OneBasedArrayVariance, NeedsTwoElements) {
    const std::string text = "COneBasedNumericArray::Variance(argument): argument should have at least two elements.";
    EXPECT_EQ(ThrownText([] { DArray{1}.Variance(); }), text);
    EXPECT_EQ(ThrownText([] { DArray{}.Variance(); }), text);
}

// ---------------------------------------------------- sets, search and order

TEST(OneBasedArrayUnion, DistinctValuesAscending) {
    // The result is a new array that the caller owns, sorted whatever the order of the input.
    std::unique_ptr<DArray> u(DArray{3, 1, 3, 2}.Union());
    EXPECT_EQ(Values(*u), (std::vector<double>{1, 2, 3}));
    std::unique_ptr<DArray> none(DArray{}.Union());
    EXPECT_EQ(none->Count(), 0);

    // 0 and -0 compare equal: the first one met stays.
    std::unique_ptr<DArray> zeros(DArray{-0.0, 1, 0.0}.Union());
    ASSERT_EQ(zeros->Count(), 2);
    // The sign bit has to be asked for, since an equality check cannot tell -0 from 0.
    EXPECT_TRUE(std::signbit((*zeros)[1]));

    // Against sort + unique over a longer list with repeats.
    IArray many;
    // 37 and 23 share no factor, so the remainders run through all 23 values, giving -11 to 11 in
    // scattered order, each eight or nine times.
    for (int k = 0; k < 200; ++k) many.AppendTo((k * 37) % 23 - 11);
    std::vector<int> expected = Values(many);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::unique_ptr<IArray> u2(many.Union());
    EXPECT_EQ(Values(*u2), expected);
}

// The results are one-based positions in an int array, whatever the element type. With greater and
// 4 the elements 5 and 7 match, at positions 2 and 4.
TEST(OneBasedArrayPosition, AllMatchingPositionsInOrder) {
    const DArray a{2, 5, 2, 7, 2};
    EXPECT_EQ(Values(a.Position(2, std::equal_to<double>())), (std::vector<int>{1, 3, 5}));
    // The predicate is called as pred(element, value).
    EXPECT_EQ(Values(a.Position(4, std::greater<double>())), (std::vector<int>{2, 4}));
    EXPECT_EQ(a.Position(9, std::equal_to<double>()).Count(), 0);
    EXPECT_EQ(DArray{}.Position(1, std::equal_to<double>()).Count(), 0);

    // An empty std::function throws only when it is called. An array without elements never calls
    // it, so that search succeeds with no positions.
    const std::function<bool(double, double)> none;
    EXPECT_THROW(a.Position(1, none), std::bad_function_call);
    EXPECT_EQ(DArray{}.Position(1, none).Count(), 0);
}

TEST(OneBasedArrayReverse, InPlaceOrAsCopy) {
    DArray a{1, 2, 3};
    std::unique_ptr<DArray> copy(a.Reverse(true));
    EXPECT_EQ(Values(*copy), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3}));
    // In place, the return value is the array itself and must not be deleted; only the copy made
    // with true belongs to the caller.
    EXPECT_EQ(a.Reverse(false), &a);
    EXPECT_EQ(Values(a), (std::vector<double>{3, 2, 1}));
}

// Differences of the squares k² are 2k - 1; element 1 keeps its value.
TEST(OneBasedArrayDifferences, OfSquaresAreTheOddNumbers) {
    DArray a;
    for (int k = 1; k <= 20; ++k) a.AppendTo(k * k);
    // Works in place, so each step needs the old value of its left neighbour: for 1, 4, 9 a pass
    // reading the changed one would give 9 - 3 = 6 instead of 5.
    a.Differences();
    ASSERT_EQ(a.Count(), 20);
    EXPECT_EQ(a[1], 1);
    for (int k = 2; k <= 20; ++k) EXPECT_EQ(a[k], 2 * k - 1) << k;

    // A single element has no neighbour to subtract and stays as it is.
    DArray one{5};
    one.Differences();
    EXPECT_EQ(Values(one), (std::vector<double>{5}));
}

// ----------------------------------------------------------------- dot product

TEST(OneBasedArrayDotProduct, WholeVectors) {
    // 4 + 10 + 18 = 32. Two empty arrays have equal counts and give the empty sum 0, while unequal
    // counts throw.
    EXPECT_EQ((DArray{1, 2, 3}.DotProduct(DArray{4, 5, 6})), 32);
    EXPECT_EQ((DArray{}.DotProduct(DArray{})), 0);
    EXPECT_EQ(ThrownText([] { DArray{1, 2}.DotProduct(DArray{1}); }), kIncompatible);
    EXPECT_EQ((IArray{1, 2}.DotProduct(IArray{3, 4})), 11);
}

// n selects the part of v to multiply with: the first n elements, or the last |n| when n is
// negative. self must have exactly |n| elements.
struct DotPartCase {
    std::vector<double> self;
    int n;
    double value;
    std::string text;
};

// When both |n| > v.Count() and Count() != |n| hold, the index text of taking
// the elements from v wins.
TEST(OneBasedArrayDotProduct, WithTheFirstOrLastElementsOfV) {
    const DArray v{1, 2, 3};
    // With n = -2 the last two elements of v are used in their own order, so 10 meets 2 and 100
    // meets 3: 20 + 300 = 320. A lone element with n = 0 is a count mismatch, not an empty sum.
    const DotPartCase cases[] = {
        {{10, 100}, -2, 10 * 2 + 100 * 3, ""},
        {{10, 100}, 2, 10 * 1 + 100 * 2, ""},
        {{10, 100, 1000}, 3, 3210, ""},
        {{10, 100, 1000}, -3, 3210, ""},
        {{}, 0, 0, ""},
        {{10}, 0, 0, kIncompatible},
        {{10, 100}, 3, 0, kIncompatible},
        {{10, 100}, -1, 0, kIncompatible},
        {{10, 100}, 4, 0, kTakePositions},
        {{10, 100}, -4, 0, kTakePositions},
        {{10, 100}, INT_MIN, 0, kTakePositions},
    };
    for (const DotPartCase& k : cases) {
        SCOPED_TRACE("n = " + std::to_string(k.n));
        const DArray self(k.self);
        if (k.text.empty()) {
            EXPECT_EQ(self.DotProduct(k.n, v), k.value);
        } else {
            EXPECT_EQ(ThrownText([&] { self.DotProduct(k.n, v); }), k.text);
        }
    }
}

}  // namespace
