#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "foundation/EventMethodTypes.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelvara {

struct TChunkItem;
using PChunkItem = TChunkItem *;

class TStream;
class TIFFStream;

// The 512-byte header of the older setting files: the CRC-32 of the rest of the file at
// offset 0, then the company text, the tag "JXS" and the constants 36 and 0, zeros after.
using TSettingFileHeader = std::array<std::uint8_t, 512>;

// CRC-32 updated over `count` bytes, most significant bit first, not reflected, with no
// final XOR. Selector 1 takes the polynomial 0x04C11DB7 (started at 0xFFFFFFFF this is the
// MPEG-2 variant), selector 0 the polynomial 0, any other selector the polynomial 0.
std::uint32_t
CalcCRC32(std::uint32_t crc, const void *data, std::int32_t count, std::uint8_t polySelector);
// The same over `count` bytes read from the stream's position in blocks of 32 KiB;
// EReadError when the stream ends early.
std::uint32_t
CalcStreamCRC32(std::uint32_t crc, TStream &stream, std::uint32_t count, std::uint8_t polySelector);

// Fills the header's constant fields; the CRC is 0.
void InitSettingFileHeader(TSettingFileHeader &header);
// The CRC a setting file's header must hold: over the stream from offset 4 to its end.
std::uint32_t CalcSettingFileCRC(TStream &stream);
// 0 for a valid header and checksum, 1 when the stream holds no setting-file header, 2
// when the checksum differs. The stream position is kept.
std::int32_t CheckSettingFileHeader(TStream &stream);

// Whether opening an encrypted file whose key text is not known yet may ask the user for its
// password (PasswordManager, identifier: the file's absolute path, description: its name).
// A text that deciphers the file is cached there and joins the key texts for the rest of
// the run; one that does not asks again; none leaves the file as it lies. Only the thread
// that installed the manager's events asks; on any other thread Ask tries the known keys
// alone, as Never does.
enum class TPasswordPrompt { Ask, Never };

// True when the file is a "RIFF" chunk file; `formType` is its form type. An encrypted file
// (form "ENCR") gives the form type of its content when one of the key texts deciphers it,
// and false otherwise; it never asks for a password. A missing file or a folder gives false.
bool GetIFFFileFormType(const WideString &fileName, TFourChars &formType);
// GetIFFFileFormType succeeds and the form type is one of `formTypes`.
bool GetIFFFileFormTypeIn(const WideString &fileName, std::span<const TFourChars> formTypes);
// True when the file begins as an encrypted chunk file ("RIFF" of form "ENCR"), whether a key
// text deciphers it or not and whether its chunks are whole or cut short.
bool IsEncryptedIFFFile(const WideString &fileName);
// The file begins as a chunk file of one of `formTypes` (GetIFFFileFormTypeIn), or as an
// encrypted one: without its key the content of that cannot be told, so it counts whatever
// it holds.
bool IsIFFFileOfFormOrEncrypted(const WideString &fileName, std::span<const TFourChars> formTypes);
// True when the file begins as a chunk file of one of `formTypes`, or as an encrypted one, but
// does not open as a chunk stream (a chunk runs past the file's end): a damaged or incomplete
// file. Tries the known key texts only, never asks for a password; false for a file that
// cannot be read at all.
bool IsDamagedIFFFile(const WideString &fileName, std::span<const TFourChars> formTypes) noexcept;
// The error shown for such a file (text 0x180138 with the file name).
WideString DamagedFileMessage(const WideString &fileName);
// The error shown for a file that stays locked, its password not given (text 0x18011A, a
// blank and the file name).
WideString LockedFileMessage(const WideString &fileName);
// The form is the opaque one ("RIFF" "ENCR") of an encrypted chunk file opened without its
// key: the file stays locked. False for nil.
bool IsLockedForm(PChunkItem form) noexcept;
// Opens the file once, so that an encrypted one asks for its password here and every later
// opening knows its key. False when it stays locked (no password known or given).
bool UnlockChunkFile(const WideString &fileName) noexcept;

// The file opened with `mode` when it is a "RIFF" chunk file, positioned at 0; for mode
// fmCreate the new, empty file. An encrypted file whose key text is known, or whose password
// the user gives when `prompt` lets it ask, gives a memory stream with the deciphered
// content; otherwise the file itself, an opaque "ENCR" form. Nil for a missing file (unless
// created), a short or foreign file, and any error while checking; errors of opening an
// existing file propagate.
std::unique_ptr<TStream> OpenIFFFileStream(const WideString &fileName,
                                           std::uint16_t mode,
                                           TPasswordPrompt prompt = TPasswordPrompt::Ask);
// `mode` is fmCreate, or opens for writing without denying others to write.
bool IsWritableFileMode(std::uint16_t mode) noexcept;
// A chunk stream over OpenIFFFileStream that owns the stream; nil when that gives nil. It
// may finalize only when the mode is writable and the stream is the file itself (a
// deciphered copy is never written back). A file that is no chunk stream raises
// EFCreateError; the stream is freed.
TIFFStream *OpenIFFFile(const WideString &fileName,
                        std::uint16_t mode,
                        TPasswordPrompt prompt = TPasswordPrompt::Ask);
TIFFStream *OpenIFFFile(const WideString &fileName,
                        TNotifyEvent onNewRoot,
                        TNotifyEvent onRootOpened,
                        std::uint16_t mode,
                        TPasswordPrompt prompt = TPasswordPrompt::Ask);
// A chunk stream over a copy of the whole file in memory, never finalizing; nil when the
// file is missing, unreadable or no chunk stream. An encrypted file under a known key text
// gives its deciphered content; it never asks for a password.
TIFFStream *
OpenIFFFileInMemory(const WideString &fileName, TNotifyEvent onNewRoot, TNotifyEvent onRootOpened);

// The key texts tried on encrypted chunk files, in order: those the user unlocked files with
// during this run (tests set their own). Kept in memory only. Any thread.
std::vector<AnsiString> IFFFileKeyTexts();
void SetIFFFileKeyTexts(std::vector<AnsiString> keyTexts);
// Appends `keyText` unless it is listed already.
void AddIFFFileKeyText(const AnsiString &keyText);
// The first key text under which the `size` bytes of `source` decipher (into `dest`) to
// bytes that begin with the `expectedLen` bytes of `expected`; empty when none fits, when
// `size` is below 8 or `expectedLen` above `size`.
AnsiString DecipherWithKeyList(const void *source,
                               void *dest,
                               std::int32_t size,
                               const void *expected,
                               std::int32_t expectedLen);

} // namespace kelvara
