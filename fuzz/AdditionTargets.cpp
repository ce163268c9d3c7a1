// StandardAddition and LAT on signals, added volumes, volumes and standard
// concentrations read from the bytes.
#include <cstdint>

#include "calibration/TrelCalibration.h"
#include "fuzz/CalibrationInput.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

int StandardAdditionTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const int n = in.Count(12);
    const int nv = in.Below(4) == 0 ? in.Count(12) : n;  // usually one volume per signal
    const double scale = SignalScale(in);
    Series ymeas, vadd;
    ymeas.Read(in, n, scale);
    vadd.Read(in, nv, 1e-3);
    const double cadd = in.Value(1e-2);
    const double vsmpl = in.Value(1e-2);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    ymeas.PassFrom(in);
    vadd.PassFrom(in);

    StandardAdditionResult* r =
        StandardAddition(ymeas.Data(), ymeas.Count(), cadd, vadd.Data(), vadd.Count(), vsmpl, weighted, flags);
    RequireSound(*r);
    // The straight line of the signal against the added concentration.
    if (r->HasAborted() == 0)
        Require(r->GetFung()[2] == 0 && r->GetFung()[3] == 0, "a standard addition line with curvature");
    Release(r, FreeStandardAdditionResult);
    return 0;
}

int LATTarget(const std::uint8_t* data, std::size_t size) {
    CalibrationCall call(data, size);
    FuzzInput& in = call.in;
    const int nb = in.Count(6);
    const int na = in.Count(12);
    const int nv = in.Below(4) == 0 ? in.Count(12) : na;  // usually one volume per addition signal
    const double scale = SignalScale(in);
    Series yblank, yadd, vadd;
    yblank.Read(in, nb, scale);
    yadd.Read(in, na, scale);
    vadd.Read(in, nv, 1e-3);
    const double vsmpl = in.Value(1e-2);
    const double vbase = in.Value(1e-2);
    const double cstd = in.Value(1e-2);
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    yblank.PassFrom(in);
    yadd.PassFrom(in);
    vadd.PassFrom(in);

    LATResult* r = LAT(yblank.Data(), yblank.Count(), yadd.Data(), yadd.Count(), vadd.Data(), vadd.Count(), vsmpl,
                       vbase, cstd, weighted, flags);
    RequireSound(*r);
    if (r->HasAborted() == 0) {
        Require(r->GetXConcNumber() == yadd.Count(), "another number of added concentrations than additions");
        Require(r->GetFung()[2] == 0 && r->GetFung()[3] == 0, "a LAT line with curvature");
    }
    Release(r, FreeLATResult);
    return 0;
}

}  // namespace trel::fuzz
