/*
 * Keeps lists of numbers and texts in step with the chunk that stores them, one encoded entry per
 * item. Loading decodes entry after entry into FList, which holds the numbers or the identifiers,
 * and for the identified kinds into a parallel FItems. Changes go through FData, and memory
 * follows the chunk: removing, clearing and overwriting touch the chunk first, while adding takes
 * the new FList item back if the write fails. AddEntry and ReplaceEntry hold the steps shared by
 * the identified kinds and receive the part that differs as a function. An index below zero tells
 * the caller that nothing was stored or that the entry was removed.
 */
#include "chunkfiles/TIFFItems.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/TJXItems_p.h"
#include "common/OleCheck.h"
#include "platform/rtl/Exception.h"

#include <optional>

namespace kelvara {

namespace {

// One stored 8-bit text: its length, then its bytes; false when it runs past the data.
bool ReadText(TChunkDataReader &reader, std::string &bytes)
{
    // The length counts bytes and is not followed by a terminator. An empty text is just its four
    // length bytes and is read successfully.
    std::uint32_t length = 0;
    return reader.ReadU32(length) && reader.ReadBytes(length, bytes);
}

// An 8-bit text read back ends at its first zero byte.
AnsiString UpToZero(std::string bytes)
{
    // The bytes "ab", zero, "cd" come back as "ab"; a text without a zero byte is kept whole.
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) {
        bytes.resize(zero);
    }
    return bytes;
}

// Counterpart of ReadText: "abc" adds 4 + 3 = 7 bytes.
void AppendText(std::string &entry, std::string_view bytes)
{
    AppendU32(entry, static_cast<std::uint32_t>(bytes.size()));
    entry += bytes;
}

// For the methods that answer no HRESULT: a bad index leaves them as an exception, before the list
// is indexed with it.
void CheckIndex(bool valid)
{
    if (!valid) {
        throw EListError();
    }
}

} // namespace

TIFFDWORDItems::TIFFDWORDItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk)
    : TDispatchInterfaced(aContainer)
    , FData(iff, chunk, TFourChars::FromText("DW  "), /*counted=*/false)
{}

void TIFFDWORDItems::LoadItems()
{
    // Answering false means that no whole entry could be read. The value is pushed after the read
    // succeeded, so a cut entry at the end leaves nothing in the list.
    FData.Load([this](TChunkDataReader &reader) {
        std::uint32_t value = 0;
        if (!reader.ReadU32(value)) {
            return false;
        }
        FList.push_back(value);
        return true;
    });
}

HRESULT TIFFDWORDItems::Add(const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        // Comes before the list is changed, so a group of values whose chunk is gone does not grow
        // in memory alone.
        FData.CheckAlive();
        OleCheck(TJXDWORDItems::Add(value, index));
        // The inherited method refused the value and added nothing, so there is nothing to write
        // or take back.
        if (index < 0) {
            return;
        }
        try {
            std::string entry;
            // Writes the number as the list took it, not the caller's Variant, so chunk and memory
            // agree on the converted value.
            AppendU32(entry, FList.back());
            FData.Append(entry);
        } catch (...) {
            // The list must not hold a value that the chunk lacks: later indexes would then point
            // to different entries in the two. The error goes on to the caller after the undo.
            FList.pop_back();
            index = -1;
            throw;
        }
    });
}

HRESULT TIFFDWORDItems::Replace(const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        // Without a data chunk there is no entry to overwrite; this is answered with index -1 and
        // not as an error.
        if (!FData.DataChunk()) {
            index = -1;
            return;
        }
        // The old number is saved before the inherited method overwrites it, and only for a valid
        // index, since reading FList elsewhere would run past its end.
        const bool hadOld = ValidIndex(index);
        const std::uint32_t old = hadOld ? FList[static_cast<std::size_t>(index)] : 0;
        OleCheck(TJXDWORDItems::Replace(value, index));
        if (index < 0) {
            return;
        }
        try {
            std::string entry;
            AppendU32(entry, FList[static_cast<std::size_t>(index)]);
            FData.Overwrite(index, entry);
        } catch (...) {
            // Puts the old number back, so that the list still shows what is stored when the
            // overwrite failed.
            if (hadOld) {
                FList[static_cast<std::size_t>(index)] = old;
            }
            throw;
        }
    });
}

