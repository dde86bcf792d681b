#pragma once

#include "foundation/TAssignablePersistent.h"
#include "ui/settings/TSchemeList.h"

#include <functional>
#include <memory>

namespace kelvara {

// A scheme that is a settings object with published properties (a graph, meter or
// generator display look); owns it.
class TComponentScheme : public TSchemeObject
{
public:
    explicit TComponentScheme(std::unique_ptr<TAssignableComponent> component);
    ~TComponentScheme() override;

    TAssignableComponent &Component() const noexcept { return *FComponent; }

private:
    std::unique_ptr<TAssignableComponent> FComponent;
};

// The kind of the looks: schemes are made by `create` (never nil), filled with a preset by
// `loadPreset` (an unknown name changes nothing) and stored as the hexadecimal text of
// their published properties (ComponentToHex). Reading a stored text ignores every error,
// so a damaged text keeps the properties read before the damage.
class TComponentSchemeKind : public ISchemeKind
{
public:
    using TCreate = std::function<std::unique_ptr<TAssignableComponent>()>;
    using TLoadPreset = std::function<void(TAssignableComponent &scheme, std::u16string_view name)>;

    TComponentSchemeKind(TCreate create, TLoadPreset loadPreset);

    std::unique_ptr<TSchemeObject> CreateScheme() const override;
    void AssignScheme(TSchemeObject &dest, const TSchemeObject &source) const override;
    void LoadPreset(TSchemeObject &scheme, std::u16string_view name) const override;
    WideString SchemeText(const TSchemeObject &scheme) const override;
    void ReadSchemeText(TSchemeObject &scheme, std::u16string_view text) const override;

private:
    TCreate FCreate;
    TLoadPreset FLoadPreset;
};

// The component of a scheme made by a TComponentSchemeKind.
TAssignableComponent &SchemeComponent(TSchemeObject &scheme);

// Reads the hexadecimal text of published properties into `component`, ignoring every
// error (the properties read before a damage stay).
void ReadComponentText(std::u16string_view text, TAssignableComponent &component) noexcept;

} // namespace kelvara
