// The export StandardAddition: the weighted fit against the textbook
// extrapolation of the volume-corrected signal, the warnings and their joined
// sentences, the debug lines and the test-output record, and the refusal of
// input that would otherwise reach LAPACK's error handler or be fitted wrongly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "fit_test_support.h"
#include "lapack_guard.h"
#include "method_test_support.h"
#include "test_support.h"

namespace {

using calibration_test::DebugOf;
using calibration_test::MessagesOf;
using fit_test::Close;
using method_test::ArrayOf;
using method_test::Count;
using method_test::Data;
using method_test::StandardAdditionPtr;
using method_test::Values;
using Msg = calibration_test::ResultMessage;

StandardAdditionPtr Addition(const Values& ymeas, double cadd, const Values& vadd, double vsmpl, int weighted,
                        int flags = 0) {
    return StandardAdditionPtr(
        StandardAddition(Data(ymeas), Count(ymeas), cadd, Data(vadd), Count(vadd), vsmpl, weighted, flags));
}

struct Reference {
    const char* name;
    Values ymeas;
    Values vadd;
    double vsmpl;
    double cadd;
    bool weighted;
    double res;
    double fung0;
    double fung1;
    double R2;
    double varc;
    double std68;
    double std95;
};

const Reference kReference[] = {
#include "data/standard_addition_reference.inc"
};

class StandardAdditionExport : public method_test::MethodExports {};

// The weighted fit of the design is the regression of y V / vsmpl on
// cadd vadd / vsmpl with weights w (vsmpl / V)^2, and the half-width is the
// textbook one of the extrapolated intercept (the plain unweighted fit of
// the corrected signal differs: 0.214 instead of 0.246 for "unequal steps").
TEST_F(StandardAdditionExport, MatchesTheTextbookExtrapolation) {
    for (const Reference& ref : kReference) {
        for (int level : {68, 95}) {
            SCOPED_TRACE(::testing::Message() << ref.name << (ref.weighted ? " weighted" : " unweighted") << " at "
                                              << level << " %");
            ASSERT_TRUE(SetConvidenceLevel(level));
            const StandardAdditionPtr r = Addition(ref.ymeas, ref.cadd, ref.vadd, ref.vsmpl, ref.weighted ? 1 : 0);
            ASSERT_EQ(r->HasAborted(), 0);
            EXPECT_TRUE(Close(r->GetRes(), ref.res, 1e-12));
            const Values fung = ArrayOf(r->GetFung(), r->GetFungNumber());
            ASSERT_EQ(fung.size(), 4u);
            EXPECT_TRUE(Close(fung[0], ref.fung0, 1e-12));
            EXPECT_TRUE(Close(fung[1], ref.fung1, 1e-12));
            EXPECT_EQ(fung[2], 0);
            EXPECT_EQ(fung[3], 0);
            EXPECT_EQ(r->GetR2()->defined, 1);
            EXPECT_TRUE(Close(r->GetR2()->value, ref.R2, 1e-12));
            EXPECT_EQ(r->GetStd()->defined, 1);
            EXPECT_TRUE(Close(r->GetStd()->value, level == 68 ? ref.std68 : ref.std95, 1e-10));
            const std::vector<Msg> expected =
                ref.res < 0 ? std::vector<Msg>{{0, "10003"}} : std::vector<Msg>{};
            EXPECT_EQ(MessagesOf(r.get()), expected);
        }
    }
}

// Exact signals of k = 1 and c = 5: p = (100, 5). Weighted and unweighted
// fits of exact data agree.
TEST_F(StandardAdditionExport, ExactSignalsGiveTheSampleConcentration) {
    const Values y{5, 150.0 / 11, 250.0 / 12};
    for (int weighted : {0, 1, 2}) {
        SCOPED_TRACE(weighted);
        const StandardAdditionPtr r = Addition(y, 100, {0, 1, 2}, 10, weighted, 1 << 1);
        ASSERT_EQ(r->HasAborted(), 0);
        EXPECT_TRUE(Close(r->GetRes(), 5, 1e-13));
        const Values fung = ArrayOf(r->GetFung(), r->GetFungNumber());
        ASSERT_EQ(fung.size(), 4u);
        EXPECT_TRUE(Close(fung[0], 5, 1e-13));
        EXPECT_TRUE(Close(fung[1], 1, 1e-13));
        EXPECT_TRUE(Close(r->GetR2()->value, 1, 1e-14));
        // One degree of freedom and a residual variance of (nearly) zero.
        EXPECT_EQ(r->GetStd()->defined, 1);
        EXPECT_LT(r->GetStd()->value, 1e-10);
        EXPECT_TRUE(MessagesOf(r.get()).empty());
        const std::vector<std::string> debug = DebugOf(r.get());
        ASSERT_EQ(debug.size(), 8u);
        EXPECT_EQ(debug[0],
                  "ymeas={5.000000000000000, 1.363636363636363e+001, 2.083333333333333e+001}\r\n"
                  "vadd={0.0, 1.000000000000000, 2.000000000000000}\r\n"
                  "vsmpl=1.000000000000000e+001\r\ncadd=1.000000000000000e+002");
        EXPECT_EQ(debug[1].rfind(weighted == 1 ? "Weights={4.000000000000000e-002, " : "Weights={1.000000000000000, 1", 0), 0u);
        EXPECT_EQ(debug[2].rfind("Fit={", 0), 0u);
        EXPECT_EQ(debug[3].rfind("ycalc={", 0), 0u);
        EXPECT_EQ(debug[4].rfind("R2==", 0), 0u);
        EXPECT_EQ(debug[5].rfind("calibMeanDev=", 0), 0u);
        EXPECT_EQ(debug[6].rfind("vary,stu,std=={", 0), 0u);
        EXPECT_EQ(debug[7].rfind("Sample conc.= ", 0), 0u);
        EXPECT_NE(debug[7].find(" +/-"), std::string::npos);
    }
}

// Two measurements: no degrees of freedom. The warning sentences are joined
// as they stand, the debug lines print varc and t as zero and Std as NA.
TEST_F(StandardAdditionExport, TwoMeasurementsHaveNoVariance) {
    Records();
    const StandardAdditionPtr r = Addition({-0.5, 9.5}, 100, {0, 1}, 10, 0, 1 | (1 << 1));
    ASSERT_EQ(r->HasAborted(), 0);
    // The unspiked signal is p2 = -0.5; p1 / 11 + 10 p2 / 11 = 9.5 gives p1 = 109.5.
    EXPECT_TRUE(Close(r->GetRes(), 100 * -0.5 / 109.5, 1e-13));
    EXPECT_EQ(r->GetStd()->defined, 0);
    EXPECT_EQ(r->GetStd()->value, 0);
    EXPECT_EQ(r->GetR2()->defined, 1);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{0, "10002"}, {0, "10003"}}));
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 8u);
    EXPECT_EQ(debug[5], "No variance available. ");
    EXPECT_EQ(debug[6], "vary,stu,std=={0.0, 0.0, NA}");
    EXPECT_EQ(debug[7], "Sample conc.= -4.566210045662100e-001 +/-NA");
    const std::string content = Content();
    EXPECT_EQ(content.rfind("{\n {\"StandardAddition\",\n"
                            "{{-5.000000000000000e-001, 9.500000000000000}, 1.000000000000000e+002, "
                            "{0.0, 1.000000000000000}, 1.000000000000000e+001, False},{},\n",
                            0),
              0u)
        << content;
    EXPECT_EQ(content.substr(content.find("},\n{-4")),
              "},\n{-4.566210045662100e-001, NA, 1.000000000000000, "
              "\"No variance available.Calculated concentration below zero.\", "
              "{-5.000000000000000e-001, 1.095000000000000, 0.0, 0.0}}}\n}");
}

