/*
 * Copies, filters, sorts and releases lists and arrays of records that own raw text and point
 * buffers. The Copy functions make one deep copy, ListBuilder and CopyToNewArray gather such
 * copies and undo them on a throw, and the Release helpers free what the elements own before the
 * container goes. A new list reaches its out argument by a final pointer assignment that cannot
 * throw, so a caller sees either the complete list or the old value.
 */
#include "evaluation/api/EvaluationRecords.h"

#include <algorithm>
#include <memory>

#include "platform/wide_text.h"

namespace {

const char* const kCountText = "COneBasedArray::Count() invalid pointer";

// A missing text is copied as the empty text where the record must hold one.
char16_t* CopyTextOrEmpty(const char16_t* text) {
    return trel::platform::WideCopyToNew(text != nullptr ? text : u"");
}

char16_t* CopyTextOrNull(const char16_t* text) {
    return text != nullptr ? trel::platform::WideCopyToNew(text) : nullptr;
}

TPoint* CopyPoints(const TPoint* points, int count) {
    // Tested before new[] sees the count, so a negative count never becomes an allocation size.
    if (count <= 0 || points == nullptr) return nullptr;
    TPoint* copy = new TPoint[count];
    std::copy(points, points + count, copy);
    return copy;
}

// Everything a record owns, released; the record itself stays as it is.
void ReleaseSubstance(TSubstance& s) {
    delete[] s.name;
    // Pointers are nulled after release, so a second call on the same record finds nothing to
    // free. fusedIonCount may stay as it is, because the loop is entered only with a non-null
    // fusedIons.
    s.name = nullptr;
    if (s.fusedIons != nullptr) {
        for (int k = 0; k < s.fusedIonCount; ++k) delete[] s.fusedIons[k];
        delete[] s.fusedIons;
        s.fusedIons = nullptr;
    }
}

void ReleaseResult(TResult& r) {
    delete[] r.substanceName;
    r.substanceName = nullptr;
    delete[] r.baseLine.functionPoints;
    r.baseLine.functionPoints = nullptr;
}

void ReleaseOutput(TOutput& o) {
    delete[] o.substanceName;
    o.substanceName = nullptr;
    delete[] o.baseLineFunctionPoints;
    o.baseLineFunctionPoints = nullptr;
}

// Overloads that let the templates below work on each record type. They have to stand above those
// templates: being in an unnamed namespace, they are found by ordinary lookup where the template
// is written, not by argument type at instantiation.
void ReleaseElement(TSubstance& s) { ReleaseSubstance(s); }
void ReleaseElement(TResult& r) { ReleaseResult(r); }
void ReleaseElement(TOutput& o) { ReleaseOutput(o); }
void CopyElement(TSubstance& d, const TSubstance& s) { CopySubstance(d, s); }
void CopyElement(TResult& d, const TResult& s) { CopyResult(d, s); }
void CopyElement(TOutput& d, const TOutput& s) { CopyOutput(d, s); }

template <class T>
void ReleaseList(COneBasedArray<T>*& list) {
    if (list == nullptr) throw kCountText;
    // The container knows nothing of the buffers its records point to, so the elements are
    // released first; deleting the list alone would lose them.
    for (T& element : *list) ReleaseElement(element);
    delete list;
    list = nullptr;
}

// A list under construction: released with its elements unless handed over.
template <class T>
class ListBuilder {
public:
    ListBuilder() : m_list(new COneBasedArray<T>()) {}
    ~ListBuilder() {
        // ReleaseList throws on null, and null is the normal state after Release(). Without the
        // test that throw would leave a destructor and end the program.
        if (m_list != nullptr) ReleaseList(m_list);
    }
    ListBuilder(const ListBuilder&) = delete;
    ListBuilder& operator=(const ListBuilder&) = delete;

