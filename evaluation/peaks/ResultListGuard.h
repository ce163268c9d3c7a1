// Scope guards for the heap lists of the peak chain: every step builds its
// lists on the heap and must release them on every way out, a thrown
// container text included.
#pragma once

#include "evaluation/api/EvaluationRecords.h"

namespace peaks {

// Owns a peak list until Release() hands it on; releases it with
// DeleteResults otherwise.
class ResultListGuard {
public:
    explicit ResultListGuard(TResultList* list = nullptr) : m_list(list) {}
    ~ResultListGuard() { Reset(); }
    ResultListGuard(const ResultListGuard&) = delete;
    ResultListGuard& operator=(const ResultListGuard&) = delete;

    TResultList* Get() const { return m_list; }
    TResultList& operator*() const { return *m_list; }
    TResultList* operator->() const { return m_list; }
    // The slot for a routine that fills an out argument.
    TResultList*& Slot() { return m_list; }
    TResultList* Release() {
        TResultList* list = m_list;
        m_list = nullptr;
        return list;
    }
    void Reset() {
        if (m_list != nullptr) DeleteResults(m_list);
    }

private:
    TResultList* m_list;
};

// A deep copy of a peak list (RemoveResults without positions).
inline TResultList* CopyResults(const TResultList* list) {
    const TPositionList none;
    TResultList* copy = nullptr;
    RemoveResults(list, &none, copy);
    return copy;
}

// The new list without the given positions; the list keeps its owner.
inline TResultList* WithoutPositions(const TResultList* list, const TPositionList& positions) {
    TResultList* kept = nullptr;
    RemoveResults(list, &positions, kept);
    return kept;
}

}  // namespace peaks