HRESULT TIFFDWORDItems::Clear()
{
    return SafeCall([&] {
        // The chunk goes first: if dropping it throws, the list in memory is still complete and
        // matches it.
        FData.Drop();
        OleCheck(TJXDWORDItems::Clear());
    });
}

Variant TIFFDWORDItems::GetItem(std::int32_t index)
{
    FData.CheckAlive();
    return TJXDWORDItems::GetItem(index);
}

void TIFFDWORDItems::Remove(std::int32_t index)
{
    FData.CheckAlive();
    // Checked before Erase, so a bad index raises EListError with the chunk and the list both
    // untouched.
    CheckIndex(ValidIndex(index));
    FData.Erase(index);
    TJXDWORDItems::Remove(index);
}

// The fixed-size kind, eight bytes an entry, is the one that passes counted as false; the kinds
// below whose entries vary in length pass true.
TIFFIDItems::TIFFIDItems(IObjectContainer *aContainer,
                         TIFFStream *iff,
                         PChunkItem chunk,
                         TFourChars kind)
    : TJXIDItems(aContainer, kind)
    , FData(iff, chunk, kind, /*counted=*/kind != TFourChars::FromText("DWDW"))
{}

HRESULT TIFFIDItems::Clear()
{
    return SafeCall([&] {
        FData.Drop();
        // The values live in the derived class and are cleared through its override, so that they
        // do not outlast their identifiers.
        ClearValues();
        OleCheck(TJXIDItems::Clear());
    });
}

void TIFFIDItems::Remove(std::int32_t index)
{
    // A negative index is ignored without an error, even when the chunk is gone, while one past
    // the end raises EListError.
    if (index < 0) {
        return;
    }
    FData.CheckAlive();
    CheckIndex(ValidIndex(index));
    // Chunk, identifier, value: the later two follow once the chunk has let go of the entry. Both
    // lists must lose the same index, or the identifiers after it would show their neighbours'
    // values.
    FData.Erase(index);
    TJXIDItems::Remove(index);
    EraseValue(index);
}

// `entry` is the encoded form for the chunk and `store` adds the decoded value to the derived
// class's list. On return, index is the new position or -1.
void TIFFIDItems::AddEntry(std::uint32_t id,
                           std::int32_t &index,
                           const std::string &entry,
                           const std::function<void()> &store)
{
    // The inherited list keeps just the identifier, hence the empty Variant; the value itself is
    // kept by `store`.
    OleCheck(TJXIDItems::Add(id, Variant(), index));
    if (index < 0) {
        return;
    }
    try {
        FData.Append(entry);
        store();
    } catch (...) {
        // Takes the identifier back after a failure. The error stops here, in contrast to
        // TIFFDWORDItems::Add, so the caller learns of it from index -1 and not from the HRESULT.
        FList.pop_back();
        index = -1;
    }
}

// Leaves one of three results in index: the entry's own position after a write, -2 after a
// removal, -1 after a failure. `write` works on the same index by reference and may set it to -1
// itself.
void TIFFIDItems::ReplaceEntry(std::int32_t &index,
                               bool removes,
                               const std::function<void()> &write)
{
    try {
        if (removes) {
            Remove(index);
            index = -2;
        } else {
            write();
        }
    } catch (...) {
        index = -1;
    }
}

TIFFIDDWORDItems::TIFFIDDWORDItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk)
    : TIFFIDValueItems(aContainer, iff, chunk, TFourChars::FromText("DWDW"))
{}

void TIFFIDDWORDItems::LoadItems()
{
    FData.Load([this](TChunkDataReader &reader) {
        std::uint32_t id = 0;
        std::uint32_t value = 0;
        // Both numbers are read before either is pushed, which keeps FList and FItems equally long
        // when the data ends between them.
        if (!reader.ReadU32(id) || !reader.ReadU32(value)) {
            return false;
        }
        FList.push_back(id);
        FItems.push_back(value);
        return true;
    });
}

// This kind takes no new entries: the call succeeds with index -1, or fails if the chunk is gone.
HRESULT TIFFIDDWORDItems::Add(std::uint32_t, const Variant &, std::int32_t &index)
{
    return SafeCall([&] {
        FData.CheckAlive();
        index = -1;
    });
}

Variant TIFFIDDWORDItems::GetItem(std::int32_t index)
{
    FData.CheckAlive();
    CheckIndex(ValidIndex(index));
    // The stored number is handed out as signed, so 0xFFFFFFFF arrives as -1.
    return Variant(static_cast<std::int32_t>(FItems[static_cast<std::size_t>(index)]));
}

