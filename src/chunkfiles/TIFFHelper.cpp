/*
 * Turns typed values into the bytes of a chunk's child fields and back, by way of the chunk
 * stream. Numbers are laid out low byte first and read back through ReadRecord, which tells a
 * missing field from a damaged one; texts and streams first look up the field's chunk, because
 * their length is known only from it. The writers with a default either remove the field or
 * replace it, so absence itself stands for the default. The calls work on the stream and chunk
 * bound by the constructor or SetIFFChunk, so that pair has to be valid before the first read or
 * write.
 */
#include "chunkfiles/TIFFHelper.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/StreamRoutines.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace kelvara {

namespace {

// Shifting the value out makes the stored order independent of the machine's own. A negative value
// is sign-extended to 64 bits first and then cut to its width, so the 32-bit -2 gives FE FF FF FF.
template <class T>
std::array<unsigned char, sizeof(T)> ToLittleEndian(T value) noexcept
{
    std::array<unsigned char, sizeof(T)> bytes;
    auto bits = static_cast<std::uint64_t>(value);
    for (auto &byte : bytes) {
        byte = static_cast<unsigned char>(bits);
        bits >>= 8;
    }
    return bytes;
}

// Builds the value from its last byte down: 34 12 becomes 0x12, then 0x1234. The final cast wraps
// to the target width, which brings negative numbers back.
template <class T>
T FromLittleEndian(const std::array<unsigned char, sizeof(T)> &bytes) noexcept
{
    std::uint64_t bits = 0;
    // The test comes before the decrement, so the unsigned index runs from sizeof(T) - 1 down to 0
    // without wrapping inside the body.
    for (std::size_t i = sizeof(T); i-- > 0;) {
        bits = bits << 8 | bytes[i];
    }
    return static_cast<T>(bits);
}

// The three leading numbers are stored low byte first and D4 as it stands, 4 + 2 + 2 + 8 bytes. A
// D1 of 0x00112233 therefore begins the field with 33 22 11 00. ReadGUID has to undo exactly this
// layout.
std::array<unsigned char, 16> GUIDBytes(const TGUID &guid) noexcept
{
    std::array<unsigned char, 16> bytes;
    const auto d1 = ToLittleEndian(guid.D1);
    const auto d2 = ToLittleEndian(guid.D2);
    const auto d3 = ToLittleEndian(guid.D3);
    auto out = std::copy(d1.begin(), d1.end(), bytes.begin());
    out = std::copy(d2.begin(), d2.end(), out);
    out = std::copy(d3.begin(), d3.end(), out);
    std::copy(guid.D4.begin(), guid.D4.end(), out);
    return bytes;
}

// Two bytes per code unit, low byte first: the letter A (0x0041) becomes 41 00. A character
// outside the basic plane is two units and so takes four bytes.
std::vector<unsigned char> TextBytes(const WideString &text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

} // namespace

TIFFHelper::TIFFHelper(TIFFStream *iff, PChunkItem chunk) noexcept
    : FIFF(iff)
    , FChunk(chunk)
{}

// Rebinding lets one helper serve several chunks in turn; nothing is checked here or written to
// the chunk left behind.
void TIFFHelper::SetIFFChunk(TIFFStream *iff, PChunkItem chunk) noexcept
{
    FIFF = iff;
    FChunk = chunk;
}

bool TIFFHelper::Contains(TFourChars id)
{
    return FIFF->FindChunkIn(FChunk, id, 1) != nullptr;
}

void TIFFHelper::Remove(TFourChars id)
{
    FIFF->RemoveChunkFrom(FChunk, id);
}

std::uint32_t TIFFHelper::GetSize(TFourChars id)
{
    return FIFF->GetChunkSize(FIFF->FindChunkIn(FChunk, id, 1));
}

PChunkItem
TIFFHelper::Write(TFourChars id, const void *buffer, std::uint32_t size, bool replaceIfPresent)
{
    return FIFF->WriteChunkIn(FChunk, id, buffer, size, replaceIfPresent);
}

// The comparison is on raw bytes, so both buffers must hold at least `size` bytes. The result is
// nil when the value equals its default, because no field is left to point to.
PChunkItem TIFFHelper::WriteDef(TFourChars id,
                                const void *buffer,
                                const void *defaultBuffer,
                                std::uint32_t size)
{
    // SameBytes counts in signed 32 bits. A larger size would turn negative in the cast, so such a
    // value skips the comparison and is written even if it equals its default.
    if (size <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
        && SameBytes(buffer, defaultBuffer, static_cast<std::int32_t>(size))) {
        Remove(id);
        return nullptr;
    }
    return Write(id, buffer, size, /*replace=*/true);
}

bool TIFFHelper::Read(TFourChars id, void *buffer, std::uint32_t size)
{
    return FIFF->ReadChunkFrom(FChunk, id, buffer, size);
}

std::uint32_t
TIFFHelper::ReadRecord(TFourChars id, void *buffer, std::uint32_t size, std::uint32_t minimum)
{
    // A missing field is normal, as the Def writers leave out defaults, so it answers 0 without a
    // note on the stream.
    if (!Contains(id)) {
        return 0;
    }
    // A field longer than the buffer is read by its front part. With size 16 and minimum 8, a
    // stored 20 reads 16, a stored 12 reads 12, and a stored 6 is noted and reads nothing.
    const std::uint32_t stored = std::min(GetSize(id), size);
    // The separate test for 0 makes an empty field count as short even when the minimum is 0;
    // otherwise the answer 0 would look like a missing field and leave no note.
    if (stored < minimum || stored == 0 || !Read(id, buffer, stored)) {
        FIFF->NoteShortRecord();
        return 0;
    }
    return stored;
}

void TIFFHelper::ReadFront(TFourChars id, void *buffer, std::uint32_t size)
{
    // Fill the buffer with defaults before the call. In contrast to ReadRecord, a short field is
    // accepted here without a note.
    const std::uint32_t stored = std::min(GetSize(id), size);
    if (stored > 0) {
        (void)Read(id, buffer, stored);
    }
}

namespace {

// The plain write, the write with a default and the read of one fixed-width number.
template <class T>
PChunkItem WriteNumber(TIFFHelper &helper, TFourChars id, T value, bool replace)
{
    const auto bytes = ToLittleEndian(value);
    return helper.Write(id, bytes.data(), sizeof(T), replace);
}

// The caller decides `equal` on the value's own type, before any conversion to bits. That matters
// for floating point, where 0.0 equals -0.0 although their bits differ.
template <class T>
PChunkItem WriteNumberDef(TIFFHelper &helper, TFourChars id, T value, bool equal)
{
    if (equal) {
        helper.Remove(id);
        return nullptr;
    }
    return WriteNumber(helper, id, value, /*replace=*/true);
}

// A number's field is as wide as its type in every version: a shorter one is damaged, reads
// as the default and is noted as a short record.
template <class T>
T ReadNumber(TIFFHelper &helper, TFourChars id, T defaultValue)
{
    // With the minimum equal to the size, ReadRecord answers either the full width or 0, so a
    // half-filled buffer is not decoded. A longer field gives its first bytes: 01 00 02 00 read as
    // a 16-bit number is 1.
    std::array<unsigned char, sizeof(T)> bytes{};
    return helper.ReadRecord(id, bytes.data(), sizeof(T), sizeof(T)) == sizeof(T)
               ? FromLittleEndian<T>(bytes)
               : defaultValue;
}

} // namespace

PChunkItem TIFFHelper::WriteWordBool(TFourChars id, bool value, bool replaceIfPresent)
{
    // The type is spelled out because the conditional is an int; left to deduction, the field
    // would become four bytes wide and no longer match ReadWordBool.
    return WriteNumber<std::uint16_t>(*this, id, value ? 0xFFFF : 0, replaceIfPresent);
}

PChunkItem TIFFHelper::WriteWordBoolDef(TFourChars id, bool value, bool defaultValue)
{
    return WriteNumberDef<std::uint16_t>(*this, id, value ? 0xFFFF : 0, value == defaultValue);
}

bool TIFFHelper::ReadWordBool(TFourChars id, bool defaultValue)
{
    // Whatever is not zero reads as true, so a stored 1 counts as well as 0xFFFF. The default
    // travels as a number and comes back through the same test.
    return ReadNumber<std::uint16_t>(*this, id, defaultValue ? 0xFFFF : 0) != 0;
}

PChunkItem TIFFHelper::WriteLongBool(TFourChars id, bool value, bool replaceIfPresent)
{
    return WriteNumber<std::uint32_t>(*this, id, value ? 0xFFFFFFFF : 0, replaceIfPresent);
}

PChunkItem TIFFHelper::WriteLongBoolDef(TFourChars id, bool value, bool defaultValue)
{
    // The two booleans are compared, not their stored forms; an equal pair removes the field.
    return WriteNumberDef<std::uint32_t>(*this, id, value ? 0xFFFFFFFF : 0, value == defaultValue);
}

bool TIFFHelper::ReadLongBool(TFourChars id, bool defaultValue)
{
    // The four-byte form accepts nonzero values as true too. A two-byte field written by
    // WriteWordBool is too short here and gives the default.
    return ReadNumber<std::uint32_t>(*this, id, defaultValue ? 0xFFFFFFFF : 0) != 0;
}

PChunkItem TIFFHelper::WriteWord(TFourChars id, std::uint16_t value, bool replaceIfPresent)
{
    // The field's width follows from the parameter type, here two bytes. Changing the type in the
    // signature would change the stored format.
    return WriteNumber(*this, id, value, replaceIfPresent);
}

PChunkItem TIFFHelper::WriteWordDef(TFourChars id, std::uint16_t value, std::uint16_t defaultValue)
{
    return WriteNumberDef(*this, id, value, value == defaultValue);
}

std::uint16_t TIFFHelper::ReadWord(TFourChars id, std::uint16_t defaultValue)
{
    return ReadNumber(*this, id, defaultValue);
}

PChunkItem TIFFHelper::WriteDWORD(TFourChars id, std::uint32_t value, bool replaceIfPresent)
{
    return WriteNumber(*this, id, value, replaceIfPresent);
}

PChunkItem TIFFHelper::WriteDWORDDef(TFourChars id, std::uint32_t value, std::uint32_t defaultValue)
{
    // Equality removes an older field as well, so a value set back to its default does not leave
    // the previous number behind.
    return WriteNumberDef(*this, id, value, value == defaultValue);
}

std::uint32_t TIFFHelper::ReadDWORD(TFourChars id, std::uint32_t defaultValue)
{
    return ReadNumber(*this, id, defaultValue);
}

PChunkItem TIFFHelper::WriteLongInt(TFourChars id, std::int32_t value, bool replaceIfPresent)
{
    // Negative numbers are stored in two's complement, so ReadLongInt gets the sign back from the
    // top byte.
    return WriteNumber(*this, id, value, replaceIfPresent);
}

PChunkItem TIFFHelper::WriteLongIntDef(TFourChars id, std::int32_t value, std::int32_t defaultValue)
{
    return WriteNumberDef(*this, id, value, value == defaultValue);
}

std::int32_t TIFFHelper::ReadLongInt(TFourChars id, std::int32_t defaultValue)
{
    return ReadNumber(*this, id, defaultValue);
}

PChunkItem TIFFHelper::WriteInt64(TFourChars id, std::int64_t value, bool replaceIfPresent)
{
    // Eight bytes wide; a field written by WriteLongInt has four and would read through ReadInt64
    // as the default.
    return WriteNumber(*this, id, value, replaceIfPresent);
}

PChunkItem TIFFHelper::WriteInt64Def(TFourChars id, std::int64_t value, std::int64_t defaultValue)
{
    return WriteNumberDef(*this, id, value, value == defaultValue);
}

std::int64_t TIFFHelper::ReadInt64(TFourChars id, std::int64_t defaultValue)
{
    return ReadNumber(*this, id, defaultValue);
}

PChunkItem TIFFHelper::WriteSingle(TFourChars id, float value, bool replaceIfPresent)
{
    // The bit pattern is stored unchanged, not converted to an integer: 1.0 is 0x3F800000 and is
    // stored as 00 00 80 3F.
    return WriteNumber(*this, id, std::bit_cast<std::uint32_t>(value), replaceIfPresent);
}

PChunkItem TIFFHelper::WriteSingleDef(TFourChars id, float value, float defaultValue)
{
    return WriteNumberDef(*this, id, std::bit_cast<std::uint32_t>(value), value == defaultValue);
}

float TIFFHelper::ReadSingle(TFourChars id, float defaultValue)
{
    // The default goes to bits and back without rounding, so a missing field returns it exactly.
    return std::bit_cast<float>(ReadNumber(*this, id, std::bit_cast<std::uint32_t>(defaultValue)));
}

PChunkItem TIFFHelper::WriteDouble(TFourChars id, double value, bool replaceIfPresent)
{
    return WriteNumber(*this, id, std::bit_cast<std::uint64_t>(value), replaceIfPresent);
}

PChunkItem TIFFHelper::WriteDoubleDef(TFourChars id, double value, double defaultValue)
{
    // The bits are what is written, but the comparison uses the doubles themselves. Comparing the
    // bits instead would treat a NaN default as equal to itself.
    return WriteNumberDef(*this, id, std::bit_cast<std::uint64_t>(value), value == defaultValue);
}

double TIFFHelper::ReadDouble(TFourChars id, double defaultValue)
{
    return std::bit_cast<double>(ReadNumber(*this, id, std::bit_cast<std::uint64_t>(defaultValue)));
}

PChunkItem TIFFHelper::WriteGUID(TFourChars id, const TGUID &value, bool replaceIfPresent)
{
    const auto bytes = GUIDBytes(value);
    return Write(id, bytes.data(), 16, replaceIfPresent);
}

PChunkItem TIFFHelper::WriteGUIDDef(TFourChars id, const TGUID &value, const TGUID &defaultValue)
{
    const auto bytes = GUIDBytes(value);
    const auto defaultBytes = GUIDBytes(defaultValue);
    // Going through the byte form keeps the comparison free of padding or field order in TGUID.
    return WriteDef(id, bytes.data(), defaultBytes.data(), 16);
}

TGUID TIFFHelper::ReadGUID(TFourChars id, const TGUID &defaultValue)
{
    std::array<unsigned char, 16> bytes{};
    // A field of fewer than 16 bytes gives the default as a whole; a GUID is not put together from
    // stored and default parts.
    if (ReadRecord(id, bytes.data(), 16, 16) != 16) {
        return defaultValue;
    }
    TGUID guid;
    guid.D1 = FromLittleEndian<std::uint32_t>({bytes[0], bytes[1], bytes[2], bytes[3]});
    guid.D2 = FromLittleEndian<std::uint16_t>({bytes[4], bytes[5]});
    guid.D3 = FromLittleEndian<std::uint16_t>({bytes[6], bytes[7]});
    std::copy(bytes.begin() + 8, bytes.end(), guid.D4.begin());
    return guid;
}

PChunkItem
TIFFHelper::WriteBytes(TFourChars id, const void *buffer, std::int64_t size, bool replaceIfPresent)
{
    // The size arrives in 64 bits so that this test sees the real length. 4294967295 bytes still
    // pass, 4294967296 would become 0 in the cast further down.
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw EIFFError(std::string_view("IFF chunk size does not fit into 32 bits."));
    }
    // The empty case does not use the buffer at all, which for an empty vector may be a null
    // pointer.
    if (size == 0) {
        // An empty value still gets its (empty) field, so that it does not read as default.
        if (PChunkItem existing = replaceIfPresent ? FIFF->FindChunkIn(FChunk, id, 1) : nullptr) {
            // Setting the size to 0 empties the field in place, so its old content cannot be read
            // again as the new value.
            FIFF->SetChunkSize(existing, 0);
            return existing;
        }
        return FIFF->AddChunkIn(FChunk, id, 0);
    }
    return Write(id, buffer, static_cast<std::uint32_t>(size), replaceIfPresent);
}

