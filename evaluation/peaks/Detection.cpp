#include "evaluation/peaks/Detection.h"

#include <cmath>

#include "evaluation/peaks/ResultListGuard.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/peaks/Tolerant.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "platform/wide_text.h"

using peaks::ResultListGuard;

namespace {

double Centre(const TResult& r) { return (r.inflexionXFrontCoarse + r.inflexionXRearCoarse) * 0.5; }

// Frees what a record owns, so that it can take a new copy.
void ReleaseContents(TResult& r) {
    delete[] r.substanceName;
    r.substanceName = nullptr;
    delete[] r.baseLine.functionPoints;
    r.baseLine.functionPoints = nullptr;
}

// Appends a deep copy of record; the copy is released if the list cannot grow.
void AppendCopy(TResultList& list, const TResult& record) {
    TResult copy;
    CopyResult(copy, record);
    try {
        list.AppendTo(copy);
    } catch (...) {
        ReleaseContents(copy);
        throw;
    }
}

// One peak per substance: a new peak of a substance already in the list
// replaces the earlier one only when its centre lies strictly nearer the
// substance's Umid.
void Keep(TResultList& list, const TResult& found, const TSubstanceList* substances,
          TDebugList& debug) {
    int k = 0;
    for (int i = 1; i <= list.Count(); ++i) {
        if (trel::platform::WideCompareNoCase(list[i].substanceName, found.substanceName) == 0) {
            k = i;
            break;
        }
    }
    if (k == 0) {
        AppendCopy(list, found);
        SortResults(&list);
        return;
    }
    // Recognition took the name from this list, so the substance exists; an
    // unknown one would leave the earlier peak in place.
    const TSubstance* substance = FindSubstance(debug, substances, found.substanceName);
    if (substance == nullptr) return;
    const double dN = std::fabs(Centre(found) - substance->Umid);
    const double dE = std::fabs(Centre(list[k]) - substance->Umid);
    if (peaks::Lt(dN, dE)) {
        TResult copy;
        CopyResult(copy, found);
        ReleaseContents(list[k]);
        list[k] = copy;
        SortResults(&list);
    }
}

}  // namespace

namespace {

// The substance (one-based position in the list) that the inflexion pair
// jdf < jdr belongs to, or 0; appends Recognition's trace line. No record is
// built, so the many pairs that noise leaves cost no allocation.
int RecognisedSubstance(const TSubstanceList* substances, const COneBasedNumericArray<double>& ds1, int jdf,
                        int jdr, int traceFlags, TDebugList& debug) {
    const int w = jdr - jdf;
    const double umid = (jdf + jdr) * 0.5;
    const double uwidth = w * 2.8;
    const double ithr = std::fabs(ds1[jdf] - ds1[jdr]) * 0.41 * w;
    if (w < 3) return 0;
    if ((traceFlags & TraceRecognition) != 0) {
        TraceLine(debug, u"Recognition: {umid,uwidth,ithr,jdf,jdr}=%s", umid, uwidth, ithr, jdf, jdr);
    }
    const int m = Checked(substances).Count();
    int best = 0;
    for (int s = 1; s <= m; ++s) {
        const TSubstance& c = (*substances)[s];
        const bool position = peaks::Ge(umid, c.Umid - c.Tol) && peaks::Le(umid, c.Tol + c.Umid);
        const bool width = peaks::Ge(uwidth, c.WMin * 0.5) && peaks::Le(uwidth, c.WMax + c.WMax);
        const bool height = peaks::Ge(ithr, c.Ithr * 0.6);
        if (!(position && width && height)) continue;
        if (best == 0 ||
            peaks::Lt(std::fabs(umid - c.Umid), std::fabs(umid - (*substances)[best].Umid))) {
            best = s;
        }
    }
    return best;
}

// The record Recognition returns for the pair, its name borrowed from the
// substance (not owned: only deep copies of it are kept). A substance
// without a name gives the empty text, as the copy of Recognition does.
TResult Recognised(const TSubstanceList* substances, int best, int jdf, int jdr) {
    static char16_t noName[1] = {u'\0'};
    TResult r;
    r.baseLineType = 0;
    r.inflexionXFrontCoarse = jdf;
    r.inflexionXRearCoarse = jdr;
    char16_t* name = (*substances)[best].name;
    r.substanceName = name != nullptr ? name : noName;
    return r;
}

}  // namespace

void Recognition(const TSubstanceList* substances, const COneBasedNumericArray<double>* ds1,
                 int jdf, int jdr, int traceFlags, TResultList*& out, TDebugList& debug) {
    if (ds1 == nullptr) throw "COneBasedArray::At() invalid pointer";
    ResultListGuard list(new TResultList());
    const int best = RecognisedSubstance(substances, *ds1, jdf, jdr, traceFlags, debug);
    if (best != 0) {
        TResult r = Recognised(substances, best, jdf, jdr);
        r.substanceName = DuplicateText((*substances)[best].name);
        try {
            list->AppendTo(r);
        } catch (...) {
            delete[] r.substanceName;
            throw;
        }
    }
    out = list.Release();
}

void Detection(CTrelEvaluation& context, const COneBasedNumericArray<double>* ds1,
               const TSubstanceList* substances, int traceFlags, TResultList*& out,
               TDebugList& debug) {
    ResultListGuard list(new TResultList());
    const int n = Checked(ds1).Count();
    const bool trace = (traceFlags & TraceDetection) != 0;
    if (trace) {
        if (Checked(substances).Count() == 0) {
            TraceText(debug, u"Detection: thresh 1.peak: empty substance list.");
        } else {
            const TSubstance& s = (*substances)[1];
            TraceLine(debug, u"Detection: thresh 1.peak: {umin,umax,widthmin,widthmax,heightmin} = %s",
                      s.Umid - s.Tol, s.Tol + s.Umid, s.WMin, s.WMax, s.Ithr);
        }
    }
    const COneBasedNumericArray<double>& d = *ds1;
    const int h = context.HWFIL;
    // A flat step counts as rising (tolerant comparison).
    bool rising = peaks::Le(d[h], d[h + 1]);
    int jdf = h + 1;
    int jdr = h + 1;
    // With a margin of at least one point, i + 1 never passes n: read in
    // place; otherwise through the container, which reports a bad index.
    const double* const values = d.data();
    const bool inside = h >= 1;
    auto at = [&](int i) { return inside ? values[i - 1] : d[i]; };
    for (int i = h + 2; i <= n - h; ++i) {
        const bool now = peaks::Le(at(i), at(i + 1));
        if (rising && !now) jdf = i;
        if (!rising && now) jdr = i;
        if (jdf < jdr) {
            const int best = RecognisedSubstance(substances, d, jdf, jdr, traceFlags, debug);
            const bool recognised = best != 0;
            if (trace) {
                TraceLine(debug,
                          recognised ? u"Detection: peak interval, recognized=%s Yes"
                                     : u"Detection: peak interval, recognized=%s No",
                          jdf, jdr);
            }
            if (recognised) Keep(*list, Recognised(substances, best, jdf, jdr), substances, debug);
            // The next pair needs a new maximum, then a new minimum.
            jdf = 0;
            jdr = 0;
        }
        rising = now;
    }
    out = list.Release();
}
