/*
 * Opens chunk files and tells what form they hold, giving a deciphered memory copy in place of an
 * encrypted file once a key text fits. Such a file is a "RIFF" form of type "ENCR" with its
 * content in a "DATA" chunk: the chunk is found first, key texts are tried on its first 16 bytes,
 * and the whole chunk is deciphered after one fits. The mutex-guarded key text list is shared by
 * all threads, and a password that unlocks a file joins it. The CRC and setting-file routines are
 * independent of the chunk files.
 */
#include "chunkfiles/IFFFiles.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TPasswordManager.h"
#include "common/FileSystemRoutines.h"
#include "common/IUserPrompts.h"
#include "common/StreamRoutines.h"
#include "common/TJxFileStream.h"
#include "common/TextTable.h"
#include "foundation/TOwned.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "platform/rtl/TextFormat.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace kelvara {
namespace {

using TCRCTable = std::array<std::uint32_t, 256>;

// Each entry is what eight shifts make of a register holding the index in its top byte. For index
// 1 and 0x04C11DB7, seven shifts give 0x80000000, and the eighth drops that bit and leaves
// 0x04C11DB7. Polynomial 0 makes every entry 0.
constexpr TCRCTable MakeCRCTable(std::uint32_t polynomial)
{
    TCRCTable table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            entry = (entry & 0x80000000u) ? (entry << 1) ^ polynomial : entry << 1;
        }
        table[i] = entry;
    }
    return table;
}

// One constant table per polynomial, so any thread may compute CRCs.
constexpr TCRCTable kCRCTableZero = MakeCRCTable(0);
constexpr TCRCTable kCRCTable04C11DB7 = MakeCRCTable(0x04C11DB7u);

// Enough for what TryKey looks at: the ID in bytes 0 to 3 and the form type in bytes 8 to 11.
constexpr std::int64_t kCipherProbeSize = 16;
constexpr TFourChars kEncryptedFormType = TFourChars::FromText("ENCR");
constexpr TFourChars kDataID = TFourChars::FromText("DATA");
constexpr std::uint32_t kDamagedFileTextID = 0x180138;
constexpr std::uint32_t kNotLoadedFileTextID = 0x18011A;
constexpr std::uint32_t kWrongPasswordTextID = 0x180190;

// The key texts: read by any thread that opens files, extended on the main thread.
std::mutex gKeyTextsMutex;
std::vector<AnsiString> gKeyTexts;

// Assembled byte by byte, so neither the host's byte order nor the alignment of `bytes` matters:
// 24 01 00 00 (hex) gives 0x124.
std::uint32_t ReadLE32(const std::uint8_t *bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16
           | std::uint32_t{bytes[3]} << 24;
}

TFourChars FourCharsAt(const std::uint8_t *bytes)
{
    TFourChars id;
    std::memcpy(id.Chars.data(), bytes, 4);
    return id;
}

// Deciphers the `size` bytes of `source` into `dest` under `keyText`; true when they begin
// with the `expectedLen` bytes of `expected`.
bool KeyFits(const AnsiString &keyText,
             const void *source,
             std::uint8_t *dest,
             std::int32_t size,
             const void *expected,
             std::int32_t expectedLen)
{
    // The cipher works in place, so it gets a copy: `source` must stay as it is for the next key
    // text. `dest` is overwritten even when the key does not fit.
    std::memcpy(dest, source, static_cast<std::size_t>(size));
    TDataCipher(keyText, TDataCipher::TDirection::Decipher)
        .Process(dest, static_cast<std::size_t>(size));
    return SameBytes(dest, expected, expectedLen);
}

// Where the data of an encrypted file's "DATA" chunk lies, its first bytes and, once a key
// text fits them, that text and the form type of the content.
struct TEncryptedData
{
    std::int64_t Position = 0;
    std::uint32_t Size = 0;
    std::array<std::uint8_t, kCipherProbeSize> Probe{};
    AnsiString KeyText;
    TFourChars FormType;

    // True when `keyText` deciphers the probe to the start of a chunk file.
    bool TryKey(const AnsiString &keyText)
    {
        // A local buffer, so a key text that does not fit leaves KeyText and FormType untouched.
        std::array<std::uint8_t, kCipherProbeSize> dest;
        if (!KeyFits(keyText, Probe.data(), dest.data(), kCipherProbeSize, "RIFF", 4)) {
            return false;
        }
        KeyText = keyText;
        // Bytes 4 to 7 between the ID and the form type are the form's size, which is not checked
        // here.
        FormType = FourCharsAt(dest.data() + 8);
        return true;
    }
    bool TryKnownKeys()
    {
        std::array<std::uint8_t, kCipherProbeSize> dest;
        // The list search returns just the text, so TryKey deciphers the probe a second time to
        // fill in KeyText and FormType.
        const AnsiString keyText =
            DecipherWithKeyList(Probe.data(), dest.data(), kCipherProbeSize, "RIFF", 4);
        return !keyText.empty() && TryKey(keyText);
    }
};

