#pragma once

#include "display/graph/core/TColorPool.h"
#include "ui/settings/TSchemeList.h"

#include <span>
#include <string_view>

namespace kelvara {

// A preset of a colour list: its name and its colour text (TColorPool::ColorsString form).
struct TColorListPreset
{
    std::u16string_view Name;
    std::u16string_view Colors;
};

// A colour list of the program: its subject (stored schemes in section "Schemes." +
// subject, the chosen name in [Schemes] under the subject), its presets (the first is the
// default) and the program-wide pool it feeds.
struct TColorListSubject
{
    std::u16string_view Subject;
    std::span<const TColorListPreset> Presets;
    TColorPool &(*ProgramPool)();
    // The kind of its schemes (TColorListSchemeKind over the presets), kept for the run.
    const ISchemeKind &(*SchemeKind)();
};

// The channel colours of the instruments ("ChannelColors": "Dark", "Light", "Automotive")
// and the line colours of the graphs ("SourceColors": "Dark", "Light").
const TColorListSubject &ChannelColorList();
const TColorListSubject &SourceColorList();

// A scheme of a colour list; owns its pool.
class TColorPoolScheme : public TSchemeObject
{
public:
    TColorPool Pool;
};

// The kind of a colour list's schemes: a pool each, stored as its colour text; a preset
// takes the preset's colours. A text that does not parse leaves the colours as they were.
class TColorListSchemeKind : public ISchemeKind
{
public:
    explicit TColorListSchemeKind(std::span<const TColorListPreset> presets);

    std::unique_ptr<TSchemeObject> CreateScheme() const override;
    void AssignScheme(TSchemeObject &dest, const TSchemeObject &source) const override;
    void LoadPreset(TSchemeObject &scheme, std::u16string_view name) const override;
    WideString SchemeText(const TSchemeObject &scheme) const override;
    void ReadSchemeText(TSchemeObject &scheme, std::u16string_view text) const override;

private:
    std::span<const TColorListPreset> FPresets;
};

// The pool of a scheme made by a TColorListSchemeKind.
TColorPool &SchemePool(TSchemeObject &scheme);

// Gives `schemes` the sections, presets and default of `list`.
void SetUpColorSchemeList(TSchemeList &schemes, const TColorListSubject &list);

// The chosen name ([Schemes] subject, default the first preset; U+007F in front for the
// working copy), and writing it (saves the ini file).
WideString ReadColorSchemeName(const TColorListSubject &list);
void WriteColorSchemeName(const TColorListSubject &list, std::u16string_view name);
// Gives the program-wide pool the chosen scheme's colours: a preset other than the first
// its own colours, any other name its stored text (the first preset's colours when none
// is stored). Start-up runs it for both lists before any instrument or graph exists.
void ApplyStoredColors(const TColorListSubject &list);

} // namespace kelvara
