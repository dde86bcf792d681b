/*
 * Wraps the chunks of a stream in node objects and reads texts from the data chunks below a node.
 * A caller gets a node from the root or the first chunk and hands it to the readers, and
 * ReadLanguageText leaves the choice of the chunk to TryFindLanguageAttribute. The readers call
 * through `node` at once, so it must not be nil.
 */
#include "chunkfiles/IFFTextRoutines.h"

#include "chunkfiles/IFFObjects.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"

namespace kelvara {
namespace {

constexpr TFourChars kTextID = TFourChars::FromText("WTXT");

} // namespace

TComPtr<IIFFNode> GetIFFRootNode(IIFFStream *iff)
{
    if (!iff || !iff->GetRoot()) {
        return nullptr;
    }
    return TComPtr<IIFFNode>(new TIFFNode(iff, iff->GetRoot()));
}

TComPtr<IIFFNode> GetIFFFirstNode(TIFFStream *iff)
{
    TComPtr<IIFFNode> root = GetIFFRootNode(iff);
    if (!root) {
        return nullptr;
    }
    return Query<IIFFNode>(root->GetChild(0));
}

std::vector<WideString> ReadTextAttributes(IIFFNode *node)
{
    std::vector<WideString> texts;
    TComPtr<IIFFAttribute> attribute;
    node->TryFindAttribute(std::span(&kTextID, 1), attribute);
    // Each search goes on from the attribute found last, and a nil result ends the loop.
    while (attribute) {
        texts.push_back(attribute->ReadWideString());
        attribute = attribute->NextAttribute(std::span(&kTextID, 1));
    }
    return texts;
}

bool TryFindLanguageAttribute(IIFFNode *node, TFourChars id, TComPtr<IIFFAttribute> &attribute)
{
    const TFourChars container[] = {kIFFRiffID, id};
    TComPtr<IIFFNode> languages;
    if (node->TryFindNode(container, languages)) {
        // The order of UILanguages is the order of preference: with 0x0407 before 0x0409, a
        // container that holds both gives the 0x0407 chunk.
        for (std::uint16_t languageID : UILanguages) {
            const TFourChars languageChunk = LanguageChunkID(languageID);
            if (languages->TryFindAttribute(std::span(&languageChunk, 1), attribute)) {
                return true;
            }
        }
    }
    // Also reached when the container exists but holds none of the languages.
    return node->TryFindAttribute(std::span(&id, 1), attribute);
}

WideString ReadLanguageText(IIFFNode *node, TFourChars id, const WideString &defaultValue)
{
    TComPtr<IIFFAttribute> attribute;
    if (!TryFindLanguageAttribute(node, id, attribute)) {
        return defaultValue;
    }
    return attribute->ReadWideString();
}

} // namespace kelvara
