#include "lapack_guard.h"

#include <cstddef>
#include <string>

namespace {
int g_calls = 0;
std::string g_lastRoutine;
int g_lastParameter = 0;
}  // namespace

// Interposes on LAPACK's own xerbla_ (the executable's definition wins for the
// shared liblapack). LAPACK returns with INFO < 0 after it.
extern "C" __attribute__((visibility("default"))) void xerbla_(const char* routine, const int* parameter,
                                                              std::size_t routineLength) {
    ++g_calls;
    g_lastRoutine.assign(routine, routineLength);
    while (!g_lastRoutine.empty() && g_lastRoutine.back() == ' ') g_lastRoutine.pop_back();
    g_lastParameter = *parameter;
}

namespace lapack_guard {
int Calls() { return g_calls; }
std::string LastRoutine() { return g_lastRoutine; }
int LastParameter() { return g_lastParameter; }
}  // namespace lapack_guard

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Reference LAPACK's handler ends the process with status 0, which a test
// runner takes for success. Once the tests run, any exit before they have all
// finished becomes a failure.
bool g_testsFinished = false;

void FailPrematureExit() {
    if (!g_testsFinished) {
        std::fputs("process ended before the tests finished\n", stderr);
        std::fflush(stderr);
        _exit(1);
    }
}

class PrematureExitGuard : public ::testing::Environment {
public:
    void SetUp() override { std::atexit(&FailPrematureExit); }
    void TearDown() override {
        g_testsFinished = true;
        // Every test, not only those of the solvers, must keep its calls away
        // from the handler (the guard's own test calls it in a child process).
        EXPECT_EQ(g_calls, 0) << "LAPACK's error handler was reached from " << g_lastRoutine << " (parameter "
                              << g_lastParameter << ")";
    }
};

[[maybe_unused]] ::testing::Environment* const g_exitGuard =
    ::testing::AddGlobalTestEnvironment(new PrematureExitGuard);

}  // namespace
