// The fuzz targets: each reads one call (or a few related calls) from the
// fuzzer's bytes, makes it through the exports, checks the invariants of the
// result and releases it. libFuzzer runs them through LLVMFuzzerTestOneInput
// (one generated entry per target), and the ordinary test suite replays the
// committed seeds through the same functions. The list of targets is
// fuzz/targets.txt.
#pragma once
#include <cstddef>
#include <cstdint>

namespace trel::fuzz {

int DoEvalTarget(const std::uint8_t* data, std::size_t size);
int DoSmoothTarget(const std::uint8_t* data, std::size_t size);
int CalibrationCurveTarget(const std::uint8_t* data, std::size_t size);
int CalibrationCurveSmplTarget(const std::uint8_t* data, std::size_t size);
int InitMessagesTarget(const std::uint8_t* data, std::size_t size);
int CompareDoubleTarget(const std::uint8_t* data, std::size_t size);

}  // namespace trel::fuzz
