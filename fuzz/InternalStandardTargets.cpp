// InternalStandard, with its calibration and sample steps on the same input,
// and InternalStandardSmpl on stored calibrations read from the bytes.
#include <cstdint>

#include "calibration/TrelCalibration.h"
#include "fuzz/CalibrationInput.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

namespace {

// The sample signals and their reference signals, usually as many of each.
struct SamplePairs {
    Series Ismpl, Ismplref;
    double concsmplref = 0;

    void Read(FuzzInput& in, double scale) {
        const int n = in.Count(6);
        const int nref = in.Below(4) == 0 ? in.Count(6) : n;
        Ismpl.Read(in, n, scale);
        Ismplref.Read(in, nref, scale);
        concsmplref = in.Value(1e-2);
    }
    void PassFrom(FuzzInput& in) {
        Ismpl.PassFrom(in);
        Ismplref.PassFrom(in);
    }
};

}  // namespace

int InternalStandardTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const double scale = SignalScale(in);
    SamplePairs sample;
    sample.Read(in, scale);
    const int n = in.Count(10);
    const int nref = in.Below(4) == 0 ? in.Count(10) : n;
    const int nconc = in.Below(4) == 0 ? in.Count(10) : n;
    Series Ical, Icalref, conccal;
    Ical.Read(in, n, scale);
    Icalref.Read(in, nref, scale);
    conccal.Read(in, nconc, 1e-2);
    const int model = Model(in);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    sample.PassFrom(in);
    Ical.PassFrom(in);
    Icalref.PassFrom(in);
    conccal.PassFrom(in);

    InternalStandardResult* whole =
        InternalStandard(sample.Ismpl.Data(), sample.Ismpl.Count(), sample.Ismplref.Data(), sample.Ismplref.Count(),
                         Ical.Data(), Ical.Count(), Icalref.Data(), Icalref.Count(), sample.concsmplref,
                         conccal.Data(), conccal.Count(), model, weighted, flags);
    RequireSound(*whole);

    InternalStandardCalResult* cal = InternalStandardCal(Ical.Data(), Ical.Count(), Icalref.Data(), Icalref.Count(),
                                                         conccal.Data(), conccal.Count(), model, weighted, flags);
    RequireSound(*cal);
    const bool sound = sample.Ismpl.Sound() && sample.Ismplref.Sound() && Ical.Sound() && Icalref.Sound() &&
                       conccal.Sound();
    const auto sampleStep = [&] {
        return InternalStandardSmpl(sample.Ismpl.Data(), sample.Ismpl.Count(), sample.Ismplref.Data(),
                                    sample.Ismplref.Count(), sample.concsmplref, cal->GetFit(), cal->GetFitNumber(),
                                    cal->GetVarc(), cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(),
                                    Ical.Count(), model, weighted, flags);
    };
    RequireStepsAgree(whole, cal, model, sound, sampleStep, FreeInternalStandardSmplResult);
    Release(cal, FreeInternalStandardCalResult);
    Release(whole, FreeInternalStandardResult);
    return 0;
}

int InternalStandardSmplTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const double scale = SignalScale(in);
    SamplePairs sample;
    sample.Read(in, scale);
    StoredCalibration stored;
    // The stored fit is one of ratios, near 1.
    stored.Read(in, 1e-3);
    const int ncal = static_cast<std::int8_t>(in.Byte());
    const int model = Model(in);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    sample.PassFrom(in);
    const Passed fit = Pass(in, stored.fit, stored.FitCount());

    InternalStandardSmplResult* r = InternalStandardSmpl(
        sample.Ismpl.Data(), sample.Ismpl.Count(), sample.Ismplref.Data(), sample.Ismplref.Count(),
        sample.concsmplref, fit.values, fit.count, stored.varc, stored.Table(), stored.rows, stored.columns, ncal,
        model, weighted, flags);
    RequireSound(*r);
    if (r->HasAborted() == 0) Require(sample.Ismpl.Count() > 0, "a concentration without any sample signal");
    Release(r, FreeInternalStandardSmplResult);
    return 0;
}

}  // namespace trel::fuzz
