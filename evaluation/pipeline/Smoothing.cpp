#include "evaluation/pipeline/Smoothing.h"

#include <memory>

#include "common/MessageLists.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/FiniteChecks.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using CurvePtr = std::unique_ptr<Curve>;

// Stores a new array in an out slot, releasing what the slot held.
void Replace(Curve*& slot, CurvePtr value)
{
    SafeDeleteArray(slot);
    slot = value.release();
}

// Step thresholds of the pair choice, compared tolerantly at 15 digits.
bool StepBelow(double ustep, double threshold)
{
    return IsSmaller(ustep, threshold, 15) != 0;
}

}  // namespace

Curve* Correlate(const Curve* data, const Curve* kernel)
{
    const int n = Checked(data).UpperBound();
    const int k = Checked(kernel).UpperBound();
    // The correlation is defined only where the kernel fits the data.
    if (n < k) {
        return new Curve();
    }

    double* dataBlock = nullptr;
    data->CopyToZeroBasedArray(dataBlock);
    std::unique_ptr<double[]> dataOwner(dataBlock);
    double* kernelBlock = nullptr;
    kernel->CopyToZeroBasedArray(kernelBlock);
    std::unique_ptr<double[]> kernelOwner(kernelBlock);

    double* correlated = nullptr;
    int count = 0;
    ListCorrelate(kernelBlock, k, dataBlock, n, &correlated, &count);
    // The block belongs to the common library and goes back to it even when
    // building the array fails.
    struct BlockRelease
    {
        double** block;
        ~BlockRelease() { FreeCorrelatedData(block); }
    } release{&correlated};
    return new Curve(correlated, correlated + count);
}

void PreSmooth(CTrelEvaluation& context, int16_t level, const Curve* data, Curve*& out)
{
    const int n = Checked(data).Count();
    const int l = level;
    if (l < 2 || l > CTrelEvaluation::KernelCount || n < 2 * l + 1) {
        Replace(out, CurvePtr(new Curve(*data)));
        return;
    }

    CurvePtr result(new Curve());
    result->reserve(static_cast<std::size_t>(n));
    // Front: the two outermost points stay raw, position k (3..l) gets the
    // widest kernel that fits, K(k-1) on data[1..2k-1].
    result->AppendTo((*data)[1]);
    result->AppendTo((*data)[2]);
    for (int g = 2; g <= l - 1; ++g) {
        result->AppendTo(context.Kernel(g).DotProduct(2 * g + 1, *data));
    }
    // Body: positions l+1..n-l.
    const CurvePtr body(Correlate(data, &context.Kernel(l)));
    result->Join(*body);
    // Back, mirrored: position n-g gets K(g) on the last 2g+1 values.
    for (int g = l - 1; g >= 2; --g) {
        result->AppendTo(context.Kernel(g).DotProduct(-(2 * g + 1), *data));
    }
    result->AppendTo((*data)[n - 1]);
    result->AppendTo((*data)[n]);
    Replace(out, std::move(result));
}

void PreSmoothTapered(CTrelEvaluation& context, int16_t level, const Curve* data, Curve*& out)
{
    const int n = Checked(data).Count();
    const int l = level;
    if (l < 2 || l > CTrelEvaluation::KernelCount || n < 2 * l + 1) {
        Replace(out, CurvePtr(new Curve(*data)));
        return;
    }

    // Body from centre 2l+2 on.
    CurvePtr result(Correlate(data, &context.Kernel(l)));
    result->Drop(l + 1);
    // Front: position k (3..2l+1) with half-width floor((k-1)/2).
    for (int k = 2 * l + 1; k >= 3; --k) {
        const int g = static_cast<int>((k - 1) * 0.5);
        const CurvePtr window(data->Take(k - g, k + g));
        result->PrependTo(context.Kernel(g).DotProduct(*window));
    }
    // Back as in PreSmooth.
    for (int g = l - 1; g >= 2; --g) {
        result->AppendTo(context.Kernel(g).DotProduct(-(2 * g + 1), *data));
    }
    result->PrependTo((*data)[2]);
    result->PrependTo((*data)[1]);
    result->AppendTo((*data)[n - 1]);
    result->AppendTo((*data)[n]);
    Replace(out, std::move(result));
}

void SmoothPass(const Curve* data, const Curve& smoothingHalf, const Curve& derivativeHalf,
                Curve*& smoothed, Curve*& derivative)
{
    // Even smoothing kernel: the half (centre last), then the half mirrored
    // without its centre.
    Curve smoothingKernel(smoothingHalf);
    for (int t = smoothingHalf.Count() - 1; t >= 1; --t) {
        smoothingKernel.AppendTo(smoothingHalf[t]);
    }
    // Odd derivative kernel: the half, 0, the half mirrored with the sign
    // changed.
    Curve derivativeKernel(derivativeHalf);
    derivativeKernel.AppendTo(0.0);
    for (int t = derivativeHalf.Count(); t >= 1; --t) {
        derivativeKernel.AppendTo(-derivativeHalf[t]);
    }

    CurvePtr s(Correlate(data, &smoothingKernel));
    CurvePtr d(Correlate(data, &derivativeKernel));
    Replace(smoothed, std::move(s));
    Replace(derivative, std::move(d));
}

