/*
 * Keeps the colour texts of two colour lists and carries them into pools, both those owned by
 * schemes being edited and the program-wide ones. A constant record per list ties presets, ini
 * subject, pool and scheme kind together, and the free functions work on whichever record they are
 * given. Colours travel as text, and each change of a pool goes through one helper that drops
 * parse errors.
 */
#include "ui/settings/ColorListSchemes.h"

#include "instruments/hw/ChannelColorPool.h"
#include "ui/settings/SchemeStorage.h"

#include <array>
#include <exception>

namespace kelvara {

namespace {

constexpr std::array<TColorListPreset, 3> ChannelPresets{{
    {u"Dark",
     u"$00FF00;$FFFF00;$00FFFF;$0000FF;$4080FF;$FF8080;$C0C0C0;$C080FF;$80FF00;$FFFF80;$80FFFF;"
     u"$FF00FF"},
    {u"Light",
     u"$00C000;$FFC000;$2FCDCE;$0000FF;$4080FF;$FF8080;$C0C0C0;$C080FF;$80FF00;$FFFF80;$00A6A6;"
     u"$FF00FF"},
    {u"Automotive", u"$0000FF;$00FFFF;$00FF00;$FFFF00;$FF8000;$0080FF"},
}};

constexpr std::array<TColorListPreset, 2> SourcePresets{{
    {u"Dark", u"$FF00FF;$FF8000;$008000;$0080FF;$8080FF;$808000;$008080;$8000FF"},
    {u"Light", u"$800080;$FF0000;$004000;$004080;$404080;$404000;$004040;$400080"},
}};

const ISchemeKind &ChannelSchemeKind();
const ISchemeKind &SourceSchemeKind();

// The kind is stored as a function, so it is built at its first use and not while this constant is
// initialised.
const TColorListSubject ChannelList{
    u"ChannelColors", ChannelPresets, &ChannelColorPool, &ChannelSchemeKind};
const TColorListSubject SourceList{
    u"SourceColors", SourcePresets, &GraphColorPool, &SourceSchemeKind};

// The match is exact, case included. The result points into the preset array itself, which lets
// ApplyStoredColors compare it with the address of the first preset.
const TColorListPreset *FindPreset(std::span<const TColorListPreset> presets,
                                   std::u16string_view name) noexcept
{
    for (const TColorListPreset &preset : presets) {
        if (preset.Name == name) {
            return &preset;
        }
    }
    return nullptr;
}

void SetColorsIgnoringErrors(TColorPool &pool, std::u16string_view text) noexcept
{
    try {
        pool.SetColorsString(text);
    } catch (const std::exception &) {
        // The pool keeps its colours.
    }
}

const ISchemeKind &ChannelSchemeKind()
{
    // Built once at the first call. It keeps only a view of the presets, which works because the
    // array has static storage.
    static const TColorListSchemeKind kind(ChannelPresets);
    return kind;
}

const ISchemeKind &SourceSchemeKind()
{
    static const TColorListSchemeKind kind(SourcePresets);
    return kind;
}

} // namespace

const TColorListSubject &ChannelColorList()
{
    return ChannelList;
}

const TColorListSubject &SourceColorList()
{
    return SourceList;
}

TColorListSchemeKind::TColorListSchemeKind(std::span<const TColorListPreset> presets)
    : FPresets(presets)
{}

std::unique_ptr<TSchemeObject> TColorListSchemeKind::CreateScheme() const
{
    return std::make_unique<TColorPoolScheme>();
}

TColorPool &SchemePool(TSchemeObject &scheme)
{
    // The cast is unchecked, so the scheme must come from CreateScheme of this kind.
    return static_cast<TColorPoolScheme &>(scheme).Pool;
}

void TColorListSchemeKind::AssignScheme(TSchemeObject &dest, const TSchemeObject &source) const
{
    // Copies by writing the source pool as text and parsing that text into the destination.
    SetColorsIgnoringErrors(SchemePool(dest),
                            static_cast<const TColorPoolScheme &>(source).Pool.ColorsString());
}

void TColorListSchemeKind::LoadPreset(TSchemeObject &scheme, std::u16string_view name) const
{
    if (const TColorListPreset *preset = FindPreset(FPresets, name)) {
        SetColorsIgnoringErrors(SchemePool(scheme), preset->Colors);
    }
}

WideString TColorListSchemeKind::SchemeText(const TSchemeObject &scheme) const
{
    return static_cast<const TColorPoolScheme &>(scheme).Pool.ColorsString();
}

void TColorListSchemeKind::ReadSchemeText(TSchemeObject &scheme, std::u16string_view text) const
{
    SetColorsIgnoringErrors(SchemePool(scheme), text);
}

void SetUpColorSchemeList(TSchemeList &schemes, const TColorListSubject &list)
{
    // Gives "Schemes.ChannelColors" for the channel list; this must match the section that
    // ReadSchemeString builds, or ApplyStoredColors would not find the saved schemes.
    schemes.IniSchemeSection = u"Schemes." + WideString(list.Subject);
    schemes.IniSchemeUseSection = u"Schemes";
    schemes.IniUsesItem = WideString(list.Subject);
    schemes.DefaultSchemeName = WideString(list.Presets.front().Name);
    // Cleared first so that a second set-up does not list the presets twice.
    schemes.StandardSchemeNames.clear();
    for (const TColorListPreset &preset : list.Presets) {
        schemes.StandardSchemeNames.emplace_back(preset.Name);
    }
}

WideString ReadColorSchemeName(const TColorListSubject &list)
{
    return ReadSchemesValue(list.Subject, list.Presets.front().Name);
}

void WriteColorSchemeName(const TColorListSubject &list, std::u16string_view name)
{
    WriteSchemesValue(list.Subject, name);
}

void ApplyStoredColors(const TColorListSubject &list)
{
    const WideString name = ReadColorSchemeName(list);
    const TColorListPreset *preset = FindPreset(list.Presets, name);
    // "Light" takes its preset colours at once. "Dark", as the first preset, goes on to the stored
    // text and uses its own colours only as the default. A working copy's name starts with U+007F,
    // matches no preset and is therefore read from the ini too.
    if (preset != nullptr && preset != &list.Presets.front()) {
        SetColorsIgnoringErrors(list.ProgramPool(), preset->Colors);
        return;
    }
    SetColorsIgnoringErrors(list.ProgramPool(),
                            ReadSchemeString(list.Subject, name, list.Presets.front().Colors));
}

} // namespace kelvara
