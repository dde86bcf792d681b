#pragma once

#include "chunkfiles/TChunkEntryList.h"
#include "chunkfiles/TJXDWORDItems.h"
#include "chunkfiles/TJXIDItems.h"
#include "chunkfiles/TOwnWideStrings.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvara {

// The value collections kept in a chunk file: each lives in one entry chunk of a group
// ("RIFF" of type "GRP " with its "GINF" chunk) and keeps its values in at most one data
// chunk there whose ID is the collection's kind. A collection reads the data chunk once,
// when it is made, and writes every change through to the chunk stream at once; memory
// and chunk hold the same entries in the same order. Reading is bounded by the data chunk:
// a count, number or length that runs past it ends the data there, and the entries read so
// far stay. Identifiers are taken as stored; look-ups find the first of a duplicate. 8-bit
// texts are Windows-1252. The chunk stream is borrowed and must outlive the collection;
// once the entry chunk was removed every operation that reaches values answers
// E_UNEXPECTED. Main thread only.

// A plain list of DWORDs (kind "DW  "): the data is the values one after the other.
class TIFFDWORDItems : public TDispatchInterfaced<TJXDWORDItems, IItemsWrite>
{
public:
    TIFFDWORDItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk);

    HRESULT Add(const Variant &value, std::int32_t &index) override;
    // Index -1 also when there is no data chunk yet.
    HRESULT Replace(const Variant &value, std::int32_t &index) override;
    HRESULT Clear() override;
    Variant GetItem(std::int32_t index) override;
    void Remove(std::int32_t index) override;

protected:
    void LoadItems() override;

private:
    TChunkEntryList FData;
};

// Base of the collections by identifier kept in a chunk; its values are its descendants'.
class TIFFIDItems : public TJXIDItems
{
public:
    TIFFIDItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk, TFourChars kind);

    // Empties the collection and removes the data chunk.
    HRESULT Clear() override;
    // A negative index does nothing; EListError at or above Count.
    void Remove(std::int32_t index) override;

protected:
    // The descendants' values parallel to FList.
    virtual void EraseValue(std::int32_t index) = 0;
    virtual void ClearValues() = 0;
    // Adds the identifier, writes `entry` and lets `store` keep the value; a failure of
    // the stream takes the identifier back out and answers index -1.
    void AddEntry(std::uint32_t id,
                  std::int32_t &index,
                  const std::string &entry,
                  const std::function<void()> &store);
    // For the entry at `index`: `removes` takes it out (index -2), otherwise `write`
    // writes and keeps its new value; a failure of the stream answers index -1.
    void ReplaceEntry(std::int32_t &index, bool removes, const std::function<void()> &write);

    TChunkEntryList FData;
};

// A collection by identifier whose values are TValue records in a vector parallel to FList.
template <class TBase, class TValue>
class TIFFIDValueItems : public TBase
{
public:
    using TBase::TBase;

protected:
    void EraseValue(std::int32_t index) override { FItems.erase(FItems.begin() + index); }
    void ClearValues() override { FItems.clear(); }

    std::vector<TValue> FItems; // parallel to FList
};

// DWORD values by identifier (kind "DWDW"): the data is {identifier, value} pairs. Read
// only: Add answers index -1 and Remove does nothing; Clear removes the data chunk.
class TIFFIDDWORDItems : public TIFFIDValueItems<TIFFIDItems, std::uint32_t>
{
public:
    TIFFIDDWORDItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk);

    HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    // EListError outside 0..Count-1.
    Variant GetItem(std::int32_t index) override;
    void Remove(std::int32_t index) override;

protected:
    void LoadItems() override;
};

// The collections by identifier that are written and read by identifier: the members
// both interfaces declare, answered by the collection.
class TIFFIDWriteItems : public TDispatchInterfaced<TIFFIDItems, IFromID, IIDItemsWrite>
{
public:
    using TDispatchInterfaced::TDispatchInterfaced;

    HRESULT Get_FID(const Variant &id, Variant &value) override
    {
        return TJXIDItems::Get_FID(id, value);
    }
    HRESULT Clear() override { return TIFFIDItems::Clear(); }
};

// Arrays of DWORDs by identifier (kind "DMDW"): a count, then {identifier, n, n values}.
// A value is an ordinal (one DWORD) or a one-dimensional VT_UI4 array; values are
// delivered as VT_UI4 arrays 0..n-1. Replace with an empty value removes the entry.
class TIFFIDMultipleDWORDItems
    : public TIFFIDValueItems<TIFFIDWriteItems, std::vector<std::uint32_t>>
{
public:
    TIFFIDMultipleDWORDItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk);

    HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    // An array without elements changes nothing and answers the position.
    HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    Variant GetItem(std::int32_t index) override;

protected:
    void LoadItems() override;
};

// Texts by identifier, 8-bit ("DWST") or UTF-16LE ("DWUS"): a count, then {identifier,
// byte length, text}. Texts are non-empty when added; Replace with an empty text removes
// the entry. A stored text ends at its first zero character.
class TIFFIDStringItems : public TIFFIDWriteItems
{
public:
    TIFFIDStringItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk);

    HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    // EListError outside 0..Count-1.
    Variant GetItem(std::int32_t index) override;

protected:
    TIFFIDStringItems(IObjectContainer *aContainer,
                      TIFFStream *iff,
                      PChunkItem chunk,
                      TFourChars kind);

    void LoadItems() override;
    void EraseValue(std::int32_t index) override;
    void ClearValues() override;
    // The stored bytes of a text, and the text they hold.
    virtual std::string Encode(const WideString &text) const;
    virtual WideString Decode(const std::string &bytes) const;

    TOwnWideStrings FItems; // parallel to FList
};

// UTF-16 texts by identifier (kind "DWUS"); a position outside the list reads as the
// empty text.
class TIFFIDWideStringItems : public TIFFIDStringItems
{
public:
    TIFFIDWideStringItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk);

    Variant GetItem(std::int32_t index) override;

protected:
    std::string Encode(const WideString &text) const override;
    WideString Decode(const std::string &bytes) const override;
};

// Several 8-bit texts by identifier (kind "DMST"): a count, then {identifier, n, n ×
// {length, text}}. A value is a text, or a variant array whose first element is the first
// text and whose further elements are kept with it; only the first text is delivered.
// Replace only reports the position.
// One value of TIFFIDMultipleStringItems: the delivered text and the texts kept with it.
struct TIFFMultipleStringEntry
{
    AnsiString First;
    std::vector<AnsiString> Further;
};

class TIFFIDMultipleStringItems
    : public TIFFIDValueItems<TDispatchInterfaced<TIFFIDItems, IIDItemsWrite>,
                              TIFFMultipleStringEntry>
{
public:
    TIFFIDMultipleStringItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk);

    HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index) override
    {
        return TIFFIDItems::Replace(id, value, index);
    }
    HRESULT Clear() override { return TIFFIDItems::Clear(); }
    // EListError outside 0..Count-1.
    Variant GetItem(std::int32_t index) override;

protected:
    void LoadItems() override;
};

} // namespace kelvara
