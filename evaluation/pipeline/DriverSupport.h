// What the technique drivers share: owners of their intermediate heap lists
// (whatever an owner holds when the driver is left, normally or by a thrown
// container text, is released once, with the release routine of its record
// type) and the two-point base line of an output record.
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

// Gives the output the straight base line from first to second (x units),
// replacing the points it had.
inline void SetTwoPointBase(TOutput& o, TPoint first, TPoint second) {
    if (o.baseLineFunctionPoints == nullptr || o.baseLineFunctionPointCount != 2) {
        TPoint* points = new TPoint[2];
        delete[] o.baseLineFunctionPoints;
        o.baseLineFunctionPoints = points;
        o.baseLineFunctionPointCount = 2;
    }
    o.baseLineFunctionPoints[0] = first;
    o.baseLineFunctionPoints[1] = second;
}

}  // namespace drivers
