/*
 * Tests chunk IDs against the container IDs or a list, and joins or splits file locations made of
 * a file name and a chunk path. The functions share no state and need no order of calls. Both
 * extractors cut at the first "?", so a joined location comes apart into the same two parts only
 * if the file name holds no "?".
 */
#include "chunkfiles/IFFRoutines.h"

#include <algorithm>

namespace kelvara {

bool IsContainerID(TFourChars id) noexcept
{
    return id == kIFFRiffID || id == kIFFListID || id == kIFFFormID || id == kIFFCatID;
}

bool ChunkIDInList(TFourChars id, std::span<const TFourChars> ids) noexcept
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool StdChunkIDInList(TFourChars id, TFourChars typeID, std::span<const TFourChars> ids) noexcept
{
    // Adding to `i` rather than subtracting from `size()` keeps an empty list out of the loop,
    // where the unsigned subtraction would wrap around.
    for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
        if (ids[i] == id && ids[i + 1] == typeID) {
            return true;
        }
    }
    return false;
}

TFourChars LanguageChunkID(std::uint16_t languageID) noexcept
{
    TFourChars id;
    // The low byte comes first: 0x0409 gives 0x09, then 0x04.
    id.Chars[0] = static_cast<char>(languageID & 0xFF);
    id.Chars[1] = static_cast<char>(languageID >> 8);
    return id;
}

AnsiString MakeIFFFileChunkPath(std::string_view fileName, std::string_view chunkPath)
{
    AnsiString result(fileName);
    if (!chunkPath.empty()) {
        result += '?';
        result += chunkPath;
    }
    return result;
}

AnsiString ExtractIFFFileName(std::string_view location)
{
    return AnsiString(location.substr(0, location.find('?')));
}

AnsiString ExtractIFFChunkPath(std::string_view location)
{
    const auto mark = location.find('?');
    return mark == std::string_view::npos ? AnsiString() : AnsiString(location.substr(mark + 1));
}

} // namespace kelvara