PChunkItem TIFFHelper::WriteWS(TFourChars id, const WideString &value, bool replaceIfPresent)
{
    // The size handed on is in bytes: three code units make a field of 6.
    const auto bytes = TextBytes(value);
    return WriteBytes(id, bytes.data(), static_cast<std::int64_t>(bytes.size()), replaceIfPresent);
}

PChunkItem
TIFFHelper::WriteWSDef(TFourChars id, const WideString &value, const WideString &defaultValue)
{
    // An empty value with a non-empty default is unequal and goes on to be written as an empty
    // field; removing it would bring the default text back.
    if (value == defaultValue) {
        Remove(id);
        return nullptr;
    }
    return WriteWS(id, value, /*replace=*/true);
}

WideString TIFFHelper::ReadWS(TFourChars id, const WideString &defaultValue)
{
    // The chunk's presence decides, not its length, so an empty field gives an empty text and not
    // the default.
    PChunkItem chunk = FIFF->FindChunkIn(FChunk, id, 1);
    if (!chunk) {
        return defaultValue;
    }
    return ReadText(chunk);
}

PChunkItem
TIFFHelper::WriteAnsiString(TFourChars id, const AnsiString &value, bool replaceIfPresent)
{
    return WriteBytes(id, value.data(), static_cast<std::int64_t>(value.size()), replaceIfPresent);
}

