/*
 * Shows a meter value as a seven-segment readout with its unit beside it, joining a segment model
 * to a child display widget. The model reports through three callbacks: a new reading, a new
 * readout size, and a change of colours or layout. Place, spacing and colours all pass through
 * LayOutReadout, which compares them with what the child already has and redoes only what differs.
 * Menu commands and the two count dialogs write to the model. UpdateMinSize must run before the
 * geometry is right, as it works out where the unit stands.
 */
#include "display/meters/ui/TMeterDisplaySegment.h"

#include "common/ColorRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/ui/TActionMenuItem.h"
#include "display/meters/MeterDisplayMenus.h"
#include "display/meters/ui/TValueSegmentDisplay.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"

#include <QMenu>
#include <QResizeEvent>

#include <cmath>

namespace kelvara {

constinit const TPublishedClass TMeterDisplaySegment::Published{
    &TCustomMeterDisplay::Published, {}, {}};

namespace {

constexpr std::uint32_t JXID_Digits = 0x100246;
constexpr std::uint32_t JXID_Automatic = 0x1001F5;
constexpr std::uint32_t JXID_Decimals = 0x100200;
constexpr std::uint32_t JXID_DecimalsCaption = 0x100201;
constexpr std::uint32_t JXID_AutoPrefix = 0x10025D;

} // namespace

TMeterDisplaySegment::TMeterDisplaySegment(QWidget *parent)
    : TCustomMeterDisplay(std::make_unique<TMeterSegmentModel>(), parent)
    , FSegmentDisplay(new TMeterSegmentDisplay(this))
{
    Init();
}

TMeterDisplaySegment::TMeterDisplaySegment(TMeterSegmentModel &model, QWidget *parent)
    : TCustomMeterDisplay(model, parent)
    , FSegmentDisplay(new TMeterSegmentDisplay(this))
{
    Init();
}

void TMeterDisplaySegment::Init()
{
    TMeterSegmentModel &model = SegmentModel();
    FSegmentDisplay->SetStyle(TCharStyle::csNumbersOnly);
    FSegmentDisplay->SetDigitCount(model.ReadoutCells());
    FSegmentDisplay->SetDecimalCount(model.ReadoutDecimals());
    FSegmentDisplay->SetSpace(6);
    FSegmentDisplay->SetValue(0);
    ForwardDrags(*FSegmentDisplay);
    model.OnReadoutChanged = [this] { ShowReadout(); };
    model.OnReadoutSizeChanged = [this] { UpdateReadoutSizeLimits(); };
    // Colours and sizes follow the display at once, so that a value never shows in old ones.
    model.OnInvalidate = [this] {
        LayOutReadout();
        Invalidate();
    };
    // Sets the child's minimum size, which the resize below reads, so the two can't change places.
    // It also runs UpdateMinSize, which fills FUnitPos before the first painting.
    UpdateReadoutSizeLimits();
    FSegmentDisplay->resize(FSegmentDisplay->minimumWidth() + 1,
                            FSegmentDisplay->minimumHeight() + 1);
    LayOutReadout();

    const WideString custom = Text(JXID_CustomValue) + u"...";
    NewColorEntries(custom);
    actDigits = NewEntry(Text(JXID_Digits), 0, nullptr);
    // The automatic entry hands -1 to the model as its count. The custom entry's -2 is just the
    // number of the entry: its handler opens a dialog, and the typed count is what reaches the
    // model.
    actDigitsAuto =
        NewEntry(Text(JXID_Automatic), -1, [this] { SegmentModel().SetDigitCount(-1); });
    actDigitsDefault = NewEntry(u"6", 6, [this] { SegmentModel().SetDigitCount(6); });
    actDigitsCustom = NewEntry(custom, -2, [this] { EditDigits(); });
    actDecimals = NewEntry(Text(JXID_Decimals), 0, nullptr);
    actDecimalsAuto =
        NewEntry(Text(JXID_Automatic), -1, [this] { SegmentModel().SetDecimalCount(-1); });
    actDecimalsDefault = NewEntry(u"3", 3, [this] { SegmentModel().SetDecimalCount(3); });
    actDecimalsCustom = NewEntry(custom, -2, [this] { EditDecimals(); });
    // Toggles the model's own setting and not the entry's check mark, which FillPopupMenu sets
    // from the model each time it fills a menu.
    actAutoPrefix = NewEntry(Text(JXID_AutoPrefix), 0, [this] {
        SegmentModel().SetAutoPrefix(!SegmentModel().AutoPrefix());
    });
    actAutoPrefix->setCheckable(true);
    if (BorrowsModel()) {
        ShowReadout();
    }
}

TMeterDisplaySegment::~TMeterDisplaySegment()
{
    // Both callbacks capture this tile, and a borrowed model outlives it, so they are cleared
    // before the tile goes.
    SegmentModel().OnReadoutChanged = nullptr;
    SegmentModel().OnReadoutSizeChanged = nullptr;
}

TMeterSegmentModel &TMeterDisplaySegment::SegmentModel() const noexcept
{
    // The cast is unchecked. It holds because both constructors hand the base class a
    // TMeterSegmentModel.
    return static_cast<TMeterSegmentModel &>(Model());
}

void TMeterDisplaySegment::FillPopupMenu(QMenu &menu)
{
    const TSegmentMenuState state = SegmentMenuState(SegmentModel());
    actDigitsAuto->setChecked(state.DigitsAuto);
    actDigitsDefault->setChecked(state.DigitsDefault);
    actDigitsCustom->setChecked(state.DigitsCustom);
    actDecimalsAuto->setChecked(state.DecimalsAuto);
    actDecimalsDefault->setChecked(state.DecimalsDefault);
    actDecimalsCustom->setChecked(state.DecimalsCustom);
    actAutoPrefix->setChecked(state.AutoPrefixChecked);
    actAutoPrefix->SetEnabled(state.AutoPrefixEnabled);
    AddColorGroup(menu, state.ColorSource, state.ColorCustom);
    AddRadioGroup(menu, actDigits, {actDigitsAuto, actDigitsDefault, actDigitsCustom});
    AddRadioGroup(menu, actDecimals, {actDecimalsAuto, actDecimalsDefault, actDecimalsCustom});
    TActionLeaveMenuItem *item = NewActionLeaveMenuItem(actAutoPrefix, /*radioItem=*/false);
    // QMenu::addAction does not take ownership of an action, so the menu is made the item's parent
    // and deletes it.
    item->setParent(&menu);
    menu.addAction(item);
}

void TMeterDisplaySegment::UpdateMinSize()
{
    const TMeterSegmentModel &model = SegmentModel();
    const TSegmentMinSize size =
        SegmentTileMinSize([this](std::u16string_view text) { return MeasureText(text); },
                           model.Caption(),
                           model.ValueUnit(),
                           model.ReadoutMinWidth(),
                           TMeterSegmentModel::ReadoutMinHeight);
    // Stored before LayOutReadout, because Geometry reads the unit position from this field.
    FUnitPos = size.UnitPos;
    SetMinSize(size.Size);
    LayOutReadout();
}

void TMeterDisplaySegment::Paint(TCanvas &canvas, const TRect &)
{
    LayOutReadout();
    const TTileGeometry geometry = Geometry();
    PaintFrame(canvas, geometry);
    // The prefix is put directly before the unit, so "m" and "V" are drawn as "mV".
    canvas.TextOut(geometry.UnitPos.X,
                   geometry.UnitPos.Y,
                   SegmentModel().UnitFactor() + SegmentModel().ValueUnit());
}

void TMeterDisplaySegment::resizeEvent(QResizeEvent *event)
{
    TCustomMeterDisplay::resizeEvent(event);
    LayOutReadout();
}

void TMeterDisplaySegment::ShowReadout()
{
    const TMeterSegmentModel &model = SegmentModel();
    // Cells, decimals and value belong together. The bracket makes them one update, so that the
    // old value is not formatted with the new counts in between.
    FSegmentDisplay->BeginUpdateValueText();
    FSegmentDisplay->SetDigitCount(model.ReadoutCells());
    FSegmentDisplay->SetDecimalCount(model.ReadoutDecimals());
    FSegmentDisplay->SetValue(model.ReadoutValue());
    FSegmentDisplay->EndUpdateValueText();
}

void TMeterDisplaySegment::UpdateReadoutSizeLimits()
{
    const std::int32_t minWidth = SegmentModel().ReadoutMinWidth();
    FSegmentDisplay->setMinimumSize(minWidth, TMeterSegmentModel::ReadoutMinHeight);
    // The readout is widened to a new minimum but not narrowed: if the minimum rises to 130, a
    // width of 110 becomes 130 and one of 150 stays.
    if (FSegmentDisplay->width() < minWidth) {
        FSegmentDisplay->resize(minWidth, FSegmentDisplay->height());
    }
    UpdateMinSize();
    Invalidate();
}

TTileGeometry TMeterDisplaySegment::Geometry() const
{
    const float a = Scale();
    const std::int32_t letterHeight =
        TextExtent(static_cast<std::int32_t>(std::floor(10 * a)), u"M").Y;
    return SegmentTileGeometry(a, letterHeight, SegmentModel().ReadoutMinWidth(), FUnitPos);
}

void TMeterDisplaySegment::LayOutReadout()
{
    const TTileGeometry geometry = Geometry();
    // Paint calls this method too, so the child is recalculated and repainted only after a real
    // change. Doing so each time would ask for another repaint from within every painting.
    bool changed = false;
    const TRect &r = geometry.Inner;
    if (FSegmentDisplay->geometry() != QRect(r.Left, r.Top, r.Width(), r.Height())) {
        FSegmentDisplay->setGeometry(r.Left, r.Top, r.Width(), r.Height());
        changed = true;
    }
    if (FSegmentDisplay->Space() != geometry.Space) {
        FSegmentDisplay->SetSpace(geometry.Space);
        changed = true;
    }
    const TColor lit = Model().EffectiveColor();
    const TColor background = Settings().BackGroundColor();
    // The half-lit colour is derived from both the lit and the background colour, so a change of
    // either one sets all four again.
    if (FSegmentDisplay->OnColor() != lit || FSegmentDisplay->Color() != background) {
        FSegmentDisplay->SetColor(background);
        FSegmentDisplay->SetOnColor(lit);
        FSegmentDisplay->SetHalfColor(ScaleColorAtLeast(lit, 0.2, background));
        // Unlit segments disappear in the background.
        FSegmentDisplay->SetOffColor(background);
        changed = true;
    }
    if (changed) {
        // Comes after the new geometry and spacing are set, so that the segment sizes are worked
        // out from them.
        FSegmentDisplay->CalculateSizes();
        FSegmentDisplay->Invalidate();
    }
}

void TMeterDisplaySegment::EditDigits()
{
    std::int32_t count = 0;
    if (RunCountDialog(Text(JXID_Digits), DigitsDialog(SegmentModel()), count)) {
        SegmentModel().SetDigitCount(count);
    }
}

void TMeterDisplaySegment::EditDecimals()
{
    std::int32_t count = 0;
    if (RunCountDialog(Text(JXID_DecimalsCaption), DecimalsDialog(SegmentModel()), count)) {
        SegmentModel().SetDecimalCount(count);
    }
}

bool TMeterDisplaySegment::RunCountDialog(const WideString &caption,
                                          const TCountDialog &limits,
                                          std::int32_t &count)
{
    TEditForm form;
    form.Caption = caption;
    form.ValidateType = TValidateType::vtInteger;
    form.Min = limits.Min;
    form.Max = limits.Max;
    form.EditText = IntToStr(limits.Preset);
    // On cancel `count` is left untouched, so callers may use it only after a true result. The
    // text is converted once the dialog has closed with OK, having been given the integer type and
    // both limits.
    if (form.ShowModal() != mrOk) {
        return false;
    }
    count = StrToIntEx(form.EditText);
    return true;
}

} // namespace kelvara
