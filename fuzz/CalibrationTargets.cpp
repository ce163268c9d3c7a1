// CalibrationCurve and CalibrationCurveSmpl on standards, samples, stored
// calibrations and settings read from the bytes.
#include <cmath>
#include <cstdint>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

namespace {

// A pointer and a count as a caller passes them: the values, or a null
// pointer with (or without) a count.
struct Passed {
    const double* values;
    int count;
};

// The result points into v, so v must stay alive and unchanged until the library call is over;
// both targets keep their vectors as locals for this. The count is handed on as drawn, even beside
// a null pointer or when it is negative.
Passed Pass(FuzzInput& in, const std::vector<double>& v, int count) {
    if (in.Below(16) == 0) return {nullptr, count};
    return {v.empty() ? nullptr : v.data(), count};
}

// Flags: no bits, every debug bit, or any (bit 0, the test output, writes
// nothing without a path).
int Flags(FuzzInput& in) {
    switch (in.Below(3)) {
        case 0:
            return 0;
        case 1:
            // Sets bits 0 to 18.
            return 0x7ffff;
        default:
            return in.Take<std::int32_t>();
    }
}

// One of the confidence levels, or a refused one.
void Level(FuzzInput& in) {
    static const int kLevels[] = {68, 90, 95, 99, 50};
    // 50 is the one entry that must be refused. The chosen level outlives this call, which is why
    // both targets set 68 again before they return.
    const int level = kLevels[in.Below(5)];
    Require(SetConvidenceLevel(level) == (level != 50), "a confidence level accepted or refused wrongly");
}

// Shared by both result types. The standard deviation is checked even after an abort, while the
// result itself has to be finite only when the calculation completed.
template <class R>
void RequireSampleResult(const R* r) {
    RequireSoundLists(r);
    RequireDefined(r->GetStd(), true);
    if (r->HasAborted() == 0) Require(std::isfinite(r->GetRes()), "a completed result that is not finite");
}

}  // namespace

int CalibrationCurveTarget(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Level(in);
    const int nm = in.Count(6);
    const int nx = in.Count(10);
    const int ny = in.Below(3) == 0 ? in.Count(10) : nx;  // usually as many signals as standards
    const double scale = in.Below(2) == 0 ? 1e-2 : 1e-6;
    // A negative count yields an empty vector here, but the negative number itself still reaches
    // the library through Pass.
    const std::vector<double> ym = in.Values(nm < 0 ? 0 : nm, scale);
    const std::vector<double> x = in.Values(nx < 0 ? 0 : nx, 1e-2);
    const std::vector<double> y = in.Values(ny < 0 ? 0 : ny, scale);
    // Gives -1 to 8.
    const int model = in.Below(10) - 1;
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    // Pass draws from the input, so the three calls stand in one declaration, which fixes their
    // order from left to right. As arguments of the library call their order would be unspecified,
    // and the same bytes could give different cases.
    const Passed pm = Pass(in, ym, nm), px = Pass(in, x, nx), py = Pass(in, y, ny);

    CalibrationCurveResult* r =
        CalibrationCurve(pm.values, pm.count, px.values, px.count, py.values, py.count, model, weighted, flags);
    RequireSampleResult(r);
    RequireDefined(r->GetR2(), false);
    if (r->HasAborted() != 0) {
        Require(r->GetFung() == nullptr && r->GetFungNumber() == 0, "aborted with coefficients");
    } else {
        RequireFinite(r->GetFung(), r->GetFungNumber(), "coefficients that are not finite");
        Require(pm.count > 0, "a concentration without any sample signal");
    }
    FreeCalibrationCurveResult(&r);
    Require(r == nullptr, "FreeCalibrationCurveResult left the pointer set");
    SetConvidenceLevel(68);
    return 0;
}

int CalibrationCurveSmplTarget(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Level(in);
    const int nm = in.Count(6);
    const int nfit = in.Count(6);
    const double scale = in.Below(2) == 0 ? 1e-2 : 1e-6;
    const std::vector<double> ym = in.Values(nm < 0 ? 0 : nm, scale);
    const std::vector<double> fit = in.Values(nfit < 0 ? 0 : nfit, scale);
    const double varc = in.Below(4) == 0 ? -1.0 : in.Value(1e-4);
    const int rows = in.Count(5);
    const int columns = in.Count(5);
    const bool noTable = in.Below(4) == 0;
    // Both factors are tested because two negative ones would multiply to a positive size: -2 rows
    // and -3 columns would ask for 6 cells.
    const int cells = rows > 0 && columns > 0 ? rows * columns : 0;
    const std::vector<double> values = in.Values(cells, 1e-4);
    std::vector<const double*> table;
    // Each row pointer leads into the flat values, row i starting at i * columns: with 3 rows of 4
    // columns, row 2 starts at cell 8. Rows without columns become null pointers.
    for (int i = 0; i < (rows > 0 ? rows : 0); ++i)
        table.push_back(columns > 0 ? values.data() + static_cast<std::size_t>(i) * columns : nullptr);
    // Drawn independently of rows and columns, from -128 to 127, so it need not fit the table.
    const int ncal = static_cast<std::int8_t>(in.Byte());
    const int model = in.Below(10) - 1;
    const int weighted = in.Below(3);
    const int flags = Flags(in);
    const Passed pm = Pass(in, ym, nm), pf = Pass(in, fit, nfit);

    // Rows and columns are passed as drawn even when the table pointer is null.
    CalibrationCurveSmplResult* r =
        CalibrationCurveSmpl(pm.values, pm.count, pf.values, pf.count, varc,
                             noTable || table.empty() ? nullptr : table.data(), rows, columns, ncal, model,
                             weighted, flags);
    RequireSampleResult(r);
    if (r->HasAborted() == 0) Require(pm.count > 0, "a concentration without any sample signal");
    FreeCalibrationCurveSmplResult(&r);
    Require(r == nullptr, "FreeCalibrationCurveSmplResult left the pointer set");
    SetConvidenceLevel(68);
    return 0;
}

}  // namespace trel::fuzz