PChunkItem TIFFHelper::WriteAnsiStringDef(TFourChars id,
                                          const AnsiString &value,
                                          const AnsiString &defaultValue)
{
    if (value == defaultValue) {
        Remove(id);
        return nullptr;
    }
    return WriteAnsiString(id, value, /*replace=*/true);
}

AnsiString TIFFHelper::ReadAnsiString(TFourChars id, const AnsiString &defaultValue)
{
    PChunkItem chunk = FIFF->FindChunkIn(FChunk, id, 1);
    if (!chunk) {
        return defaultValue;
    }
    // Bounded by the stream, which may end inside the chunk.
    const std::int64_t inStream =
        std::max<std::int64_t>(0, FIFF->Stream()->Size() - (chunk->nPosition + 8));
    // The position plus 8 skips the chunk's ID and size. If the chunk claims 100 bytes but the
    // stream ends 40 after that header, the text has 40 characters, and a damaged size cannot
    // cause a huge allocation.
    AnsiString text(
        static_cast<std::size_t>(std::min<std::int64_t>(FIFF->GetChunkSize(chunk), inStream)),
        '\0');
    if (!text.empty()) {
        FIFF->ReadChunkData(chunk, text.data(), static_cast<std::uint32_t>(text.size()), 0);
    }
    return text;
}

