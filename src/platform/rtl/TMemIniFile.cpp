/*
 * Parses ini text into a vector of sections, each with a vector of key and value pairs, and serves
 * reads and writes from those vectors alone. The constructor loads the file through ReadWholeFile
 * and SetText; the typed readers rest on FindValue, and the typed writers on WriteString, so line
 * breaks are taken out in one place. Changes reach the disk only when UpdateFile turns the vectors
 * back into text with GetText.
 */
#include "platform/rtl/TMemIniFile.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileReplace.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {

namespace {

// The ini format trims every character up to the blank, control characters included.
std::u16string_view TrimIniSpace(std::u16string_view s) noexcept
{
    while (!s.empty() && s.front() <= u' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() <= u' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Each break character becomes one blank, so the length stays the same and CR LF turns into two
// blanks.
WideString WithoutLineBreaks(std::u16string_view s)
{
    WideString result(s);
    std::replace_if(
        result.begin(), result.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    return result;
}

std::string ReadWholeFile(const WideString &fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::int64_t n = stream.Read(buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

} // namespace

TMemIniFile::TMemIniFile(WideString fileName)
    : FFileName(std::move(fileName))
{
    if (FFileName.empty()) {
        return;
    }
    struct stat info
    {};
    // Only ENOENT counts as a missing file. When stat fails for another reason, such as a folder
    // that may not be searched, the code goes on to open the file, so that the failure is raised
    // there instead of passing for an empty ini.
    if (::stat(WideToUtf8(FFileName).c_str(), &info) != 0 && errno == ENOENT) {
        return;
    }
    std::string bytes = ReadWholeFile(FFileName);
    std::string_view text(bytes);
    // The mark is three bytes in UTF-8 and would otherwise stand before the first "[", hiding that
    // header.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    SetText(Utf8ToWide(text));
}

void TMemIniFile::SetText(std::u16string_view text)
{
    FSections.clear();
    // Points into FSections, whose elements may move when a section is added; the header branch
    // sets it anew on each header, so it never outlives such a move.
    TSection *current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(u"\r\n");
        std::u16string_view line = text.substr(0, end);
        if (end == std::u16string_view::npos) {
            text = {};
        } else {
            // CR LF counts as one break: in "a=1", CR, LF, "b=2" end is 3 and five characters go,
            // leaving "b=2".
            const bool crlf = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
            text.remove_prefix(end + (crlf ? 2 : 1));
        }
        line = TrimIniSpace(line);
        if (line.empty() || line.front() == u';') {
            continue;
        }
        // A lone "[" or "]" fails one of the two tests, so the line has at least two characters
        // and size() - 2 cannot wrap.
        if (line.front() == u'[' && line.back() == u']') {
            const std::u16string_view name = TrimIniSpace(line.substr(1, line.size() - 2));
            current = FindSection(name);
            if (current == nullptr) {
                current = &FSections.emplace_back(TSection{WideString(name), {}});
            }
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (current == nullptr || equals == std::u16string_view::npos) {
            continue;
        }
        const std::u16string_view key = TrimIniSpace(line.substr(0, equals));
        // Blanks after the "=" belong to the value, while those at the end went with the line: " a
        // = 1 " gives the key "a" and the value " 1".
        const std::u16string_view value = line.substr(equals + 1);
        const auto found =
            std::find_if(current->Values.begin(),
                         current->Values.end(),
                         [key](const TKeyValue &kv) { return SameTextAscii(kv.first, key); });
        // The first of repeated keys is the one readers see; later ones are dropped.
        if (found == current->Values.end()) {
            current->Values.emplace_back(WideString(key), WideString(value));
        }
    }
}

WideString TMemIniFile::GetText() const
{
    WideString text;
    for (const TSection &section : FSections) {
        if (&section != &FSections.front()) {
            text += u"\r\n";
        }
        text += u'[';
        text += section.Name;
        text += u"]\r\n";
        for (const auto &[key, value] : section.Values) {
            text += key;
            text += u'=';
            text += value;
            text += u"\r\n";
        }
    }
    return text;
}

const TMemIniFile::TSection *TMemIniFile::FindSection(std::u16string_view name) const noexcept
{
    for (const TSection &section : FSections) {
        if (SameTextAscii(section.Name, name)) {
            return &section;
        }
    }
    return nullptr;
}

TMemIniFile::TSection *TMemIniFile::FindSection(std::u16string_view name) noexcept
{
    // The cast only gives back the access the caller already had, since this overload runs on a
    // non-const object.
    return const_cast<TSection *>(std::as_const(*this).FindSection(name));
}

// The pointer leads into the stored pair and holds only until the sections or their values change;
// null means that the section or the key is missing, unlike a key with an empty value.
const WideString *TMemIniFile::FindValue(std::u16string_view section,
                                         std::u16string_view key) const noexcept
{
    const TSection *found = FindSection(section);
    if (found == nullptr) {
        return nullptr;
    }
    for (const auto &[name, value] : found->Values) {
        if (SameTextAscii(name, key)) {
            return &value;
        }
    }
    return nullptr;
}

bool TMemIniFile::SectionExists(std::u16string_view section) const noexcept
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(std::u16string_view section, std::u16string_view key) const noexcept
{
    return FindValue(section, key) != nullptr;
}

std::vector<WideString> TMemIniFile::ReadSections() const
{
    std::vector<WideString> names;
    for (const TSection &section : FSections) {
        names.push_back(section.Name);
    }
    return names;
}

std::vector<WideString> TMemIniFile::ReadSection(std::u16string_view section) const
{
    std::vector<WideString> keys;
    if (const TSection *found = FindSection(section)) {
        for (const auto &keyValue : found->Values) {
            keys.push_back(keyValue.first);
        }
    }
    return keys;
}

WideString TMemIniFile::ReadString(std::u16string_view section,
                                   std::u16string_view key,
                                   std::u16string_view defaultValue) const
{
    const WideString *value = FindValue(section, key);
    return value != nullptr ? *value : WideString(defaultValue);
}

std::int32_t TMemIniFile::ReadInteger(std::u16string_view section,
                                      std::u16string_view key,
                                      std::int32_t defaultValue) const
{
    const WideString *text = FindValue(section, key);
    std::int32_t value = 0;
    // The parsed value counts only when TryStrToInt succeeds, so a stored 0 is returned as 0 and
    // not mistaken for a failure.
    return text != nullptr && TryStrToInt(*text, value) ? value : defaultValue;
}

bool TMemIniFile::ReadBool(std::u16string_view section,
                           std::u16string_view key,
                           bool defaultValue) const
{
    // The default travels as 1 or 0 and comes back unchanged when there is no usable integer.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(std::u16string_view section,
                              std::u16string_view key,
                              double defaultValue) const
{
    const WideString *text = FindValue(section, key);
    double value = 0;
    return text != nullptr && TryStrToFloat(*text, value) ? value : defaultValue;
}

void TMemIniFile::WriteString(std::u16string_view section,
                              std::u16string_view key,
                              std::u16string_view value)
{
    // The names are cleaned before the search, so that a second write with the same broken name
    // finds the entry made by the first: "a", LF, "b" is stored and found as "a b".
    const WideString sectionName = WithoutLineBreaks(section);
    const WideString keyName = WithoutLineBreaks(key);
    TSection *found = FindSection(sectionName);
    if (found == nullptr) {
        found = &FSections.emplace_back(TSection{sectionName, {}});
    }
    for (auto &[name, old] : found->Values) {
        // An update keeps the key's place and its stored spelling; only the value is replaced.
        if (SameTextAscii(name, keyName)) {
            old = WithoutLineBreaks(value);
            return;
        }
    }
    found->Values.emplace_back(keyName, WithoutLineBreaks(value));
}

void TMemIniFile::WriteInteger(std::u16string_view section,
                               std::u16string_view key,
                               std::int32_t value)
{
    WriteString(section, key, IntToStr(value));
}

void TMemIniFile::WriteBool(std::u16string_view section, std::u16string_view key, bool value)
{
    WriteString(section, key, value ? u"1" : u"0");
}

void TMemIniFile::WriteFloat(std::u16string_view section, std::u16string_view key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

void TMemIniFile::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    if (TSection *found = FindSection(section)) {
        // The section stays even when its last key goes, and GetText still writes its header.
        std::erase_if(found->Values,
                      [key](const TKeyValue &kv) { return SameTextAscii(kv.first, key); });
    }
}

void TMemIniFile::EraseSection(std::u16string_view section)
{
    std::erase_if(FSections,
                  [section](const TSection &s) { return SameTextAscii(s.Name, section); });
}

void TMemIniFile::UpdateFile() const
{
    // The text is made from the sections alone, so comment lines and others that SetText skipped
    // are not in the new file.
    ReplaceFileContents(FFileName, WideToUtf8(GetText()));
}

} // namespace kelvara
