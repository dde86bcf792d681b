#pragma once

#include "chunkfiles/IFFInterfaces.h"
#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

class IIFFStream;
class TIFFStream;

// Readers of what a chunk file says about itself, over the chunk objects. A field that
// depends on the language is either a container ("RIFF", field ID) holding one data chunk
// per language, named by the 16-bit language identifier followed by two zero bytes, or a
// plain data chunk named by the field ID. Missing fields give nil, false, nothing or the
// default; nothing here raises for them. Main thread only.

// The virtual root of the stream as a node; nil for a nil stream.
TComPtr<IIFFNode> GetIFFRootNode(IIFFStream *iff);
// The first top-level chunk as a node; nil when there is none.
TComPtr<IIFFNode> GetIFFFirstNode(TIFFStream *iff);
// The texts of the node's "WTXT" data chunks, in file order.
std::vector<WideString> ReadTextAttributes(IIFFNode *node);
// The chunk that holds the field in the first language of UILanguages that the node's
// ("RIFF", id) container holds, else the plain chunk `id`; false and nil when neither.
bool TryFindLanguageAttribute(IIFFNode *node, TFourChars id, TComPtr<IIFFAttribute> &attribute);
// The field's text in the best language (an empty chunk is the empty text), or
// `defaultValue` when the field is missing.
WideString ReadLanguageText(IIFFNode *node, TFourChars id, const WideString &defaultValue);

} // namespace kelvara
