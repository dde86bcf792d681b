#include "ui/settings/GeneratorDisplayScheme.h"

#include "generator/display/TGeneratorDisplaySettings.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/settings/SchemeStorage.h"
#include "ui/settings/TComponentSchemeKind.h"

namespace kelvara {

namespace {

constexpr std::u16string_view GeneratorDisplaySchemesSection = u"Schemes.GeneratorDisplay";
constexpr std::u16string_view GeneratorDisplayKey = u"GeneratorDisplay";
constexpr std::u16string_view DefaultScheme = u"Ocean";

} // namespace

WideString ReadGeneratorDisplayScheme(const TMemIniFile &ini)
{
    return ini.ReadString(SchemesSection, GeneratorDisplayKey, WideString(DefaultScheme));
}

WideString ReadGeneratorDisplayScheme()
{
    return ReadSchemesValue(GeneratorDisplayKey, DefaultScheme);
}

void WriteGeneratorDisplayScheme(std::u16string_view name)
{
    WriteSchemesValue(GeneratorDisplayKey, name);
    LoadGeneratorDisplayLook();
}

void LoadGeneratorDisplayLook()
{
    TGeneratorDisplaySettings settings;
    settings.Assign(GeneratorDisplaySettings());
    // A scheme the user saved (or the working copy) is read into the settings and answers an
    // empty name; a preset answers its name.
    const WideString name = ReadSchemeChoice(
        [&settings](std::u16string_view text) { ReadComponentText(text, settings); },
        SchemesSection,
        GeneratorDisplaySchemesSection,
        GeneratorDisplayKey,
        DefaultScheme);
    settings.AssignScheme(name);
    ApplyGeneratorDisplaySettings(settings);
}

} // namespace kelvara
