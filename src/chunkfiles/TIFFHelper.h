#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ChunkIdentifiers.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

class TIFFStream;

// Typed reader and writer of the fields of one chunk: each field is a direct child data
// chunk named by its ID, holding the value little-endian with no terminator or length
// prefix. A missing or too short field reads as the caller's default (a number or GUID field
// shorter than its type is also noted on the stream as a short record); the writes ending in
// Def store nothing (and remove the field) when the value equals its default. True is
// written with all bits set. Short-lived, owns nothing; the bound chunk must stay alive
// while it is used. Writing into nil or into a data chunk raises EIFFError.
class TIFFHelper
{
public:
    TIFFHelper(TIFFStream *iff, PChunkItem chunk) noexcept;
    void SetIFFChunk(TIFFStream *iff, PChunkItem chunk) noexcept;

    bool Contains(TFourChars id);
    // Removes the first field with that ID; nothing when there is none.
    void Remove(TFourChars id);
    // The data size of the first field with that ID; 0 when there is none.
    std::uint32_t GetSize(TFourChars id);

    PChunkItem Write(TFourChars id, const void *buffer, std::uint32_t size, bool replaceIfPresent);
    PChunkItem
    WriteDef(TFourChars id, const void *buffer, const void *defaultBuffer, std::uint32_t size);
    // True only when the field exists and holds at least `size` bytes.
    bool Read(TFourChars id, void *buffer, std::uint32_t size);
    // The field into `buffer`, at most `size` bytes; the bytes read. A field shorter than
    // `minimum` (the fixed part that older versions of the record also hold) reads nothing,
    // answers 0 and is noted on the stream as a short record; 0 also when there is none.
    std::uint32_t
    ReadRecord(TFourChars id, void *buffer, std::uint32_t size, std::uint32_t minimum);
    // The field's first bytes, at most `size`, into `buffer`; the rest of the buffer stays
    // as it is, so a short or missing field leaves the values it lacks.
    void ReadFront(TFourChars id, void *buffer, std::uint32_t size);

    PChunkItem WriteWordBool(TFourChars id, bool value, bool replaceIfPresent);
    PChunkItem WriteWordBoolDef(TFourChars id, bool value, bool defaultValue);
    bool ReadWordBool(TFourChars id, bool defaultValue);
    PChunkItem WriteLongBool(TFourChars id, bool value, bool replaceIfPresent);
    PChunkItem WriteLongBoolDef(TFourChars id, bool value, bool defaultValue);
    bool ReadLongBool(TFourChars id, bool defaultValue);
    PChunkItem WriteWord(TFourChars id, std::uint16_t value, bool replaceIfPresent);
    PChunkItem WriteWordDef(TFourChars id, std::uint16_t value, std::uint16_t defaultValue);
    std::uint16_t ReadWord(TFourChars id, std::uint16_t defaultValue);
    PChunkItem WriteDWORD(TFourChars id, std::uint32_t value, bool replaceIfPresent);
    PChunkItem WriteDWORDDef(TFourChars id, std::uint32_t value, std::uint32_t defaultValue);
    std::uint32_t ReadDWORD(TFourChars id, std::uint32_t defaultValue);
    PChunkItem WriteLongInt(TFourChars id, std::int32_t value, bool replaceIfPresent);
    PChunkItem WriteLongIntDef(TFourChars id, std::int32_t value, std::int32_t defaultValue);
    std::int32_t ReadLongInt(TFourChars id, std::int32_t defaultValue);
    PChunkItem WriteInt64(TFourChars id, std::int64_t value, bool replaceIfPresent);
    PChunkItem WriteInt64Def(TFourChars id, std::int64_t value, std::int64_t defaultValue);
    std::int64_t ReadInt64(TFourChars id, std::int64_t defaultValue);
    // Single and double compare as numbers: a NaN equals nothing and is always written.
    PChunkItem WriteSingle(TFourChars id, float value, bool replaceIfPresent);
    PChunkItem WriteSingleDef(TFourChars id, float value, float defaultValue);
    float ReadSingle(TFourChars id, float defaultValue);
    PChunkItem WriteDouble(TFourChars id, double value, bool replaceIfPresent);
    PChunkItem WriteDoubleDef(TFourChars id, double value, double defaultValue);
    double ReadDouble(TFourChars id, double defaultValue);
    PChunkItem WriteGUID(TFourChars id, const TGUID &value, bool replaceIfPresent);
    PChunkItem WriteGUIDDef(TFourChars id, const TGUID &value, const TGUID &defaultValue);
    TGUID ReadGUID(TFourChars id, const TGUID &defaultValue);

    // UTF-16LE code units. An empty text is stored as an empty field (with replace, an
    // existing field is emptied), which reads back empty. A field of an odd size is cut inside
    // a character: it reads without its last byte and is noted on the stream as damaged.
    PChunkItem WriteWS(TFourChars id, const WideString &value, bool replaceIfPresent);
    PChunkItem WriteWSDef(TFourChars id, const WideString &value, const WideString &defaultValue);
    WideString ReadWS(TFourChars id, const WideString &defaultValue);
    // 8-bit characters as stored.
    PChunkItem WriteAnsiString(TFourChars id, const AnsiString &value, bool replaceIfPresent);
    PChunkItem
    WriteAnsiStringDef(TFourChars id, const AnsiString &value, const AnsiString &defaultValue);
    AnsiString ReadAnsiString(TFourChars id, const AnsiString &defaultValue);

    // Copies `size` bytes (-1: the rest) from the stream's position into the field; also
    // writes an empty field.
    PChunkItem
    WriteStream(TFourChars id, TStream &source, std::int64_t size, bool replaceIfPresent);
    // Copies `size` bytes of the field (0: all of it; never more than it holds) to the
    // stream's position and answers the count; -1 when there is no such field.
    std::int64_t ReadStream(TFourChars id, TStream &target, std::int64_t size);

    // Per-language fields: a ("RIFF", id) container holding one chunk per language, named by
    // the 16-bit language identifier followed by two zero bytes. The first language of the
    // list that is present is read; the default (or -1) when none is.
    WideString ReadWS(TFourChars id,
                      std::span<const std::uint16_t> languageIDs,
                      const WideString &defaultValue);
    std::int64_t ReadStream(TFourChars id,
                            std::span<const std::uint16_t> languageIDs,
                            TStream &target,
                            std::int64_t size);

private:
    // The text of a found field, an odd size noted as damaged.
    WideString ReadText(PChunkItem chunk);
    PChunkItem FindLanguageChunk(TFourChars id, std::span<const std::uint16_t> languageIDs);
    std::int64_t CopyChunkData(PChunkItem chunk, TStream &target, std::int64_t size);
    PChunkItem
    WriteBytes(TFourChars id, const void *buffer, std::int64_t size, bool replaceIfPresent);

    TIFFStream *FIFF;
    PChunkItem FChunk;
};

// A stored value the reader cannot take as stored (a code, kind or index it does not know,
// or one out of its range) is noted on the stream as a damaged record, as a short record is;
// the reader keeps its default for it. Notes it when bTaken is false; answers bTaken.
bool NoteUnlessTaken(TIFFStream *iff, bool bTaken) noexcept;
// Whether a stored code, kind or index lies in [low, high]; one outside is noted as above.
bool StoredInRange(TIFFStream *iff,
                   std::int64_t value,
                   std::int64_t low,
                   std::int64_t high) noexcept;

} // namespace kelvara