void TIFFIDDWORDItems::Remove(std::int32_t) {}

namespace {

// An ordinal as one value, or the elements of a one-dimensional VT_UI4 array; nothing
// for any other value.
std::optional<std::vector<std::uint32_t>> DWORDsOf(const Variant &value)
{
    if (VarIsOrdinal(value)) {
        // Keeps the low 32 bits: -1 is stored as 0xFFFFFFFF.
        return std::vector<std::uint32_t>{static_cast<std::uint32_t>(value.AsInt64())};
    }
    // The element type has to match exactly; an array of signed numbers or of Variants is refused,
    // as is one with two dimensions.
    if (VarType(value) != (VT_ARRAY | VT_UI4) || VarArrayDimCount(value) != 1) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> values;
    // Runs from the array's own low bound, which need not be 0. An empty array gives an empty
    // vector, which Replace treats differently from a value that could not be taken.
    for (std::int32_t i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
        values.push_back(static_cast<std::uint32_t>(VarArrayGet(value, {i}).AsInt64()));
    }
    return values;
}

// Identifier, count, then the numbers: identifier 7 with 1 and 2 is stored as 7, 2, 1, 2, which is
// 16 bytes.
std::string DWORDsEntry(std::uint32_t id, const std::vector<std::uint32_t> &values)
{
    std::string entry;
    AppendU32(entry, id);
    AppendU32(entry, static_cast<std::uint32_t>(values.size()));
    for (const std::uint32_t value : values) {
        AppendU32(entry, value);
    }
    return entry;
}

} // namespace

TIFFIDMultipleDWORDItems::TIFFIDMultipleDWORDItems(IObjectContainer *aContainer,
                                                   TIFFStream *iff,
                                                   PChunkItem chunk)
    : TIFFIDValueItems(aContainer, iff, chunk, TFourChars::FromText("DMDW"))
{}

void TIFFIDMultipleDWORDItems::LoadItems()
{
    FData.Load([this](TChunkDataReader &reader) {
        std::uint32_t id = 0;
        std::uint32_t count = 0;
        // The count is checked against the data before memory is reserved for it. With 12 bytes
        // left at most 3 numbers fit, so a damaged count of a billion ends the load and does not
        // allocate.
        if (!reader.ReadU32(id) || !reader.ReadU32(count) || count > reader.Remaining() / 4) {
            return false;
        }
        std::vector<std::uint32_t> values(count);
        for (std::uint32_t &value : values) {
            // The result needs no test, because the count was already found to fit the remaining
            // bytes.
            reader.ReadU32(value);
        }
        FList.push_back(id);
        FItems.push_back(std::move(values));
        return true;
    });
}

HRESULT TIFFIDMultipleDWORDItems::Add(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        FData.CheckAlive();
        // Set first, so that each early return below already reports the refusal.
        index = -1;
        std::optional<std::vector<std::uint32_t>> values;
        try {
            values = DWORDsOf(value);
        } catch (const Exception &) {
            // A value that cannot be converted counts as refused, not as an error; nothing was
            // changed up to here.
            return;
        }
        if (values && !values->empty()) {
            AddEntry(id, index, DWORDsEntry(id, *values), [&] { FItems.push_back(*values); });
        }
    });
}

HRESULT TIFFIDMultipleDWORDItems::Replace(std::uint32_t id,
                                          const Variant &value,
                                          std::int32_t &index)
{
    return SafeCall([&] {
        FData.CheckAlive();
        // The inherited check settles the index; a negative one ends the call before the chunk is
        // touched.
        OleCheck(TIFFIDItems::Replace(id, value, index));
        if (index < 0) {
            return;
        }
        // An empty Variant asks for removal. An empty array does not: it falls through both
        // branches below and leaves the entry and the index as they are.
        ReplaceEntry(index, VarIsEmpty(value), [&] {
            const std::optional<std::vector<std::uint32_t>> values = DWORDsOf(value);
            if (!values) {
                index = -1;
            } else if (!values->empty()) {
                // The whole entry is written again, as the count may have changed. Memory follows
                // after the write, so a failed overwrite leaves the old numbers in place.
                FData.Overwrite(index, DWORDsEntry(id, *values));
                FItems[static_cast<std::size_t>(index)] = *values;
            }
        });
    });
}