    void Reserve(int n) { m_list->reserve(static_cast<std::size_t>(std::max(n, 0))); }
    // Appends a deep copy; the copy is released if the list cannot grow.
    void AppendCopy(const T& source) {
        T copy;
        CopyElement(copy, source);
        try {
            // The list stores the record field by field, so its element takes the buffers over and
            // copy must not be released after success.
            m_list->AppendTo(copy);
        } catch (...) {
            ReleaseElement(copy);
            throw;
        }
    }
    COneBasedArray<T>* Release() {
        COneBasedArray<T>* list = m_list;
        m_list = nullptr;
        return list;
    }

private:
    COneBasedArray<T>* m_list;
};

bool IsInPositions(const TPositionList& positions, int position) {
    return std::find(positions.begin(), positions.end(), position) != positions.end();
}

template <class T>
void RemoveAt(const COneBasedArray<T>* list, const TPositionList* positions, COneBasedArray<T>*& out) {
    const int n = Checked(list).Count();
    // Called for its null check alone, before the builder allocates.
    Checked(positions).Count();
    ListBuilder<T> kept;
    kept.Reserve(n);
    for (int i = 1; i <= n; ++i) {
        // With 3 elements and positions {2, 2}, elements 1 and 3 are kept; a position such as 9
        // matches no i and has no effect.
        if (!IsInPositions(*positions, i)) kept.AppendCopy((*list)[i]);
    }
    out = kept.Release();
}

// Releases a new[] array of records with what its elements own.
template <class T>
void FreeArray(int count, T*& array) {
    if (array == nullptr) return;
    for (int i = 0; i < count; ++i) ReleaseElement(array[i]);
    delete[] array;
    array = nullptr;
}

// A new[] array of deep copies of the list's elements.
template <class T>
T* CopyToNewArray(const COneBasedArray<T>& list) {
    const int n = list.Count();
    std::unique_ptr<T[]> array(new T[n]);
    int done = 0;
    try {
        // done counts the finished elements. If the copy for done = 2 throws, array[0] and
        // array[1] are released; array[2] was not assigned, since each Copy function writes its
        // destination last.
        for (; done < n; ++done) CopyElement(array[done], list[done + 1]);
    } catch (...) {
        for (int k = 0; k < done; ++k) ReleaseElement(array[k]);
        throw;
    }
    return array.release();
}

}  // namespace

void CopySubstance(TSubstance& destination, const TSubstance& source) {
    TSubstance copy = source;
    // The plain copy above shares the source's buffers, so the owning pointers are cleared before
    // a step can throw; otherwise the handler would free the source's texts.
    copy.name = nullptr;
    copy.fusedIons = nullptr;
    copy.fusedIonCount = 0;
    try {
        copy.name = CopyTextOrEmpty(source.name);
        // A missing name array is no fused ion, whatever the count says.
        if (source.fusedIonCount > 0 && source.fusedIons != nullptr) {
            // The trailing () sets each slot to null, and the count is stored before the loop. If
            // a later text fails, ReleaseSubstance walks the whole array, and delete[] on the null
            // slots does nothing.
            copy.fusedIons = new char16_t*[source.fusedIonCount]();
            copy.fusedIonCount = source.fusedIonCount;
            for (int k = 0; k < source.fusedIonCount; ++k)
                copy.fusedIons[k] = CopyTextOrEmpty(source.fusedIons[k]);
        }
    } catch (...) {
        ReleaseSubstance(copy);
        throw;
    }
    destination = copy;
}

void CopyResult(TResult& destination, const TResult& source) {
    TResult copy = source;
    copy.substanceName = nullptr;
    copy.baseLine.functionPoints = nullptr;
    try {
        copy.substanceName = CopyTextOrNull(source.substanceName);
        copy.baseLine.functionPoints =
            CopyPoints(source.baseLine.functionPoints, source.baseLine.functionPointCount);
    } catch (...) {
        ReleaseResult(copy);
        throw;
    }
    destination = copy;
}

void CopyOutput(TOutput& destination, const TOutput& source) {
    TOutput copy = source;
    copy.substanceName = nullptr;
    copy.baseLineFunctionPoints = nullptr;
    if (copy.baseLineFunctionPointCount < 0) copy.baseLineFunctionPointCount = 0;
    try {
        copy.substanceName = CopyTextOrNull(source.substanceName);
        copy.baseLineFunctionPoints =
            CopyPoints(source.baseLineFunctionPoints, source.baseLineFunctionPointCount);
    } catch (...) {
        ReleaseOutput(copy);
        throw;
    }
    destination = copy;
}

