// The Java objects of the evaluation package and the records they stand
// for: Substance arrays read into TSubstance records, and peak results,
// outputs and base lines built from TResult, TOutput and TBaseLine.
#pragma once
#include <jni.h>

#include <string>
#include <vector>

#include "bridge/shared/JniSupport.h"
#include "evaluation/api/TrelEvaluation.h"

namespace trel::bridge::evaluation {

// The substance records handed to DoEval, with the texts they point to. A
// null array gives no records; a null element a default record (every field
// 0, no name, baseLineType 1); a null name or fused-ion text the empty text;
// a null or empty fused-ion array none; a null manual base all four values
// unset.
class SubstanceRecords {
public:
    SubstanceRecords(JNIEnv* env, jobjectArray substances);
    TSubstance* Data() { return records_.empty() ? nullptr : records_.data(); }
    int Count() const { return static_cast<int>(records_.size()); }

private:
    std::vector<TSubstance> records_;
    std::vector<std::u16string> names_;
    std::vector<std::vector<std::u16string>> fusedNames_;
    std::vector<std::vector<char16_t*>> fusedTables_;
};

// New Java objects; index-valued fields of a result are shifted to zero-based
// (minus 1), its base line stays one-based. A null name gives the empty
// string.
LocalRef<jobject> NewJavaResult(JNIEnv* env, const TResult& t);
LocalRef<jobject> NewJavaOutput(JNIEnv* env, const TOutput& o);
LocalRef<jobject> NewJavaBaseLine(JNIEnv* env, const TBaseLine& b);

}  // namespace trel::bridge::evaluation
