// Moving curves between the working slots of a driver. A slot is a pointer
// to a heap COneBasedNumericArray<double>, null when empty; each step of a
// driver leaves its result in a slot, and these two operations pass it on
// without copying where that is possible.
#pragma once

#include "containers/OneBasedArray.h"
#include "evaluation/pipeline/EvaluationContext.h"

// Delivers a driver's last result into the caller's out slot: when in holds
// an array, out takes it over and in becomes null (nothing is copied);
// otherwise out receives a new copy of source. out must be empty: otherwise
// throws "CTrelEvaluation::AssginInFreeOut() First argument must be a
// nullptr". A null source with an empty in throws
// "COneBasedArray::Count() invalid pointer".
void AssginInFreeOut(CTrelEvaluation& context, COneBasedNumericArray<double>*& out,
                     COneBasedNumericArray<double>*& in,
                     const COneBasedNumericArray<double>* source);

// Before a further step: target receives the latest result. When slot is
// empty, target becomes a copy of source; otherwise target takes the slot's
// contents, the slot's array (now holding target's old contents) is freed and
// the slot becomes null. When the slot holds target itself, target already
// holds the latest result and the slot is only cleared.
void HandOverOut(const COneBasedNumericArray<double>& source, COneBasedNumericArray<double>& target,
                 COneBasedNumericArray<double>*& slot);
