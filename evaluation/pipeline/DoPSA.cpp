// Techniques 7 (PSA: a potential recorded over time, evaluated as dt/dE on a
// potential grid) and 4 (pre-smoothing only).
#include "evaluation/pipeline/DoPSA.h"

#include <memory>

#include "common/TrelCommonDLL.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/DriverSupport.h"
#include "evaluation/pipeline/SlotHandOver.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

using Curve = COneBasedNumericArray<double>;
using drivers::OwnedCurve;
using drivers::OwnedPositions;

namespace {

// The grid derivative is smoothed with the widest coefficient pair whatever
// the time step: the grid has its own spacing.
const double kGridSmoothingStep = 0.001;

}  // namespace

void HoldRunningMaximum(COneBasedNumericArray<double>& c) {
    if (c.Count() == 0) return;
    double m = c[1];
    for (double& v : c) {
        if (IsSmaller(v, m, 15)) {
            v = m;
        } else {
            m = v;
        }
    }
}

COneBasedNumericArray<double>* TimeOnPotentialGrid(const COneBasedNumericArray<double>& c,
                                                   double tstart, double tstep, double E1,
                                                   double dE) {
    const int n = c.Count();
    auto time = [&](int i) { return (i - 1) * tstep + tstart; };
    std::unique_ptr<Curve> g(new Curve());
    g->PadRight(PsaGridPoints, 0.0);
    // The grid starts at the first potential, reached at the first time.
    (*g)[1] = time(1);
    int j = 1;
    for (int k = 2; k <= PsaGridPoints - 1; ++k) {
        const double E = (k - 1) * dE + E1;
        while (IsSmaller(c[j], E, 15)) ++j;
        (*g)[k] = (E - c[j - 1]) * (time(j) - time(j - 1)) / (c[j] - c[j - 1]) + time(j - 1);
    }
    (*g)[PsaGridPoints] = time(n);
    return g.release();
}

COneBasedNumericArray<double>* GridDerivative(CTrelEvaluation& context,
                                              const COneBasedNumericArray<double>& g, double dE,
                                              int traceFlags, TMessageList& messages,
                                              TDebugList& debug) {
    OwnedCurve ds0;
    OwnedCurve ds1;
    Smooth(context, &g, traceFlags, ds0.p, ds1.p, messages, debug, kGridSmoothingStep);
    if (ds1.p == nullptr) return nullptr;
    // dt per grid step into dt per unit of potential.
    for (double& v : *ds1.p) v = v / dE;
    if (RefuseNonFinite(*ds1.p, CurveStage::GridDerivative, messages)) return nullptr;
    return ds1.Release();
}

void DoPSA(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
           const TSubstanceList* substances, int16_t preSmoothLevel, int traceFlags,
           TResultList*& results, TOutputList*& outputs, COneBasedNumericArray<double>*& smoothed,
           COneBasedNumericArray<int>*& spikes, TMessageList& messages, TDebugList& debug,
           double tstart, double tstep) {
    const bool trace = (traceFlags & TraceDoPSA) != 0;
    if (trace) TraceLine(debug, u"DoPSA In: tstart, tstep = %s", tstart, tstep);
    const int n = Checked(curve).Count();

    // The grid spans the potentials as the caller recorded them.
    const double E1 = (*curve)[1];
    const double dE = ((*curve)[n] - (*curve)[1]) / (PsaGridPoints - 1);

    OwnedCurve c;
    if (!CleanCurve(context, curve, false, preSmoothLevel, traceFlags, trace, spikes, c.p, messages, debug))
        return;
    HoldRunningMaximum(*c.p);

    OwnedCurve grid(TimeOnPotentialGrid(*c.p, tstart, tstep, E1, dE));
    // From here on every curve lies on the potential grid, not on the
    // (possibly resampled) time curve.
    context.ResampleFactor = 1;
    // Potentials or times near the ends of the double range overflow the
    // interpolation.
    if (RefuseNonFinite(*grid.p, CurveStage::PotentialGrid, messages)) return;
    OwnedCurve ds1(GridDerivative(context, *grid.p, dE, traceFlags, messages, debug));
    if (ds1.p == nullptr) return;

    // The spikes of the derivative curve are no spikes of the recording.
    OwnedPositions gridSpikes;
    DoTrel(context, ds1.p, substances, preSmoothLevel, traceFlags, E1, dE, results, outputs,
           smoothed, gridSpikes.p, messages, debug);
}

void DoCP(CTrelEvaluation& context, const COneBasedNumericArray<double>* curve,
          int16_t preSmoothLevel, int traceFlags, COneBasedNumericArray<double>*& smoothed,
          TMessageList& messages, TDebugList& debug) {
    Checked(curve).Count();
    const Curve work(*curve);
    OwnedCurve stage;
    if (preSmoothLevel > 0) {
        if (traceFlags > 0) TraceText(debug, u"Next: PreSmooth");
        PreSmooth(context, preSmoothLevel, &work, stage.p);
        if (RefuseNonFinite(*stage.p, CurveStage::PreSmoothing, messages, true, context.ResampleFactor)) return;
    }
    AssginInFreeOut(context, smoothed, stage.p, &work);
}