PChunkItem
TIFFHelper::WriteStream(TFourChars id, TStream &source, std::int64_t size, bool replaceIfPresent)
{
    // The rest is counted from the current position: a source of 100 bytes standing at 30 gives
    // 70.
    if (size == -1) {
        size = source.Size() - source.Position();
    }
    // Checked before the field is touched, so a refused size leaves the chunk as it was. A source
    // standing past its end also lands here, as its rest is negative.
    if (size < 0 || size > std::numeric_limits<std::uint32_t>::max()) {
        throw EIFFError(std::string_view("IFF chunk size does not fit into 32 bits."));
    }
    PChunkItem chunk = replaceIfPresent ? FIFF->FindChunkIn(FChunk, id, 1) : nullptr;
    if (chunk) {
        FIFF->SetChunkSize(chunk, static_cast<std::uint32_t>(size));
    } else {
        chunk = FIFF->AddChunkIn(FChunk, id, static_cast<std::uint32_t>(size));
    }
    if (size > 0) {
        // The copy writes wherever the stream stands, so the position is set after the field was
        // added or resized, not before.
        FIFF->SetStreamPosition(chunk, 0);
        FIFF->Stream()->CopyFrom(source, size);
    }
    return chunk;
}

std::int64_t TIFFHelper::CopyChunkData(PChunkItem chunk, TStream &target, std::int64_t size)
{
    const std::int64_t chunkSize = FIFF->GetChunkSize(chunk);
    const std::int64_t inStream =
        std::max<std::int64_t>(0, FIFF->Stream()->Size() - (chunk->nPosition + 8));
    // Zero, a negative size and one beyond the field all mean the whole field: of 50 bytes, a
    // request for 10 copies 10 and one for 80 copies 50.
    if (size <= 0 || size > chunkSize) {
        size = chunkSize;
    }
    // The last limit is what the stream really holds. If it ends 20 bytes into that field of 50,
    // 20 are copied and answered.
    size = std::min(size, inStream);
    if (size > 0) {
        FIFF->SetStreamPosition(chunk, 0);
        target.CopyFrom(*FIFF->Stream(), size);
    }
    return size;
}

