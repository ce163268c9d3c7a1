// DoEval and DoSmooth on curves, substances and settings read from the bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/api/TrelEvaluation.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/Targets.h"

namespace trel::fuzz {

namespace {

// Names the substances and their fused ions are drawn from; the empty name
// and one that differs only in case are among them.
const char16_t* const kNames[] = {u"Cd", u"Pb", u"cd", u"", u"Cu", u"Zn"};
constexpr int kNameCount = 6;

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
    void Read(FuzzInput& in, int count) {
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
            s.baseLineType = in.Below(21) - 1;
            s.singleBase = in.Below(3);
            const int fused = in.Below(3);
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
    switch (in.Below(4)) {
        case 0:
            return 0;
        case 1:
            return 0x7fffffff;
        default:
            return in.Take<std::int32_t>();
    }
}

}  // namespace

int DoEvalTarget(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const int technique = in.Below(10) - 1;
    const int n = in.Count(600);
    const std::vector<double> y = in.Values(n < 0 ? 0 : n, 1e-3);
    const double ustart = in.Value(1e-3);
    const double uend = in.Value(1e-3);
    const int nSubstances = in.Count(5);
    Substances substances;
    substances.Read(in, nSubstances < 0 ? 2 : nSubstances);
    const int nSecond = in.Count(6);
    const std::vector<double> second = in.Values(nSecond < 0 ? 0 : nSecond, 0.1);
    const int level = static_cast<std::int8_t>(in.Byte());
    const int options = in.Byte();
    const int trace = TraceFlags(in);

    DoEvalResult* r = DoEval(technique, y.empty() ? nullptr : y.data(), n, ustart, uend, substances.Data(),
                             nSubstances, second.empty() ? nullptr : second.data(), nSecond, level, options, trace);
    RequireWellFormed(r);
    FreeDoEvalResult(&r);
    Require(r == nullptr, "FreeDoEvalResult left the pointer set");
    return 0;
}

int DoSmoothTarget(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const int technique = in.Below(10) - 1;
    const int n = in.Count(600);
    const std::vector<double> y = in.Values(n < 0 ? 0 : n, 1e-3);
    const double ustep = in.Below(4) == 0 ? in.RawDouble() : in.Value(1e-5);
    const int nSecond = in.Count(6);
    const std::vector<double> second = in.Values(nSecond < 0 ? 0 : nSecond, 0.1);
    const int level = static_cast<std::int8_t>(in.Byte());
    const int trace = TraceFlags(in);

    DoSmoothResult* r = DoSmooth(technique, y.empty() ? nullptr : y.data(), n, ustep,
                                 second.empty() ? nullptr : second.data(), nSecond, level, trace);
    RequireWellFormed(r);
    FreeDoSmoothResult(&r);
    Require(r == nullptr, "FreeDoSmoothResult left the pointer set");
    return 0;
}

}  // namespace trel::fuzz
