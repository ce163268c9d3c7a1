#include "evaluation/peaks/SubstanceSpecs.h"

#include "common/MessageLists.h"
#include "containers/BasicString.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "platform/wide_text.h"

namespace {

// Releases a substance list on every way out of a scope.
class SubstanceListGuard {
public:
    explicit SubstanceListGuard(TSubstanceList* list) : m_list(list) {}
    ~SubstanceListGuard() {
        if (m_list != nullptr) DeleteSubstances(m_list);
    }
    SubstanceListGuard(const SubstanceListGuard&) = delete;
    SubstanceListGuard& operator=(const SubstanceListGuard&) = delete;

private:
    TSubstanceList* m_list;
};

bool SameName(const char16_t* a, const char16_t* b) {
    return trel::platform::WideCompareNoCase(a, b) == 0;
}

// x units to a one-based index of a curve that starts at ustart.
double ToIndex(double x, double ustart, double ustep) { return (x - ustart) / ustep + 1; }

}  // namespace

int GetSubsProp(TDebugList& debug, const TSubstanceList* substances, const char16_t* name) {
    const int n = Checked(substances).Count();
    for (int i = 1; i <= n; ++i) {
        if (SameName((*substances)[i].name, name)) return i;
    }
    CBasicString<char16_t> line(u"Error in GetSubsProp. Name='");
    line += name;
    line += u"'";
    PushLine(debug, line.CopyToNewArray());
    return SubstanceNotFound;
}

const TSubstance* FindSubstance(TDebugList& debug, const TSubstanceList* substances,
                                const char16_t* name) {
    const int j = GetSubsProp(debug, substances, name);
    return j == SubstanceNotFound ? nullptr : &(*substances)[j];
}

const TSubstance& SubstanceOfPeak(TDebugList& debug, const TSubstanceList* substances,
                                  const TResult& peak) {
    const TSubstance* substance = FindSubstance(debug, substances, peak.substanceName);
    if (substance == nullptr) throw "SubstanceOfPeak() peak of an unknown substance";
    return *substance;
}

bool ListsFusedIon(const TSubstance& substance, const char16_t* name) {
    if (substance.fusedIons == nullptr) return false;
    for (int k = 0; k < substance.fusedIonCount; ++k) {
        if (SameName(substance.fusedIons[k], name)) return true;
    }
    return false;
}

bool HasFusedIon(const TSubstanceList* substances, const char16_t* name, TDebugList& debug,
                 const char16_t* other) {
    const TSubstance* substance = FindSubstance(debug, substances, name);
    return substance != nullptr && ListsFusedIon(*substance, other);
}

void GetSubSpecs(CTrelEvaluation& context, const TSubstanceList* substances, int len,
                 int traceFlags, TSubstanceList*& out, TMessageList& messages, TDebugList& debug,
                 double ustart, double ustep) {
    const bool trace = (traceFlags & TraceGetSubSpecs) != 0;
    if (trace) {
        TraceText(debug, u"GetSubSpecs in");
        DumpSubstances(debug, substances);
        TraceLine(debug, u"ustart,ustep,len = %s", ustart, ustep, len);
    }
    const int n = Checked(substances).Count();
    TSubstanceList* work = nullptr;
    CopySubstances(substances, work);
    SubstanceListGuard workGuard(work);

    const int h = context.HWFIL;
    bool converted = true;
    for (int i = 1; i <= n && converted; ++i) {
        const TSubstance& source = (*substances)[i];
        TSubstance& s = (*work)[i];
        s.Umid = ToIndex(source.Umid, ustart, ustep);
        s.Tol = source.Tol / ustep;
        s.WMin = source.WMin / ustep;
        s.WMax = source.WMax / ustep;
        // The manual limits are kept out of the ends that smoothing did not
        // compute (plain comparisons). Each is also kept off the far end: a
        // start beyond the curve or an end before it would index past the
        // curve and lose every result; clamped, such a base collapses and
        // only its own peak is dropped.
        if (source.startSet != 0) {
            s.manualStart = ToIndex(source.manualStart, ustart, ustep);
            if (s.manualStart < h) s.manualStart = h;
            if (s.manualStart > len - h) s.manualStart = len - h;
        }
        if (source.endSet != 0) {
            s.manualEnd = ToIndex(source.manualEnd, ustart, ustep);
            if (s.manualEnd > len - h) s.manualEnd = len - h;
            if (s.manualEnd < h) s.manualEnd = h;
        }
        if (source.slope1Set != 0) s.slope1 = source.slope1 * ustep;
        if (source.slope2Set != 0) s.slope2 = source.slope2 * ustep;

        // Fused ions share one base line, so each must name a substance of
        // the same base-line type. An unknown name ends the conversion with
        // an error that names the substance and the name: evaluating without
        // it would place base lines the caller did not ask for.
        const int fusedCount = source.fusedIons == nullptr ? 0 : source.fusedIonCount;
        for (int k = 0; k < fusedCount; ++k) {
            const int j = GetSubsProp(debug, substances, source.fusedIons[k]);
            if (j == SubstanceNotFound) {
                AddMessage(messages, trel::kMessageError, UnknownFusedIonMessage,
                           {CBasicString<char16_t>(source.name), CBasicString<char16_t>(source.fusedIons[k])});
                converted = false;
                break;
            }
            if ((*substances)[j].baseLineType != source.baseLineType) {
                AddMessage(messages, trel::kMessageError, 20003);
                converted = false;
                break;
            }
        }
    }

    TSubstanceList* result = nullptr;
    if (converted) CopySubstances(work, result);
    if (trace) {
        TraceText(debug, u"GetSubSpecs out");
        // Without a result this throws the container's text: the evaluation
        // ends with message 30000, as it always has with this trace on.
        try {
            DumpSubstances(debug, result);
        } catch (...) {
            if (result != nullptr) DeleteSubstances(result);
            throw;
        }
    }
    if (result != nullptr) out = result;
}
