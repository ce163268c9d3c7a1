// ResponseCurve, with its calibration and sample steps on the same input,
// and ResponseCurveSmpl on stored calibrations read from the bytes.
#include <cstdint>

#include "calibration/TrelCalibration.h"
#include "fuzz/CalibrationInput.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

namespace {

// Calibration signals with their start-reading count and concentrations,
// and sample signals with theirs.
struct ResponseInputs {
    Series Ical, Ismpl, xcal;
    int ncal = 0;
    int nsmpl = 0;

    void Read(FuzzInput& in, double scale) {
        const int n = in.Count(12);
        const int nx = in.Below(4) == 0 ? in.Count(12) : n;  // usually one concentration per signal
        const int ns = in.Count(8);
        ncal = SmallInt(in);
        nsmpl = SmallInt(in);
        Ical.Read(in, n, scale);
        xcal.Read(in, nx, 1e-2);
        Ismpl.Read(in, ns, scale);
    }
    void PassFrom(FuzzInput& in) {
        Ical.PassFrom(in);
        xcal.PassFrom(in);
        Ismpl.PassFrom(in);
    }
};

// A relative cut level: none, or a fraction.
double Cut(FuzzInput& in) { return in.Below(3) == 0 ? 0.0 : in.Value(1e-3); }

}  // namespace

int ResponseCurveTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const double scale = SignalScale(in);
    ResponseInputs d;
    d.Read(in, scale);
    const double cutrel = Cut(in);
    const int model = Model(in);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    d.PassFrom(in);

    ResponseCurveResult* whole = ResponseCurve(d.Ical.Data(), d.Ical.Count(), d.ncal, d.Ismpl.Data(), d.Ismpl.Count(),
                                               d.nsmpl, d.xcal.Data(), d.xcal.Count(), cutrel, model, weighted, flags);
    RequireSound(*whole);

    ResponseCurveCalResult* cal = ResponseCurveCal(d.Ical.Data(), d.Ical.Count(), d.ncal, d.xcal.Data(),
                                                   d.xcal.Count(), cutrel, model, weighted, flags);
    RequireSound(*cal);
    const bool sound = d.Ical.Sound() && d.xcal.Sound() && d.Ismpl.Sound();
    const auto sampleStep = [&] {
        return ResponseCurveSmpl(d.xcal.Data(), d.xcal.Count(), cal->GetNormcal(), d.Ical.Data(), d.Ical.Count(),
                                 d.ncal, d.Ismpl.Data(), d.Ismpl.Count(), d.nsmpl, cal->GetLencal(), cal->GetFit(),
                                 cal->GetFitNumber(), cal->GetVarc(), cal->GetCov(), cal->GetCovRows(),
                                 cal->GetCovColumns(), model, weighted, flags);
    };
    RequireStepsAgree(whole, cal, model, sound, sampleStep, FreeResponseCurveSmplResult);
    Release(cal, FreeResponseCurveCalResult);
    Release(whole, FreeResponseCurveResult);
    return 0;
}

int ResponseCurveSmplTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const double scale = SignalScale(in);
    ResponseInputs d;
    d.Read(in, scale);
    const double normcal = in.Below(8) == 0 ? in.RawDouble() : in.Value(scale);
    const int lencal = SmallInt(in);
    StoredCalibration stored;
    stored.Read(in, scale);
    const int model = Model(in);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    d.PassFrom(in);
    const Passed fit = Pass(in, stored.fit, stored.FitCount());

    ResponseCurveSmplResult* r = ResponseCurveSmpl(
        d.xcal.Data(), d.xcal.Count(), normcal, d.Ical.Data(), d.Ical.Count(), d.ncal, d.Ismpl.Data(),
        d.Ismpl.Count(), d.nsmpl, lencal, fit.values, fit.count, stored.varc, stored.Table(), stored.rows,
        stored.columns, model, weighted, flags);
    RequireSound(*r);
    Release(r, FreeResponseCurveSmplResult);
    return 0;
}

}  // namespace trel::fuzz
