// Every message the calibration library records has a number of its message
// table (testsupport/MessageTables.h, which also holds the README's numbers
// beyond the tables) and as many parameters as the table names, so that a
// host catalogue written to the tables shows a true text.
//
// Two halves: the library's sources are read and every number handed to a
// recording call is resolved (a literal or a CalibrationMessage constant),
// with its type and parameter count where the call shows them; then one call
// of an export per number shows what a result carries, read back through a
// catalogue whose texts count the filled parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "method_test_support.h"
#include "testsupport/MessageTables.h"
#include "testsupport/ParameterCatalogue.h"
#include "testsupport/SourceText.h"

namespace {

using trel::testing::FindMessage;
using trel::testing::kCalibrationMessages;
using Values = std::vector<double>;
using method_test::Count;
using method_test::Data;

// ---------------------------------------------------------------------------
// Reading the sources.

using trel::testing::AfterClosing;
using trel::testing::Arguments;
using trel::testing::SourceFile;
using trel::testing::Trimmed;
using trel::testing::WithoutComments;

std::vector<SourceFile> LibrarySources() { return trel::testing::ReadSources(TREL_CALIBRATION_SOURCE_DIR); }

// The constants of namespace CalibrationMessage (numbers and the two types).
std::map<std::string, int> MessageConstants(const std::vector<SourceFile>& files) {
    std::map<std::string, int> constants;
    for (const SourceFile& f : files) {
        const std::size_t at = f.text.find("namespace CalibrationMessage {");
        if (at == std::string::npos) continue;
        const std::size_t end = AfterClosing(f.text, f.text.find('{', at));
        const std::string block = f.text.substr(at, end - at);
        const std::regex constant(R"(constexpr\s+int\s+(k\w+)\s*=\s*(\d+)\s*;)");
        for (std::sregex_iterator m(block.begin(), block.end(), constant), none; m != none; ++m)
            constants[(*m)[1]] = std::stoi((*m)[2]);
    }
    return constants;
}

// A routine that records a message (or hands its number on to one that
// does): where its number, type and parameters stand among its arguments.
struct Recorder {
    const char* name;
    int numberArg;
    int typeArg;      // -1: the type is fixedType
    int fixedType;
    int paramsArg;    // -1: the record has fixedParams parameters
    int fixedParams;
};

const Recorder kRecorders[] = {
    {"RaiseCalibrationError", 1, -1, 1, 2, 0},
    {"AddMessage", 2, 1, -1, 3, 0},
    {"AddMessageValues", 2, 1, -1, -2, 0},  // -2: every argument after the number
    {"MakeTextMessage", 0, -1, 1, -1, 1},
    {"RecordError", 0, -1, 1, -1, 0},
    // Thrown: the export's handler records the number once more, without
    // parameters (20004 only there).
    {"CTrelException", 0, -1, 1, -1, 0},
    // Renumbers the first warning 10000 of the list.
    {"RenumberFirstGuessedVariance", 1, -1, 0, -1, 0},
};

// One place in the sources where a number is recorded.
struct Site {
    std::string file;
    std::string call;
    std::string numberText;
    int number = -1;  // -1: handed on from the routine's own parameter
    int type = -1;    // -1: not shown by the call
    int params = -1;  // -1: not countable from the call
};

// A stretch of text in which an identifier is a routine's own number
// parameter (the body of a recorder, or a handler of CTrelException), so
// that a call there hands on the number its caller gave.
struct Forwarding {
    std::size_t begin, end;
    std::string identifier;
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whether an argument declares a parameter ("int number", "const X& y"):
// then the match is a declaration or a definition, not a call.
bool IsDeclaration(const std::string& arg) {
    return std::regex_match(arg, std::regex(R"((const\s+)?[\w:<>]+\s*[&*]*\s+[&*]*\w+(\s*=.*)?)")) &&
           arg.find("::k") == std::string::npos;
}

std::vector<Forwarding> Forwardings(const SourceFile& f) {
    std::vector<Forwarding> out;
    for (const Recorder& r : kRecorders) {
        const std::regex header(std::string(R"(\b)") + r.name + R"(\s*\()");
        for (std::sregex_iterator m(f.text.begin(), f.text.end(), header), none; m != none; ++m) {
            const std::size_t open = static_cast<std::size_t>(m->position() + m->length() - 1);
            const std::vector<std::string> args = Arguments(f.text, open);
            if (static_cast<int>(args.size()) <= r.numberArg) continue;
            std::smatch parameter;
            const std::string& arg = args[static_cast<std::size_t>(r.numberArg)];
            if (!std::regex_match(arg, parameter, std::regex(R"(int\s+(\w+))"))) continue;
            // A definition: the body follows the parameter list (after
            // qualifiers or a constructor's initializers).
            const std::size_t brace = f.text.find_first_of("{;", AfterClosing(f.text, open));
            if (brace == std::string::npos || f.text[brace] != '{') continue;
            out.push_back({brace, AfterClosing(f.text, brace), parameter[1]});
        }
    }
    const std::regex handler(R"(catch\s*\(\s*const\s+CTrelException\s*&\s*(\w+)\s*\)\s*\{)");
    for (std::sregex_iterator m(f.text.begin(), f.text.end(), handler), none; m != none; ++m) {
        const std::size_t brace = static_cast<std::size_t>(m->position() + m->length() - 1);
        out.push_back({brace, AfterClosing(f.text, brace), std::string((*m)[1]) + ".number"});
    }
    return out;
}

// Every recording site of the library's sources; what could not be resolved
// goes to unresolved as a readable line.
std::vector<Site> RecordingSites(std::vector<std::string>& unresolved) {
    const std::vector<SourceFile> files = LibrarySources();
    const std::map<std::string, int> constants = MessageConstants(files);
    auto resolve = [&](const std::string& text, int& value) {
        if (std::regex_match(text, std::regex(R"(\d+)"))) {
            value = std::stoi(text);
            return true;
        }
        std::smatch m;
        if (std::regex_match(text, m, std::regex(R"((?:CalibrationMessage::)?(k\w+))"))) {
            const auto it = constants.find(m[1]);
            if (it != constants.end()) {
                value = it->second;
                return true;
            }
        }
        if (text == "trel::kMessageWarning") {
            value = 0;
            return true;
        }
        if (text == "trel::kMessageError") {
            value = 1;
            return true;
        }
        return false;
    };

    std::vector<Site> sites;
    for (const SourceFile& f : files) {
        const std::vector<Forwarding> forwardings = Forwardings(f);
        auto forwarded = [&](std::size_t at, const std::string& text) {
            return std::any_of(forwardings.begin(), forwardings.end(), [&](const Forwarding& w) {
                return at > w.begin && at < w.end && text == w.identifier;
            });
        };
        auto add = [&](Site site, std::size_t at) {
            if (resolve(site.numberText, site.number)) {
                sites.push_back(site);
            } else if (forwarded(at, site.numberText)) {
                site.number = -1;
                sites.push_back(site);
            } else {
                unresolved.push_back(f.name + ": " + site.call + "(... " + site.numberText + " ...)");
            }
        };
        for (const Recorder& r : kRecorders) {
            const std::regex call(std::string(R"(\b)") + r.name + R"(\s*\()");
            for (std::sregex_iterator m(f.text.begin(), f.text.end(), call), none; m != none; ++m) {
                const std::size_t at = static_cast<std::size_t>(m->position());
                if (at > 0 && (f.text[at - 1] == '~' || IsIdentifierChar(f.text[at - 1]))) continue;
                const std::size_t open = static_cast<std::size_t>(m->position() + m->length() - 1);
                const std::vector<std::string> args = Arguments(f.text, open);
                // Fewer arguments than the number's position: no call (it
                // would not compile), a destructor or a declaration.
                if (static_cast<int>(args.size()) <= r.numberArg) continue;
                if (IsDeclaration(args[static_cast<std::size_t>(r.numberArg)])) continue;
                Site site{f.name, r.name, args[static_cast<std::size_t>(r.numberArg)]};
                if (r.typeArg < 0) {
                    site.type = r.fixedType;
                } else if (!resolve(args[static_cast<std::size_t>(r.typeArg)], site.type)) {
                    site.type = -1;
                }
                if (r.paramsArg == -1) {
                    site.params = r.fixedParams;
                } else if (r.paramsArg == -2) {
                    site.params = static_cast<int>(args.size()) - r.numberArg - 1;
                } else if (static_cast<int>(args.size()) <= r.paramsArg) {
                    site.params = 0;
                } else {
                    const std::string& list = args[static_cast<std::size_t>(r.paramsArg)];
                    if (!list.empty() && list.front() == '{') {
                        const std::vector<std::string> items = Arguments(list, 0);
                        site.params = static_cast<int>(items.size());
                    }
                }
                add(site, at);
            }
        }
        // Renumbering a recorded message in place.
        const std::regex renumber(R"(->\s*code\s*=(?!=)\s*([^;]+);)");
        for (std::sregex_iterator m(f.text.begin(), f.text.end(), renumber), none; m != none; ++m)
            add(Site{f.name, "->code =", Trimmed((*m)[1]), -1, -1, -1}, static_cast<std::size_t>(m->position()));
    }
    return sites;
}

std::set<int> RecordableNumbers() {
    std::vector<std::string> unresolved;
    std::set<int> numbers;
    for (const Site& s : RecordingSites(unresolved))
        if (s.number >= 0) numbers.insert(s.number);
    return numbers;
}

TEST(CalibrationMessageNumbers, EveryNumberTheSourcesRecordIsInTheTableWithItsTypeAndParameters) {
    std::vector<std::string> unresolved;
    const std::vector<Site> sites = RecordingSites(unresolved);
    for (const std::string& u : unresolved) ADD_FAILURE() << "a number the test cannot resolve: " << u;

    std::set<std::string> callsSeen;
    for (const Site& s : sites) {
        callsSeen.insert(s.call);
        if (s.number < 0) continue;  // handed on from its caller, resolved there
        SCOPED_TRACE(s.file + ": " + s.call + "(... " + s.numberText + " ...)");
        const trel::testing::MessageEntry* entry = FindMessage(kCalibrationMessages, s.number);
        ASSERT_NE(entry, nullptr) << s.number << " is not in the calibration table nor in the README's list";
        if (s.type >= 0) {
            EXPECT_EQ(s.type, entry->type);
        }
        if (s.params >= 0) {
            EXPECT_EQ(s.params, entry->parameters);
        }
        // Only the solvers' number is left to the export's handler alone:
        // every other error is recorded first, with its parameters.
        if (s.call == "CTrelException") {
            EXPECT_EQ(s.number, 20004);
        }
    }
    // The scan has found the recording calls at all (a moved source folder or
    // a renamed routine would otherwise pass unseen).
    for (const char* call : {"RaiseCalibrationError", "AddMessage", "MakeTextMessage", "RecordError",
                             "CTrelException", "->code ="})
        EXPECT_EQ(callsSeen.count(call), 1u) << call;
}

// The scan itself, on a made-up source: it resolves literals and constants,
// follows a routine's own number parameter, counts braced parameters, and
// reports what it cannot resolve.
TEST(CalibrationMessageNumbers, TheSourceReaderSeesThroughCommentsAndLiterals) {
    const std::string text = WithoutComments(
        "// AddMessage(list, 0, 99999);\n"
        "const char* s = \"// not a comment\"; /* RecordError(12345) */\n"
        "f(a, g(b, c), {d, e}, \"x, y\");\n");
    EXPECT_EQ(text.find("99999"), std::string::npos);
    EXPECT_EQ(text.find("12345"), std::string::npos);
    EXPECT_NE(text.find("\"// not a comment\""), std::string::npos);
    const std::vector<std::string> args = Arguments(text, text.find("f(") + 1);
    EXPECT_EQ(args, (std::vector<std::string>{"a", "g(b, c)", "{d, e}", "\"x, y\""}));
    EXPECT_TRUE(IsDeclaration("int number"));
    EXPECT_TRUE(IsDeclaration("const CTrelException& other"));
    EXPECT_FALSE(IsDeclaration("CalibrationMessage::kSolveFailed"));
    EXPECT_FALSE(IsDeclaration("20004"));
    EXPECT_FALSE(IsDeclaration("number"));
}

// ---------------------------------------------------------------------------
// Through the exports.

using trel::testing::ParameterCatalogue;
using trel::testing::ShownMessage;

struct Shown {
    int type;
    ShownMessage message;
};

template <class R>
std::vector<Shown> ShownOf(const R* r) {
    std::vector<Shown> out;
    for (int i = 0; i < r->GetMessagesNumber(); ++i)
        out.push_back({r->GetMessages()[i].type, ParameterCatalogue::Read(r->GetMessages()[i].text)});
    return out;
}

template <class R, void (*Free)(R**)>
std::vector<Shown> ShownAndFreed(R* r) {
    method_test::Owned<R, Free> owned(r);
    return ShownOf(r);
}

const Values kX{0.5, 1, 1, 2, 3, 4, 5, 6};
const Values kY{1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70};

std::vector<Shown> Curve(const Values& ym, const Values& x, const Values& y, int model) {
    return ShownAndFreed<CalibrationCurveResult, FreeCalibrationCurveResult>(
        CalibrationCurve(Data(ym), Count(ym), Data(x), Count(x), Data(y), Count(y), model, 0, 0));
}

std::vector<Shown> CurveSmpl(const Values& ym, const Values& fit, int model) {
    return ShownAndFreed<CalibrationCurveSmplResult, FreeCalibrationCurveSmplResult>(
        CalibrationCurveSmpl(Data(ym), Count(ym), Data(fit), Count(fit), -1, nullptr, 0, 0, 5, model, 0, 0));
}

std::vector<Shown> Addition(const Values& y, const Values& vadd) {
    return ShownAndFreed<StandardAdditionResult, FreeStandardAdditionResult>(
        StandardAddition(Data(y), Count(y), 100, Data(vadd), Count(vadd), 10, 0, 0));
}

std::vector<Shown> Lat(const Values& yblank, const Values& yadd, const Values& vadd) {
    return ShownAndFreed<LATResult, FreeLATResult>(LAT(Data(yblank), Count(yblank), Data(yadd), Count(yadd),
                                                       Data(vadd), Count(vadd), 10, 10, 100, 0, 0));
}

const Values kDtVadd{0, 1, 2, 3, 4, 5};
const Values kDtQ{10.0, 8.3, 6.6, 5.4, 4.2, 3.4};

std::vector<Shown> TitrationCal(const Values& q, const Values& vadd, double start) {
    return ShownAndFreed<DilutionTitrationCalResult, FreeDilutionTitrationCalResult>(
        DilutionTitrationCal(Data(q), Count(q), Data(vadd), Count(vadd), start, 0.5, 3, 10, 2, 0, 0));
}

std::vector<Shown> Titration(const Values& qcal, const Values& qsmpl) {
    return ShownAndFreed<DilutionTitrationResult, FreeDilutionTitrationResult>(
        DilutionTitration(Data(qcal), Count(qcal), Data(qsmpl), Count(qsmpl), Data(kDtVadd), Count(kDtVadd),
                          Data(kDtVadd), Count(kDtVadd), 0, 0, 0.5, 10, 10, 3, 2, 2, 0, 0));
}

std::vector<Shown> Response(const Values& Ical, int ncal, const Values& Ismpl, int nsmpl, const Values& xcal) {
    return ShownAndFreed<ResponseCurveResult, FreeResponseCurveResult>(ResponseCurve(
        Data(Ical), Count(Ical), ncal, Data(Ismpl), Count(Ismpl), nsmpl, Data(xcal), Count(xcal), 0, 2, 0, 0));
}

struct ExportCase {
    const char* what;
    int number;
    std::function<std::vector<Shown>()> run;
    std::vector<std::string> parameters;  // the routine's record's values, when the case pins them
};

const ExportCase kExportCases[] = {
    {"sample variance from the calibration", 10000, [] { return Curve({8.6}, kX, kY, 2); }, {}},
    {"no calibration variance", 10001, [] { return Curve({4, 4.2}, {1, 2}, {3, 5}, 2); }, {}},
    {"no variance", 10002, [] { return Curve({4}, {1, 2}, {3, 5}, 2); }, {}},
    {"below zero", 10003, [] { return Curve({0.5, 0.6}, {1, 2, 3}, {3, 5, 7.1}, 2); }, {}},
    {"extrapolated window", 10004, [] { return Curve({100}, kX, kY, 7); }, {}},
    {"standard titration's guessed variance", 10005, [] { return TitrationCal(kDtQ, kDtVadd, 0); }, {}},
    {"sample titration's guessed variance", 10006, [] { return Titration(kDtQ, kDtQ); }, {}},
    {"no variance of LAT", 10007, [] { return Lat({1}, {3, 5}, {0, 1}); }, {}},
    {"no replicate readings", 10008,
     [] { return Response({10, 9, 7, 5}, 1, {8, 6}, 1, {0, 1, 2, 3}); }, {}},
    {"too few distinct x", 20000, [] { return Curve({5}, {1, 1, 1}, {1, 2, 3}, 2); }, {}},
    {"interpolation without signals", 20000, [] { return Curve({5}, {}, {}, 7); }, {}},
    {"a model the inversion cannot handle", 20001, [] { return CurveSmpl({5}, {1, 2}, 7); }, {"\"linint\""}},
    {"an unknown model", 20001, [] { return Curve({5}, kX, kY, 0); }, {""}},
    {"a flat calibration", 20002, [] { return Curve({5}, {1, 2, 3}, {4, 4, 4}, 2); }, {"\"lin\""}},
    {"a curve the signal never reaches", 20002, [] { return CurveSmpl({1}, {10, 0, 1}, 4); }, {"\"quadr\""}},
    {"standard addition without sensitivity", 20002,
     [] { return Addition({5, 50.0 / 11, 50.0 / 12}, {0, 1, 2}); }, {"\"lin\""}},
    {"LAT without sensitivity", 20002, [] { return Lat({1, 1}, {1, 1, 1, 1}, {0, 0.5, 1, 1.5}); }, {"\"lin\""}},
    {"interpolation over equal x", 20003, [] { return Curve({5}, {2, 2, 2}, {1, 2, 3}, 7); }, {}},
    {"a dependent design", 20004, [] { return Lat({}, {3, 5.3, 7.7, 9.6}, {0, 0.5, 1, 1.5}); }, {}},
    {"linear interpolation cannot be stored", 20005,
     [] {
         return ShownAndFreed<CalibrationCurveCalResult, FreeCalibrationCurveCalResult>(
             CalibrationCurveCal(Data(kX), Count(kX), Data(kY), Count(kY), 7, 0, 0));
     },
     {}},
    {"no sample signal", 30000, [] { return Curve({}, kX, kY, 2); }, {"CalibrationCurve: there is no sample signal."}},
    {"no sample signal for a stored calibration", 30000, [] { return CurveSmpl({}, {1, 2}, 2); },
     {"CalibrationCurveSmpl: there is no sample signal."}},
    {"one signal of a standard addition", 30000, [] { return Addition({5}, {0}); },
     {"Standard addition needs at least two signals; 1 was given."}},
    {"no addition signal of LAT", 30000, [] { return Lat({1, 1}, {}, {}); }, {"LAT: there is no addition signal."}},
    {"two signals of LAT", 30000, [] { return Lat({1}, {5}, {0}); },
     {"LAT needs at least three signals, blank and addition signals together; 2 were given."}},
    {"no sample signal of the internal standard", 30000,
     [] {
         const Values I{1, 2, 3}, Iref{1, 1, 1}, conc{1, 2, 3};
         return ShownAndFreed<InternalStandardResult, FreeInternalStandardResult>(
             InternalStandard(nullptr, 0, nullptr, 0, Data(I), Count(I), Data(Iref), Count(Iref), 1, Data(conc),
                              Count(conc), 2, 0, 0));
     },
     {"Internal standard: there is no sample signal."}},
    {"no sample reading of the response curve", 30000, [] { return Response({10, 9, 7, 5}, 1, {8}, 1, {0, 1, 2, 3}); },
     {"Response curve: no sample reading follows the start readings of the sample."}},
    {"no sample curve of the titration", 30000, [] { return Titration(kDtQ, {}); },
     {"Dilution titration: the sample curve has no signal."}},
    {"no standard curve of the titration", 30000, [] { return Titration({}, kDtQ); },
     {"Dilution titration: the titration curve has no signal."}},
    {"nothing at or below the start level", 30000, [] { return TitrationCal({10, 9.9, 9.95}, {0, 1, 2}, 0.5); },
     {"Dilution titration: no titration reading lies at or below the start level."}},
    {"a container's own text", 30001,
     [] {
         return ShownAndFreed<CalibrationCurveResult, FreeCalibrationCurveResult>(
             CalibrationCurve(nullptr, 2, Data(kX), Count(kX), Data(kY), Count(kY), 2, 0, 0));
     },
     {}},
};

class CalibrationMessageRecords : public method_test::CleanSettings {};

TEST_F(CalibrationMessageRecords, EachRecordCarriesTheParametersOfItsTableEntry) {
    const ParameterCatalogue catalogue(kCalibrationMessages);
    ASSERT_TRUE(catalogue.Loaded());
    const std::set<int> repeatedByTheHandler{20000, 20001, 20002, 20003, 20005};
    for (const ExportCase& c : kExportCases) {
        SCOPED_TRACE(c.what);
        const std::vector<Shown> shown = c.run();
        const trel::testing::MessageEntry* entry = FindMessage(kCalibrationMessages, c.number);
        ASSERT_NE(entry, nullptr);
        // Every record of the result is one of the table and shows its text.
        for (const Shown& s : shown) {
            EXPECT_NE(FindMessage(kCalibrationMessages, s.message.number), nullptr) << s.message.number;
            EXPECT_GE(s.message.parameters, 0) << "a text not of the catalogue's form";
        }
        const auto first = std::find_if(shown.begin(), shown.end(),
                                        [&](const Shown& s) { return s.message.number == c.number; });
        ASSERT_NE(first, shown.end()) << "no record " << c.number;
        EXPECT_EQ(first->type, entry->type);
        EXPECT_EQ(first->message.parameters, entry->parameters);
        if (!c.parameters.empty()) {
            std::vector<std::string> values;
            for (const std::u16string& v : first->message.values) values.push_back(trel::platform::Utf16ToUtf8(v));
            EXPECT_EQ(values, c.parameters);
        }
        const auto count = std::count_if(shown.begin(), shown.end(),
                                         [&](const Shown& s) { return s.message.number == c.number; });
        if (repeatedByTheHandler.count(c.number) != 0) {
            // The export's handler repeats the number, without parameters,
            // directly after the routine's record.
            ASSERT_NE(first + 1, shown.end()) << "no repeated record";
            EXPECT_EQ((first + 1)->message.number, c.number);
            EXPECT_EQ((first + 1)->type, 1);
            EXPECT_EQ((first + 1)->message.parameters, 0);
            EXPECT_EQ(count, 2);
        } else {
            EXPECT_EQ(count, 1);
        }
        if (c.number == 30000) {
            ASSERT_EQ(first->message.values.size(), 1u);
            const std::string sentence = trel::platform::Utf16ToUtf8(first->message.values[0]);
            EXPECT_FALSE(sentence.empty());
            EXPECT_EQ(sentence.back(), '.') << "a plain sentence: " << sentence;
        }
    }
}

// The cases above reach every number the sources can record.
TEST(CalibrationMessageNumbers, TheExportCasesCoverEveryNumberTheSourcesRecord) {
    std::set<int> covered;
    for (const ExportCase& c : kExportCases) covered.insert(c.number);
    const std::set<int> recordable = RecordableNumbers();
    ASSERT_FALSE(recordable.empty());
    for (int n : recordable) EXPECT_EQ(covered.count(n), 1u) << n << " has no case through an export";
}

}  // namespace
