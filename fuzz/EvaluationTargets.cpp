// DoEval (every technique, and one target per technique) and DoSmooth on
// curves, substances and settings read from the bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/api/TrelEvaluation.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/MessageCheck.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

namespace {

// Names the substances and their fused ions are drawn from; the empty name
// and one that differs only in case are among them, so that a fused ion may
// name a substance of the call, none, or one twice.
const char16_t* const kNames[] = {u"Cd", u"Pb", u"cd", u"", u"Cu", u"Zn"};
// Must equal the number of entries in kNames, since it bounds the drawn index; a larger value
// would read past the array.
constexpr int kNameCount = 6;

// The base-line types each technique accepts (every code for DoCP and for
// techniques that do not exist).
std::vector<int> AllowedTypes(int technique) {
    std::vector<int> types;
    auto range = [&types](int first, int last) {
        for (int t = first; t <= last; ++t) types.push_back(t);
    };
    switch (technique) {
        case 1:
        case 7:
            range(1, 14);
            break;
        case 2:
        case 3:
            range(15, 18);
            break;
        case 5:
            range(1, 2);
            break;
        case 6:
            range(1, 2);
            range(11, 14);
            break;
        default:
            range(1, 18);
    }
    return types;
}

// Mostly a type the technique accepts, so that the evaluation runs; else
// any code from -1 to 19, refused ones among them.
int BaseLineType(FuzzInput& in, const std::vector<int>& allowed) {
    const int b = in.Byte();
    if ((b & 0x80) != 0) return (b & 0x7F) % 21 - 1;
    return allowed[static_cast<std::size_t>(b) % allowed.size()];
}

// Substances with texts of their own, released with the object.
class Substances {
public:
    ~Substances() {
        for (TSubstance& s : list_) {
            delete[] s.name;
            for (int k = 0; k < s.fusedIonCount; ++k) delete[] s.fusedIons[k];
            delete[] s.fusedIons;
        }
    }
    void Read(FuzzInput& in, int count, int technique) {
        const std::vector<int> allowed = AllowedTypes(technique);
        list_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            list_.emplace_back();
            TSubstance& s = list_.back();
            s.name = Copy(kNames[in.Below(kNameCount)]);
            s.Umid = in.Value(1e-3);
            s.Tol = in.Value(1e-4);
            s.WMin = in.Value(1e-4);
            s.WMax = in.Value(1e-3);
            s.Ithr = in.Value(1e-4);
            s.baseLineType = BaseLineType(in, allowed);
            s.singleBase = in.Below(3);
            const int fused = in.Below(4);
            if (fused > 0) {
                s.fusedIons = new char16_t*[fused];
                for (int k = 0; k < fused; ++k) s.fusedIons[k] = Copy(kNames[in.Below(kNameCount)]);
                s.fusedIonCount = fused;
            }
            const int set = in.Byte();
            s.startSet = set & 1;
            s.endSet = (set >> 1) & 1;
            s.slope1Set = (set >> 2) & 1;
            s.slope2Set = (set >> 3) & 1;
            if (set & 0xF) {
                s.manualStart = in.Value(1e-3);
                s.manualEnd = in.Value(1e-3);
                s.slope1 = in.Value(1e-2);
                s.slope2 = in.Value(1e-2);
            }
        }
    }
    TSubstance* Data() { return list_.empty() ? nullptr : list_.data(); }

private:
    // Allocates one unit more than the text for the closing zero, so the empty name becomes an
    // array of one unit and not a null pointer.
    static char16_t* Copy(const char16_t* text) {
        const std::u16string s(text);
        char16_t* copy = new char16_t[s.size() + 1];
        s.copy(copy, s.size());
        copy[s.size()] = 0;
        return copy;
    }
    std::vector<TSubstance> list_;
};

// Trace words: none, all, or any.
int TraceFlags(FuzzInput& in) {
    // Cases 2 and 3 both fall to the default, so arbitrary words are drawn twice as often as
    // either fixed one.
    switch (in.Below(4)) {
        case 0:
            return 0;
        case 1:
            return 0x7fffffff;
        default:
            return in.Take<std::int32_t>();
    }
}

// The x step the drivers see: that of the curve, divided as the resampling
// does when it is 0.03 or more.
double DriverStep(double ustart, double uend, int n) {
    if (n < 2) return 0;
    double step = std::fabs(uend / (n - 1) - ustart / (n - 1));
    if (std::isfinite(step) && step >= 0.03) step = step / std::ceil(step / 0.03);
    return step;
}

