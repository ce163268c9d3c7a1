// The export LAT: the joined fit of blank and addition series with a shared
// blank level against an independent fit, the result in the cell of the
// first addition with a half-width of cstd p2 / p3, the added
// concentrations, the warnings, debug line and test-output record, and the
// refusal of input that would reach LAPACK's error handler or fit a design
// whose columns are dependent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
using calibration_test::NumbersOfList;
using fit_test::Close;
using method_test::ArrayOf;
using method_test::Count;
using method_test::Data;
using method_test::LATPtr;
using method_test::Values;
using Msg = calibration_test::ResultMessage;

LATPtr Lat(const Values& yblank, const Values& yadd, const Values& vadd, double vsmpl, double vbase, double cstd,
           int weighted, int flags = 0) {
    return LATPtr(LAT(Data(yblank), Count(yblank), Data(yadd), Count(yadd), Data(vadd), Count(vadd), vsmpl, vbase,
                      cstd, weighted, flags));
}

struct Reference {
    const char* name;
    Values yblank;
    Values yadd;
    Values vadd;
    double vsmpl;
    double vbase;
    double cstd;
    bool weighted;
    Values p;
    double res;
    Values xConc;
    double fung0;
    double fung1;
    double R2;
    double std68;
    double std95;
};

const Reference kReference[] = {
#include "data/lat_reference.inc"
};

class LATExport : public method_test::MethodExports {};

TEST_F(LATExport, MatchesAnIndependentJoinedFit) {
    for (const Reference& ref : kReference) {
        for (int level : {68, 95}) {
            SCOPED_TRACE(::testing::Message() << ref.name << (ref.weighted ? " weighted" : " unweighted") << " at "
                                              << level << " %");
            ASSERT_TRUE(SetConvidenceLevel(level));
            const LATPtr r =
                Lat(ref.yblank, ref.yadd, ref.vadd, ref.vsmpl, ref.vbase, ref.cstd, ref.weighted ? 1 : 0, 1 << 14);
            ASSERT_EQ(r->HasAborted(), 0);
            EXPECT_TRUE(Close(r->GetRes(), ref.res, 1e-11));
            const Values xConc = ArrayOf(r->GetXConc(), r->GetXConcNumber());
            ASSERT_EQ(xConc.size(), ref.xConc.size());
            for (std::size_t i = 0; i < xConc.size(); ++i) EXPECT_TRUE(Close(xConc[i], ref.xConc[i], 1e-11)) << i;
            const Values fung = ArrayOf(r->GetFung(), r->GetFungNumber());
            ASSERT_EQ(fung.size(), 4u);
            EXPECT_TRUE(Close(fung[0], ref.fung0, 1e-11));
            EXPECT_TRUE(Close(fung[1], ref.fung1, 1e-12));
            EXPECT_EQ(fung[2], 0);
            EXPECT_EQ(fung[3], 0);
            EXPECT_EQ(r->GetR2()->defined, 1);
            EXPECT_TRUE(Close(r->GetR2()->value, ref.R2, 1e-12));
            EXPECT_EQ(r->GetStd()->defined, 1);
            EXPECT_TRUE(Close(r->GetStd()->value, level == 68 ? ref.std68 : ref.std95, 1e-10));
            const std::vector<Msg> expected = ref.res < 0 ? std::vector<Msg>{{0, "10003"}} : std::vector<Msg>{};
            EXPECT_EQ(MessagesOf(r.get()), expected);
            // The fitted parameters, as the debug line lists them.
            const std::vector<std::string> debug = DebugOf(r.get());
            ASSERT_EQ(debug.size(), 3u);
            const std::size_t at = debug[2].find("\r\nFit parameters    ={");
            ASSERT_NE(at, std::string::npos) << debug[2];
            const Values p = NumbersOfList(debug[2].substr(at + 22));
            ASSERT_EQ(p.size(), 3u);
            for (int j = 0; j < 3; ++j) EXPECT_TRUE(Close(p[j], ref.p[j], 1e-11, 1e-12)) << j;
        }
    }
}

