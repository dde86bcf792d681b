#pragma once

#include "foundation/ChunkIdentifiers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TIFFStream;
class TMemoryStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// One object of type T per language (a 16-bit language identifier, never 0, at most one
// entry each), one language marked current. Owns its objects: replacing, removing or
// destroying an entry frees its object. The current language may have no entry; it becomes
// the current entry when one is added. Failures are reported by result (false, nil, 0).
// Main thread only.
template <class T>
class TMultiLanguageData
{
public:
    TMultiLanguageData() = default;
    TMultiLanguageData(const TMultiLanguageData &) = delete;
    TMultiLanguageData &operator=(const TMultiLanguageData &) = delete;
    virtual ~TMultiLanguageData();

    // Writes the data back to where it came from; nothing here.
    virtual void Save() {}

    // Appends an entry; false, freeing `object`, for language 0 or one that has an entry.
    bool Add(std::uint16_t lcid, std::unique_ptr<T> object);
    // Deletes the language's entry; false when it has none. Removing the current language
    // leaves no current language.
    bool Remove(std::uint16_t lcid);
    // The object of a language, nil when it has no entry.
    T *GetItem(std::uint16_t lcid) const;
    // Replaces the object of a language that has an entry; frees `object` otherwise.
    void SetItem(std::uint16_t lcid, std::unique_ptr<T> object);
    // 0 and nil outside 0 to Count() - 1.
    std::uint16_t GetLCID(std::int32_t index) const;
    T *GetObject(std::int32_t index) const;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FLCIDs.size()); }
    std::uint16_t GetCurrentLCID() const noexcept { return FCurrentLCID; }
    void SetCurrentLCID(std::uint16_t lcid);
    // The current object; nil when the current language has no entry.
    T *GetCurrent() const;
    // Replaces the current object; frees `object` when there is no current entry.
    void SetCurrent(std::unique_ptr<T> object);

protected:
    // The index of the language's entry, -1 when it has none.
    std::int32_t IndexOf(std::uint16_t lcid) const;

private:
    std::vector<std::unique_ptr<T>> FObjects;
    std::vector<std::uint16_t> FLCIDs;
    std::int32_t FCurrentIndex = -1;
    std::uint16_t FCurrentLCID = 0;
};

// Multi-language data kept in a chunk file: a container with one chunk per language below
// it. Remembers the stream (not owned) and the container it was loaded from, for Save.
template <class T>
class TCustomMultiLanguageDataIFF : public TMultiLanguageData<T>
{
public:
    // Remembers the stream and container, clears the current language and loads the
    // entries; entries already present stay. `options` is not used. Answers 0.
    std::uint32_t LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    // Writes the entries below `chunk`; with `parentChunk` first appends a container
    // ("RIFF", GetChunkTypeID()) to it, moves `chunk` to that and clears `parentChunk`.
    // `options` is not used. Answers 0.
    std::uint32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk, std::uint32_t options);
    // Writes the entries back into the container they were loaded from.
    void Save() override;

    virtual TFourChars GetChunkTypeID() = 0;
    virtual void LoadItems() = 0;
    virtual void SaveItems(TIFFStream *iff, PChunkItem chunk) = 0;

protected:
    TIFFStream *FIFF = nullptr;
    PChunkItem FChunk = nullptr;
};

// The picture or other bytes of a field, once per language, as memory streams: below its
// container, one data chunk per language whose ID is the language identifier followed by
// two zero bytes.
class TMultiLanguageStreamIFF : public TCustomMultiLanguageDataIFF<TMemoryStream>
{
public:
    // `chunkTypeID` is the type ID of the container SaveToIFFStream creates.
    explicit TMultiLanguageStreamIFF(TFourChars chunkTypeID = TFourChars()) noexcept
        : FChunkID(chunkTypeID)
    {}

    TFourChars GetChunkTypeID() override { return FChunkID; }
    // Adds an entry for each child chunk with data whose language is new and not 0; each
    // stream is left positioned at its end.
    void LoadItems() override;
    // Turns the children whose language has no entry into free space, then writes each
    // entry's stream as its language's chunk, replacing the first one or appending.
    void SaveItems(TIFFStream *iff, PChunkItem chunk) override;

private:
    TFourChars FChunkID;
};

extern template class TMultiLanguageData<TMemoryStream>;
extern template class TCustomMultiLanguageDataIFF<TMemoryStream>;

} // namespace kelvara
