// The process-wide message catalogue: message number -> text, loaded from a
// UTF-16 catalogue file by InitMessages and read when message records become
// texts. Not locked: loading must not run while an engine converts messages.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"

namespace trel::common {

using Catalogue = std::map<int, CBasicString<char16_t>>;

// The catalogue itself: constructed empty when the library is loaded and
// destroyed when it is unloaded.
Catalogue& MessageCatalogue();

// The body of InitMessages: empties the catalogue, then loads the file (path
// in UTF-8). True when a regular file was opened and began with a byte-order
// mark; on any failure the catalogue is left empty.
bool LoadMessageCatalogue(const std::string& path);

// Appends to lines every non-empty line of text (lines end at CR, LF or a NUL
// unit) and returns the unfinished rest after the last line end.
std::u16string SplitLines(const std::u16string& text, std::vector<std::u16string>& lines);

// Enters the "number;text" lines into the catalogue; other lines are ignored.
void ParseCatalogueLines(const std::vector<std::u16string>& lines);

// The catalogue text of the record's number with "$PARAM<i>" replaced by
// parameter i; the empty text when the number has no entry.
CBasicString<char16_t> ComposeMessageText(const MessageRecord& record);

// The catalogue file is read in chunks of this many units after the mark.
constexpr std::size_t kChunkUnits = 1023;

}  // namespace trel::common
