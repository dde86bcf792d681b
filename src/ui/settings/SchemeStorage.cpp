/*
 * Reads and writes scheme texts and chosen names in the application ini. Each access holds the ini
 * through a local object for the length of the call, and the writers update the file before
 * letting go. ReadSchemeChoice joins the two sections: the name found in the first is the key
 * looked up in the second.
 */
#include "ui/settings/SchemeStorage.h"

#include "common/AppIni.h"

namespace kelvara {

namespace {

WideString SubjectSection(std::u16string_view subject)
{
    return WideString(SchemesSection) + u"." + WideString(subject);
}

} // namespace

bool IsHiddenSchemeKey(std::u16string_view key) noexcept
{
    // A lone mark without a name after it does not count as a working copy.
    return key.size() >= 2 && key.front() == HiddenSchemeMark;
}

WideString HiddenSchemeKey(std::u16string_view name)
{
    return HiddenSchemeMark + WideString(name);
}

WideString ReadSchemesValue(std::u16string_view key, std::u16string_view defaultValue)
{
    TAppIniUse use;
    // The text is returned as a string of its own, so it outlives the hold on the ini.
    return use.Ini().ReadString(SchemesSection, key, defaultValue);
}

void WriteSchemesValue(std::u16string_view key, std::u16string_view value)
{
    TAppIniUse use;
    use.Ini().WriteString(SchemesSection, key, value);
    use.Ini().UpdateFile();
}

WideString ReadSchemeString(std::u16string_view subject,
                            std::u16string_view key,
                            std::u16string_view defaultValue)
{
    TAppIniUse use;
    return use.Ini().ReadString(SubjectSection(subject), key, defaultValue);
}

WideString ReadSchemeChoice(const TSchemeTextReader &readScheme,
                            std::u16string_view useSection,
                            std::u16string_view schemeSection,
                            std::u16string_view key,
                            std::u16string_view defaultName)
{
    TAppIniUse use;
    WideString name = use.Ini().ReadString(useSection, key, defaultName);
    if (readScheme) {
        // The name is used as the key unchanged, so a leading U+007F selects the working copy. An
        // empty stored text counts the same as a missing one.
        const WideString text = use.Ini().ReadString(schemeSection, name, u"");
        if (!text.empty()) {
            // Runs while the ini is still held.
            readScheme(text);
            return {};
        }
    }
    return name;
}

void WriteSchemeChoice(std::u16string_view useSection,
                       std::u16string_view key,
                       std::u16string_view name)
{
    TAppIniUse use;
    use.Ini().WriteString(useSection, key, name);
    use.Ini().UpdateFile();
}

} // namespace kelvara