Variant TIFFIDMultipleDWORDItems::GetItem(std::int32_t index)
{
    FData.CheckAlive();
    // Out of range answers an empty Variant here, where the other numeric kinds raise EListError.
    if (!ValidIndex(index)) {
        return {};
    }
    const std::vector<std::uint32_t> &values = FItems[static_cast<std::size_t>(index)];
    // The array handed out starts at 0 whatever bounds the caller's array had: three numbers give
    // the bounds 0 and 2.
    Variant array = VarArrayCreate({0, static_cast<std::int32_t>(values.size()) - 1}, VT_UI4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        VarArrayPut(array, Variant(values[i]), {static_cast<std::int32_t>(i)});
    }
    return array;
}

TIFFIDStringItems::TIFFIDStringItems(IObjectContainer *aContainer,
                                     TIFFStream *iff,
                                     PChunkItem chunk)
    : TIFFIDStringItems(aContainer, iff, chunk, TFourChars::FromText("DWST"))
{}

// Lets a derived kind reuse loading, adding and replacing under its own type code; it then
// overrides just Encode and Decode for the stored form of the text.
TIFFIDStringItems::TIFFIDStringItems(IObjectContainer *aContainer,
                                     TIFFStream *iff,
                                     PChunkItem chunk,
                                     TFourChars kind)
    : TIFFIDWriteItems(aContainer, iff, chunk, kind)
{}

std::string TIFFIDStringItems::Encode(const WideString &text) const
{
    return WideToAnsi(text);
}

// Gives what a reader of the chunk would see, so a text with a zero inside is shortened in memory
// too.
WideString TIFFIDStringItems::Decode(const std::string &bytes) const
{
    return AnsiToWide(UpToZero(bytes));
}

void TIFFIDStringItems::LoadItems()
{
    FData.Load([this](TChunkDataReader &reader) {
        std::uint32_t id = 0;
        std::string bytes;
        if (!reader.ReadU32(id) || !ReadText(reader, bytes)) {
            return false;
        }
        FList.push_back(id);
        FItems.Add(Decode(bytes));
        return true;
    });
}

HRESULT TIFFIDStringItems::Add(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        FData.CheckAlive();
        index = -1;
        const std::optional<WideString> text = TextOf(value);
        // An empty text is refused here, whereas in Replace it removes the entry.
        if (!text || text->empty()) {
            return;
        }
        std::string entry;
        AppendU32(entry, id);
        // The encoded bytes are kept apart from the entry because the value for memory is decoded
        // from them again. A character that the 8-bit form cannot hold thus shows its stored
        // replacement at once, not after the next load.
        const std::string bytes = Encode(*text);
        AppendText(entry, bytes);
        // Memory holds what a reader of the chunk finds.
        AddEntry(id, index, entry, [&] { FItems.Add(Decode(bytes)); });
    });
}

HRESULT TIFFIDStringItems::Replace(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        FData.CheckAlive();
        OleCheck(TIFFIDItems::Replace(id, value, index));
        const std::optional<WideString> text = TextOf(value);
        // A value that is not text leaves the entry alone and answers -1, even if the index itself
        // was good.
        if (index < 0 || !text) {
            index = -1;
            return;
        }
        // An empty text goes to the removing branch, so index becomes -2 and the function below
        // does not run.
        ReplaceEntry(index, text->empty(), [&] {
            std::string entry;
            AppendU32(entry, id);
            const std::string bytes = Encode(*text);
            AppendText(entry, bytes);
            FData.Overwrite(index, entry);
            FItems.Put(index, Decode(bytes));
        });
    });
}

Variant TIFFIDStringItems::GetItem(std::int32_t index)
{
    FData.CheckAlive();
    CheckIndex(ValidIndex(index));
    return Variant(FItems.Get(index));
}

// Called by TIFFIDItems::Remove after the identifier is gone; both must use the same index.
void TIFFIDStringItems::EraseValue(std::int32_t index)
{
    FItems.Delete(index);
}

void TIFFIDStringItems::ClearValues()
{
    FItems.Clear();
}

TIFFIDWideStringItems::TIFFIDWideStringItems(IObjectContainer *aContainer,
                                             TIFFStream *iff,
                                             PChunkItem chunk)
    : TIFFIDStringItems(aContainer, iff, chunk, TFourChars::FromText("DWUS"))
{}

