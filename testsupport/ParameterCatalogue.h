// A message catalogue that shows how many parameters each record carried:
// every listed number gets the text "number<US>$PARAM1<US>...<US>$PARAM12"
// (US = U+001F), so that a placeholder the record did not fill stays in the
// message text as it stands. The catalogue is process-wide; the file is
// removed again once InitMessages has read it.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "platform/wide_text.h"
#include "testsupport/MessageTables.h"
#include "testsupport/TempDir.h"
#include "testsupport/Utf16File.h"

namespace trel::testing {

inline constexpr int kParameterSlots = 12;
inline constexpr char16_t kFieldSeparator = u'\x1F';

inline std::u16string DecimalText(int value) { return trel::platform::Utf8ToUtf16(std::to_string(value)); }

// Loads the catalogue for these numbers; true when InitMessages took it.
inline bool LoadParameterCatalogue(const std::vector<int>& numbers) {
    std::u16string text;
    for (int number : numbers) {
        text += DecimalText(number) + u";" + DecimalText(number);
        for (int k = 1; k <= kParameterSlots; ++k) text += kFieldSeparator + (u"$PARAM" + DecimalText(k));
        text += u"\r\n";
    }
    const TempDir dir;
    const std::string file = dir.File("parameters.cat");
    return WriteUtf16File(file, text) && InitMessages(trel::platform::Utf8ToUtf16(file).c_str()) == 1;
}

inline bool LoadParameterCatalogue(std::initializer_list<int> numbers) {
    return LoadParameterCatalogue(std::vector<int>(numbers));
}

template <std::size_t N>
bool LoadParameterCatalogue(const MessageEntry (&table)[N]) {
    std::vector<int> numbers;
    for (const MessageEntry& e : table) numbers.push_back(e.number);
    return LoadParameterCatalogue(numbers);
}

// A message text read back through the catalogue: its number and how many
// parameters were put in place (-1 when the text is not of the catalogue's
// form, for example a number the catalogue lacks).
struct ShownMessage {
    int number = -1;
    int parameters = -1;
    std::vector<std::u16string> values;
};

inline ShownMessage ReadShownMessage(const char16_t* text) {
    ShownMessage shown;
    if (text == nullptr) return shown;
    std::vector<std::u16string> fields(1);
    for (const char16_t* p = text; *p != 0; ++p) {
        if (*p == kFieldSeparator)
            fields.emplace_back();
        else
            fields.back().push_back(*p);
    }
    if (fields.size() != static_cast<std::size_t>(kParameterSlots) + 1) return shown;
    try {
        shown.number = std::stoi(trel::platform::Utf16ToUtf8(fields[0]));
    } catch (...) {
        return shown;
    }
    int filled = 0;
    bool gap = false;
    for (int k = 1; k <= kParameterSlots; ++k) {
        // Placeholders are filled from the highest parameter down, so an
        // unfilled "$PARAM10" of a record with fewer parameters has had its
        // "$PARAM1" replaced by the first parameter.
        const bool prefixTaken = k >= 10 && fields[k] == fields[1] + DecimalText(k - 10);
        if (fields[k] == u"$PARAM" + DecimalText(k) || prefixTaken) {
            gap = true;
        } else {
            // A filled slot after an empty one: not the form a record gives.
            if (gap) return ShownMessage{shown.number, -1, {}};
            ++filled;
            shown.values.push_back(fields[k]);
        }
    }
    shown.parameters = filled;
    return shown;
}

// The number (as its text) and the filled parameters of a composed text; a
// text not of the catalogue's form (a bare number) stands alone.
inline std::vector<std::u16string> MessageParts(const char16_t* text) {
    const ShownMessage shown = ReadShownMessage(text);
    if (shown.parameters < 0) return {text != nullptr ? std::u16string(text) : std::u16string()};
    std::vector<std::u16string> parts{DecimalText(shown.number)};
    parts.insert(parts.end(), shown.values.begin(), shown.values.end());
    return parts;
}

// The catalogue of a table for as long as the object lives; cleared again at
// the end.
class ParameterCatalogue {
public:
    template <std::size_t N>
    explicit ParameterCatalogue(const MessageEntry (&table)[N]) : loaded_(LoadParameterCatalogue(table)) {}
    ~ParameterCatalogue() { InitMessages(nullptr); }
    ParameterCatalogue(const ParameterCatalogue&) = delete;
    ParameterCatalogue& operator=(const ParameterCatalogue&) = delete;

    bool Loaded() const { return loaded_; }
    static ShownMessage Read(const char16_t* text) { return ReadShownMessage(text); }

private:
    bool loaded_ = false;
};

}  // namespace trel::testing
