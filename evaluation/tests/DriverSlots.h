// The four out slots of a technique driver, released at the end of a test,
// beside the context, messages and debug lines of synthetic::ChainFixture.
#pragma once

#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/api/EvaluationRecords.h"

namespace synthetic {

struct DriverSlots : ChainFixture {
    DriverSlots() : ChainFixture(0) {}
    ~DriverSlots() {
        if (results != nullptr) DeleteResults(results);
        if (outputs != nullptr) DeleteOutputs(outputs);
        SafeDeleteArray(smoothed);
        SafeDeleteArray(spikes);
    }
    std::vector<double> Smoothed() const {
        return smoothed == nullptr ? std::vector<double>() : std::vector<double>(smoothed->begin(), smoothed->end());
    }
    std::vector<int> Spikes() const {
        return spikes == nullptr ? std::vector<int>() : std::vector<int>(spikes->begin(), spikes->end());
    }

    TResultList* results = nullptr;
    TOutputList* outputs = nullptr;
    COneBasedNumericArray<double>* smoothed = nullptr;
    COneBasedNumericArray<int>* spikes = nullptr;
};

}  // namespace synthetic