// The form type of the "RIFF" form the stream begins with, as it lies (not deciphered);
// false for a stream of 11 bytes or fewer or one that begins otherwise. Reads from the
// stream's position on.
bool ReadRootFormType(TStream &stream, TFourChars &formType)
{
    // Tested first because ReadBuffer raises when the stream ends before the 12 header bytes.
    if (stream.Size() <= 11) {
        return false;
    }
    std::array<std::uint8_t, 12> header;
    stream.ReadBuffer(header.data(), 12);
    if (FourCharsAt(header.data()) != kIFFRiffID) {
        return false;
    }
    formType = FourCharsAt(header.data() + 8);
    return true;
}

// True when the stream begins with the form header of an encrypted file. Moves the
// position.
bool IsEncryptedForm(TStream &stream)
{
    // ReadRootFormType reads from the current position, and OpenIFFFileStream has already read
    // four bytes when it calls this.
    stream.SetPosition(0);
    TFourChars formType;
    return ReadRootFormType(stream, formType) && formType == kEncryptedFormType;
}

// Walks the chunks behind the 12-byte form header of an encrypted file to its "DATA" chunk
// and reads the start of its data. False when there is no "DATA" chunk that lies wholly
// inside the file and holds more than 16 bytes.
bool FindEncryptedData(TStream &stream, TEncryptedData &found)
{
    const std::int64_t fileSize = stream.Size();
    std::int64_t pos = 12;
    // A chunk header takes 8 bytes, so the walk stops once no more than that remain; in a 40-byte
    // file the last position tried is 31.
    while (pos < fileSize - 8) {
        std::array<std::uint8_t, 8> header;
        stream.SetPosition(pos);
        stream.ReadBuffer(header.data(), 8);
        const std::uint32_t size = ReadLE32(header.data() + 4);
        // Added in 64 bits, so a size near 0xFFFFFFFF cannot wrap round and pass the test against
        // the file size. As `end` is at least 8 above `pos`, the walk moves on at each step.
        const std::int64_t end = pos + 8 + std::int64_t{size};
        if (end > fileSize) {
            return false;
        }
        if (FourCharsAt(header.data()) == kDataID) {
            if (size <= kCipherProbeSize) {
                return false;
            }
            // The stream stands right behind the chunk header, so this reads from the same place
            // that Position records.
            stream.ReadBuffer(found.Probe.data(), kCipherProbeSize);
            found.Position = pos + 8;
            found.Size = size;
            return true;
        }
        pos = end;
    }
    return false;
}

// Asks the user for the password of the encrypted file until one fits or none is given;
// a password that does not fit is said to be wrong before the next question. A cached
// password that does not fit (the file was replaced by one under another key) ends the
// asking, since the cache would give it again.
bool AskForKey(const WideString &fileName, TEncryptedData &data)
{
    // The password is cached under the absolute, normalized path, so that "x/../a.dat" and "a.dat"
    // share one entry. If no absolute path can be made, the given one is normalized instead. Links
    // are not resolved.
    const std::filesystem::path given(WideToUtf8(fileName));
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(given, error);
    path = (error ? given : path).lexically_normal();
    const WideString id = Utf8ToWide(path.string());
    const WideString description = Utf8ToWide(path.filename().string());
    TPasswordManager &manager = PasswordManager();
    for (;;) {
        // Asked before TryGetPassword, so that it tells whether an entry existed before this
        // round.
        const bool cached = manager.HasPassword(id);
        WideString password;
        if (!manager.TryGetPassword(id, password, description)) {
            return false;
        }
        if (data.TryKey(WideToAnsi(password))) {
            // Stored only after the password has fitted: the manager keeps it for this path, while
            // the key text list offers it for other encrypted files too.
            manager.SetPassword(id, password);
            AddIFFFileKeyText(data.KeyText);
            return true;
        }
        if (cached) {
            return false;
        }
        (void)PromptMessage(
            WideFormat(UITexts.GetItem(kWrongPasswordTextID), {Variant(description)}),
            TPromptType::ptError,
            TPromptButtons::pbOK,
            0);
    }
}