// Blank 1, k = 1, sample concentration 5: exact signals give p = (1, 5, 100).
// With a base volume the result is the sample's concentration in the cell
// of the first addition, while the half-width stays that of cstd p2 / p3
// (see the reference cases with vbase 10 for one that is not zero).
TEST_F(LATExport, ExactSignalsWithAndWithoutBaseVolume) {
    struct Case {
        double vbase;
        double res;
    };
    for (const Case c : {Case{0, 5}, Case{10, 2.5}}) {
        SCOPED_TRACE(c.vbase);
        Values yadd;
        for (double v : {0.0, 1.0, 2.0}) yadd.push_back(1 + (10 * 5 + 100 * v) / (v + 10 + c.vbase));
        const LATPtr r = Lat({1, 1}, yadd, {0, 1, 2}, 10, c.vbase, 100, 0, 1 << 14);
        ASSERT_EQ(r->HasAborted(), 0);
        EXPECT_TRUE(Close(r->GetRes(), c.res, 1e-13));
        const Values xConc = ArrayOf(r->GetXConc(), r->GetXConcNumber());
        ASSERT_EQ(xConc.size(), 3u);
        EXPECT_EQ(xConc[0], 0);
        EXPECT_TRUE(Close(xConc[1], (100 - c.res) / (11 + c.vbase), 1e-13));
        EXPECT_TRUE(Close(xConc[2], 2 * (100 - c.res) / (12 + c.vbase), 1e-13));
        const Values fung = ArrayOf(r->GetFung(), r->GetFungNumber());
        ASSERT_EQ(fung.size(), 4u);
        EXPECT_TRUE(Close(fung[0], 50 / (10 + c.vbase), 1e-13));
        EXPECT_TRUE(Close(fung[1], 1, 1e-13));
        EXPECT_EQ(r->GetStd()->defined, 1);
        EXPECT_LT(r->GetStd()->value, 1e-10);
        EXPECT_TRUE(MessagesOf(r.get()).empty());
        const std::vector<std::string> debug = DebugOf(r.get());
        ASSERT_EQ(debug.size(), 3u);
        const Values p = NumbersOfList(debug[2].substr(debug[2].find("={", 14) + 1));
        ASSERT_EQ(p.size(), 3u);
        EXPECT_TRUE(Close(p[0], 1, 1e-13));
        EXPECT_TRUE(Close(p[1], 5, 1e-13));
        EXPECT_TRUE(Close(p[2], 100, 1e-13));
    }
}

// Exactly three measurements: no degrees of freedom, warning 10007 and no
// half-width, no calibMeanDev line, no warning sentence.
TEST_F(LATExport, ThreeMeasurementsHaveNoVariance) {
    Records();
    const LATPtr r = Lat({1}, {6, 1 + 150.0 / 11}, {0, 1}, 10, 0, 100, 0, 1 | (1 << 14));
    ASSERT_EQ(r->HasAborted(), 0);
    EXPECT_TRUE(Close(r->GetRes(), 5, 1e-13));
    EXPECT_EQ(r->GetStd()->defined, 0);
    EXPECT_EQ(r->GetStd()->value, 0);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{0, "10007"}}));
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 2u);
    EXPECT_EQ(debug[0], "weights={1.000000000000000, 1.000000000000000, 1.000000000000000}");
    EXPECT_EQ(debug[1].rfind("vary,stu,std=={0.0, 0.0, NA}\r\nFit parameters    ={", 0), 0u) << debug[1];
    EXPECT_NE(debug[1].find("}\r\nconc= "), std::string::npos) << debug[1];
    EXPECT_NE(debug[1].find(" +/- NA\r\nR2=1.000000000000000"), std::string::npos) << debug[1];
    const std::string content = Content();
    EXPECT_EQ(content.rfind("{\n {\"LAT\",\n{{1.000000000000000}, {6.000000000000000, 1.463636363636363e+001}, "
                            "{0.0, 1.000000000000000}, 1.000000000000000e+001, 0.0, 1.000000000000000e+002, "
                            "False},{},\n{",
                            0),
              0u)
        << content;
    EXPECT_NE(content.find(", NA, 1.000000000000000, \"\", {"), std::string::npos) << content;
    EXPECT_EQ(content.substr(content.size() - 5), "}}}\n}");
}

// A result below zero: warning 10003 and the sentence ends the warning text
// of the record.
TEST_F(LATExport, NegativeResultWarns) {
    Records();
    const LATPtr r = Lat({2.0, 2.1, 1.95}, {1.93, 2.42, 2.85, 3.33}, {0, 1, 2, 3}, 10, 10, 10, 0, 1);
    ASSERT_EQ(r->HasAborted(), 0);
    EXPECT_LT(r->GetRes(), 0);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{0, "10003"}}));
    EXPECT_NE(Content().find(", \"Calculated concentration below zero.\", {"), std::string::npos) << Content();
}

