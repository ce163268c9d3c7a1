// Every message the evaluation library can record is one a host catalogue
// written to the tables can show: its number is in the evaluation table or
// in the README's list beyond it (testsupport/MessageTables.h), with the
// type and the number of parameters given there.
//
// (a) The library's sources are read: every number handed to a recording
//     call resolves to an entry of the table, with the call's type.
// (b) One call per number shows that its record carries the table's
//     parameter count, read back through a catalogue whose texts show the
//     filled placeholders; through DoEval and DoSmooth where the exports
//     reach the number, through the routine that records it where only an
//     internal step can (named in each such case).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DriverSlots.h"
#include "ResultReaders.h"
#include "SyntheticCurves.h"
#include "TechniqueCurves.h"
#include "common/MessageLists.h"
#include "evaluation/api/EvaluationExports.h"
#include "evaluation/api/TrelEvaluation.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/CurvedBase.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/peaks/SpecialBase.h"
#include "evaluation/peaks/TangentBase.h"
#include "evaluation/pipeline/Cpvs.h"
#include "evaluation/pipeline/PeakChain.h"
#include "evaluation/pipeline/TechniqueDrivers.h"
#include "testsupport/MessageTables.h"
#include "testsupport/ParameterCatalogue.h"
#include "testsupport/SourceText.h"

namespace {

using trel::testing::FindMessage;
using trel::testing::kEvaluationMessages;
using trel::testing::MessageEntry;
using trel::testing::ParameterCatalogue;
using technique_curves::LobeCurve;
using technique_curves::PeakCurve;
using technique_curves::WaveCurve;

using trel::testing::Arguments;
using trel::testing::SourceFile;

// ---- (a) the numbers in the sources ---------------------------------------------

struct Recorded {
    std::string where;
    int number;
    int type;  // -1: not given as one of the two type constants
};

// Named numbers: "const int Name = 12345;" anywhere in the sources.
std::map<std::string, int> NamedNumbers(const std::vector<SourceFile>& files) {
    std::map<std::string, int> named;
    const std::regex constant(R"(const\s+int\s+(\w+)\s*=\s*(\d{5})\s*;)");
    for (const SourceFile& f : files)
        for (std::sregex_iterator it(f.text.begin(), f.text.end(), constant), end; it != end; ++it)
            named[(*it)[1].str()] = std::stoi((*it)[2].str());
    return named;
}

// Every recording call (AddMessage, AddMessageValues, a record built by
// hand) with its type and number; a number that does not resolve fails.
std::vector<Recorded> RecordedNumbers() {
    std::vector<SourceFile> files;
    for (const char* sub : {"/api", "/pipeline", "/peaks"}) {
        std::vector<SourceFile> part = trel::testing::ReadSources(std::string(TREL_EVALUATION_SOURCE_DIR) + sub);
        files.insert(files.end(), part.begin(), part.end());
    }
    const std::map<std::string, int> named = NamedNumbers(files);
    const std::regex call(R"(\b(AddMessage|AddMessageValues)\s*\()");
    const std::regex record(R"(\bMessageRecord\s*\{)");
    auto type = [](const std::string& t) {
        if (t == "trel::kMessageError") return 1;
        if (t == "trel::kMessageWarning") return 0;
        return -1;
    };
    std::vector<Recorded> found;
    for (const SourceFile& f : files) {
        // The type and the number among the arguments of the bracket at open.
        auto add = [&](std::size_t at, std::size_t open, std::size_t typeArg) {
            const std::vector<std::string> args = Arguments(f.text, open);
            if (args.size() <= typeArg + 1) return;
            const std::string& numberText = args[typeArg + 1];
            const std::string where =
                f.name + ":" + std::to_string(std::count(f.text.begin(), f.text.begin() + static_cast<long>(at), '\n') + 1);
            int number = -1;
            if (std::regex_match(numberText, std::regex(R"(\d+)"))) {
                number = std::stoi(numberText);
            } else if (named.count(numberText) != 0) {
                number = named.at(numberText);
            }
            found.push_back({where + " (" + numberText + ")", number, type(args[typeArg])});
        };
        for (std::sregex_iterator it(f.text.begin(), f.text.end(), call), end; it != end; ++it)
            add(static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->position() + it->length() - 1), 1);
        for (std::sregex_iterator it(f.text.begin(), f.text.end(), record), end; it != end; ++it)
            add(static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->position() + it->length() - 1), 0);
    }
    return found;
}

