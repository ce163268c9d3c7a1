// A message catalogue that shows how many parameters each record carried:
// every number of a table gets the text "number<US>$PARAM1<US>...<US>$PARAM12"
// (US = U+001F), so that a placeholder the record did not fill stays in the
// message text as it stands. Loaded with InitMessages for as long as the
// object lives (the catalogue is process-wide), cleared again at the end.
#pragma once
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

// A message text read back through the catalogue: its number and how many
// parameters were put in place (-1 when the text is not of the catalogue's
// form, for example a number the table lacks).
struct ShownMessage {
    int number = -1;
    int parameters = -1;
    std::vector<std::u16string> values;
};

class ParameterCatalogue {
public:
    template <std::size_t N>
    explicit ParameterCatalogue(const MessageEntry (&table)[N]) {
        std::u16string text;
        for (const MessageEntry& e : table) {
            text += trel::platform::Utf8ToUtf16(std::to_string(e.number)) + u";" +
                    trel::platform::Utf8ToUtf16(std::to_string(e.number));
            for (int k = 1; k <= kParameterSlots; ++k)
                text += kFieldSeparator + (u"$PARAM" + trel::platform::Utf8ToUtf16(std::to_string(k)));
            text += u"\r\n";
        }
        const std::string file = dir_.File("parameters.cat");
        loaded_ = WriteUtf16File(file, text) && InitMessages(trel::platform::Utf8ToUtf16(file).c_str()) == 1;
    }
    ~ParameterCatalogue() { InitMessages(nullptr); }
    ParameterCatalogue(const ParameterCatalogue&) = delete;
    ParameterCatalogue& operator=(const ParameterCatalogue&) = delete;

    bool Loaded() const { return loaded_; }

    static ShownMessage Read(const char16_t* text) {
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
            const std::u16string placeholder = u"$PARAM" + trel::platform::Utf8ToUtf16(std::to_string(k));
            // Placeholders are filled from the highest parameter down, so an
            // unfilled "$PARAM10" of a record with fewer parameters has had
            // its "$PARAM1" replaced by the first parameter.
            const bool prefixTaken =
                k >= 10 && fields[k] == fields[1] + trel::platform::Utf8ToUtf16(std::to_string(k - 10));
            if (fields[k] == placeholder || prefixTaken) {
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

private:
    TempDir dir_;
    bool loaded_ = false;
};

}  // namespace trel::testing