// The deciphered content of the encrypted file in `source`.
std::unique_ptr<TMemoryStream> Deciphered(TStream &source, const TEncryptedData &data)
{
    auto memory = std::make_unique<TMemoryStream>();
    // FindEncryptedData has checked that the chunk lies inside the file, so this size is below the
    // file's own. Position and Size must come from that search, and KeyText from a TryKey that
    // succeeded.
    memory->SetSize(data.Size);
    source.SetPosition(data.Position);
    source.ReadBuffer(memory->Memory(), data.Size);
    TDataCipher(data.KeyText, TDataCipher::TDirection::Decipher)
        .Process(memory->Memory(), data.Size);
    // The content is a complete chunk file of its own, to be read from its first byte.
    memory->SetPosition(0);
    return memory;
}

// Common end of the OpenIFFFile overloads. Null means there is no stream to read; a failure while
// the chunk stream is built propagates.
TIFFStream *OpenChunkStream(const WideString &fileName,
                            TNotifyEvent onNewRoot,
                            TNotifyEvent onRootOpened,
                            std::uint16_t mode,
                            TPasswordPrompt prompt)
{
    std::unique_ptr<TStream> stream = OpenIFFFileStream(fileName, mode, prompt);
    if (!stream) {
        return nullptr;
    }
    // A memory stream here is the deciphered copy, which finalizing could not carry back to the
    // file. This must be settled before release() below empties `stream`, since a null pointer
    // would pass the cast test as if it were the file.
    const bool finalizing =
        IsWritableFileMode(mode) && dynamic_cast<TMemoryStream *>(stream.get()) == nullptr;
    // The chunk stream owns the stream from its construction on, also when reading fails.
    return CreateObject<TIFFStream>(stream.release(), onNewRoot, onRootOpened, true, finalizing);
}

} // namespace

// The top byte of the register, XORed with the next data byte, picks the table entry. The register
// goes in and out unfinished, so calls over successive pieces equal one call over the whole. From
// 0, the single byte 1 with selector 1 gives 0x04C11DB7. A count of 0 or less returns `crc`
// unchanged.
std::uint32_t
CalcCRC32(std::uint32_t crc, const void *data, std::int32_t count, std::uint8_t polySelector)
{
    const TCRCTable &table = polySelector == 1 ? kCRCTable04C11DB7 : kCRCTableZero;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    for (std::int32_t i = 0; i < count; ++i) {
        crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
    }
    return crc;
}

std::uint32_t
CalcStreamCRC32(std::uint32_t crc, TStream &stream, std::uint32_t count, std::uint8_t polySelector)
{
    constexpr std::uint32_t kBlock = 32768;
    // Sized for the largest block needed: 70000 bytes are read as 32768, 32768 and 4464. For a
    // count of 0 the buffer is empty and `crc` comes back unchanged.
    std::vector<std::uint8_t> buffer(std::min(count, kBlock));
    while (count > 0) {
        const std::uint32_t n = std::min(count, kBlock);
        stream.ReadBuffer(buffer.data(), n);
        crc = CalcCRC32(crc, buffer.data(), static_cast<std::int32_t>(n), polySelector);
        count -= n;
    }
    return crc;
}

void InitSettingFileHeader(TSettingFileHeader &header)
{
    // The zeros also serve as padding: the text fills offsets 4 to 22 and the tag 24 to 26, so
    // bytes 23 and 27 stay 0 and are part of what CheckSettingFileHeader compares.
    header.fill(0);
    constexpr std::string_view company = "Velmor engineering ";
    std::memcpy(header.data() + 4, company.data(), company.size());
    std::memcpy(header.data() + 24, "JXS", 3);
    header[28] = 36;
}

std::uint32_t CalcSettingFileCRC(TStream &stream)
{
    // The first four bytes hold the checksum itself and are left out. A stream of 4 bytes or fewer
    // has nothing to sum and gives the start value 0xFFFFFFFF. The position is moved;
    // CheckSettingFileHeader puts it back for its callers.
    const std::int64_t size = stream.Size();
    stream.SetPosition(4);
    return CalcStreamCRC32(
        0xFFFFFFFFu, stream, static_cast<std::uint32_t>(std::max<std::int64_t>(size - 4, 0)), 1);
}

