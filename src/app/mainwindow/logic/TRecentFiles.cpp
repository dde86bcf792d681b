/*
 * Keeps a short list without duplicates in memory and carries it to and from a section of the
 * settings file. Both a new limit and an added name end in Trim, so the list never stays longer
 * than FMaxCount.
 */
#include "app/mainwindow/logic/TRecentFiles.h"

#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <string>

namespace kelvara {
namespace {

WideString FileKey(std::int32_t index)
{
    return u"File" + Utf8ToWide(std::to_string(index + 1));
}

} // namespace

void TRecentFiles::SetMaxCount(std::int32_t value)
{
    FMaxCount = std::clamp(value, 0, MaxCountLimit);
    Trim();
}

void TRecentFiles::Add(const WideString &fileName)
{
    if (fileName.empty()) {
        return;
    }
    // Erasing before inserting keeps the name unique: adding B to A, B, C gives B, A, C.
    std::erase(FItems, fileName);
    FItems.insert(FItems.begin(), fileName);
    Trim();
}

void TRecentFiles::Read(const TMemIniFile &ini, std::u16string_view section)
{
    FItems.clear();
    // The limit comes first because it bounds the keys read below; a stored 50 becomes 20.
    SetMaxCount(ini.ReadInteger(section, u"Count", DefaultMaxCount));
    for (std::int32_t i = 0; i < FMaxCount; ++i) {
        const WideString name = ini.ReadString(section, FileKey(i), {});
        if (!name.empty() && std::find(FItems.begin(), FItems.end(), name) == FItems.end()) {
            FItems.push_back(name);
        }
    }
}

void TRecentFiles::Write(TMemIniFile &ini, std::u16string_view section) const
{
    ini.WriteInteger(section, u"Count", FMaxCount);
    // Runs to the fixed limit, not the list's size, so keys left by a longer list are deleted.
    for (std::int32_t i = 0; i < MaxCountLimit; ++i) {
        if (static_cast<std::size_t>(i) < FItems.size()) {
            ini.WriteString(section, FileKey(i), FItems[static_cast<std::size_t>(i)]);
        } else {
            ini.DeleteKey(section, FileKey(i));
        }
    }
}

void TRecentFiles::Trim()
{
    if (FItems.size() > static_cast<std::size_t>(FMaxCount)) {
        FItems.resize(static_cast<std::size_t>(FMaxCount));
    }
}

} // namespace kelvara
