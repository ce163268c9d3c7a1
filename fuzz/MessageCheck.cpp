#include "fuzz/MessageCheck.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "fuzz/FuzzInvariants.h"
#include "testsupport/MessageTables.h"
#include "platform/wide_text.h"
#include "testsupport/ParameterCatalogue.h"

namespace trel::fuzz {

namespace {

using trel::testing::FindMessage;
using trel::testing::kCalibrationMessages;
using trel::testing::kEvaluationMessages;
using trel::testing::MessageEntry;
using trel::testing::ShownMessage;

constexpr std::size_t kEvaluationCount = sizeof(kEvaluationMessages) / sizeof(kEvaluationMessages[0]);
constexpr std::size_t kCalibrationCount = sizeof(kCalibrationMessages) / sizeof(kCalibrationMessages[0]);

// Both tables in one, for one catalogue that serves either engine (a number
// listed twice gets the same text either way).
struct BothTables {
    MessageEntry entries[kEvaluationCount + kCalibrationCount];
};

constexpr BothTables MakeBothTables() {
    BothTables both{};
    std::size_t k = 0;
    for (const MessageEntry& e : kEvaluationMessages) both.entries[k++] = e;
    for (const MessageEntry& e : kCalibrationMessages) both.entries[k++] = e;
    return both;
}

constexpr BothTables kBothTables = MakeBothTables();

// Whether this process has loaded the parameter catalogue.
bool loaded = false;

void Load() {
    Require(trel::testing::LoadParameterCatalogue(kBothTables.entries),
            "the parameter catalogue could not be loaded");
    loaded = true;
}

const MessageEntry* Find(Engine engine, int number) {
    return engine == Engine::Evaluation ? FindMessage(kEvaluationMessages, number)
                                        : FindMessage(kCalibrationMessages, number);
}

// The numbers whose routine record the calibration export's handler repeats
// without parameters when it catches the routine's exception.
bool RepeatedByTheHandler(int number) { return (number >= 20000 && number <= 20003) || number == 20005; }

}  // namespace

void UseParameterCatalogue() {
    if (!loaded) Load();
}

void RestoreParameterCatalogue() {
    if (loaded) Load();
}

void RequireKnownMessages(const MessageText* messages, int count, Engine engine) {
    UseParameterCatalogue();
    std::vector<int> seen;
    for (int i = 0; i < count; ++i) {
        // A finding shows the record as the catalogue composed it.
        const ShownMessage shown = trel::testing::ReadShownMessage(messages[i].text);
        auto Require = [&](bool holds, const char* what) {
            if (holds) return;
            std::string text = trel::platform::Utf16ToUtf8(messages[i].text);
            for (char& c : text)
                if (c == '\x1F') c = '|';
            std::fprintf(stderr, "message %d of %d (type %d): %s\n", i + 1, count, messages[i].type, text.c_str());
            Broken(what);
        };
        Require(shown.number >= 0, "a message whose number is in no table");
        const MessageEntry* entry = Find(engine, shown.number);
        Require(entry != nullptr, "a message number that the engine's table does not list");
        Require(messages[i].type == entry->type, "a message of another type than its table gives");
        Require(shown.parameters >= 0, "a message whose parameters do not fill its placeholders in order");
        if (shown.parameters != entry->parameters) {
            bool handlerCopy = false;
            if (engine == Engine::Calibration && RepeatedByTheHandler(shown.number) && shown.parameters == 0 &&
                i == count - 1)
                for (int earlier : seen) handlerCopy = handlerCopy || earlier == shown.number;
            Require(handlerCopy, "a message with another number of parameters than its table gives");
        }
        seen.push_back(shown.number);
    }
    if (engine == Engine::Calibration && count > 0) {
        bool error = false;
        for (int i = 0; i < count; ++i) error = error || messages[i].type == 1;
        // Every error leaves the body by an exception, and the handler's
        // record of it comes last.
        Require(!error || messages[count - 1].type == 1, "an error recorded, then the calculation went on");
    }
}

std::vector<int> MessageNumbers(const MessageText* messages, int count) {
    UseParameterCatalogue();
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) numbers.push_back(trel::testing::ReadShownMessage(messages[i].text).number);
    return numbers;
}

}  // namespace trel::fuzz
