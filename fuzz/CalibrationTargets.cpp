// CalibrationCurve, with its calibration and sample steps on the same input,
// and CalibrationCurveSmpl on stored calibrations read from the bytes.
#include <cmath>
#include <cstdint>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "fuzz/CalibrationInput.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

int CalibrationCurveTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const int nm = in.Count(6);
    const int nx = in.Count(10);
    const int ny = in.Below(3) == 0 ? in.Count(10) : nx;  // usually as many signals as standards
    const double scale = SignalScale(in);
    Series ym, x, y;
    ym.Read(in, nm, scale);
    x.Read(in, nx, 1e-2);
    y.Read(in, ny, scale);
    const int model = Model(in);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    ym.PassFrom(in);
    x.PassFrom(in);
    y.PassFrom(in);

    CalibrationCurveResult* whole =
        CalibrationCurve(ym.Data(), ym.Count(), x.Data(), x.Count(), y.Data(), y.Count(), model, weighted, flags);
    RequireSound(*whole);
    if (whole->HasAborted() == 0) Require(ym.Count() > 0, "a concentration without any sample signal");

    // The calibration stored and handed to the sample step gives the whole
    // method's result; linear interpolation (7) cannot be stored.
    CalibrationCurveCalResult* cal =
        CalibrationCurveCal(x.Data(), x.Count(), y.Data(), y.Count(), model, weighted, flags);
    RequireSound(*cal);
    const bool sound = ym.Sound() && x.Sound() && y.Sound();
    const auto sampleStep = [&] {
        return CalibrationCurveSmpl(ym.Data(), ym.Count(), cal->GetFit(), cal->GetFitNumber(), cal->GetVarc(),
                                    cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), x.Count(), model,
                                    weighted, flags);
    };
    RequireStepsAgree(whole, cal, model, sound, sampleStep, FreeCalibrationCurveSmplResult);
    Release(cal, FreeCalibrationCurveCalResult);
    Release(whole, FreeCalibrationCurveResult);
    return 0;
}

int CalibrationCurveSmplTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const int nm = in.Count(6);
    const double scale = SignalScale(in);
    Series ym;
    ym.Read(in, nm, scale);
    StoredCalibration stored;
    stored.Read(in, scale);
    const int ncal = static_cast<std::int8_t>(in.Byte());
    const int model = Model(in);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    ym.PassFrom(in);
    const Passed fit = Pass(in, stored.fit, stored.FitCount());

    CalibrationCurveSmplResult* r =
        CalibrationCurveSmpl(ym.Data(), ym.Count(), fit.values, fit.count, stored.varc, stored.Table(), stored.rows,
                             stored.columns, ncal, model, weighted, flags);
    RequireSound(*r);
    if (r->HasAborted() == 0) Require(ym.Count() > 0, "a concentration without any sample signal");
    Release(r, FreeCalibrationCurveSmplResult);
    return 0;
}

}  // namespace trel::fuzz
