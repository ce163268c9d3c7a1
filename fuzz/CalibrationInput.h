// The inputs of the calibration targets as callers pass them (arrays with
// their counts, stored calibrations, settings), read from the fuzzer's bytes,
// and the agreement of a whole method with its calibration and sample steps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/MessageCheck.h"

namespace trel::fuzz {

// A pointer and a count as a caller passes them: the values, or (rarely) a
// null pointer with the count.
struct Passed {
    const double* values;
    int count;
};

inline Passed Pass(FuzzInput& in, const std::vector<double>& v, int count) {
    if (in.Below(16) == 0) return {nullptr, count};
    return {v.empty() ? nullptr : v.data(), count};
}

// One input array of a call: its count (negative ones included, then no
// values), its values in units of scale, and how it is passed.
struct Series {
    int count = 0;
    std::vector<double> values;
    Passed passed{nullptr, 0};

    void Read(FuzzInput& in, int count_, double scale) {
        count = count_;
        values = in.Values(count < 0 ? 0 : count, scale);
    }
    void PassFrom(FuzzInput& in) { passed = Pass(in, values, count); }
    const double* Data() const { return passed.values; }
    int Count() const { return passed.count; }
    // The export may read the values: a count of 0, or values behind it.
    bool Sound() const { return passed.count == 0 || (passed.count > 0 && passed.values != nullptr); }
};

// Flags: no bits, every debug bit, or any (bit 0, the test output, writes
// nothing without a path).
inline int Flags(FuzzInput& in) {
    switch (in.Below(3)) {
        case 0:
            return 0;
        case 1:
            return 0x7ffff;
        default:
            return in.Take<std::int32_t>();
    }
}

// The frame of every calibration target: the parameter catalogue loaded, the
// bytes, and one of the confidence levels (or a refused one) read first from
// them; the level after load (68) set again at the end.
class CalibrationCall {
public:
    CalibrationCall(const std::uint8_t* data, std::size_t size) : in(data, size) {
        UseParameterCatalogue();
        static const int kLevels[] = {68, 90, 95, 99, 50};
        const int level = kLevels[in.Below(5)];
        Require(SetConvidenceLevel(level) == (level != 50), "a confidence level accepted or refused wrongly");
    }
    ~CalibrationCall() { SetConvidenceLevel(68); }
    CalibrationCall(const CalibrationCall&) = delete;
    CalibrationCall& operator=(const CalibrationCall&) = delete;

    FuzzInput in;
};

// A model code: 1..7 mostly, sometimes one no method knows.
inline int Model(FuzzInput& in) { return in.Below(10) - 1; }

// Signals in one of two magnitudes, so that the fits see small and ordinary
// units alike.
inline double SignalScale(FuzzInput& in) { return in.Below(2) == 0 ? 1e-2 : 1e-6; }

// A small count or start-reading number as a caller may pass it: -4..11.
inline int SmallInt(FuzzInput& in) { return in.Below(16) - 4; }

// A stored calibration as a caller hands it back, sound or not: fit
// parameters, residual variance (-1: none) and a covariance table.
struct StoredCalibration {
    std::vector<double> fit;
    double varc = -1;
    int rows = 0;
    int columns = 0;
    bool noTable = false;
    std::vector<double> cells;
    std::vector<const double*> table;

