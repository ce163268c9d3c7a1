// A message catalogue for tests: the text of every listed number is
// "<number>|$PARAM1|...|$PARAM9", so that a message's number and parameters
// can be read back from its composed text (MessageParts). Nine placeholders
// only: a record with fewer parameters would fill "$PARAM10" as "$PARAM1"
// followed by "0". The file is written
// below a fresh temporary directory, removed again after loading.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "platform/wide_text.h"
#include "testsupport/TempDir.h"
#include "testsupport/Utf16File.h"

inline bool LoadParameterCatalogue(std::initializer_list<int> numbers) {
    const trel::testing::TempDir dir;
    const std::string path = dir.File("messages.txt");
    std::u16string content;
    for (int number : numbers) {
        content += trel::platform::WideFromInt(number);
        content += u";";
        content += trel::platform::WideFromInt(number);
        for (int k = 1; k <= 9; ++k) content += u"|$PARAM" + trel::platform::WideFromInt(k);
        content += u"\r\n";
    }
    return trel::testing::WriteUtf16File(path, content) &&
           InitMessages(trel::platform::Utf8ToUtf16(path).c_str()) == 1;
}

// The number and the filled parameters of a composed text; placeholders left
// unfilled are dropped.
inline std::vector<std::u16string> MessageParts(const char16_t* text) {
    std::vector<std::u16string> parts;
    std::u16string rest = text != nullptr ? text : u"";
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = rest.find(u'|', start);
        std::u16string part = rest.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start);
        if (part.rfind(u"$PARAM", 0) != 0) parts.push_back(part);
        if (bar == std::u16string::npos) break;
        start = bar + 1;
    }
    return parts;
}