// All signals equal: R2 undefined, the fit is still made (p1 = p2).
TEST_F(StandardAdditionExport, EqualSignalsLeaveR2Undefined) {
    const StandardAdditionPtr r = Addition({4, 4, 4, 4}, 50, {0, 1, 2, 3}, 10, 0);
    ASSERT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(r->GetR2()->defined, 0);
    EXPECT_TRUE(Close(r->GetRes(), 50, 1e-13));
    EXPECT_EQ(r->GetStd()->defined, 1);
}

// Input that used to reach LAPACK's error handler (which ends the process),
// that was fitted with the wrong pairs, or that made the design singular or
// the result meaningless: each is refused before any solve with a message,
// and the result is aborted without arrays.
TEST_F(StandardAdditionExport, RefusesInputItCannotFit) {
    CatalogueWithReasons();
    const std::string counts = "Failure: Standard addition: the signals and the added volumes differ in number.";
    const std::string zero =
        "Failure: Standard addition: the concentration of the standard must be a finite number other than zero.";
    struct Case {
        const char* name;
        Values ymeas;
        Values vadd;
        double vsmpl;
        double cadd;
        std::vector<Msg> messages;
    };
    const std::string none = "Failure: Standard addition needs at least two signals; 0 were given.";
    const std::string one = "Failure: Standard addition needs at least two signals; 1 was given.";
    const std::vector<Msg> noSensitivity{{1, "No result for model \"lin\""}, {1, "No result for model $PARAM1"}};
    const Case cases[] = {
        {"no signal", {}, {}, 10, 100, {{1, none}}},
        {"no signal, volumes given", {}, {0, 1}, 10, 100, {{1, none}}},
        {"one point", {5}, {0}, 10, 100, {{1, one}}},
        {"one point, more volumes", {5}, {0, 1}, 10, 100, {{1, one}}},
        {"more signals than additions", {5, 6, 7, 8}, {0, 1, 2}, 10, 100, {{1, counts}}},
        {"fewer signals than additions", {5, 6}, {0, 1, 2}, 10, 100, {{1, counts}}},
        {"all additions equal", {5, 6, 7}, {1, 1, 1}, 10, 100, {{1, "20004"}}},
        {"additions equal at 15 digits", {5, 6, 7}, {1, 1 + 4e-16, 1}, 10, 100, {{1, "20004"}}},
        {"tiny equal additions", {5, 6, 7}, {1e-12, 1e-12, 1e-12}, 1e-11, 100, {{1, "20004"}}},
        {"no sample volume", {5, 6, 7}, {0, 1, 2}, 0, 100, {{1, "20004"}}},
        {"standard of zero concentration", {5, 6, 7}, {0, 1, 2}, 10, 0, {{1, zero}}},
        {"standard of undefined concentration", {5, 6, 7}, {0, 1, 2}, 10, NAN, {{1, zero}}},
        {"no sensitivity", {0, 0, 0}, {0, 1, 2}, 10, 100, noSensitivity},
        {"signals only diluted", {5, 50.0 / 11, 50.0 / 12}, {0, 1, 2}, 10, 100, noSensitivity},
        {"signals of 1e-9 only diluted", {5e-9, 50e-9 / 11, 50e-9 / 12}, {0, 1, 2}, 10, 100, noSensitivity},
        {"signals of 1e6 only diluted", {5e6, 50e6 / 11, 50e6 / 12}, {0, 1, 2}, 10, 100, noSensitivity},
        {"undefined signal", {5, NAN, 7}, {0, 1, 2}, 10, 100, {{1, "20004"}}},
    };
    const int handlerCalls = lapack_guard::Calls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StandardAdditionPtr r = Addition(c.ymeas, c.cadd, c.vadd, c.vsmpl, 0);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(r.get()), c.messages);
        EXPECT_EQ(r->GetFung(), nullptr);
        EXPECT_EQ(r->GetFungNumber(), 0);
        EXPECT_EQ(r->GetStd()->defined, 0);
        EXPECT_EQ(r->GetRes(), 0);
    }
    EXPECT_EQ(lapack_guard::Calls(), handlerCalls);
}

// The sign of cadd carries into the result, never into the half-width.
TEST_F(StandardAdditionExport, NegativeStandardConcentrationHasAPositiveHalfWidth) {
    const Reference& ref = kReference[0];
    const StandardAdditionPtr plus = Addition(ref.ymeas, ref.cadd, ref.vadd, ref.vsmpl, 0);
    const StandardAdditionPtr minus = Addition(ref.ymeas, -ref.cadd, ref.vadd, ref.vsmpl, 0);
    ASSERT_EQ(minus->HasAborted(), 0);
    EXPECT_TRUE(Close(minus->GetRes(), -plus->GetRes(), 1e-14));
    EXPECT_EQ(minus->GetStd()->defined, 1);
    EXPECT_TRUE(Close(minus->GetStd()->value, plus->GetStd()->value, 1e-12));
}

}  // namespace
