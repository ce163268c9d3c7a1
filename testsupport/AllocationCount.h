// Counts the allocations of the calling thread through operator new, so a
// test can show that a routine allocates nothing (or nothing per point);
// keeps the largest one (a refusal made before a large array is allocated);
// and makes them fail on request, so a test can show what a routine does when
// memory runs out at any of its allocations.
//
// The header replaces the global operator new and delete: include it in
// exactly one source file of a test program.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

namespace trel::testing {

inline thread_local long allocationCount = 0;
inline thread_local std::size_t largestAllocation = 0;

// While not negative: the number of allocations of this thread that still
// succeed; the ones after them fail (std::bad_alloc, or null from the nothrow
// forms): failingAllocations of them, or every later one while that is
// negative.
inline thread_local long allocationsBeforeFailure = -1;
inline thread_local long failingAllocations = -1;

inline bool NextAllocationFails() noexcept {
    if (allocationsBeforeFailure < 0) return false;
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
        return false;
    }
    if (failingAllocations == 0) {
        allocationsBeforeFailure = -1;
        return false;
    }
    if (failingAllocations > 0) --failingAllocations;
    return true;
}

// Allocations made by f on this thread.
template <class F>
long AllocationsOf(F&& f) {
    const long before = allocationCount;
    f();
    return allocationCount - before;
}

// The size in bytes of the largest single allocation f made on this thread.
template <class F>
std::size_t LargestAllocationOf(F&& f) {
    const std::size_t before = largestAllocation;
    largestAllocation = 0;
    f();
    const std::size_t largest = largestAllocation;
    if (before > largestAllocation) largestAllocation = before;
    return largest;
}

}  // namespace trel::testing

void* operator new(std::size_t size) {
    ++trel::testing::allocationCount;
    if (size > trel::testing::largestAllocation) trel::testing::largestAllocation = size;
    if (trel::testing::NextAllocationFails()) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++trel::testing::allocationCount;
    if (size > trel::testing::largestAllocation) trel::testing::largestAllocation = size;
    if (trel::testing::NextAllocationFails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Out of line: inlined, the compiler would see free() release what it takes
// for a block of the (not inlined) operator new, and warn.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