    void Read(FuzzInput& in, double scale) {
        const int nfit = in.Count(6);
        fit = in.Values(nfit < 0 ? 0 : nfit, scale);
        fitCount = nfit;
        varc = in.Below(4) == 0 ? -1.0 : in.Value(1e-4);
        rows = in.Count(5);
        columns = in.Count(5);
        noTable = in.Below(4) == 0;
        cells = in.Values(rows > 0 && columns > 0 ? rows * columns : 0, 1e-4);
        for (int i = 0; i < (rows > 0 ? rows : 0); ++i)
            table.push_back(columns > 0 ? cells.data() + static_cast<std::size_t>(i) * columns : nullptr);
    }
    const double* Fit() const { return fit.empty() ? nullptr : fit.data(); }
    int FitCount() const { return fitCount; }
    const double* const* Table() const { return noTable || table.empty() ? nullptr : table.data(); }

private:
    int fitCount = 0;
};

// Bit-identical doubles (NaN equal to NaN).
inline bool Same(double a, double b) { return a == b || (a != a && b != b); }

inline void RequireSame(double a, double b, const char* what) { Require(Same(a, b), what); }

inline void RequireSame(const DefinedDouble* a, const DefinedDouble* b, const char* what) {
    Require(a->defined == b->defined && Same(a->value, b->value), what);
}

inline void RequireSame(const double* a, int na, const double* b, int nb, const char* what) {
    Require(na == nb, what);
    for (int i = 0; i < na; ++i) Require(Same(a[i], b[i]), what);
}

// Two lists of message numbers; a finding shows both.
inline void RequireSameNumbers(const std::vector<int>& a, const std::vector<int>& b, const char* what) {
    if (a == b) return;
    for (const std::vector<int>* list : {&a, &b}) {
        std::fprintf(stderr, "messages:");
        for (int number : *list) std::fprintf(stderr, " %d", number);
        std::fprintf(stderr, "\n");
    }
    Broken(what);
}

// The whole method and its steps end alike: the same aborted flag, and the
// whole method's messages are the calibration step's followed by the sample
// step's (by number, in order). The latter only with sound inputs: the whole
// method refuses an array it cannot read before it calculates anything,
// where the calibration step may have recorded warnings already.
template <class Whole, class Cal, class Smpl>
void RequireSameOutcome(const Whole* whole, const Cal* cal, const Smpl* smpl, bool soundInputs) {
    Require(whole->HasAborted() == smpl->HasAborted(), "the whole method and its steps disagree on aborting");
    if (!soundInputs) return;
    std::vector<int> steps = MessageNumbers(cal->GetMessages(), cal->GetMessagesNumber());
    const std::vector<int> sample = MessageNumbers(smpl->GetMessages(), smpl->GetMessagesNumber());
    steps.insert(steps.end(), sample.begin(), sample.end());
    RequireSameNumbers(MessageNumbers(whole->GetMessages(), whole->GetMessagesNumber()), steps,
                       "the whole method and its steps record other messages");
}

// A method whose calibration step stores what its sample step needs, and
// refuses linear interpolation (7), which cannot be stored: the sample step
// on the stored calibration (made by sampleStep, released by release) gives
// the whole method's result, and a failed calibration step fails the whole
// method too. soundInputs: see RequireSameOutcome.
template <class Whole, class Cal, class SampleStep, class Smpl>
void RequireStepsAgree(const Whole* whole, const Cal* cal, int model, bool soundInputs, SampleStep sampleStep,
                       void (*release)(Smpl**)) {
    if (model == 7) {
        Require(cal->HasAborted() != 0, "a linear interpolation stored");
        return;
    }
    if (cal->HasAborted() != 0) {
        Require(whole->HasAborted() != 0, "the whole method completed where its calibration step failed");
        return;
    }
    Smpl* smpl = sampleStep();
    RequireSound(*smpl);
    RequireSameOutcome(whole, cal, smpl, soundInputs);
    if (whole->HasAborted() == 0) {
        RequireSame(whole->GetRes(), smpl->GetRes(), "the steps give another concentration");
        RequireSame(whole->GetStd(), smpl->GetStd(), "the steps give another half-width");
        RequireSame(whole->GetR2(), cal->GetR2(), "the calibration step gives another R2");
        RequireSame(whole->GetFung(), whole->GetFungNumber(), cal->GetFung(), cal->GetFungNumber(),
                    "the calibration step gives another calibration function");
    }
    Release(smpl, release);
}

}  // namespace trel::fuzz
