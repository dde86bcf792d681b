#pragma once

#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

struct TTextCatalogue;

// The text resource file: a chunk file whose first chunk, "RIFF" of form "JXRE", is the
// root group. Its entries are one nested group per language (identifier 1 to 0xFFFF), each
// holding the language's texts as entry kLanguageTextsID, and the fallback lists (kind
// "DMDW": language to the ordered languages that serve it) as entry kFallbackListsID.
inline constexpr char16_t kResourceFileName[] = u"JXResources.JXR";
inline constexpr TFourChars kResourceFormID = TFourChars::FromText("JXRE");
inline constexpr std::uint32_t kLanguageTextsID = 0x10003;
inline constexpr std::uint32_t kFallbackListsID = 0x10006;

// Appends the root chunk with its "GINF" (identifier 0, "RIFF", "GRP ") to an empty chunk
// stream and answers it.
PChunkItem AddResourceRoot(TIFFStream &iff);

// Writes the resource file of `catalogue` to `fileName`: a language group with its texts
// ("DWUS") per catalogue language, in catalogue order, then the fallback lists when the
// catalogue has any. Written beside the file first and renamed over it, so a failure
// (raised) leaves no partial file.
void WriteResourceFile(const TTextCatalogue &catalogue, const WideString &fileName);

} // namespace kelvara
