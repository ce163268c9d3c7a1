// Reading the results of DoEval and DoSmooth back in tests: owners that
// release a result through the library's own release function, and the
// messages and debug lines as plain values.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "evaluation/api/TrelEvaluation.h"
#include "testsupport/ParameterCatalogue.h"

using trel::testing::LoadParameterCatalogue;
using trel::testing::MessageParts;

struct EvalResultDeleter {
    void operator()(DoEvalResult* r) const { FreeDoEvalResult(&r); }
};
struct SmoothResultDeleter {
    void operator()(DoSmoothResult* r) const { FreeDoSmoothResult(&r); }
};
using EvalResultPtr = std::unique_ptr<DoEvalResult, EvalResultDeleter>;
using SmoothResultPtr = std::unique_ptr<DoSmoothResult, SmoothResultDeleter>;

// A message as type and the parts of its composed text (number first, then
// the parameters; see testsupport/ParameterCatalogue.h).
struct ReadMessage {
    int type;
    std::vector<std::u16string> parts;
    bool operator==(const ReadMessage& o) const { return type == o.type && parts == o.parts; }
};

// gtest prints UTF-16 texts poorly; show them as UTF-8.
inline std::string Narrow(const std::u16string& text) { return trel::platform::Utf16ToUtf8(text); }

inline void PrintTo(const ReadMessage& m, std::ostream* os) {
    *os << "{type " << m.type;
    for (const std::u16string& p : m.parts) *os << " | " << Narrow(p);
    *os << "}";
}

template <class R>
std::vector<ReadMessage> MessagesOf(R* r) {
    std::vector<ReadMessage> out;
    for (int i = 0; i < r->GetMessagesNumber(); ++i)
        out.push_back({r->GetMessages()[i].type, MessageParts(r->GetMessages()[i].text)});
    return out;
}

// The message numbers alone, in order.
template <class R>
std::vector<int> MessageCodesOf(R* r) {
    std::vector<int> codes;
    for (const ReadMessage& m : MessagesOf(r)) codes.push_back(std::stoi(Narrow(m.parts.at(0))));
    return codes;
}

template <class R>
std::vector<std::u16string> DebugOf(R* r) {
    std::vector<std::u16string> out;
    for (int i = 0; i < r->GetDebugNumber(); ++i) out.emplace_back(r->GetDebug()[i]);
    return out;
}

inline std::vector<double> SmoothedOf(DoEvalResult* r) {
    return std::vector<double>(r->GetSmoothedData(), r->GetSmoothedData() + r->GetSmoothedDataNumber());
}
inline std::vector<double> SmoothedOf(DoSmoothResult* r) {
    return std::vector<double>(r->GetDespikedSmoothedData(),
                               r->GetDespikedSmoothedData() + r->GetDespikedSmoothedDataNumber());
}
template <class R>
std::vector<int> SpikesOf(R* r) {
    return std::vector<int>(r->GetSpikes(), r->GetSpikes() + r->GetSpikesNumber());
}