// Low byte first, two bytes per unit, so the length stored before the text is twice its number of
// units: "Hi" is 48 00 69 00 with length 4.
std::string TIFFIDWideStringItems::Encode(const WideString &text) const
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

WideString TIFFIDWideStringItems::Decode(const std::string &bytes) const
{
    WideString text;
    // The condition asks for a full pair, so an odd last byte is dropped: 5 bytes give two units.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The casts to unsigned come before the combination because char may be signed; a low byte
        // of E9 would otherwise be extended and fill the high byte with ones.
        const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i])
                                                | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        // Ends the text at the first zero unit, as UpToZero does for the 8-bit form. A single zero
        // byte is not enough, since plain Latin letters have one in each unit.
        if (unit == 0) {
            break;
        }
        text += unit;
    }
    return text;
}

Variant TIFFIDWideStringItems::GetItem(std::int32_t index)
{
    FData.CheckAlive();
    return Variant(FItems.Get(index));
}

TIFFIDMultipleStringItems::TIFFIDMultipleStringItems(IObjectContainer *aContainer,
                                                     TIFFStream *iff,
                                                     PChunkItem chunk)
    : TIFFIDValueItems(aContainer, iff, chunk, TFourChars::FromText("DMST"))
{}

void TIFFIDMultipleStringItems::LoadItems()
{
    FData.Load([this](TChunkDataReader &reader) {
        std::uint32_t id = 0;
        std::uint32_t count = 0;
        if (!reader.ReadU32(id) || !reader.ReadU32(count)) {
            return false;
        }
        // Collected aside and pushed once the last text was read. If the data ends in the middle,
        // the half-read entry is dropped with its identifier, and the two lists stay equally long.
        TIFFMultipleStringEntry entry;
        // Each text takes at least its four length bytes: the loop ends with the data.
        for (std::uint32_t k = 0; k < count; ++k) {
            std::string bytes;
            if (!ReadText(reader, bytes)) {
                return false;
            }
            (k == 0 ? entry.First : entry.Further.emplace_back()) = UpToZero(std::move(bytes));
        }
        FList.push_back(id);
        FItems.push_back(std::move(entry));
        return true;
    });
}

HRESULT TIFFIDMultipleStringItems::Add(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        FData.CheckAlive();
        index = -1;
        TIFFMultipleStringEntry entry;
        try {
            // A single value is converted to text whatever its type, where conversion is possible,
            // and becomes an entry with one text.
            if (!VarIsArray(value)) {
                entry.First = WideToAnsi(VarToStr(value));
            } else {
                const std::int32_t low = VarArrayLowBound(value, 1);
                entry.First = WideToAnsi(VarToStr(VarArrayGet(value, {low})));
                for (std::int32_t k = low + 1; k <= VarArrayHighBound(value, 1); ++k) {
                    // The first element has to convert, or the whole value is refused. A later one
                    // that is not text just ends the list: "a", "b", a non-text, "c" stores "a"
                    // and "b".
                    const std::optional<WideString> text = TextOf(VarArrayGet(value, {k}));
                    if (!text) {
                        break;
                    }
                    entry.Further.push_back(WideToAnsi(*text));
                }
            }
        } catch (const Exception &) {
            return;
        }
        std::string bytes;
        AppendU32(bytes, id);
        // The count includes the first text: with two further ones it is 3, and LoadItems reads
        // that many.
        AppendU32(bytes, static_cast<std::uint32_t>(1 + entry.Further.size()));
        AppendText(bytes, entry.First);
        for (const AnsiString &text : entry.Further) {
            AppendText(bytes, text);
        }
        // The bytes for the chunk are complete by now, so shortening the texts at their zero bytes
        // and moving the entry away changes memory only.
        AddEntry(id, index, bytes, [&] {
            // Memory holds what a reader of the chunk finds.
            entry.First = UpToZero(std::move(entry.First));
            for (AnsiString &text : entry.Further) {
                text = UpToZero(std::move(text));
            }
            FItems.push_back(std::move(entry));
        });
    });
}

Variant TIFFIDMultipleStringItems::GetItem(std::int32_t index)
{
    FData.CheckAlive();
    CheckIndex(ValidIndex(index));
    // Answers the first text of the entry; the further ones stay in FItems and are not part of
    // this result.
    return Variant(AnsiToWide(FItems[static_cast<std::size_t>(index)].First));
}

} // namespace kelvara
