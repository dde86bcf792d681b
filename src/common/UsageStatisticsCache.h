#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// The file that keeps the unsent usage traces between runs: one trace per line.

// Larger files are not read.
inline constexpr std::int64_t UsageCacheSizeLimit = 16 * 1024 * 1024;

// The lines of the file's bytes. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE;
// without one the bytes are Windows-1252. Lines end at CR LF or LF (a lone CR stays in its
// line); text after the last line end is a line of its own. Invalid sequences and unpaired
// surrogates become U+FFFD.
std::vector<WideString> UsageCacheLinesFromBytes(std::string_view bytes);
// The file's bytes for `lines`: UTF-8 with a byte-order mark, each line ended by CR LF. A
// line feed inside a line becomes a blank, so that each line reads back as one.
std::string UsageCacheBytesFromLines(const std::vector<WideString> &lines);

// The lines of the cache file; none when the file is missing. A file that cannot be read,
// or is larger than UsageCacheSizeLimit, counts as empty and is logged (category
// "statistics").
std::vector<WideString> ReadUsageCacheFile(const WideString &fileName);
// Replaces the cache file by `lines` through a temporary file renamed over it, or deletes it
// when there are none. A failure is logged and otherwise ignored.
void WriteUsageCacheFile(const WideString &fileName, const std::vector<WideString> &lines);

} // namespace kelvara
