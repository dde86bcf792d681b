#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara {

// An ini file held completely in memory: loaded when it is made, written back only by
// UpdateFile. Sections and their keys keep the order in which they were read or added;
// section and key names match ignoring the case of A-Z.
//
// Text form (UTF-8 in files, a byte-order mark skipped): every line is trimmed; blank
// lines and lines starting with ";" are skipped; "[name]" starts a section (a repeated
// header continues the first section of that name); "key=value" lines inside a section
// give the value as the text after the first "=" (the key trimmed). Other lines, and keys
// before the first section, are dropped. Written as "[name]" and "key=value" lines ending
// in CR LF, with a blank line between sections.
//
// Owned by its user; main thread or one thread at a time.
class TMemIniFile
{
public:
    // An empty file name gives an ini that lives only in memory. Raises EFOpenError when
    // the file exists but cannot be read; a missing file gives an empty ini.
    explicit TMemIniFile(WideString fileName = {});

    const WideString &FileName() const noexcept { return FFileName; }

    // Replaces the whole content by ini text; lines end in CR LF, LF or CR.
    void SetText(std::u16string_view text);
    // The whole content as ini text.
    WideString GetText() const;
    void Clear() noexcept { FSections.clear(); }

    bool SectionExists(std::u16string_view section) const noexcept;
    bool ValueExists(std::u16string_view section, std::u16string_view key) const noexcept;
    // The names of the sections, and of the keys of one section, in order.
    std::vector<WideString> ReadSections() const;
    std::vector<WideString> ReadSection(std::u16string_view section) const;

    WideString ReadString(std::u16string_view section,
                          std::u16string_view key,
                          std::u16string_view defaultValue) const;
    // Decimal, or hexadecimal after "$" or "0x"; the default for a missing key or a text
    // that is no integer of the type.
    std::int32_t ReadInteger(std::u16string_view section,
                             std::u16string_view key,
                             std::int32_t defaultValue) const;
    // An integer: 0 is false, any other value true; the default otherwise.
    bool ReadBool(std::u16string_view section, std::u16string_view key, bool defaultValue) const;
    // A number in the program's own format ("." as decimal separator).
    double
    ReadFloat(std::u16string_view section, std::u16string_view key, double defaultValue) const;

    // Sets the value of a key, adding the section and the key at the end when missing.
    // Line breaks in the names and the value become blanks, so that a value can never
    // start a line of its own in the written file.
    void
    WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    void WriteInteger(std::u16string_view section, std::u16string_view key, std::int32_t value);
    // "1" or "0".
    void WriteBool(std::u16string_view section, std::u16string_view key, bool value);
    void WriteFloat(std::u16string_view section, std::u16string_view key, double value);

    // Nothing when the key or section is missing.
    void DeleteKey(std::u16string_view section, std::u16string_view key);
    void EraseSection(std::u16string_view section);

    // Writes the text to the file: first to a new file beside it, then renamed over it, so
    // the file is always either the old or the new content; the old file's permissions are
    // kept. On failure the old file stays as it was and the error names the file and the
    // system's reason: EWriteError when the disk refuses the text, else EFCreateError (also
    // for an ini without a file name).
    void UpdateFile() const;

private:
    using TKeyValue = std::pair<WideString, WideString>;
    struct TSection
    {
        WideString Name;
        std::vector<TKeyValue> Values;
    };

    const TSection *FindSection(std::u16string_view name) const noexcept;
    TSection *FindSection(std::u16string_view name) noexcept;
    const WideString *FindValue(std::u16string_view section,
                                std::u16string_view key) const noexcept;

    WideString FFileName;
    std::vector<TSection> FSections;
};

} // namespace kelvara
