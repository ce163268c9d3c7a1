// Owners of the intermediate heap lists of a technique driver: whatever an
// owner holds when the driver is left (normally or by a thrown container
// text) is released once, with the release routine of its record type.
//
// A driver hands `owner.p` to a routine that fills an out slot, and moves a
// list on to the caller's slot with Release().
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/api/EvaluationRecords.h"

namespace drivers {

template <class T>
void ReleaseList(COneBasedNumericArray<T>*& list) {
    SafeDeleteArray(list);
}
inline void ReleaseList(TResultList*& list) {
    if (list != nullptr) DeleteResults(list);
}
inline void ReleaseList(TOutputList*& list) {
    if (list != nullptr) DeleteOutputs(list);
}
inline void ReleaseList(TSubstanceList*& list) {
    if (list != nullptr) DeleteSubstances(list);
}

template <class List>
struct Owned {
    List* p = nullptr;
    Owned() = default;
    explicit Owned(List* list) : p(list) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Reset(); }
    void Reset() { ReleaseList(p); }
    // Hands the list on; the owner is empty afterwards.
    List* Release() {
        List* list = p;
        p = nullptr;
        return list;
    }
};

using OwnedCurve = Owned<COneBasedNumericArray<double>>;
using OwnedPositions = Owned<COneBasedNumericArray<int>>;
using OwnedResults = Owned<TResultList>;
using OwnedOutputs = Owned<TOutputList>;
using OwnedSubstances = Owned<TSubstanceList>;

}  // namespace drivers