void SmoothEdges(CTrelEvaluation& context, const Curve* data, const Curve& smoothingHalf,
                 const Curve& derivativeHalf, int window, int traceFlags, Curve*& ds0,
                 Curve*& ds1, std::vector<char16_t*>& debug)
{
    // The edge values are joined around the arrays already held.
    if (ds0 == nullptr || ds1 == nullptr) {
        throw "COneBasedArray::Join() invalid pointer";
    }

    Curve* frontSmoothed = nullptr;
    Curve* frontDerivative = nullptr;
    {
        const CurvePtr first(Checked(data).Take(window));
        SmoothPass(first.get(), smoothingHalf, derivativeHalf, frontSmoothed, frontDerivative);
    }
    CurvePtr front0(frontSmoothed);
    CurvePtr front1(frontDerivative);

    Curve* backSmoothed = nullptr;
    Curve* backDerivative = nullptr;
    {
        const CurvePtr last(data->Take(-window));
        SmoothPass(last.get(), smoothingHalf, derivativeHalf, backSmoothed, backDerivative);
    }
    const CurvePtr back0(backSmoothed);
    const CurvePtr back1(backDerivative);

    front0->Join(*ds0);
    front0->Join(*back0);
    front1->Join(*ds1);
    front1->Join(*back1);
    Replace(ds0, std::move(front0));
    Replace(ds1, std::move(front1));

    context.HWFIL -= window == 19 ? 5 : 1;
    if (traceFlags & TraceSmooth) {
        TraceLine(debug, u"Smooth: Len(ds0),HWFIL=%s", ds0->Count(), context.HWFIL);
    }
}

void Smooth(CTrelEvaluation& context, const Curve* data, int traceFlags, Curve*& ds0,
            Curve*& ds1, std::vector<MessageRecord*>& messages, std::vector<char16_t*>& debug,
            double ustep)
{
    const int n = Checked(data).Count();
    if (traceFlags & TraceSmooth) {
        TraceLine(debug, u"Smooth In: Len(dat),ustep=%s", n, ustep);
    }

    int pair = 3;
    if (StepBelow(ustep, 0.0035)) {
        pair = 7;
    } else if (StepBelow(ustep, 0.0055)) {
        pair = 6;
    } else if (StepBelow(ustep, 0.0075)) {
        pair = 5;
    } else if (StepBelow(ustep, 0.0095)) {
        pair = 4;
    }
    const Curve smoothingHalf(context.SmoothingHalf(pair));
    const Curve derivativeHalf(context.DerivativeHalf(pair));

    context.HWFIL = derivativeHalf.Count();
    if (2 * context.HWFIL + 1 > n) {
        AddMessage(messages, trel::kMessageError, 20017);
        return;
    }

    // The intermediate arrays, released on every way out.
    Curve* s0 = nullptr;
    Curve* s1 = nullptr;
    struct Release
    {
        Curve*& a;
        Curve*& b;
        ~Release()
        {
            SafeDeleteArray(a);
            SafeDeleteArray(b);
        }
    } release{s0, s1};

    SmoothPass(data, smoothingHalf, derivativeHalf, s0, s1);
    if (traceFlags & TraceSmooth) {
        TraceLine(debug, u"Smooth: Len(ds0),HWFIL=%s", s0->Count(), context.HWFIL);
    }

    // Edge stages with narrower pairs; at most four of them run.
    auto edges = [&](int edgePair, int window) {
        SmoothEdges(context, data, context.SmoothingHalf(edgePair), context.DerivativeHalf(edgePair),
                    window, traceFlags, s0, s1, debug);
    };
    int c = 0;
    if (StepBelow(ustep, 0.0035)) {
        c = 1;
        edges(6, 19);
    }
    if (StepBelow(ustep, 0.0055)) {
        c = c + 1;
        if (c < 5) edges(5, 11);
    }
    if (StepBelow(ustep, 0.0075)) {
        c = c + 1;
        if (c < 5) edges(4, 9);
    }
    if (StepBelow(ustep, 0.0095)) {
        c = c + 1;
        if (c < 5) edges(3, 7);
    }
    c = c + 1;
    if (c < 5) edges(2, 5);

    // Positions outside the computed ones repeat the outermost value.
    const int margin = context.HWFIL;
    CurvePtr full0(new Curve());
    full0->PadRight(margin, (*s0)[1]);
    full0->Join(*s0);
    full0->PadRight(margin, (*s0)[-1]);
    CurvePtr full1(new Curve());
    full1->PadRight(margin, (*s1)[1]);
    full1->Join(*s1);
    full1->PadRight(margin, (*s1)[-1]);

    context.HWFIL = context.HWFIL + 1;
    if (traceFlags & TraceSmooth) {
        TraceLine(debug, u"Smooth Out: Len(ds0),HWFIL=%s", full0->Count(), context.HWFIL);
    }
    // Kernel sums of values near the ends of the double range overflow (the
    // positive weights alone sum to more than 1), and so may a difference
    // of two of them: refused, both slots emptied so that the caller stops.
    if (RefuseNonFinite(*full0, CurveStage::Smoothing, messages, true, context.ResampleFactor) ||
        RefuseNonFinite(*full1, CurveStage::Derivative, messages, true, context.ResampleFactor)) {
        SafeDeleteArray(ds0);
        SafeDeleteArray(ds1);
        return;
    }
    Replace(ds0, std::move(full0));
    Replace(ds1, std::move(full1));
}
