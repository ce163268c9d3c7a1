// The confidence level setting and the Student-t quantile approximation,
// checked against R's qt (tests/data/t_quantiles.csv, made by
// make_t_quantiles.R).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/Quantiles.h"
#include "calibration/TrelCalibration.h"

namespace {

// Every test leaves the process at the default level.
class ConvidenceLevelTest : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(SetConvidenceLevel(68)); }
};

struct ReferenceQuantile {
    int level;
    double probability;
    double nu;
    double quantile;
};

std::vector<ReferenceQuantile> ReadReferenceQuantiles() {
    std::ifstream in(std::string(TREL_TEST_DATA_DIR) + "/t_quantiles.csv");
    std::vector<ReferenceQuantile> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ReferenceQuantile r{};
        char comma = 0;
        fields >> r.level >> comma >> r.probability >> comma >> r.nu >> comma >> r.quantile;
        if (fields) rows.push_back(r);
    }
    return rows;
}

TEST_F(ConvidenceLevelTest, QuantilesMatchStudentTAtEveryLevel) {
    const std::vector<ReferenceQuantile> reference = ReadReferenceQuantiles();
    ASSERT_EQ(reference.size(), 44u);  // 4 levels x (nu 1..10 and 2.5)
    for (const ReferenceQuantile& r : reference) {
        ASSERT_TRUE(SetConvidenceLevel(r.level));
        const TQuantileTable table;
        const double t = GetTQuantile(r.nu, table);
        // The approximation is within 1e-5 of the quantile, relatively, at
        // integer degrees of freedom (absolutely too below 99 %, where t(4)
        // is 2.7e-5 off); between them a fractional nu enters unrounded.
        const bool integer = r.nu == std::floor(r.nu);
        const double tolerance = (integer ? 1e-5 : 1e-4) * r.quantile;
        EXPECT_NEAR(t, r.quantile, tolerance) << "level " << r.level << ", nu " << r.nu;
        if (integer && r.level != 99) {
            EXPECT_NEAR(t, r.quantile, 1e-5) << "level " << r.level << ", nu " << r.nu;
        }
    }
}

TEST_F(ConvidenceLevelTest, SixtyEightIsTheOneSigmaLevel) {
    // 0.6827 is P(|Z| <= 1) rounded; at nu = 1 its quantile is 1.8374, while a
    // plain 68 % would give 1.8190.
    const TQuantileTable table;
    ASSERT_TRUE(SetConvidenceLevel(68));
    EXPECT_NEAR(GetTQuantile(1, table), 1.8374, 5e-5);
    EXPECT_NEAR(GetTQuantile(10, table), 1.0526, 5e-5);
}

TEST_F(ConvidenceLevelTest, AcceptsOnlyTheFourLevels) {
    ASSERT_TRUE(SetConvidenceLevel(95));
    EXPECT_EQ(GetConvidenceLevel(), 95);
    for (int refused : {80, 0, 100, -68, 67, 69, 96, 680}) {
        EXPECT_FALSE(SetConvidenceLevel(refused)) << refused;
        EXPECT_EQ(GetConvidenceLevel(), 95) << "after refusing " << refused;
    }
    for (int accepted : {68, 90, 99, 95}) {
        EXPECT_TRUE(SetConvidenceLevel(accepted));
        EXPECT_EQ(GetConvidenceLevel(), accepted);
    }
}

TEST_F(ConvidenceLevelTest, QuantileFollowsTheLevelInForceWhenItsTableWasBuilt) {
    // Each calculation builds its table first: a level set later (from
    // another thread) reaches the next calculation, never half of this one.
    ASSERT_TRUE(SetConvidenceLevel(99));
    {
        const TQuantileTable table;
        EXPECT_NEAR(GetTQuantile(1, table), 63.6567, 5e-4);
        ASSERT_TRUE(SetConvidenceLevel(95));
        EXPECT_NEAR(GetTQuantile(10, table), 3.1693, 5e-4);
    }
    const TQuantileTable table;
    EXPECT_NEAR(GetTQuantile(30, table), 2.0424, 5e-4);
}

TEST(QuantileTableTest, HoldsTheFourLevelsAndMinimumDegreesOfFreedom) {
    const TQuantileTable table;
    EXPECT_EQ(table.MinCalDof, 1);
    EXPECT_EQ(table.MinSmplDof, 1);
    for (int level : {68, 90, 95, 99}) {
        EXPECT_TRUE(table.HasLevel(level));
        EXPECT_EQ(table.Row(level).Count(), 6);
    }
    EXPECT_FALSE(table.HasLevel(80));
    EXPECT_THROW(table.Row(80), const char*);
}

}  // namespace
