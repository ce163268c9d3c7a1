#include "common/MessageCatalogue.h"

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <unistd.h>

#include "common/InputFile.h"
#include "platform/wide_text.h"

namespace trel::common {

namespace {

// Last writer wins: a reload builds its table apart and swaps it in under
// the exclusive lock; composing a text reads under the shared lock, so a
// reload on one thread never frees an entry another thread is reading.
Catalogue g_catalogue;
std::shared_mutex g_catalogueLock;

void Install(Catalogue& table) {
    std::unique_lock<std::shared_mutex> lock(g_catalogueLock);
    g_catalogue.swap(table);
}

// Reads up to size bytes; fewer only at the end of the file. -1 on an error.
ssize_t ReadFully(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\0'; }

// Appends the complete lines of text to lines, searching for line ends from
// position from on (text before it holds none), and returns the length of
// the consumed front: everything up to and including the last line end.
std::size_t SplitLinesFrom(const std::u16string& text, std::size_t from, std::vector<std::u16string>& lines) {
    std::size_t b = 0;
    for (std::size_t a = from; a < text.size(); ++a) {
        if (!IsLineEnd(text[a])) continue;
        if (b < a) lines.push_back(text.substr(b, a - b));
        b = a + 1;
    }
    return b;
}

bool LoadFrom(const InputFile& file, Catalogue& into) {
    if (!file.IsRegular()) return false;
    const int fd = file.get();

    unsigned char mark[2];
    if (ReadFully(fd, mark, sizeof mark) != 2) return false;
    const unsigned unit = static_cast<unsigned>(mark[0]) | static_cast<unsigned>(mark[1]) << 8;
    if (unit != 0xFEFFu && unit != 0xFFFEu) return false;
    // The mark read little-endian as 0xFFFE means the file is big-endian.
    const bool bigEndian = unit == 0xFFFEu;

    unsigned char buffer[kChunkUnits * 2];
    // The carried rest followed by the units read since; only the units not
    // yet searched are searched for line ends, and the consumed lines are
    // cut off the front. A line longer than a chunk is thus carried without
    // being copied or searched again for every chunk: the cost stays linear
    // in the size of the file.
    std::u16string rest;
    std::size_t searched = 0;
    std::vector<std::u16string> lines;
    for (;;) {
        const ssize_t bytes = ReadFully(fd, buffer, sizeof buffer);
        if (bytes < 0) return false;
        const std::size_t units = static_cast<std::size_t>(bytes) / 2;  // a lone last byte is no unit
        for (std::size_t i = 0; i < units; ++i) {
            const unsigned lo = buffer[2 * i + (bigEndian ? 1 : 0)];
            const unsigned hi = buffer[2 * i + (bigEndian ? 0 : 1)];
            rest.push_back(static_cast<char16_t>(lo | hi << 8));
        }
        const std::size_t consumed = SplitLinesFrom(rest, searched, lines);
        // After a line end in this chunk fewer units than a chunk remain, so
        // cutting the front never copies more than the chunk just read.
        if (consumed > 0) rest.erase(0, consumed);
        searched = rest.size();
        ParseCatalogueLines(lines, into);
        lines.clear();
        if (units < kChunkUnits) break;
    }
    // The last line of a file need not end with a line end.
    if (!rest.empty()) {
        lines.push_back(std::move(rest));
        ParseCatalogueLines(lines, into);
    }
    return true;
}

}  // namespace

Catalogue MessageCatalogue() {
    std::shared_lock<std::shared_mutex> lock(g_catalogueLock);
    return g_catalogue;
}

bool LoadMessageCatalogue(const std::string& path) {
    Catalogue table;
    bool loaded = false;
    try {
        if (!path.empty()) {
            InputFile file(path);
            if (file.get() >= 0) loaded = LoadFrom(file, table);
        }
    } catch (...) {
        // The catalogue ends empty, as after any failed load.
        Catalogue none;
        Install(none);
        throw;
    }
    if (!loaded) table.clear();
    Install(table);
    // The old table is released here, outside the lock.
    return loaded;
}

std::u16string SplitLines(const std::u16string& text, std::vector<std::u16string>& lines) {
    const std::size_t b = SplitLinesFrom(text, 0, lines);
    return b < text.size() ? text.substr(b) : std::u16string();
}

void ParseCatalogueLines(const std::vector<std::u16string>& lines, Catalogue& into) {
    for (const std::u16string& line : lines) {
        const std::size_t semicolon = line.find(u';');
        if (semicolon == std::u16string::npos || semicolon == 0 || semicolon + 1 == line.size()) continue;
        // A 32-bit long, as the catalogue numbers were always read: a number
        // beyond the range saturates instead of wrapping onto another message.
        const int number = platform::WideToLong(line.substr(0, semicolon).c_str());
        if (number == 0) continue;
        CBasicString<char16_t> text(line.substr(semicolon + 1));
        text.Trim();
        into[number] = text;
    }
}

CBasicString<char16_t> ComposeMessageText(const MessageRecord& record) {
    std::shared_lock<std::shared_mutex> lock(g_catalogueLock);
    const auto entry = g_catalogue.find(record.code);
    if (entry == g_catalogue.end()) return CBasicString<char16_t>();
    const std::u16string& text = entry->second;
    const int count = record.paramCount > 0 ? record.paramCount : 0;

    // One pass over the catalogue text: at each "$PARAM" the highest
    // parameter number whose digits follow wins (so $PARAM10 is never taken
    // for $PARAM1 and a 0), and inserted parameter texts are not scanned
    // again, so a parameter that itself reads "$PARAM2" stays as it is.
    static const std::u16string kPlaceholder = u"$PARAM";
    CBasicString<char16_t> result;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = text.find(kPlaceholder, pos);
        if (found == std::u16string::npos) {
            result.append(text, pos, std::u16string::npos);
            break;
        }
        result.append(text, pos, found - pos);
        const std::size_t digitsAt = found + kPlaceholder.size();
        // The longest run of digits (without a leading 0) whose value is a
        // parameter number; longer prefixes are larger numbers.
        std::size_t matched = 0;
        long long value = 0;
        if (digitsAt < text.size() && text[digitsAt] != u'0') {
            for (std::size_t i = digitsAt; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
                value = value * 10 + (text[i] - u'0');
                if (value > count) break;
                matched = i - digitsAt + 1;
            }
        }
        if (matched == 0) {
            result.append(kPlaceholder);
            pos = digitsAt;
            continue;
        }
        long long index = 0;
        for (std::size_t i = digitsAt; i < digitsAt + matched; ++i) index = index * 10 + (text[i] - u'0');
        // A missing parameter (or parameter array) is the empty text.
        const char16_t* param = record.params != nullptr ? record.params[index - 1] : nullptr;
        if (param != nullptr) result.append(param);
        pos = digitsAt + matched;
    }
    return result;
}

}  // namespace trel::common
