// Counts the allocations of the calling thread through operator new, so a
// test can show that a routine allocates nothing (or nothing per point), and
// keeps the largest one (a refusal made before a large array is allocated).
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
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++trel::testing::allocationCount;
    if (size > trel::testing::largestAllocation) trel::testing::largestAllocation = size;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Not inlined: gcc would otherwise see a pointer from the (out-of-line)
// operator new handed to free and warn about a mismatched pair.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
