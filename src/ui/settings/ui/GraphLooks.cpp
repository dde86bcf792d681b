/*
 * Fills the program-wide screen, print and image looks from the scheme names chosen in the ini.
 * All three go through LoadLook, which handles user schemes and built-in ones alike.
 */
#include "ui/settings/ui/GraphLooks.h"

#include "common/AppIni.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/core/TValueCollection.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/settings/GraphPageSettings.h"
#include "ui/settings/SchemeStorage.h"
#include "ui/settings/TComponentSchemeKind.h"

namespace kelvara {

namespace {

constexpr std::u16string_view UseSection = u"GraphAppearance";
constexpr std::u16string_view SchemeSection = u"GraphSchemes";
constexpr std::u16string_view DisplayKey = u"DisplayUses";
constexpr std::u16string_view DisplayDefault = u"Display: Night";

void LoadLook(TGraphSettings &look, std::u16string_view key, std::u16string_view defaultName)
{
    // The callback reads a user scheme's stored text directly into the look, and the call returns
    // the chosen name.
    const WideString name =
        ReadSchemeChoice([&look](std::u16string_view text) { ReadComponentText(text, look); },
                         UseSection,
                         SchemeSection,
                         key,
                         defaultName);
    (void)AssignGraphPreset(look, name);
}

} // namespace

bool AssignGraphPreset(TGraphSettings &scheme, std::u16string_view name)
{
    // Null means the name is not built in. LoadLook relies on this: for a user scheme's name the
    // look keeps what was just read.
    const TGraphSettings *preset = GraphScheme(name);
    if (preset == nullptr) {
        return false;
    }
    scheme.Assign(*preset);
    return true;
}

void LoadDisplayLook()
{
    LoadLook(DisplayLooks(), DisplayKey, DisplayDefault);
}

WideString ReadDisplayLookName()
{
    // The empty callback is passed because only the name is wanted; no look changes.
    return ReadSchemeChoice({}, UseSection, SchemeSection, DisplayKey, DisplayDefault);
}

void WriteDisplayLookName(std::u16string_view name)
{
    // Must come before the load, which takes the choice from the ini again.
    WriteSchemeChoice(UseSection, DisplayKey, name);
    LoadDisplayLook();
}

void LoadStoredGraphLooks()
{
    LoadDisplayLook();
    {
        // The inner block ends this use of the ini before the print and image looks are loaded.
        TAppIniUse use;
        SetGlobalAutoDigitCount(ReadCursorAutoDigitCount(use.Ini(), GetGlobalAutoDigitCount()));
    }
    LoadLook(PrintLooks(), u"PrintUses", u"Print standard B/W");
    LoadLook(ImageLooks(), u"ImageUses", u"Image standard");
}

} // namespace kelvara