std::int64_t TIFFHelper::ReadStream(TFourChars id, TStream &target, std::int64_t size)
{
    PChunkItem chunk = FIFF->FindChunkIn(FChunk, id, 1);
    // An empty field answers 0 and a missing one -1, so callers can tell the two apart.
    return chunk ? CopyChunkData(chunk, target, size) : -1;
}

// Nil means either that the container is missing or that it holds none of the languages; the
// callers treat both alike.
PChunkItem TIFFHelper::FindLanguageChunk(TFourChars id, std::span<const std::uint16_t> languageIDs)
{
    const TFourChars pair[2] = {kIFFRiffID, id};
    PChunkItem container = FIFF->FindStdChunkIn(FChunk, pair, 1);
    if (!container) {
        return nullptr;
    }
    // The order of the list is the order of preference, whatever the order of the stored chunks.
    // For 1031, 1033 with just 1033 stored, the second round finds it.
    for (std::uint16_t language : languageIDs) {
        if (PChunkItem chunk = FIFF->FindChunkIn(container, LanguageChunkID(language), 1)) {
            return chunk;
        }
    }
    return nullptr;
}

WideString TIFFHelper::ReadWS(TFourChars id,
                              std::span<const std::uint16_t> languageIDs,
                              const WideString &defaultValue)
{
    // The first language present wins even if its text is empty; later languages are not tried for
    // a longer one.
    PChunkItem chunk = FindLanguageChunk(id, languageIDs);
    if (!chunk) {
        return defaultValue;
    }
    return ReadText(chunk);
}

