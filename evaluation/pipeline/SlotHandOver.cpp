#include "evaluation/pipeline/SlotHandOver.h"

#include <utility>

void AssginInFreeOut(CTrelEvaluation& /*context*/, COneBasedNumericArray<double>*& out,
                     COneBasedNumericArray<double>*& in,
                     const COneBasedNumericArray<double>* source) {
    if (out != nullptr) throw "CTrelEvaluation::AssginInFreeOut() First argument must be a nullptr";
    if (in != nullptr) {
        out = in;
        in = nullptr;
        return;
    }
    Checked(source).Count();
    out = new COneBasedNumericArray<double>(*source);
}

void HandOverOut(const COneBasedNumericArray<double>& source, COneBasedNumericArray<double>& target,
                 COneBasedNumericArray<double>*& slot) {
    if (slot == nullptr) {
        target = source;
        return;
    }
    // The slot may hold target itself: then target is already the latest
    // result, and freeing the slot would free target.
    if (slot != &target) {
        target.swap(*slot);
        delete slot;
    }
    slot = nullptr;
}