void CopySubstances(const TSubstanceList* list, TSubstanceList*& out) {
    ListBuilder<TSubstance> copy;
    if (list != nullptr) {
        copy.Reserve(list->Count());
        for (const TSubstance& s : *list) copy.AppendCopy(s);
    }
    out = copy.Release();
}

void ConvertSubstancesIn(const TSubstance* array, int count, TSubstanceList*& out) {
    ListBuilder<TSubstance> list;
    if (array != nullptr && count > 0) {
        list.Reserve(count);
        for (int i = 0; i < count; ++i) list.AppendCopy(array[i]);
    }
    out = list.Release();
}

void ConvertResultsOut(const TResultList* list, TResult*& array, int& count) {
    const int n = Checked(list).Count();
    if (n == 0) return;
    array = CopyToNewArray(*list);
    count = n;
}

void ConvertOutputsOut(const TOutputList* list, TOutput*& array, int& count) {
    const int n = Checked(list).Count();
    if (n == 0) {
        count = 0;
        return;
    }
    array = CopyToNewArray(*list);
    count = n;
}

void RemoveResults(const TResultList* list, const TPositionList* positions, TResultList*& out) {
    RemoveAt(list, positions, out);
}

void RemoveOutputs(const TOutputList* list, const TPositionList* positions, TOutputList*& out) {
    RemoveAt(list, positions, out);
}

void RemoveSubstancesByName(const TSubstanceList* list, const TNameList& names, TSubstanceList*& out) {
    const int n = Checked(list).Count();
    ListBuilder<TSubstance> kept;
    kept.Reserve(n);
    for (int i = 1; i <= n; ++i) {
        const TSubstance& s = (*list)[i];
        // An empty names list gives false for each substance, so the whole list is copied.
        const bool named = std::any_of(names.begin(), names.end(), [&](const char16_t* name) {
            return trel::platform::WideCompareNoCase(s.name, name) == 0;
        });
        if (!named) kept.AppendCopy(s);
    }
    out = kept.Release();
}

void DeleteSubstances(TSubstanceList*& list) { ReleaseList(list); }
void DeleteResults(TResultList*& list) { ReleaseList(list); }
void DeleteOutputs(TOutputList*& list) { ReleaseList(list); }

void FreeResultArray(int count, TResult*& array) { FreeArray(count, array); }
void FreeOutputArray(int count, TOutput*& array) { FreeArray(count, array); }

bool Smaller(const TResult& lhs, const TResult& rhs) {
    if (lhs.inflexionXRearCoarse < rhs.inflexionXFrontCoarse) return true;
    if (lhs.inflexionXRearCoarse > rhs.inflexionXFrontCoarse) return false;
    // Reached when the rear of lhs equals the front of rhs: peaks 10 to 20 and 20 to 30 fail both
    // tests. The text is a literal, so the pointer stays valid for whoever catches it.
    throw "TResults.Smaller cannot compare lhs rhs: lhs.inflexionXRearCoarse == rhs.inflexionXFrontCoarse";
}

void SortResults(TResultList* list) {
    Checked(list).Sort([](const TResult& a, const TResult& b) {
        if (a.inflexionXFrontCoarse != b.inflexionXFrontCoarse)
            return a.inflexionXFrontCoarse < b.inflexionXFrontCoarse;
        return a.inflexionXRearCoarse < b.inflexionXRearCoarse;
    });
    // The returned bool is ignored; the call serves for its throw. Peaks (30, 40) and (10, 20) are
    // sorted to (10, 20), (30, 40), and 20 < 30 passes. Overlapping neighbours such as (10, 25),
    // (20, 30) give false and pass too. A list of 0 or 1 peaks has no pair to check.
    for (int i = 1; i < list->Count(); ++i) Smaller((*list)[i], (*list)[i + 1]);
}
