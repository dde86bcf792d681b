#pragma once

#include "files/FileNameOptions.h"
#include "platform/rtl/WideString.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

namespace kelvara {

class TPendingFileNames;

// The base file names of writers that make numbered or time-stamped files (disk writer,
// automatic saving): the stored form of their options and the checks before a name is
// taken. Messages and questions go through the user prompts (common/IUserPrompts.h).

// Bit 0 fnoNumber, bit 1 fnoDateTime; other bits are ignored when read.
std::int32_t FileNameOptionsToInt(TFileNameOptions options) noexcept;
TFileNameOptions IntToFileNameOptions(std::int32_t value) noexcept;
// A set without fnoDateTime gets fnoNumber, so every name carries a number or a stamp.
TFileNameOptions CompleteFileNameOptions(TFileNameOptions options) noexcept;

// False for an empty name (no message), for a file-name part with a character that file
// names may not hold (message 0x100223 when showDialog), for a name without a folder
// (message 0x180192, always: what is missing and how to type it) and for a folder that does
// not exist (message 0x100224, always).
bool IsValidBaseFileName(const WideString &name, bool showDialog);
// The files that exist now and that a writer could make from this base: base + extension,
// and the files (no folders) named base + c + "*" + extension with c one of "_", "0" ...
// "9". Names compare exactly, as the file system does; the answers spell the folder as
// `base` does.
std::set<WideString> FilesOfBaseName(const WideString &base, const WideString &extension);
// Whether files a writer with these options could make already exist: never with
// fnoDateTime; else base + extension, or one of FilesOfBaseName.
bool BaseFileNameInUse(const WideString &base, const WideString &extension, TFileNameOptions options);
// IsValidBaseFileName, then when files are in use the question prefix + text 0x100225
// (Yes/No); true only for Yes, or when no files are in use.
bool CheckBaseFileName(const WideString &base,
                       const WideString &extension,
                       TFileNameOptions options,
                       bool showDialog,
                       const WideString &questionPrefix);

// Where the extension of a file name starts (its dot), or npos; a dot in a folder name
// starts none.
std::size_t ExtensionPosition(const WideString &name) noexcept;

// The number in decimal, left-padded with "0" to `digits` digits: the counters in the names
// of numbered files.
WideString PaddedNumber(std::int64_t value, std::size_t digits);

// `name` when no file (nor anything else) of that name exists, or when it may be replaced:
// `replaceable` holds the files of the base name the user agreed to replace (FilesOfBaseName when
// they agreed) less those the writer has replaced since, so that it never replaces a file it made
// itself, nor one that appeared later. Else the name with "_1", "_2", ... before the
// extension, the first that is free. With `pending`, a name it holds (a file some writer
// named and its thread has not created yet) is not free either, and the answer is claimed
// in it before the disk is asked: the caller releases it once the file was created, or
// when it is not created. Thread-safe with `pending`.
WideString UnusedFileName(const WideString &name,
                          const std::set<WideString> &replaceable,
                          TPendingFileNames *pending = nullptr);

// A sink whose stored base file name was refused (its files exist and nobody agreed to
// replace them) in a run where nobody can answer: one "error:" line on the error stream and
// in the log under `logCategory` names the sink and the name (text 0x180130), and the run
// ends as failed. The files of that name stay as they are.
void ReportBaseFileNameNotTaken(const WideString &sinkName,
                                const WideString &baseFileName,
                                std::string_view logCategory);

} // namespace kelvara
