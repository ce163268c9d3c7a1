// The process-wide message catalogue: message number -> text, loaded from a
// UTF-16 catalogue file by InitMessages and read when message records become
// texts. A load builds its table apart and swaps it in under a lock that
// composing a text takes shared: InitMessages may race with the engines'
// conversions (each message gets the text of the old or of the new table),
// and the last load wins.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"

namespace trel::common {

using Catalogue = std::map<int, CBasicString<char16_t>>;

// A copy of the catalogue as it stands (constructed empty when the library is
// loaded, destroyed when it is unloaded).
Catalogue MessageCatalogue();

// The body of InitMessages: loads the file (path in UTF-8) into a new table
// and replaces the catalogue by it. True when a regular file was opened and began with a byte-order
// mark; on any failure the catalogue is left empty.
bool LoadMessageCatalogue(const std::string& path);

// Appends to lines every non-empty line of text (lines end at CR, LF or a NUL
// unit) and returns the unfinished rest after the last line end.
std::u16string SplitLines(const std::u16string& text, std::vector<std::u16string>& lines);

// Enters the "number;text" lines into the table; other lines are ignored.
void ParseCatalogueLines(const std::vector<std::u16string>& lines, Catalogue& into);

// The catalogue text of the record's number with "$PARAM<i>" replaced by
// parameter i; the empty text when the number has no entry.
CBasicString<char16_t> ComposeMessageText(const MessageRecord& record);

// The catalogue file is read in chunks of this many units after the mark.
constexpr std::size_t kChunkUnits = 1023;

}  // namespace trel::common