WideString TIFFHelper::ReadText(PChunkItem chunk)
{
    WideString text;
    // The text is returned whether or not the size is odd; the check after it adds the note and
    // does not change the result.
    FIFF->ReadChunkDataWS(chunk, text);
    (void)NoteUnlessTaken(FIFF, FIFF->GetChunkSize(chunk) % 2 == 0);
    return text;
}

// A null stream is allowed: the answer is the same, there is just nowhere to note it.
bool NoteUnlessTaken(TIFFStream *iff, bool bTaken) noexcept
{
    if (!bTaken && iff != nullptr) {
        iff->NoteShortRecord();
    }
    return bTaken;
}

// Both bounds belong to the range. The 64-bit parameters keep an unsigned 32-bit code positive:
// 0xFFFFFFFF arrives as 4294967295 and not as -1, which a low bound of -1 would let through.
bool StoredInRange(TIFFStream *iff,
                   std::int64_t value,
                   std::int64_t low,
                   std::int64_t high) noexcept
{
    return NoteUnlessTaken(iff, value >= low && value <= high);
}

std::int64_t TIFFHelper::ReadStream(TFourChars id,
                                    std::span<const std::uint16_t> languageIDs,
                                    TStream &target,
                                    std::int64_t size)
{
    PChunkItem chunk = FindLanguageChunk(id, languageIDs);
    return chunk ? CopyChunkData(chunk, target, size) : -1;
}

} // namespace kelvara