TEST(EvaluationMessageNumbers, EveryRecordedNumberIsInTheTableWithItsType) {
    const std::vector<Recorded> found = RecordedNumbers();
    // The reader finds the recording calls at all (a broken pattern would
    // find none and pass).
    ASSERT_GE(found.size(), 30u);
    for (const Recorded& r : found) {
        SCOPED_TRACE(r.where);
        ASSERT_GT(r.number, 0) << "a recorded number that does not resolve";
        const MessageEntry* entry = FindMessage(kEvaluationMessages, r.number);
        ASSERT_NE(entry, nullptr) << r.number << " is in no table and not in the README's list";
        EXPECT_EQ(r.type, entry->type) << r.number;
    }
}

// ---- (b) the parameters each record carries --------------------------------------

// The records of one call: number, type and how many parameters the text shows.
struct Shown {
    int number;
    int type;
    int parameters;
};

template <class R>
std::vector<Shown> ShownOf(R* r) {
    std::vector<Shown> shown;
    for (int i = 0; i < r->GetMessagesNumber(); ++i) {
        const auto read = ParameterCatalogue::Read(r->GetMessages()[i].text);
        shown.push_back({read.number, r->GetMessages()[i].type, read.parameters});
    }
    return shown;
}

std::vector<Shown> ShownOf(TMessageList& messages) {
    MessageText* texts = nullptr;
    int count = 0;
    VectorToArrayMessage(&messages, &texts, &count);
    std::vector<Shown> shown;
    for (int i = 0; i < count; ++i) {
        const auto read = ParameterCatalogue::Read(texts[i].text);
        shown.push_back({read.number, texts[i].type, read.parameters});
    }
    FreeMessages(&texts, count);
    for (MessageRecord* m : messages) trel::messages_detail::DeleteRecord(m);
    messages.clear();
    return shown;
}

std::vector<Shown> Evaluate(int technique, const std::vector<double>& y, double ustart, double uend,
                            const std::vector<synthetic::Substance>& substances, int level = 0, int trace = 0,
                            const std::vector<double>& second = {}) {
    std::vector<TSubstance> subs(substances.size());
    std::vector<std::vector<char16_t*>> fused(substances.size());
    for (std::size_t i = 0; i < substances.size(); ++i) subs[i] = synthetic::BorrowSubstance(substances[i], fused[i]);
    EvalResultPtr r(DoEval(technique, y.empty() ? nullptr : y.data(), static_cast<int>(y.size()), ustart, uend,
                           subs.empty() ? nullptr : subs.data(), static_cast<int>(subs.size()),
                           second.empty() ? nullptr : second.data(), static_cast<int>(second.size()), level, 0,
                           trace));
    return ShownOf(r.get());
}

synthetic::Substance Cd(int type = 1, double ithr = 0.1) { return {u"Cd", 0.5, 0.05, 0.01, 0.3, ithr, type}; }

// One Gaussian of height 2 at 0.5 on 101 points from 0 to 1.
std::vector<double> OnePeak() { return PeakCurve{0.0, 0.01, 1.0, {{2.0, 0.5, 0.05}}}.Sampled(101); }

