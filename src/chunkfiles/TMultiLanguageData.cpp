/*
 * Holds one object per language in two parallel vectors and moves such sets between memory and the
 * child chunks of a container. The index of the current language is cached, and adding, removing
 * and switching languages must keep it in step with the vectors. Loading remembers the stream and
 * container, which Save later hands to the same path as an ordinary save. The stream variant maps
 * chunk IDs to languages and does the reading and writing through TIFFHelper.
 */
#include "chunkfiles/TMultiLanguageData.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/SoftCheck.h"
#include "platform/rtl/TMemoryStream.h"

namespace kelvara {
namespace {

std::uint16_t LanguageOf(TFourChars id)
{
    // The language is the low 16 bits of the ID: a value of 0x00000407 gives 0x0407. The upper
    // half is ignored.
    return static_cast<std::uint16_t>(id.Value() & 0xFFFF);
}

} // namespace

template <class T>
TMultiLanguageData<T>::~TMultiLanguageData() = default;

template <class T>
std::int32_t TMultiLanguageData<T>::IndexOf(std::uint16_t lcid) const
{
    // The cached index also answers -1 for a current language without an entry, and for 0 when no
    // language is current.
    if (lcid == FCurrentLCID) {
        return FCurrentIndex;
    }
    for (std::size_t i = 0; i < FLCIDs.size(); ++i) {
        if (FLCIDs[i] == lcid) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

template <class T>
bool TMultiLanguageData<T>::Add(std::uint16_t lcid, std::unique_ptr<T> object)
{
    if (lcid == 0 || IndexOf(lcid) >= 0) {
        return false;
    }
    FLCIDs.push_back(lcid);
    FObjects.push_back(std::move(object));
    // The language may have been made current before it had an entry; the cached -1 now becomes
    // the new last index.
    if (lcid == FCurrentLCID) {
        FCurrentIndex = Count() - 1;
    }
    return true;
}

template <class T>
bool TMultiLanguageData<T>::Remove(std::uint16_t lcid)
{
    const std::int32_t index = IndexOf(lcid);
    if (index < 0) {
        return false;
    }
    // This must come before the erase, or the cached index would point at a neighbour or past the
    // end. The local index stays valid.
    if (lcid == FCurrentLCID) {
        SetCurrentLCID(0);
    }
    FLCIDs.erase(FLCIDs.begin() + index);
    FObjects.erase(FObjects.begin() + index);
    // Entries behind the removed one move up: with the current entry at 3, removing entry 1 makes
    // it 2. If the current language was removed, the index is -1 and stays so.
    if (index < FCurrentIndex) {
        --FCurrentIndex;
    }
    return true;
}

template <class T>
T *TMultiLanguageData<T>::GetItem(std::uint16_t lcid) const
{
    return GetObject(IndexOf(lcid));
}

template <class T>
void TMultiLanguageData<T>::SetItem(std::uint16_t lcid, std::unique_ptr<T> object)
{
    const std::int32_t index = IndexOf(lcid);
    if (index >= 0) {
        FObjects[static_cast<std::size_t>(index)] = std::move(object);
    }
}

template <class T>
std::uint16_t TMultiLanguageData<T>::GetLCID(std::int32_t index) const
{
    return index >= 0 && index < Count() ? FLCIDs[static_cast<std::size_t>(index)] : 0;
}

template <class T>
T *TMultiLanguageData<T>::GetObject(std::int32_t index) const
{
    return index >= 0 && index < Count() ? FObjects[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

template <class T>
void TMultiLanguageData<T>::SetCurrentLCID(std::uint16_t lcid)
{
    if (lcid != FCurrentLCID) {
        // The index is looked up before FCurrentLCID changes. In the other order IndexOf would
        // take its shortcut and return the old language's index.
        FCurrentIndex = lcid == 0 ? -1 : IndexOf(lcid);
        FCurrentLCID = lcid;
    }
}

template <class T>
T *TMultiLanguageData<T>::GetCurrent() const
{
    return GetObject(FCurrentIndex);
}

template <class T>
void TMultiLanguageData<T>::SetCurrent(std::unique_ptr<T> object)
{
    if (FCurrentIndex >= 0) {
        FObjects[static_cast<std::size_t>(FCurrentIndex)] = std::move(object);
    }
}

template <class T>
std::uint32_t
TCustomMultiLanguageDataIFF<T>::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t)
{
    // Only the pointers are kept, so stream and container must outlive any later Save. Saving
    // elsewhere through SaveToIFFStream does not change them.
    FIFF = iff;
    FChunk = chunk;
    this->SetCurrentLCID(0);
    LoadItems();
    return 0;
}

template <class T>
std::uint32_t TCustomMultiLanguageDataIFF<T>::SaveToIFFStream(TIFFStream *iff,
                                                              PChunkItem &chunk,
                                                              bool &parentChunk,
                                                              std::uint32_t)
{
    if (parentChunk) {
        chunk = iff->AddStdChunkIn(chunk, kIFFRiffID, GetChunkTypeID());
        parentChunk = false;
    }
    SaveItems(iff, chunk);
    return 0;
}

template <class T>
void TCustomMultiLanguageDataIFF<T>::Save()
{
    if (!KELVARA_SOFT_CHECK(FIFF, "multi-language data saved before it was loaded")) {
        return;
    }
    // SaveToIFFStream takes these by reference, so copies keep FChunk as it is. With the flag
    // false, no new container is made.
    PChunkItem chunk = FChunk;
    bool parentChunk = false;
    SaveToIFFStream(FIFF, chunk, parentChunk, 0);
}

// The member templates are defined in this file, so a further T needs its own instantiations here.
template class TMultiLanguageData<TMemoryStream>;
template class TCustomMultiLanguageDataIFF<TMemoryStream>;

void TMultiLanguageStreamIFF::LoadItems()
{
    TIFFHelper helper(FIFF, FChunk);
    for (PChunkItem child = FChunk->pDeeper; child; child = child->pLower) {
        auto stream = std::make_unique<TMemoryStream>();
        // Add refuses a language that is already present, so of several chunks for one language
        // the first stays and later streams are freed.
        if (helper.ReadStream(child->sID, *stream, 0) > 0) {
            Add(LanguageOf(child->sID), std::move(stream));
        }
    }
}

void TMultiLanguageStreamIFF::SaveItems(TIFFStream *iff, PChunkItem chunk)
{
    // Recycling merges free space with its neighbours, which ends their items; the walk
    // goes on from the free-space chunk that survives.
    PChunkItem previous = nullptr;
    for (PChunkItem child = chunk->pDeeper; child;) {
        // A kept child is remembered as well, because free space made from the next child may
        // merge into it if it is free space itself.
        if (IndexOf(LanguageOf(child->sID)) >= 0) {
            previous = child;
            child = child->pLower;
            continue;
        }
        PChunkItem recycled = child;
        iff->RecycleChunk(recycled);
        // A dead child was merged into the item before it, so the walk resumes there; otherwise
        // the child itself is now the free space.
        PChunkItem junk = child->bDead ? previous : child;
        previous = junk;
        child = junk->pLower;
    }
    TIFFHelper helper(iff, chunk);
    for (std::int32_t i = 0; i < Count(); ++i) {
        // An entry with a null object is not written, yet it still counts in the walk above, so
        // its existing chunk stays as it was.
        if (TMemoryStream *stream = GetObject(i)) {
            // Loaded streams stand at their end and have to be rewound before writing.
            stream->SetPosition(0);
            helper.WriteStream(LanguageChunkID(GetLCID(i)), *stream, -1, /*replaceIfPresent=*/true);
        }
    }
}

} // namespace kelvara
