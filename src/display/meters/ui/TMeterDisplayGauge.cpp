/*
 * Shows a meter value on a needle gauge by joining a gauge model to a TAnameter child widget. The
 * model drives the display through two callbacks: one copies the range, unit, prefix and value
 * into the gauge, the other refreshes its place and colours and repaints the tile. Menu commands
 * go the other way and change the model, not the widget. Both constructors finish in Init, which
 * relies on the model and the gauge being there already.
 */
#include "display/meters/ui/TMeterDisplayGauge.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "display/meters/MeterDisplayMenus.h"
#include "display/meters/ui/TAnameter.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/base/TJXAction.h"

#include <QMenu>
#include <QResizeEvent>

#include <cmath>

namespace kelvara {

constinit const TPublishedClass TMeterDisplayGauge::Published{
    &TCustomMeterDisplay::Published, {}, {}};

namespace {

constexpr std::uint32_t JXID_Range = 0x10006E;
constexpr std::uint32_t JXID_AutoRanging = 0x100070;
constexpr std::uint32_t JXID_Minimum = 0x100056;
constexpr std::uint32_t JXID_Maximum = 0x100057;
constexpr std::uint32_t JXID_EqualLimits = 0x1001FF;

} // namespace

TMeterDisplayGauge::TMeterDisplayGauge(QWidget *parent)
    : TCustomMeterDisplay(std::make_unique<TMeterGaugeModel>(), parent)
    , FAnaMeter(new TAnameter(this))
{
    Init();
}

TMeterDisplayGauge::TMeterDisplayGauge(TMeterGaugeModel &model, QWidget *parent)
    : TCustomMeterDisplay(model, parent)
    , FAnaMeter(new TAnameter(this))
{
    Init();
}

void TMeterDisplayGauge::Init()
{
    ForwardDrags(*FAnaMeter);
    // The colours are set before RenderFace so that the face is drawn with them. The first and
    // last share one colour, the three between them another.
    FAnaMeter->BGColors = {0x0000FF, 0x008000, 0x008000, 0x008000, 0x0000FF};
    FAnaMeter->RenderFace();
    GaugeModel().OnNeedleChanged = [this] { ShowNeedle(); };
    Model().OnInvalidate = [this] {
        LayOutNeedle();
        Invalidate();
    };
    const WideString custom = Text(JXID_CustomValue) + u"...";
    NewColorEntries(custom);
    actRange = NewEntry(Text(JXID_Range), 0, nullptr);
    actRangeAuto = NewEntry(Text(JXID_AutoRanging), 0, [this] { GaugeModel().SetAutoRange(true); });
    actRangeUserDefined = NewEntry(custom, 1, [this] { EditRange(); });
    LayOutNeedle();
    // A borrowed model may already hold a reading when the tile is made, so it is shown at once
    // instead of at the next change.
    if (BorrowsModel()) {
        ShowNeedle();
    }
}

TMeterDisplayGauge::~TMeterDisplayGauge()
{
    // The callback captures this tile, and a borrowed model lives on after it. A model made by the
    // first constructor can still be reached here, since the base class is destroyed after this
    // body.
    GaugeModel().OnNeedleChanged = nullptr;
}

TMeterGaugeModel &TMeterDisplayGauge::GaugeModel() const noexcept
{
    return static_cast<TMeterGaugeModel &>(Model());
}

void TMeterDisplayGauge::FillPopupMenu(QMenu &menu)
{
    const TGaugeMenuState state = GaugeMenuState(GaugeModel());
    actRangeAuto->setChecked(state.RangeAuto);
    actRangeUserDefined->setChecked(state.RangeUserDefined);
    AddColorGroup(menu, state.ColorSource, state.ColorCustom);
    AddRadioGroup(menu, actRange, {actRangeAuto, actRangeUserDefined});
}

void TMeterDisplayGauge::UpdateMinSize()
{
    SetMinSize(GaugeTileMinSize([this](std::u16string_view text) { return MeasureText(text); },
                                Model().Caption(),
                                FAnaMeter->MinSize()));
    LayOutNeedle();
}

void TMeterDisplayGauge::EditRange()
{
    TEditFormDbl form;
    form.Caption = Text(JXID_Range);
    form.SetLabelText(0, Text(JXID_Minimum));
    form.SetLabelText(1, Text(JXID_Maximum));
    form.EditText = FloatToStr(GaugeModel().UserRangeMin());
    form.EditText2 = FloatToStr(GaugeModel().UserRangeMax());
    form.OnValidateAll = TValidateAllEvent(this, &TMeterDisplayGauge::ValidateRange);
    if (form.ShowModal() != mrOk) {
        return;
    }
    GaugeModel().ApplyUserRange(StrToFloatEx(form.EditText), StrToFloatEx(form.EditText2));
}

// An empty result means no objection. The entries are compared as numbers, so 2 and 2.0 count as
// equal and give the message, while 5 and 2 differ and pass.
WideString TMeterDisplayGauge::ValidateRange(TObject *sender) const
{
    const auto *form = dynamic_cast<const TEditFormDbl *>(sender);
    double first = 0;
    double second = 0;
    if (form && TryStrToFloatEx(form->EditText, first) && TryStrToFloatEx(form->EditText2, second)
        && first == second) {
        return Text(JXID_EqualLimits);
    }
    return {};
}

void TMeterDisplayGauge::Paint(TCanvas &canvas, const TRect &)
{
    LayOutNeedle();
    PaintFrame(canvas, Geometry());
}

void TMeterDisplayGauge::resizeEvent(QResizeEvent *event)
{
    TCustomMeterDisplay::resizeEvent(event);
    LayOutNeedle();
}

void TMeterDisplayGauge::ShowNeedle()
{
    const TMeterGaugeModel &model = GaugeModel();
    // Limits and unit go in ahead of the value, so that the needle is not set against the previous
    // scale. The prefix is passed on only if the model has one assigned.
    FAnaMeter->SetMinMaxValue(model.NeedleMin(), model.NeedleMax());
    FAnaMeter->SetValueUnit(model.ValueUnit());
    if (model.AutoPrefixAssigned()) {
        FAnaMeter->SetAutoPrefix(model.AutoPrefix());
    }
    FAnaMeter->SetValue(model.Value());
    LayOutNeedle();
}

TTileGeometry TMeterDisplayGauge::Geometry() const
{
    const float a = Scale();
    // The text size is rounded down to a whole number: a scale of 1.25 gives 12.5 and so 12.
    const std::int32_t letterHeight =
        TextExtent(static_cast<std::int32_t>(std::floor(10 * a)), u"M").Y;
    return GaugeTileGeometry(a, letterHeight, width(), FAnaMeter->MinSize());
}

void TMeterDisplayGauge::LayOutNeedle()
{
    const TRect r = Geometry().Inner;
    if (FAnaMeter->geometry() != QRect(r.Left, r.Top, r.Width(), r.Height())) {
        FAnaMeter->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    }
    FAnaMeter->SetPointerColor(Model().EffectiveColor());
    FAnaMeter->SetBackgroundColor(Settings().BackGroundColor());
}

} // namespace kelvara