struct Case {
    int number;
    const char* how;  // "DoEval", "DoSmooth", or the internal routine
    std::function<std::vector<Shown>()> run;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // -- through the exports
    cases.push_back({10000, "DoEval", [] {
                         synthetic::Substance s = Cd(9);
                         s.manualStart = 2.0;  // beyond the curve: the special base collapses
                         s.startSet = 1;
                         return Evaluate(1, OnePeak(), 0.0, 1.0, {s});
                     }});
    cases.push_back({10005, "DoEval", [] { return Evaluate(1, OnePeak(), 0.0, 1.0, {Cd(1, 5.0)}); }});
    for (int n : {10001, 10006})
        cases.push_back({n, "DoEval", [] {
                             // Cu's base is wider than its WMax: rejected by the
                             // checks, and the chain runs again without it.
                             std::vector<double> y;
                             for (int i = 0; i < 301; ++i) {
                                 const double x = i * 0.002, z1 = (x - 0.27) / 0.02, z2 = (x - 0.33) / 0.02;
                                 y.push_back(1 + x + 4.0 * std::exp(-0.5 * z1 * z1) + 3.0 * std::exp(-0.5 * z2 * z2));
                             }
                             synthetic::Substance pb{u"Pb", 0.27, 0.03, 0.01, 0.5, 0.1};
                             pb.fusedIons = {u"Cu"};
                             return Evaluate(1, y, 0.0, 0.6, {pb, {u"Cu", 0.33, 0.03, 0.01, 0.1, 0.1}});
                         }});
    cases.push_back({10002, "DoEval", [] {
                         synthetic::Substance s = Cd(4);
                         s.manualStart = 0.3;
                         s.manualEnd = 0.7;
                         s.slope1 = 1.0;  // end tangents that cross beyond the base
                         s.slope2 = 2.0;
                         s.startSet = s.endSet = s.slope1Set = s.slope2Set = 1;
                         return Evaluate(1, OnePeak(), 0.0, 1.0, {s}, 0, 0x1000);
                     }});
    cases.push_back({10004, "DoEval", [] {
                         std::vector<double> y;
                         for (int i = 0; i < 50; ++i) y.push_back(i >= 20 && i < 30 ? -DBL_MAX : std::sin(0.2 * i));
                         return Evaluate(1, y, 0.0, 0.49, {{u"Pb", 0.25, 0.25, 0.001, 1.0, 0.0}}, 10);
                     }});
    cases.push_back({10007, "DoEval", [] {
                         std::vector<double> y;
                         for (int i = 0; i < 301; ++i) {
                             const double x = i * 0.002, z1 = (x - 0.27) / 0.02, z2 = (x - 0.33) / 0.02;
                             y.push_back(1 + 3 * std::exp(-x / 0.15) + 4.0 * std::exp(-0.5 * z1 * z1) +
                                         3.0 * std::exp(-0.5 * z2 * z2));
                         }
                         synthetic::Substance pb{u"Pb", 0.27, 0.03, 0.01, 0.5, 0.1, 3};
                         synthetic::Substance cu{u"Cu", 0.33, 0.03, 0.01, 0.5, 0.1, 3};
                         pb.fusedIons = {u"Cu"};
                         return Evaluate(1, y, 0.0, 0.6, {pb, cu});
                     }});
    for (int n : {10008, 20009})
        cases.push_back({n, "DoEval", [] {
                             // A polynomial base on a falling background: the
                             // feet keep the wrong slopes, the tangent stands in.
                             std::vector<double> y;
                             for (int i = 0; i < 301; ++i) {
                                 const double x = i * 0.002, z = (x - 0.3) / 0.02;
                                 y.push_back(1 + 3 * std::exp(-x / 0.15) + 4.0 * std::exp(-0.5 * z * z));
                             }
                             return Evaluate(1, y, 0.0, 0.6, {{u"Cd", 0.3, 0.03, 0.01, 0.5, 0.1, 5}});
                         }});
    cases.push_back({10009, "DoEval", [] {
                         return Evaluate(6, WaveCurve{}.Sampled(201), 0.0, 1.0, {{u"Zn", 0.5, 0.1, 0.01, 0.6, 5.0}});
                     }});
    cases.push_back({10011, "DoEval", [] {
                         return Evaluate(5, LobeCurve{0.0, 0.005, 0.3, 1.0, 0.5, 0.04, 1.0}.Sampled(201), 0.0, 1.0,
                                         {{u"Cd", 0.5, 0.05, 0.01, 0.8, 5.0}});
                     }});
    cases.push_back({10012, "DoEval", [] {
                         synthetic::Substance s{u"Cu", 0.2, 0.6, 0.01, 0.5, 0.1, 15};
                         return Evaluate(3, std::vector<double>(40, 1.0), 0.0, 0.39, {s}, 3);
                     }});
    cases.push_back({10013, "DoEval", [] {
                         synthetic::Substance s = Cd(2);
                         s.manualStart = 0.6;  // ends before it starts
                         s.manualEnd = 0.4;
                         s.startSet = s.endSet = 1;
                         return Evaluate(1, OnePeak(), 0.0, 1.0, {s});
                     }});
    cases.push_back({20002, "DoEval", [] { return Evaluate(1, OnePeak(), 0.5, 0.5, {Cd()}); }});
    cases.push_back({20003, "DoEval", [] {
                         synthetic::Substance pb = Cd();
                         pb.name = u"Pb";
                         pb.fusedIons = {u"Cd"};
                         return Evaluate(1, OnePeak(), 0.0, 1.0, {pb, Cd(2)});
                     }});
    cases.push_back({20007, "DoSmooth", [] {
                         const std::vector<double> y = OnePeak();
                         SmoothResultPtr r(DoSmooth(1, y.data(), 101, 0.0, nullptr, 0, 0, 0));
                         return ShownOf(r.get());
                     }});
    cases.push_back({20010, "DoEval", [] {
                         return Evaluate(6, WaveCurve{}.Sampled(201), 0.0, 1.0, {{u"Zn", 0.5, 0.1, 0.01, 0.6, 0.5, 12}});
                     }});
    cases.push_back({20013, "DoEval", [] { return Evaluate(1, OnePeak(), 0.0, 1.0, {Cd(15)}); }});
    cases.push_back({20015, "DoEval", [] { return Evaluate(8, OnePeak(), 0.0, 1.0, {Cd()}); }});
    cases.push_back({20016, "DoEval", [] { return Evaluate(1, {1, 2, 3, 4}, 0.0, 0.3, {Cd()}); }});
    cases.push_back({20017, "DoEval", [] { return Evaluate(1, {1, 2, 3, 4, 5}, 0.0, 0.04, {Cd()}); }});
    cases.push_back({20018, "DoEval", [] {
                         synthetic::Substance pb = Cd();
                         pb.fusedIons = {u"Xx"};
                         return Evaluate(1, OnePeak(), 0.0, 1.0, {pb});
                     }});
    cases.push_back({30000, "DoEval", [] {
                         EvalResultPtr r(DoEval(1, nullptr, 7, 0.0, 1.0, nullptr, 0, nullptr, 0, 0, 0, 0));
                         return ShownOf(r.get());
                     }});
    cases.push_back({10010, "DoEval", [] {
                         // The rear lobe folded up: both lobes lie above the
                         // base, none straddles it.
                         std::vector<double> y = LobeCurve{0.0, 0.005, 0.3, 1.0, 0.5, 0.04, 1.0}.Sampled(201);
                         for (int i = 101; i < 201; ++i) y[i] = 0.3 + std::fabs(y[i] - 0.3);
                         return Evaluate(5, y, 0.0, 1.0, {{u"Cd", 0.5, 0.05, 0.01, 0.8, 0.0}});
                     }});
    // -- only internal steps record these: the exports never hand them the
    //    input that does (DoEvalIn admits only the base-line types each
    //    driver evaluates, smoothing leaves more than five points to fit, the
    //    library throws nothing but texts and standard exceptions).
    auto gaussian = [](synthetic::ChainFixture& f, std::vector<synthetic::Substance> substances) {
        f.Use(synthetic::GaussianCurve{101, 0.0, 0.0, {{10.0, 50.0, 5.0}}});
        f.Use(substances);
    };
    cases.push_back({10003, "BLineRuns (a fused run whose builders find no base)", [] {
                         synthetic::ChainFixture f;
                         f.Use(synthetic::GaussianCurve{181, 0.0, 0.0, {{10.0, 60.0, 8.0}, {10.0, 100.0, 8.0}}});
                         f.Use(std::vector<synthetic::Substance>{{u"A", 60, 1, 1, 100, 0, 1}, {u"B", 100, 1, 1, 100, 0, 1}});
                         const BaseLineBuilders none;
                         synthetic::ResultListPtr in = synthetic::MakePeaks(
                             {synthetic::LimitedPeak(u"A", 60, 45, 80, 1, -2), synthetic::LimitedPeak(u"B", 100, 80, 120, -2, 1)});
                         TResultList* out = nullptr;
                         BLineRuns(none, f.context, &f.ds0, &f.ds1, f.substances.get(), in.get(), 0, out, f.messages,
                                   f.debug, 0.002);
                         synthetic::ResultListPtr owned(out);
                         return ShownOf(f.messages);
                     }});
    cases.push_back({20000, "GetSpecBase (a type outside 7..14)", [gaussian] {
                         synthetic::ChainFixture f;
                         gaussian(f, {{u"Cd", 50, 1, 1, 100, 0, 3}});
                         double xpeak = 0, ypeak = 0;
                         FlatPointList* list = nullptr;
                         GetSpecBase(3, &f.ds1, f.context, &f.ds0, u"Cd", f.substances.get(), 0, xpeak, ypeak, list,
                                     f.messages, f.debug, 30, 70);
                         delete list;
                         return ShownOf(f.messages);
                     }});
    cases.push_back({20001, "BLine (a base-line type outside 1..14)", [gaussian] {
                         synthetic::ChainFixture f;
                         gaussian(f, {{u"Cd", 50, 1, 1, 100, 0, 20}});
                         synthetic::ResultListPtr in = synthetic::MakePeaks({synthetic::LimitedPeak(u"Cd", 50, 35, 65)});
                         TResultList* out = nullptr;
                         BLine(f.context, &f.ds0, &f.ds1, f.substances.get(), in.get(), 0, out, f.messages, f.debug,
                               0.002);
                         synthetic::ResultListPtr owned(out);
                         return ShownOf(f.messages);
                     }});
    cases.push_back({20004, "FitLocalExtremum (four points)", [] {
                         TMessageList messages;
                         const COneBasedNumericArray<double> four(std::vector<double>{1, 2, 3, 4});
                         double x = 0, y = 0;
                         FitLocalExtremum(3, &four, x, y, messages);
                         return ShownOf(messages);
                     }});
    cases.push_back({20005, "FitLocalValue (four points)", [] {
                         TMessageList messages;
                         const COneBasedNumericArray<double> four(std::vector<double>{1, 2, 3, 4});
                         double v = 0;
                         FitLocalValue(3, &four, v, messages, 3.0);
                         return ShownOf(messages);
                     }});
    cases.push_back({20006, "FitTan (a foot mode of 0)", [gaussian] {
                         synthetic::ChainFixture f;
                         gaussian(f, {});
                         double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                         FitTan(&f.ds0, f.context, 30, 70, 0, 1, 0, x1, y1, x2, y2, f.messages, f.debug);
                         return ShownOf(f.messages);
                     }});
    cases.push_back({20008, "CurvedBase0 (a mode other than 3 or 5)", [] {
                         TMessageList messages;
                         TDebugList debug;
                         FlatPointList* out = nullptr;
                         CurvedBase0(out, messages, 2, 0, debug, 1.0, 0.5, 0.5);
                         delete out;
                         return ShownOf(messages);
                     }});
    auto driver = [](int technique, int type) {
        synthetic::DriverSlots f;
        const COneBasedNumericArray<double> curve(OnePeak());
        f.Use(std::vector<synthetic::Substance>{Cd(type)});
        if (technique == 2)
            DoCVS(f.context, &curve, f.substances.get(), 0, 0, 0.0, 0.01, f.results, f.outputs, f.smoothed, f.spikes,
                  f.messages, f.debug);
        else
            DoAC2(f.context, &curve, f.substances.get(), 0, 0, f.results, f.outputs, f.smoothed, f.spikes, f.messages,
                  f.debug, 0.0, 0.01);
        return ShownOf(f.messages);
    };
    cases.push_back({20011, "DoAC2 (a base-line type other than 1 and 2)", [driver] { return driver(5, 3); }});
    cases.push_back({20012, "DoCVS (a base-line type outside 15..18)", [driver] { return driver(2, 1); }});
    cases.push_back({20014, "DoCPVS1 (a base-line type outside 15..18)", [] {
                         TMessageList messages;
                         TDebugList debug;
                         const COneBasedNumericArray<double> curve(OnePeak());
                         TResult* result = nullptr;
                         DoCPVS1(1, 0, result, 10, 20, messages, debug, &curve);
                         DeleteCpvsResult(result);
                         return ShownOf(messages);
                     }});
    cases.push_back({30001, "the exports' handler of anything but texts and standard exceptions", [] {
                         TMessageList messages;
                         RecordCaughtOther(messages);
                         return ShownOf(messages);
                     }});
    return cases;
}

TEST(EvaluationMessageNumbers, EachRecordCarriesTheTablesParameterCount) {
    ParameterCatalogue catalogue(kEvaluationMessages);
    ASSERT_TRUE(catalogue.Loaded());
    std::set<int> covered;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(testing::Message() << c.number << " through " << c.how);
        if (!c.run) continue;
        const std::vector<Shown> shown = c.run();
        bool found = false;
        for (const Shown& s : shown) {
            // Every record of every call is of the table, with its form.
            const MessageEntry* entry = FindMessage(kEvaluationMessages, s.number);
            ASSERT_NE(entry, nullptr) << "a record whose number the catalogue lacks: " << s.number;
            EXPECT_EQ(s.type, entry->type) << s.number;
            EXPECT_EQ(s.parameters, entry->parameters) << s.number;
            found = found || s.number == c.number;
        }
        EXPECT_TRUE(found) << "the call did not record " << c.number;
        if (found) covered.insert(c.number);
    }
    // Together the cases reach every number the sources record.
    for (const Recorded& r : RecordedNumbers()) EXPECT_EQ(covered.count(r.number), 1u) << r.where;
}

}  // namespace
