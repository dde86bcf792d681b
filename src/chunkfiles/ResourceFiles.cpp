/*
 * Writes a text catalogue as a tree of chunks. WriteResourceFile opens a side file, and
 * WriteCatalogue fills it through writable collections that sit on the chunks. The tree grows from
 * the top down, root, language group, then texts, because a nested collection can be had only once
 * its entry is in the group above.
 */
#include "chunkfiles/ResourceFiles.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFGroupItems.h"
#include "common/OleCheck.h"
#include "common/TJxFileStream.h"
#include "common/TextCatalogue.h"
#include "foundation/TOwned.h"

#include <filesystem>
#include <string>

namespace kelvara {

namespace {

// Adds the value for `id`; a refused value (an identifier given twice) raises.
void Add(IIDItemsWrite &items, std::uint32_t id, const Variant &value)
{
    std::int32_t index = -1;
    // A failed call raises in OleCheck, but a refusal is a successful call with a negative index,
    // so both are tested.
    OleCheck(items.Add(id, value, index));
    if (index < 0) {
        throw EIFFError("The resource file cannot take entry " + std::to_string(id) + ".");
    }
}

// Adds entry `id` of `kind` to `group` and answers its collection.
TComPtr<IIDItemsWrite> AddEntry(IIDItemsWrite &group, std::uint32_t id, const char16_t *kind)
{
    Add(group, id, Variant(kind));
    Variant entry;
    // Add answers only an index, so the entry is read back to get its collection. The group holds
    // no counted reference to it; the returned pointer keeps it alive.
    OleCheck(Query<IIDItems>(&group)->Get_FID(Variant(id), entry));
    TComPtr<IIDItemsWrite> items =
        VarType(entry) == VT_DISPATCH ? Query<IIDItemsWrite>(entry.AsInterface()) : nullptr;
    if (!items) {
        throw EIFFError("The resource file cannot take entry " + std::to_string(id) + ".");
    }
    return items;
}

void WriteCatalogue(TIFFStream &iff, const TTextCatalogue &catalogue)
{
    const TComPtr<IIDItemsWrite> root(
        CreateObject<TIFFGroupItems>(nullptr, &iff, AddResourceRoot(iff)));
    for (const TTextCatalogue::TLanguage &language : catalogue.Languages) {
        const TComPtr<IIDItemsWrite> group = AddEntry(*root, language.Language, u"GRP ");
        const TComPtr<IIDItemsWrite> texts = AddEntry(*group, kLanguageTextsID, u"DWUS");
        for (const auto &[id, text] : language.Texts) {
            // An empty text is no text: the reader fills it from the next language.
            if (!text.empty()) {
                Add(*texts, id, Variant(text));
            }
        }
    }
    if (catalogue.Fallbacks.empty()) {
        return;
    }
    const TComPtr<IIDItemsWrite> lists = AddEntry(*root, kFallbackListsID, u"DMDW");
    for (const auto &[language, list] : catalogue.Fallbacks) {
        // The bounds are inclusive: a list of three languages gives 0 to 2.
        Variant value = VarArrayCreate({0, static_cast<std::int32_t>(list.size()) - 1}, VT_UI4);
        for (std::size_t i = 0; i < list.size(); ++i) {
            VarArrayPut(value, Variant(list[i]), {static_cast<std::int32_t>(i)});
        }
        Add(*lists, language, value);
    }
}

} // namespace

PChunkItem AddResourceRoot(TIFFStream &iff)
{
    PChunkItem root = iff.AddStdChunkIn(iff.Root(), kIFFRiffID, kResourceFormID);
    // TIFFGroupItems takes no entries in a chunk that lacks this group info.
    AddGroupInfo(iff, root, 0, kIFFRiffID, kIFFGroupTypeID);
    return root;
}

void WriteResourceFile(const TTextCatalogue &catalogue, const WideString &fileName)
{
    const std::filesystem::path target(WideToUtf8(fileName));
    std::filesystem::path partial = target;
    // The suffix is added to the whole name, as in JXResources.JXR.partial, so the rename stays
    // within one directory.
    partial += ".partial";
    try {
        {
            // Closed before the rename.
            const TOwned<TIFFStream> iff = CreateOwned<TIFFStream>(
                new TJxFileStream(Utf8ToWide(partial.string()), fmCreate), true, false);
            WriteCatalogue(*iff, catalogue);
        }
        std::filesystem::rename(partial, target);
    } catch (...) {
        // With an error code, remove reports failure without throwing, so the original exception
        // is the one passed on.
        std::error_code error;
        std::filesystem::remove(partial, error);
        throw;
    }
}

} // namespace kelvara