// The second array (the range limits of DoCPVS, x distances from the first
// point): mostly increasing whole multiples of the driver's step, so that the
// ranges fall on the curve; else any values.
std::vector<double> RangeLimits(FuzzInput& in, int count, double step) {
    if (count <= 0) return {};
    if (in.Below(4) == 0) return in.Values(count, 1e-3);
    std::vector<double> limits;
    int position = 0;
    for (int i = 0; i < count; ++i) {
        position += in.Byte();
        limits.push_back(position * step);
    }
    return limits;
}

// One DoEval call of the technique on a curve, substances and settings read
// from the bytes.
int Evaluate(FuzzInput& in, int technique) {
    const int n = in.Count(600);
    const std::vector<double> y = in.Values(n < 0 ? 0 : n, 1e-3);
    // Rarely any two doubles, to reach the resampling of very coarse steps.
    const bool rawAxis = in.Below(16) == 0;
    const double ustart = rawAxis ? in.RawDouble() : in.Value(1e-3);
    const double uend = rawAxis ? in.RawDouble() : in.Value(1e-3);
    const int nSubstances = in.Count(5);
    Substances substances;
    substances.Read(in, nSubstances < 0 ? 2 : nSubstances, technique);
    const int nSecond = in.Count(8);
    const std::vector<double> second = RangeLimits(in, nSecond, DriverStep(ustart, uend, n));
    const int level = static_cast<std::int8_t>(in.Byte());
    const int options = in.Byte();
    const int trace = TraceFlags(in);

    DoEvalResult* r = DoEval(technique, y.empty() ? nullptr : y.data(), n, ustart, uend, substances.Data(),
                             nSubstances, second.empty() ? nullptr : second.data(), nSecond, level, options, trace);
    RequireWellFormed(r, n < 0 ? 0 : n, technique != 7);
    Release(r, FreeDoEvalResult);
    return 0;
}

int EvaluateTechnique(const std::uint8_t* data, std::size_t size, int technique) {
    UseParameterCatalogue();
    FuzzInput in(data, size);
    return Evaluate(in, technique);
}

}  // namespace

int DoEvalTarget(const std::uint8_t* data, std::size_t size) {
    UseParameterCatalogue();
    FuzzInput in(data, size);
    // Techniques 0 to 8: the seven and two that do not exist.
    return Evaluate(in, in.Below(10) - 1);
}

// One target per technique, each with a corpus of its own.
int DoCVSTarget(const std::uint8_t* data, std::size_t size) { return EvaluateTechnique(data, size, 2); }
int DoCPVSTarget(const std::uint8_t* data, std::size_t size) { return EvaluateTechnique(data, size, 3); }
int DoCPTarget(const std::uint8_t* data, std::size_t size) { return EvaluateTechnique(data, size, 4); }
int DoAC2Target(const std::uint8_t* data, std::size_t size) { return EvaluateTechnique(data, size, 5); }
int DoDCTarget(const std::uint8_t* data, std::size_t size) { return EvaluateTechnique(data, size, 6); }
int DoPSATarget(const std::uint8_t* data, std::size_t size) { return EvaluateTechnique(data, size, 7); }

int DoSmoothTarget(const std::uint8_t* data, std::size_t size) {
    UseParameterCatalogue();
    FuzzInput in(data, size);
    const int technique = in.Below(10) - 1;
    const int n = in.Count(600);
    const std::vector<double> y = in.Values(n < 0 ? 0 : n, 1e-3);
    const double ustep = in.Below(4) == 0 ? in.RawDouble() : in.Value(1e-5);
    const int nSecond = in.Count(8);
    const std::vector<double> second = RangeLimits(in, nSecond, std::fabs(ustep));
    const int level = static_cast<std::int8_t>(in.Byte());
    const int trace = TraceFlags(in);

    DoSmoothResult* r = DoSmooth(technique, y.empty() ? nullptr : y.data(), n, ustep,
                                 second.empty() ? nullptr : second.data(), nSecond, level, trace);
    RequireWellFormed(r, n < 0 ? 0 : n);
    Release(r, FreeDoSmoothResult);
    return 0;
}

}  // namespace trel::fuzz
