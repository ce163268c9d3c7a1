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
using StandardAdditionPtr =
    std::unique_ptr<StandardAdditionResult, Releaser<StandardAdditionResult, FreeStandardAdditionResult>>;
using LATPtr = std::unique_ptr<LATResult, Releaser<LATResult, FreeLATResult>>;
using InternalStandardPtr =
    std::unique_ptr<InternalStandardResult, Releaser<InternalStandardResult, FreeInternalStandardResult>>;
using InternalStandardCalPtr =
    std::unique_ptr<InternalStandardCalResult, Releaser<InternalStandardCalResult, FreeInternalStandardCalResult>>;
using InternalStandardSmplPtr = std::unique_ptr<InternalStandardSmplResult,
                                                Releaser<InternalStandardSmplResult, FreeInternalStandardSmplResult>>;
using CalibrationCurvePtr =
    std::unique_ptr<CalibrationCurveResult, Releaser<CalibrationCurveResult, FreeCalibrationCurveResult>>;
using CalibrationCurveCalPtr =
    std::unique_ptr<CalibrationCurveCalResult, Releaser<CalibrationCurveCalResult, FreeCalibrationCurveCalResult>>;
using CalibrationCurveSmplPtr = std::unique_ptr<CalibrationCurveSmplResult,
                                                Releaser<CalibrationCurveSmplResult, FreeCalibrationCurveSmplResult>>;
using ResponseCurvePtr =
    std::unique_ptr<ResponseCurveResult, Releaser<ResponseCurveResult, FreeResponseCurveResult>>;
using ResponseCurveCalPtr =
    std::unique_ptr<ResponseCurveCalResult, Releaser<ResponseCurveCalResult, FreeResponseCurveCalResult>>;
using ResponseCurveSmplPtr =
    std::unique_ptr<ResponseCurveSmplResult, Releaser<ResponseCurveSmplResult, FreeResponseCurveSmplResult>>;
using DilutionTitrationPtr =
    std::unique_ptr<DilutionTitrationResult, Releaser<DilutionTitrationResult, FreeDilutionTitrationResult>>;
using DilutionTitrationCalPtr = std::unique_ptr<DilutionTitrationCalResult,
                                                Releaser<DilutionTitrationCalResult, FreeDilutionTitrationCalResult>>;
using DilutionTitrationSmplPtr =
    std::unique_ptr<DilutionTitrationSmplResult,
                    Releaser<DilutionTitrationSmplResult, FreeDilutionTitrationSmplResult>>;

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
    // A catalogue that shows the text of a refusal (30000) and the bare
    // numbers of everything else.
    void CatalogueWithReasons() {
        const std::string catalogue = m_dir.File("messages.txt");
        calibration_test::WriteCatalogue(catalogue, "30000;Failure: $PARAM1\r\n");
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
