// Reference LAPACK's error handler prints a line and ends the process with
// status 0. The test program replaces it (xerbla_ in lapack_guard.cpp) by one
// that records the call, so that a bad call shows as a failed test instead of
// a silently "passing" exit.
#pragma once
#include <string>

namespace lapack_guard {
int Calls();
std::string LastRoutine();
int LastParameter();
}  // namespace lapack_guard
