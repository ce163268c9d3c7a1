// The first calls a new user makes: one peak evaluated, one straight-line
// calibration, the versions. Exits 0 only when every figure is right.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <trel/calibration/TrelCalibration.h>
#include <trel/evaluation/api/TrelEvaluation.h>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

void Evaluate() {
    // A Gaussian of height 1 at 0.3 V on a sloped background, 0 to 0.6 V.
    const int n = 301;
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) {
        const double x = 0.6 * i / (n - 1);
        const double z = (x - 0.3) / 0.04;
        y[i] = 0.1 + 0.2 * x + std::exp(-0.5 * z * z);
    }
    char16_t name[] = u"Pb";
    TSubstance lead;
    lead.name = name;
    lead.Umid = 0.3;
    lead.Tol = 0.05;
    lead.WMin = 0.01;
    lead.WMax = 0.5;
    lead.Ithr = 0.1;
    DoEvalResult* result = DoEval(1, y.data(), n, 0.0, 0.6, &lead, 1, nullptr, 0, 0, 0, 0);
    Check(result != nullptr && result->GetMessagesNumber() == 0, "DoEval reports no message");
    Check(result != nullptr && result->HasAborted() == 0, "DoEval not aborted");
    Check(result != nullptr && result->GetOutputsNumber() == 1, "DoEval finds one peak");
    if (result != nullptr && result->GetOutputsNumber() == 1) {
        const TOutput& peak = result->GetOutputs()[0];
        std::printf("peak at %.6f V, height %.6f, area %.6f\n", peak.peakVoltage, peak.peakHeight, peak.peakArea);
        Check(std::fabs(peak.peakVoltage - 0.3) < 0.003, "peak position");
        Check(std::fabs(peak.peakHeight - 1.0) < 0.05, "peak height");
        // Area of the Gaussian over the base line: height x sigma x sqrt(2 pi).
        Check(std::fabs(peak.peakArea - 0.04 * std::sqrt(2 * M_PI)) < 0.01, "peak area");
    }
    FreeDoEvalResult(&result);
    Check(result == nullptr, "FreeDoEvalResult clears the pointer");
}

void Calibrate() {
    // y = 2x + 1 through five standards; the sample signal 7 lies at x = 3.
    const double xcal[] = {1, 2, 3, 4, 5};
    const double ycal[] = {3, 5, 7, 9, 11};
    const double ym[] = {7};
    CalibrationCurveResult* result = CalibrationCurve(ym, 1, xcal, 5, ycal, 5, 2, 0, 0);
    Check(result != nullptr && result->HasAborted() == 0, "CalibrationCurve not aborted");
    if (result != nullptr && result->HasAborted() == 0) {
        std::printf("concentration %.15g\n", result->GetRes());
        Check(std::fabs(result->GetRes() - 3.0) < 1e-12, "concentration");
    }
    FreeCalibrationCurveResult(&result);
    Check(result == nullptr, "FreeCalibrationCurveResult clears the pointer");
}

void Versions() {
    // Linked against an engine first, the plain name binds to the engine's
    // GetDllVersionInfo; the common library's is asked for by its node.
    int v[4] = {0, 0, 0, 0};
    GetDllVersionInfo(&v[0], &v[1], &v[2], &v[3]);
    std::printf("GetDllVersionInfo %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
    Check(v[0] == 4 && v[1] == 0 && v[2] == 8 && v[3] == 0, "the engine's version under the plain name");
    using Report = void(int*, int*, int*, int*);
    auto* common = reinterpret_cast<Report*>(dlvsym(RTLD_DEFAULT, "GetDllVersionInfo", "TRELCOMMON_4"));
    Check(common != nullptr, "dlvsym finds the common library's GetDllVersionInfo");
    if (common != nullptr) {
        common(&v[0], &v[1], &v[2], &v[3]);
        std::printf("TRELCOMMON_4 GetDllVersionInfo %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
        Check(v[0] == 4 && v[1] == 0 && v[2] == 25 && v[3] == 0, "the common library's version by its node");
    }
}

}  // namespace

int main() {
    Evaluate();
    Calibrate();
    Versions();
    std::printf(failures == 0 ? "all first calls right\n" : "%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
