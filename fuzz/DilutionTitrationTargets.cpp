// DilutionTitration, with its calibration and sample steps on the same
// input, and DilutionTitrationSmpl on stored standard results read from the
// bytes.
#include <cstdint>

#include "calibration/TrelCalibration.h"
#include "fuzz/CalibrationInput.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

namespace {

// One titration curve: signals, added volumes (usually one per signal), the
// initial volume, the relative start level and the model.
struct Titration {
    Series q, vadd;
    double vvms = 0;
    double start = 0;
    int model = 0;

    void Read(FuzzInput& in, double scale) {
        const int n = in.Count(14);
        const int nv = in.Below(4) == 0 ? in.Count(14) : n;
        q.Read(in, n, scale);
        vadd.Read(in, nv, 1e-3);
        vvms = in.Value(1e-2);
        start = in.Value(1e-3);
        model = Model(in);
    }
    void PassFrom(FuzzInput& in) {
        q.PassFrom(in);
        vadd.PassFrom(in);
    }
};

}  // namespace

int DilutionTitrationTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const double scale = SignalScale(in);
    Titration standard, sample;
    standard.Read(in, scale);
    sample.Read(in, scale);
    const double eval = in.Value(1e-3);
    const double cstd = in.Value(1e-2);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    standard.PassFrom(in);
    sample.PassFrom(in);

    DilutionTitrationResult* whole = DilutionTitration(
        standard.q.Data(), standard.q.Count(), sample.q.Data(), sample.q.Count(), standard.vadd.Data(),
        standard.vadd.Count(), sample.vadd.Data(), sample.vadd.Count(), standard.start, sample.start, eval,
        standard.vvms, sample.vvms, cstd, standard.model, sample.model, weighted, flags);
    RequireSound(*whole);

    // Every model, linear interpolation too, is a standard result that can be
    // stored: the sample step from it is the whole method's second half.
    DilutionTitrationCalResult* cal =
        DilutionTitrationCal(standard.q.Data(), standard.q.Count(), standard.vadd.Data(), standard.vadd.Count(),
                             standard.start, eval, cstd, standard.vvms, standard.model, weighted, flags);
    RequireSound(*cal);
    if (cal->HasAborted() != 0) {
        Require(whole->HasAborted() != 0, "the whole method completed where its calibration step failed");
        // The whole method fails as the standard curve does, unless it
        // refused the sample's arrays first.
        if (sample.q.Sound() && sample.q.Count() > 0 && sample.vadd.Sound())
            RequireSameNumbers(MessageNumbers(whole->GetMessages(), whole->GetMessagesNumber()),
                               MessageNumbers(cal->GetMessages(), cal->GetMessagesNumber()),
                               "the whole method and its calibration step fail with other messages");
    } else {
        DilutionTitrationSmplResult* smpl = DilutionTitrationSmpl(
            sample.q.Data(), sample.q.Count(), sample.vadd.Data(), sample.vadd.Count(), sample.vvms, sample.start,
            eval, cal->GetVstd(), cal->GetVstdvar(), cstd, cal->GetLencal(), sample.model, weighted, flags);
        RequireSound(*smpl);
        // Without a sample signal the whole method refuses the call before
        // it evaluates the standard curve.
        const bool compared = standard.q.Sound() && standard.vadd.Sound() && sample.q.Sound() &&
                              sample.q.Count() > 0 && sample.vadd.Sound();
        RequireSameOutcome(whole, cal, smpl, compared);
        if (whole->HasAborted() == 0) {
            RequireSame(whole->GetR2(), cal->GetR2(), "the calibration step gives another R2");
            RequireSame(whole->GetRes(), smpl->GetRes(), "the steps give another concentration");
            RequireSame(whole->GetStd(), smpl->GetStd(), "the steps give another half-width");
            RequireSame(whole->GetR2Sample(), smpl->GetR2(), "the sample step gives another R2");
            RequireSame(whole->GetFung(), whole->GetFungNumber(), cal->GetFung(), cal->GetFungNumber(),
                        "the calibration step gives another titration function");
            RequireSame(whole->GetFungSample(), whole->GetFungSampleNumber(), smpl->GetFung(), smpl->GetFungNumber(),
                        "the sample step gives another titration function");
        }
        Release(smpl, FreeDilutionTitrationSmplResult);
    }
    Release(cal, FreeDilutionTitrationCalResult);
    Release(whole, FreeDilutionTitrationResult);
    return 0;
}

int DilutionTitrationSmplTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const double scale = SignalScale(in);
    Titration sample;
    sample.Read(in, scale);
    const double eval = in.Value(1e-3);
    const double cstd = in.Value(1e-2);
    // A stored standard result: its volume fraction, and its squared
    // half-width missing, undefined or any value.
    const double vstd = in.Below(8) == 0 ? in.RawDouble() : in.Value(1e-4);
    DefinedDouble vstdvar{0, 0.0};
    const int variance = in.Below(4);
    if (variance >= 2) vstdvar = DefinedDouble{1, variance == 2 ? in.Value(1e-6) : in.RawDouble()};
    const int lencal = SmallInt(in);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    sample.PassFrom(in);

    DilutionTitrationSmplResult* r = DilutionTitrationSmpl(
        sample.q.Data(), sample.q.Count(), sample.vadd.Data(), sample.vadd.Count(), sample.vvms, sample.start, eval,
        vstd, variance == 0 ? nullptr : &vstdvar, cstd, lencal, sample.model, weighted, flags);
    RequireSound(*r);
    Release(r, FreeDilutionTitrationSmplResult);
    return 0;
}

}  // namespace trel::fuzz
