// The README's list of message numbers beyond the tables is the list the
// tests check results against, and the parameter catalogue reads back how
// many parameters a record carried.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "testsupport/MessageTables.h"
#include "testsupport/ParameterCatalogue.h"

namespace {

using trel::testing::kCalibrationMessages;
using trel::testing::kEvaluationMessages;
using trel::testing::MessageEntry;
using trel::testing::ParameterCatalogue;

// (library, number, type, parameter count) of every row of the README's
// table under "Message numbers beyond the tables".
using Row = std::tuple<std::string, int, int, int>;

std::set<Row> ReadmeRows() {
    std::ifstream in(TREL_README_PATH);
    std::string line;
    bool inSection = false;
    std::set<Row> rows;
    const std::regex row(R"(^\| (evaluation|calibration) \| (\d+) \| ([01]) \| (\d+)(:[^|]*)? \|)");
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) inSection = line.find("Message numbers beyond the tables") != std::string::npos;
        std::smatch m;
        if (inSection && std::regex_search(line, m, row))
            rows.emplace(m[1].str(), std::stoi(m[2].str()), std::stoi(m[3].str()), std::stoi(m[4].str()));
    }
    return rows;
}

template <std::size_t N>
void AddBeyond(std::set<Row>& rows, const char* library, const MessageEntry (&table)[N]) {
    for (const MessageEntry& e : table)
        if (e.beyondTables) rows.emplace(library, e.number, e.type, e.parameters);
}

TEST(MessageList, ReadmeListsExactlyTheNumbersBeyondTheTables) {
    std::set<Row> expected;
    AddBeyond(expected, "evaluation", kEvaluationMessages);
    AddBeyond(expected, "calibration", kCalibrationMessages);
    EXPECT_EQ(ReadmeRows(), expected);
}

TEST(MessageList, TablesHoldEachNumberOnce) {
    std::set<int> evaluation, calibration;
    for (const MessageEntry& e : kEvaluationMessages) EXPECT_TRUE(evaluation.insert(e.number).second) << e.number;
    for (const MessageEntry& e : kCalibrationMessages) EXPECT_TRUE(calibration.insert(e.number).second) << e.number;
}

// The catalogue leaves every placeholder a record did not fill in its text,
// also the two-digit ones whose "$PARAM1" prefix the first parameter took.
TEST(MessageList, ParameterCatalogueCountsTheFilledPlaceholders) {
    ParameterCatalogue catalogue(kEvaluationMessages);
    ASSERT_TRUE(catalogue.Loaded());
    struct Case {
        int number;
        std::vector<CBasicString<char16_t>> params;
        int shownNumber;  // -1: not a catalogue text
    };
    const std::vector<Case> cases = {
        {10003, {u"Pb", u"2", u"5"}, 10003},
        {20016, {}, 20016},
        {10005, {u"Cd"}, 10005},
        {10006, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"}, 10006},
        {10006, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"}, 10006},
        {12345, {u"x"}, -1},
    };
    auto* list = new MessageList;
    for (const Case& c : cases) AddMessage(*list, trel::kMessageWarning, c.number, c.params);
    MessageText* texts = nullptr;
    int count = 0;
    ASSERT_EQ(VectorToArrayMessage(list, &texts, &count), 0);
    ASSERT_EQ(count, static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto shown = ParameterCatalogue::Read(texts[i].text);
        EXPECT_EQ(shown.number, cases[i].shownNumber) << i;
        if (cases[i].shownNumber < 0) continue;
        EXPECT_EQ(shown.parameters, static_cast<int>(cases[i].params.size())) << i;
        std::vector<std::u16string> values(cases[i].params.begin(), cases[i].params.end());
        EXPECT_EQ(shown.values, values) << i;
    }
    FreeMessages(&texts, count);
    ReleaseMessageVector(&list);
}

}  // namespace