std::int32_t CheckSettingFileHeader(TStream &stream)
{
    const std::int64_t position = stream.Position();
    TSettingFileHeader expected;
    InitSettingFileHeader(expected);
    TSettingFileHeader header{};
    std::int32_t result = 1;
    try {
        stream.SetPosition(0);
        // Read may deliver fewer than 512 bytes without raising. 28 are enough: the checksum in 0
        // to 3 and the compared constants in 4 to 27.
        const std::int64_t read =
            stream.Read(header.data(), static_cast<std::int64_t>(header.size()));
        if (read >= 28 && SameBytes(header.data() + 4, expected.data() + 4, 24)) {
            result = CalcSettingFileCRC(stream) == ReadLE32(header.data()) ? 0 : 2;
        }
    } catch (...) {
        // The position is restored on failure too, and the same exception goes on to the caller.
        stream.SetPosition(position);
        throw;
    }
    stream.SetPosition(position);
    return result;
}

bool GetIFFFileFormType(const WideString &fileName, TFourChars &formType)
{
    if (!RegularFileExists(fileName)) {
        return false;
    }
    TJxFileStream stream(fileName, fmShareDenyWrite);
    if (!ReadRootFormType(stream, formType)) {
        return false;
    }
    if (formType != kEncryptedFormType) {
        return true;
    }
    TEncryptedData data;
    // `formType` already holds "ENCR" at this point, so callers must not use it after a false
    // result.
    if (!FindEncryptedData(stream, data) || !data.TryKnownKeys()) {
        return false;
    }
    formType = data.FormType;
    return true;
}

bool GetIFFFileFormTypeIn(const WideString &fileName, std::span<const TFourChars> formTypes)
{
    TFourChars formType;
    // The order matters: the form type is looked up only after the call has succeeded in setting
    // it.
    return GetIFFFileFormType(fileName, formType) && ChunkIDInList(formType, formTypes);
}

bool IsEncryptedIFFFile(const WideString &fileName)
{
    if (!RegularFileExists(fileName)) {
        return false;
    }
    TJxFileStream stream(fileName, fmShareDenyWrite);
    return IsEncryptedForm(stream);
}

bool IsIFFFileOfFormOrEncrypted(const WideString &fileName, std::span<const TFourChars> formTypes)
{
    // The second test ignores the key texts, so an encrypted file counts even when a known key
    // shows content of a form outside the list.
    return GetIFFFileFormTypeIn(fileName, formTypes) || IsEncryptedIFFFile(fileName);
}

bool IsDamagedIFFFile(const WideString &fileName, std::span<const TFourChars> formTypes) noexcept
{
    try {
        if (!IsIFFFileOfFormOrEncrypted(fileName, formTypes)) {
            return false;
        }
    } catch (const std::exception &) {
        // A file that cannot be read at all is no damaged chunk file.
        return false;
    }
    try {
        // The same failures mean different things in the two steps: above, the start of the file
        // could not be read; here it was read and recognized, so null or an exception means
        // damage. The stream is freed at once, as only the opening matters.
        return !TOwned<TIFFStream>(
            OpenIFFFile(fileName, fmOpenRead | fmShareDenyWrite, TPasswordPrompt::Never));
    } catch (const std::exception &) {
        return true;
    }
}

WideString DamagedFileMessage(const WideString &fileName)
{
    return WideFormat(UITexts.GetItem(kDamagedFileTextID), {Variant(fileName)});
}

WideString LockedFileMessage(const WideString &fileName)
{
    return UITexts.GetItem(kNotLoadedFileTextID) + u" " + fileName;
}

bool IsLockedForm(PChunkItem form) noexcept
{
    return form != nullptr && form->sID == kIFFRiffID && form->sTypeID == kEncryptedFormType;
}

bool UnlockChunkFile(const WideString &fileName) noexcept
{
    try {
        const TOwned<TIFFStream> iff(
            OpenIFFFile(fileName, fmOpenRead | fmShareDenyWrite, TPasswordPrompt::Ask));
        // The first child of the virtual root is the file's outermost form. A null stream (missing
        // or foreign file) counts as not locked, so true does not promise that the file can be
        // opened.
        return !IsLockedForm(iff ? iff->Root()->pDeeper : nullptr);
    } catch (const std::exception &) {
        // An opening that fails for another reason is no matter of a password, so it does not
        // count as locked either.
        return true;
    }
}

