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

// DoEval: any technique; then one technique each.
int DoEvalTarget(const std::uint8_t* data, std::size_t size);
int DoCVSTarget(const std::uint8_t* data, std::size_t size);
int DoCPVSTarget(const std::uint8_t* data, std::size_t size);
int DoCPTarget(const std::uint8_t* data, std::size_t size);
int DoAC2Target(const std::uint8_t* data, std::size_t size);
int DoDCTarget(const std::uint8_t* data, std::size_t size);
int DoPSATarget(const std::uint8_t* data, std::size_t size);
int DoSmoothTarget(const std::uint8_t* data, std::size_t size);

// A whole calibration method, also compared with its calibration step then
// its sample step; a sample step alone on stored calibrations.
int CalibrationCurveTarget(const std::uint8_t* data, std::size_t size);
int CalibrationCurveSmplTarget(const std::uint8_t* data, std::size_t size);
int StandardAdditionTarget(const std::uint8_t* data, std::size_t size);
int LATTarget(const std::uint8_t* data, std::size_t size);
int InternalStandardTarget(const std::uint8_t* data, std::size_t size);
int InternalStandardSmplTarget(const std::uint8_t* data, std::size_t size);
int ResponseCurveTarget(const std::uint8_t* data, std::size_t size);
int ResponseCurveSmplTarget(const std::uint8_t* data, std::size_t size);
int DilutionTitrationTarget(const std::uint8_t* data, std::size_t size);
int DilutionTitrationSmplTarget(const std::uint8_t* data, std::size_t size);

int InitMessagesTarget(const std::uint8_t* data, std::size_t size);
int CompareDoubleTarget(const std::uint8_t* data, std::size_t size);

}  // namespace trel::fuzz
