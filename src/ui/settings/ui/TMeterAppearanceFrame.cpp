/*
 * Edits the colour schemes of meters and shows them on a live preview meter fed by a signal
 * generator. The base class runs the scheme list and addresses a scheme's properties by item
 * index; the Get and Set methods here map each index to a field of the selected TMeterSettings.
 * Applying a scheme hands it to the meters as a whole. The preview objects live as long as the
 * page and are taken apart in a fixed order when it goes.
 */
#include "ui/settings/ui/TMeterAppearanceFrame.h"

#include "display/meters/TMeterSettings.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "foundation/TOwnInterfacedObject.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "ui/settings/MeterLook.h"

#include <QFrame>
#include <QVBoxLayout>

#include <array>

namespace kelvara {

namespace {

// A row's position is the index the four Get and Set methods switch on. Rows 0 to 3 and 6 are
// colours, rows 4, 5 and 7 are switches; inserting or moving a row means renumbering the cases in
// all four.
constexpr std::array<TSchemeItem, 8> MeterItems{{
    {0x1001BD, TItemType::itColor},
    {0x10020E, TItemType::itColor},
    {0x100210, TItemType::itColor},
    {0x10020F, TItemType::itColor},
    {0x100211, TItemType::itBoolean},
    {0x1002F2, TItemType::itBoolean},
    {0x1001E2, TItemType::itColor},
    {0x100270, TItemType::itBoolean},
}};

} // namespace

TMeterAppearanceFrame::TMeterAppearanceFrame(QWidget *owner)
    : TAppearanceSchemesFrame(owner,
                              QStringLiteral("TMeterAppearanceFrame"),
                              /*helpContext=*/795,
                              MeterItems,
                              &NewScheme<TMeterSettings>)
{
    TSchemeList &schemes = Schemes();
    schemes.IniSchemeSection = WideString(MeterSchemesSection);
    schemes.IniSchemeUseSection = WideString(MeterAppearanceSection);
    schemes.IniUsesItem = WideString(MeterSchemeUsedKey);
    schemes.DefaultSchemeName = WideString(MeterDefaultScheme);
    schemes.StandardSchemeNames = {u"Night", u"Arctic", u"Ocean", u"Forest", u"Fog", u"Bordeaux"};

    FMeter = CreateObject<TSinkMeter>();
    // FMeter is a plain pointer for calling the meter's own methods; this counted reference is
    // what keeps the meter alive.
    FMeterRef = TComPtr<ISink>(static_cast<ISink *>(FMeter));
    FMeter->UseOwnForm(false);
    auto *generator = CreateObject<TSourceSignalGenerator>();
    FSource = TComPtr<ISource>(static_cast<ISource *>(generator));
    // The signal's values are set between HoldChanges and ReleaseChanges, as one change instead of
    // six.
    generator->HoldChanges(true);
    generator->SetDataLength(1000);
    // With 1000 samples at a sample frequency of 990000, a frequency of 5000 gives 1000 * 5000 /
    // 990000, about 5 periods, in the data.
    generator->SetFrequency(5000);
    generator->SetOffset(-0.354);
    generator->SetAmplitude(0.587);
    generator->SetSampleFrequency(990000);
    generator->SetSymmetry(0.684);
    generator->ReleaseChanges();
    generator->SetResolution(12);
    (void)FMeter->ConnectSource(FSource.Get());
    // The panel exists when the window code is installed; without it the page shows no
    // preview.
    if (TMeterWindowForm *window = MeterWindowForm(*FMeter)) {
        QWidget &panel = window->Panel();
        panel.setParent(Page());
        if (auto *frame = qobject_cast<QFrame *>(&panel)) {
            frame->setFrameShape(QFrame::NoFrame);
        }
        // Shown, not used: the panel stays enabled, so that its digits light as in a meter
        // window, and lets no pointer or key reach its controls.
        panel.setAttribute(Qt::WA_TransparentForMouseEvents);
        panel.setFocusPolicy(Qt::NoFocus);
        // Ignoring the mouse extends to a widget's children, but a focus policy does not, so each
        // control inside the panel has to be set separately or Tab could still reach it.
        for (QWidget *child : panel.findChildren<QWidget *>()) {
            child->setFocusPolicy(Qt::NoFocus);
        }
        Content().addWidget(&panel, 1);
        panel.show();
    }
    // This points into the preview meter, so it is valid only while FMeterRef holds that meter.
    FComponentSettings = &FMeter->Settings();
    SetCanApplyWhenModified(true);
}

TMeterAppearanceFrame::~TMeterAppearanceFrame()
{
    // The pointer into the meter is cleared first, before its target can go. The meter then lets
    // go of its source while both still exist, and only afterwards are the two references dropped.
    FComponentSettings = nullptr;
    (void)FMeterRef->DisconnectSources();
    FSource = nullptr;
    FMeterRef = nullptr;
}

TMeterSettings &TMeterAppearanceFrame::Scheme() const
{
    // A scheme must be selected, as the result of CurrentScheme is dereferenced unchecked. The
    // static cast holds because the constructor gives the base class NewScheme<TMeterSettings> to
    // create schemes with.
    return static_cast<TMeterSettings &>(*CurrentScheme());
}

void TMeterAppearanceFrame::LoadPreset(TAssignableComponent &scheme, std::u16string_view name)
{
    (void)AssignMeterPreset(static_cast<TMeterSettings &>(scheme), name);
}

TColor TMeterAppearanceFrame::GetItemColor(std::int32_t index)
{
    const TMeterSettings &s = Scheme();
    switch (index) {
    case 0:
        return s.BackGroundColor();
    case 1:
        return s.CaptionSettings().LabelBackGroundColor();
    case 2:
        return s.CaptionSettings().LabelBorderColor();
    case 3:
        return s.CaptionSettings().LabelTextColor();
    case 6:
        return s.DisplayColor();
    default:
        // Reached for the switch rows 4, 5 and 7 and for an index outside the list.
        return 0;
    }
}

// Each case must write the field that GetItemColor reads for the same index, or the page would
// show a different colour from the one just picked. Other indexes change nothing.
void TMeterAppearanceFrame::SetItemColor(std::int32_t index, TColor color)
{
    TMeterSettings &s = Scheme();
    switch (index) {
    case 0:
        s.SetBackGroundColor(color);
        break;
    case 1:
        s.CaptionSettings().SetLabelBackGroundColor(color);
        break;
    case 2:
        s.CaptionSettings().SetLabelBorderColor(color);
        break;
    case 3:
        s.CaptionSettings().SetLabelTextColor(color);
        break;
    case 6:
        s.SetDisplayColor(color);
        break;
    default:
        break;
    }
}

bool TMeterAppearanceFrame::GetItemBool(std::int32_t index)
{
    const TMeterSettings &s = Scheme();
    // Covers the three rows that GetItemColor leaves out; a colour row's index gives false.
    switch (index) {
    case 4:
        return s.ScaleCaption();
    case 5:
        return s.CaptionSettings().UseShortName();
    case 7:
        return s.SegmentDisplaySettings().AutoDigitCount();
    default:
        return false;
    }
}

void TMeterAppearanceFrame::SetItemBool(std::int32_t index, bool value)
{
    // Scheme returns a reference to the selected scheme, not a copy, so the value set here lands
    // directly in it.
    TMeterSettings &s = Scheme();
    switch (index) {
    case 4:
        s.SetScaleCaption(value);
        break;
    case 5:
        s.CaptionSettings().SetUseShortName(value);
        break;
    case 7:
        s.SegmentDisplaySettings().SetAutoDigitCount(value);
        break;
    default:
        break;
    }
}

void TMeterAppearanceFrame::ApplyScheme(const TAssignableComponent &scheme)
{
    // The cast relies on the schemes of this page being TMeterSettings, as in Scheme.
    SetMeterSettingsForAll(static_cast<const TMeterSettings &>(scheme));
}

} // namespace kelvara