std::unique_ptr<TStream>
OpenIFFFileStream(const WideString &fileName, std::uint16_t mode, TPasswordPrompt prompt)
{
    if (mode != fmCreate && !RegularFileExists(fileName)) {
        return nullptr;
    }
    // Stands outside the try block, so that a failure to open or create the file reaches the
    // caller, while later failures give null.
    auto file = std::make_unique<TJxFileStream>(fileName, mode);
    try {
        // Too short for a form header: right for a file just created, foreign for any other.
        if (file->Size() < 12) {
            return mode == fmCreate ? std::move(file) : nullptr;
        }
        std::array<std::uint8_t, 4> id;
        file->ReadBuffer(id.data(), 4);
        if (FourCharsAt(id.data()) != kIFFRiffID) {
            return nullptr;
        }
        TEncryptedData data;
        // The tests run from left to right, so the user is asked only after the known key texts
        // have failed. If any step fails, the file itself is returned below as it lies.
        if (IsEncryptedForm(*file) && FindEncryptedData(*file, data)
            && (data.TryKnownKeys()
                || (prompt == TPasswordPrompt::Ask && AskForKey(fileName, data)))) {
            return Deciphered(*file, data);
        }
        // The checks above have moved the position, and the chunk stream expects the form header
        // next.
        file->SetPosition(0);
        return file;
    } catch (const std::exception &) {
        return nullptr;
    }
}

bool IsWritableFileMode(std::uint16_t mode) noexcept
{
    // fmCreate is compared as a whole before the bits are read. The two low bits hold the access,
    // 0 being read-only.
    return mode == fmCreate || ((mode & 3) != 0 && (mode & fmShareDenyWrite) == 0);
}

TIFFStream *OpenIFFFile(const WideString &fileName, std::uint16_t mode, TPasswordPrompt prompt)
{
    return OpenChunkStream(fileName, TNotifyEvent(), TNotifyEvent(), mode, prompt);
}

TIFFStream *OpenIFFFile(const WideString &fileName,
                        TNotifyEvent onNewRoot,
                        TNotifyEvent onRootOpened,
                        std::uint16_t mode,
                        TPasswordPrompt prompt)
{
    return OpenChunkStream(fileName, onNewRoot, onRootOpened, mode, prompt);
}

TIFFStream *
OpenIFFFileInMemory(const WideString &fileName, TNotifyEvent onNewRoot, TNotifyEvent onRootOpened)
{
    if (!RegularFileExists(fileName)) {
        return nullptr;
    }
    try {
        std::unique_ptr<TMemoryStream> memory = std::make_unique<TMemoryStream>();
        memory->LoadFromFile(fileName);
        TEncryptedData data;
        // The size is tested first, and unknown keys leave the enciphered form in `memory`.
        // Deciphered reads from the old copy, which is freed only when the new one is complete and
        // assigned.
        if (memory->Size() >= 12 && IsEncryptedForm(*memory) && FindEncryptedData(*memory, data)
            && data.TryKnownKeys()) {
            memory = Deciphered(*memory, data);
        }
        memory->SetPosition(0);
        return CreateObject<TIFFStream>(memory.release(), onNewRoot, onRootOpened, true, false);
    } catch (const Exception &) {
        return nullptr;
    }
}

std::vector<AnsiString> IFFFileKeyTexts()
{
    const std::lock_guard lock(gKeyTextsMutex);
    // Returns a copy made under the lock, so callers can go through it without holding the mutex.
    return gKeyTexts;
}

void SetIFFFileKeyTexts(std::vector<AnsiString> keyTexts)
{
    const std::lock_guard lock(gKeyTextsMutex);
    gKeyTexts = std::move(keyTexts);
}

void AddIFFFileKeyText(const AnsiString &keyText)
{
    // One lock spans the search and the append, so two threads cannot both add the same text.
    const std::lock_guard lock(gKeyTextsMutex);
    if (std::find(gKeyTexts.begin(), gKeyTexts.end(), keyText) == gKeyTexts.end()) {
        gKeyTexts.push_back(keyText);
    }
}

AnsiString DecipherWithKeyList(const void *source,
                               void *dest,
                               std::int32_t size,
                               const void *expected,
                               std::int32_t expectedLen)
{
    // Keeps the comparison from reading past the `size` bytes that are deciphered.
    if (size < 8 || expectedLen > size) {
        return {};
    }
    // Works on a copy of the list, so deciphering does not hold the mutex; a text added meanwhile
    // is not tried in this call. `dest` needs room for `size` bytes and must not overlap `source`.
    // When nothing fits, it holds the last failed attempt.
    for (const AnsiString &keyText : IFFFileKeyTexts()) {
        if (KeyFits(
                keyText, source, static_cast<std::uint8_t *>(dest), size, expected, expectedLen)) {
            return keyText;
        }
    }
    return {};
}

} // namespace kelvara
