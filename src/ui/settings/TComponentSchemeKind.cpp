/*
 * Adapts settings objects with published properties to the interface through which TSchemeList
 * handles its schemes. The kind wraps what FCreate makes in a TComponentScheme, and the methods
 * that copy, fill, store and read a scheme unwrap the component again.
 */
#include "ui/settings/TComponentSchemeKind.h"

#include "common/ComponentRoutines.h"

#include <exception>
#include <utility>

namespace kelvara {

TComponentScheme::TComponentScheme(std::unique_ptr<TAssignableComponent> component)
    : FComponent(std::move(component))
{}

TComponentScheme::~TComponentScheme() = default;

TComponentSchemeKind::TComponentSchemeKind(TCreate create, TLoadPreset loadPreset)
    : FCreate(std::move(create))
    , FLoadPreset(std::move(loadPreset))
{}

std::unique_ptr<TSchemeObject> TComponentSchemeKind::CreateScheme() const
{
    return std::make_unique<TComponentScheme>(FCreate());
}

TAssignableComponent &SchemeComponent(TSchemeObject &scheme)
{
    // The cast is unchecked, so the scheme must be one that CreateScheme made; any other
    // TSchemeObject gives undefined behaviour.
    return static_cast<TComponentScheme &>(scheme).Component();
}

void TComponentSchemeKind::AssignScheme(TSchemeObject &dest, const TSchemeObject &source) const
{
    SchemeComponent(dest).Assign(static_cast<const TComponentScheme &>(source).Component());
}

void TComponentSchemeKind::LoadPreset(TSchemeObject &scheme, std::u16string_view name) const
{
    // Calling an empty std::function would throw, so a kind built without a preset loader leaves
    // the scheme as it was created.
    if (FLoadPreset) {
        FLoadPreset(SchemeComponent(scheme), name);
    }
}

WideString TComponentSchemeKind::SchemeText(const TSchemeObject &scheme) const
{
    return ComponentToHex(static_cast<const TComponentScheme &>(scheme).Component());
}

void TComponentSchemeKind::ReadSchemeText(TSchemeObject &scheme, std::u16string_view text) const
{
    ReadComponentText(text, SchemeComponent(scheme));
}

void ReadComponentText(std::u16string_view text, TAssignableComponent &component) noexcept
{
    // The text is read straight into the component, with no copy to restore afterwards. As the
    // function is noexcept, an exception not derived from std::exception would end the program.
    try {
        HexToComponent(text, component);
    } catch (const std::exception &) {
        // What was read before the damage stays; a stored look never stops the program.
    }
}

} // namespace kelvara
