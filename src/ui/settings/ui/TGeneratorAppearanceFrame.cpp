/*
 * Edits the four colours of a generator's display as named schemes and shows them on a preview fed
 * by a demonstration generator. The scheme list and the item editor belong to the base class,
 * which reaches the colours by item index through GetItemColor and SetItemColor. An edit goes into
 * the current scheme and from there to the preview, and a change of scheme reaches the preview
 * through SchemeChanged. Generator windows get nothing until ApplyScheme runs. The preview shows
 * the generator held in FGenerator, so it has to be deleted before that reference is released.
 */
#include "ui/settings/ui/TGeneratorAppearanceFrame.h"

#include "display/graph/TDXView.h"
#include "foundation/TOwnInterfacedObject.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "generator/ui/TGeneratorDisplayFrame.h"

#include <QVBoxLayout>

#include <array>

namespace kelvara {

namespace {

// The least width of the preview beside the generator's property rows: the room the main
// settings window gives it, kept in the generator window's own settings window, whose
// narrower page tree would leave it less.
constexpr int PreviewLeastWidth = 240;

// A row's position is the item index, and ItemColors below is read by the same index, so both
// lists must keep the same order: row 1 (0x10041A) edits LCDOnColor.
constexpr std::array<TSchemeItem, 4> GeneratorDisplayItems{{
    {0x1001BD, TItemType::itColor},
    {0x10041A, TItemType::itColor},
    {0x10041B, TItemType::itColor},
    {0x10041C, TItemType::itColor},
}};

// The colours by item index.
constexpr std::array<TColor TLCDColors::*, 4> ItemColors{&TLCDColors::BackGroundColor,
                                                         &TLCDColors::LCDOnColor,
                                                         &TLCDColors::LCDHalfColor,
                                                         &TLCDColors::LCDOffColor};

} // namespace

TGeneratorAppearanceFrame::TGeneratorAppearanceFrame(QWidget *owner)
    : TAppearanceSchemesFrame(owner,
                              QStringLiteral("TGeneratorAppearanceFrame"),
                              /*helpContext=*/0,
                              GeneratorDisplayItems,
                              &NewScheme<TGeneratorDisplaySettings>)
{
    TSchemeList &schemes = Schemes();
    schemes.IniSchemeSection = u"Schemes.GeneratorDisplay";
    schemes.IniSchemeUseSection = u"Schemes";
    schemes.IniUsesItem = u"GeneratorDisplay";
    schemes.DefaultSchemeName = u"Ocean";
    schemes.StandardSchemeNames = {
        u"Night", u"Ocean", u"Forest", u"Bordeaux", u"Fog", u"Arctic", u"LCD"};

    GeneratorDisplay = new TGeneratorDisplayFrame(Page());
    GeneratorDisplay->setObjectName(QStringLiteral("GeneratorDisplay"));
    // The member keeps a reference to the generator, so the bare pointer given to the preview on
    // the next line stays valid until the destructor.
    FGenerator = Query<IFunctionGenerator>(CreateObject<TDemoFG>(u"CS31")->Self());
    GeneratorDisplay->SetGenerator(FGenerator.Get());
    GeneratorDisplay->setEnabled(false);
    GeneratorDisplay->View().setMinimumWidth(PreviewLeastWidth);
    Content().addWidget(GeneratorDisplay, 1);
    SetCanApplyWhenModified(true);
}

TGeneratorAppearanceFrame::~TGeneratorAppearanceFrame()
{
    // Child widgets are otherwise deleted by the QWidget destructor, which runs after the members
    // are gone, so the display would outlive the generator it shows. Deleting it here also takes
    // it off its parent, so it is not deleted twice.
    delete GeneratorDisplay;
    GeneratorDisplay = nullptr;
    FGenerator = nullptr;
}

TGeneratorDisplaySettings &TGeneratorAppearanceFrame::Scheme() const
{
    // Needs a current scheme, as the pointer is not tested. The cast holds because the list
    // creates its schemes with NewScheme<TGeneratorDisplaySettings>.
    return static_cast<TGeneratorDisplaySettings &>(*CurrentScheme());
}

void TGeneratorAppearanceFrame::LoadPreset(TAssignableComponent &scheme,
                                           std::u16string_view name)
{
    (void)static_cast<TGeneratorDisplaySettings &>(scheme).AssignScheme(name);
}

void TGeneratorAppearanceFrame::SchemeChanged(TAssignableComponent &scheme)
{
    TAppearanceSchemesFrame::SchemeChanged(scheme);
    GeneratorDisplay->SetSettings(static_cast<TGeneratorDisplaySettings &>(scheme));
}

TColor TGeneratorAppearanceFrame::GetItemColor(std::int32_t index)
{
    // Valid indexes are 0 to 3; any other index reads as colour 0, and SetItemColor ignores it.
    if (index < 0 || index >= static_cast<std::int32_t>(ItemColors.size())) {
        return 0;
    }
    return Scheme().LCDColors().*ItemColors[static_cast<std::size_t>(index)];
}

void TGeneratorAppearanceFrame::SetItemColor(std::int32_t index, TColor color)
{
    if (index < 0 || index >= static_cast<std::int32_t>(ItemColors.size())) {
        return;
    }
    // One colour is changed in a copy and the whole set is put back, so the other three keep their
    // values.
    TLCDColors colors = Scheme().LCDColors();
    colors.*ItemColors[static_cast<std::size_t>(index)] = color;
    Scheme().SetLCDColors(colors);
    GeneratorDisplay->SetSettings(Scheme());
}

void TGeneratorAppearanceFrame::ApplyScheme(const TAssignableComponent &scheme)
{
    ApplyGeneratorDisplaySettings(static_cast<const TGeneratorDisplaySettings &>(scheme));
}

} // namespace kelvara