// Input that used to reach LAPACK's error handler (too few points, rows of
// different lengths), and designs whose columns are dependent, are refused
// before any solve; the result is aborted without arrays.
TEST_F(LATExport, RefusesInputItCannotFit) {
    CatalogueWithReasons();
    const std::string counts = "Failure: LAT: the addition signals and the added volumes differ in number.";
    const std::string zero = "Failure: LAT: the concentration of the standard must be a finite number other than zero.";
    struct Case {
        const char* name;
        Values yblank;
        Values yadd;
        Values vadd;
        double vsmpl;
        double vbase;
        double cstd;
        std::vector<Msg> messages;
    };
    const std::string noAddition = "Failure: LAT: there is no addition signal.";
    const std::string twoPoints =
        "Failure: LAT needs at least three signals, blank and addition signals together; 2 were given.";
    const std::vector<Msg> noSensitivity{{1, "No result for model \"lin\""}, {1, "No result for model $PARAM1"}};
    const Values y{3.0, 5.3, 7.7, 9.6};
    const Values v{0, 0.5, 1, 1.5};
    const Case cases[] = {
        {"no addition signal", {1, 1, 1}, {}, {}, 10, 10, 100, {{1, noAddition}}},
        {"no addition signal, volumes given", {1, 1, 1}, {}, {0, 1}, 10, 10, 100, {{1, noAddition}}},
        {"two points", {1}, {5}, {0}, 10, 10, 100, {{1, twoPoints}}},
        {"no points", {}, {}, {}, 10, 10, 100, {{1, noAddition}}},
        {"more signals than volumes", {1}, y, {0, 0.5, 1}, 10, 10, 100, {{1, counts}}},
        {"fewer signals than volumes", {1}, {3.0, 5.3}, v, 10, 10, 100, {{1, counts}}},
        {"no blank, no base volume", {}, y, v, 10, 0, 100, {{1, "20004"}}},
        {"no blank", {}, y, v, 10, 10, 100, {{1, "20004"}}},
        {"all additions equal", {1, 1}, y, {1, 1, 1, 1}, 10, 10, 100, {{1, "20004"}}},
        {"additions equal at 15 digits", {1, 1}, y, {1, 1, 1 + 4e-16, 1}, 10, 10, 100, {{1, "20004"}}},
        {"tiny equal additions", {1, 1}, y, {1e-12, 1e-12, 1e-12, 1e-12}, 1e-11, 1e-11, 100, {{1, "20004"}}},
        {"no sample volume", {1, 1}, y, v, 0, 10, 100, {{1, "20004"}}},
        {"standard of zero concentration", {1, 1}, y, v, 10, 10, 0, {{1, zero}}},
        {"standard of infinite concentration", {1, 1}, y, v, 10, 10, INFINITY, {{1, zero}}},
        {"no sensitivity", {1, 1}, {1, 1, 1, 1}, v, 10, 10, 100, noSensitivity},
        {"no sensitivity in signals of 1e-9", {1e-9, 1e-9}, {1e-9, 1e-9, 1e-9, 1e-9}, v, 10, 10, 100, noSensitivity},
        {"no sensitivity in signals of 1e6", {1e6, 1e6}, {1e6, 1e6, 1e6, 1e6}, v, 10, 10, 100, noSensitivity},
        {"signals only diluted", {1, 1}, {1 + 50.0 / 20, 1 + 50.0 / 20.5, 1 + 50.0 / 21, 1 + 50.0 / 21.5}, v, 10, 10,
         100, noSensitivity},
        {"undefined signal", {1, 1}, {3.0, NAN, 7.7, 9.6}, v, 10, 10, 100, {{1, "20004"}}},
        {"cell of no volume", {1, 1}, y, v, 10, -10, 100, {{1, "20004"}}},
    };
    const int handlerCalls = lapack_guard::Calls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LATPtr r = Lat(c.yblank, c.yadd, c.vadd, c.vsmpl, c.vbase, c.cstd, 0);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(r.get()), c.messages);
        EXPECT_EQ(r->GetFung(), nullptr);
        EXPECT_EQ(r->GetFungNumber(), 0);
        EXPECT_EQ(r->GetXConc(), nullptr);
        EXPECT_EQ(r->GetXConcNumber(), 0);
        EXPECT_EQ(r->GetStd()->defined, 0);
    }
    EXPECT_EQ(lapack_guard::Calls(), handlerCalls);
}

}  // namespace
