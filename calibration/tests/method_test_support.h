// Helpers of the tests of the method exports: owning pointers that release a
// result through its own Free...Result function, the values of a result
// array, and a fixture that leaves the process-wide settings (catalogue,
// confidence level, test-output path) as it found them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "test_support.h"

namespace method_test {

using Values = std::vector<double>;

inline Values ArrayOf(const double* values, int count) {
    return values == nullptr ? Values() : Values(values, values + count);
}

inline int Count(const Values& v) { return static_cast<int>(v.size()); }
// The caller's pointer of an array: null for an empty one, as a host passes it.
inline const double* Data(const Values& v) { return v.empty() ? nullptr : v.data(); }

template <class R, void (*Free)(R**)>
struct Releaser {
    void operator()(R* r) const { Free(&r); }
};
// A result owned until the end of its scope, then released by its own
// Free...Result function.
template <class R, void (*Free)(R**)>
using Owned = std::unique_ptr<R, Releaser<R, Free>>;
using StandardAdditionPtr = Owned<StandardAdditionResult, FreeStandardAdditionResult>;
using LATPtr = Owned<LATResult, FreeLATResult>;
using InternalStandardPtr = Owned<InternalStandardResult, FreeInternalStandardResult>;
using InternalStandardCalPtr = Owned<InternalStandardCalResult, FreeInternalStandardCalResult>;
using InternalStandardSmplPtr = Owned<InternalStandardSmplResult, FreeInternalStandardSmplResult>;
using CalibrationCurvePtr = Owned<CalibrationCurveResult, FreeCalibrationCurveResult>;
using CalibrationCurveCalPtr = Owned<CalibrationCurveCalResult, FreeCalibrationCurveCalResult>;
using CalibrationCurveSmplPtr = Owned<CalibrationCurveSmplResult, FreeCalibrationCurveSmplResult>;
using ResponseCurvePtr = Owned<ResponseCurveResult, FreeResponseCurveResult>;
using ResponseCurveCalPtr = Owned<ResponseCurveCalResult, FreeResponseCurveCalResult>;
using ResponseCurveSmplPtr = Owned<ResponseCurveSmplResult, FreeResponseCurveSmplResult>;
using DilutionTitrationPtr = Owned<DilutionTitrationResult, FreeDilutionTitrationResult>;
using DilutionTitrationCalPtr = Owned<DilutionTitrationCalResult, FreeDilutionTitrationCalResult>;
using DilutionTitrationSmplPtr = Owned<DilutionTitrationSmplResult, FreeDilutionTitrationSmplResult>;

// The message catalogue, the confidence level and the test-output path are
// process-wide: every test starts and ends without a catalogue, at 68 % and
// without a test-output path.
class CleanSettings : public ::testing::Test {
protected:
    void SetUp() override {
        InitMessages(u"");
        ASSERT_TRUE(SetConvidenceLevel(68));
        SetTestOutputPath(nullptr);
    }
    void TearDown() override {
        InitMessages(u"");
        SetConvidenceLevel(68);
        SetTestOutputPath(nullptr);
    }
};

// Clean settings as above. Records() sets a path in a fresh directory and
// Content() reads the file back.
class MethodExports : public CleanSettings {
protected:
    void Records() {
        m_path = m_dir.File("records.txt");
        SetTestOutputPath(calibration_test::Wide(m_path).c_str());
    }
    std::string Content() const { return calibration_test::ReadFile(m_path); }
    // A catalogue that shows the text of a refusal (30000), the model name of
    // 20002 and the bare numbers of everything else.
    void CatalogueWithReasons() {
        const std::string catalogue = m_dir.File("messages.txt");
        calibration_test::WriteCatalogue(catalogue, "30000;Failure: $PARAM1\r\n20002;No result for model $PARAM1\r\n");
        ASSERT_EQ(InitMessages(calibration_test::Wide(catalogue).c_str()), 1);
    }

    calibration_test::TempDir m_dir;
    std::string m_path;
};

// Clean settings and a test-output path in a fresh directory from the start
// of every test.
class RecordedExports : public MethodExports {
protected:
    void SetUp() override {
        MethodExports::SetUp();
        Records();
    }
};

}  // namespace method_test
