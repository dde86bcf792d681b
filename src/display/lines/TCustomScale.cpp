/*
 * Combines a value range with the relative visible range into a labelled axis and keeps the
 * control thick enough for its labels. Setters for the values, unit, text format or axis type
 * store the new value and end in Change or LabelsChanged, which compute the label positions and
 * then fit the thickness. LabelsChanged waits until the control has a parent, and ParentChanged
 * then does the first fitting. Loading and the range dialogs use the same setters and so take the
 * same path. Blinking only swaps the background colour in the settings.
 */
#include "display/lines/TCustomScale.h"

#include "chunkfiles/IFFOwnGroup.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/ColorRoutines.h"
#include "common/FieldReplace.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "common/ui/TActionMenuItem.h"
#include "display/lines/MinMaxRange.h"
#include "display/lines/ScaleChunks.h"
#include "platform/gui/TCanvas.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/PublishedMembers.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/base/TJXAction.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_UnitVolt = 0x1000A4;
constexpr std::uint32_t JXID_Minimum = 0x100056;
constexpr std::uint32_t JXID_Maximum = 0x100057;
constexpr std::uint32_t JXID_VisibleRange = 0x10017C;
constexpr std::uint32_t JXID_ValueRange = 0x10017D;
constexpr std::uint32_t JXID_RangeFixed = 0x10018A;
constexpr std::int64_t BlinkIntervalMs = 500;

inline constexpr std::string_view AxisTypeNames[] = {"atLinear", "atLog"};
inline constexpr TTypeInfo TypeInfoAxisType = EnumerationTypeInfo("TAxisType", AxisTypeNames);

// How a range dialog shows and reads its two values.
struct TRangeTexts
{
    TTextFormat Format;
    // The moment from which values count in seconds; only tfDateTime uses it.
    double DateTime;
    double Uncertainty;
    std::int32_t BeforeDot;

    WideString Text(double value) const
    {
        switch (Format) {
        case TTextFormat::tfTime:
            return DurationToStr(value, Uncertainty, BeforeDot, false);
        case TTextFormat::tfDateTime:
            return DateTimeSecondsToStr(DateTime, value, Uncertainty);
        default:
            return WideString(Trim(FloatToStrSI(value, 6, 3, false)));
        }
    }
    // Reads with the counterpart of what Text writes for the same Format, so a text left unedited
    // reads back as about the value shown, within the digits displayed. It may throw for a text
    // that does not read; RunRangeDialog catches that.
    double Value(const WideString &text) const
    {
        switch (Format) {
        case TTextFormat::tfTime:
            return StrToDuration(text);
        case TTextFormat::tfDateTime:
            return StrToSecondsSince(text, DateTime);
        default:
            return StrToFloatEx(text);
        }
    }
    // Time and date texts are checked by a validator for the whole form. Plain numbers get a float
    // check on each field as well.
    void Prepare(TEditFormDbl &form) const
    {
        switch (Format) {
        case TTextFormat::tfTime:
            form.OnValidateAll =
                TValidateAllEvent(&Validators, &TValidators::ValidateMinMaxTimeForm);
            break;
        case TTextFormat::tfDateTime:
            form.OnValidateAll =
                TValidateAllEvent(&Validators, &TValidators::ValidateMinMaxDateTimeForm);
            break;
        default:
            form.ValidateType = TValidateType::vtFloat;
            form.ValidateType2 = TValidateType::vtFloat;
            form.OnValidateAll = TValidateAllEvent(&Validators, &TValidators::ValidateMaxMinForm);
            break;
        }
    }
};

} // namespace

struct TCustomScaleTable
{
    using S = TCustomScale;
    static constexpr TPublishedProperty Properties[] = {
        PublishedProperty<&S::MinVal, &S::SetMinVal>("MinVal", TypeInfoDouble),
        PublishedProperty<&S::MaxVal, &S::SetMaxVal>("MaxVal", TypeInfoDouble),
        PublishedProperty<&S::Unit_, &S::SetUnit>("Unit_", TypeInfoWideString),
        PublishedProperty<&S::SigFigures, &S::SetSigFigures>("SigFigures", TypeInfoByte),
        PublishedProperty<&S::AxisType, &S::SetAxisType>("AxisType", TypeInfoAxisType),
        PublishedProperty<&S::BeginSpace, &S::SetBeginSpace>("BeginSpace", TypeInfoInteger),
        PublishedProperty<&S::EndSpace, &S::SetEndSpace>("EndSpace", TypeInfoInteger),
        PublishedProperty<&S::ShowBars, &S::SetShowBars>("ShowBars", TypeInfoBoolean),
    };
};

constinit const TPublishedClass TCustomScale::Published{
    &TCustomMinMax::Published, TCustomScaleTable::Properties, {}};

// The repeating timer of the blinking background.
class TCustomScale::TBlinkTimer final : public TMessageTarget
{
public:
    // Ticking starts with construction, so the scale turns blinking on by creating this object and
    // off by resetting its pointer.
    TBlinkTimer(TMessageLoop &loop, TCustomScale &scale)
        : TMessageTarget(loop)
        , FScale(scale)
    {
        loop.StartTimer(*this, BlinkIntervalMs, TTimerKind::Repeating);
    }

    void HandleMessage(TMessage &message) override
    {
        if (message.Msg == WM_TIMER) {
            FScale.BlinkTick();
        }
    }

private:
    // The scale owns the timer and resets it early in its destructor, so the reference stays valid
    // as long as the timer lives.
    TCustomScale &FScale;
};

TCustomScale::TCustomScale(QWidget *parent)
    : TCustomMinMax(parent)
    , FSettings(std::make_unique<TScaleSettings>(this))
    , FBlinkColor(ScaleColor(0x0000FF, 0.5))
    , FUnit_(GlobalUnitText(JXID_UnitVolt))
    , FMeasureImage(1, 1, QImage::Format_RGB32)
{
    // Bounds outside 0 to 1 have to be possible here: with clipping on, a range such as -3 to 1,
    // which moves the data to one end, would be cut to 0 to 1.
    SetClip(false);
    resize(30, 30);
    // The qualified name states what holds in a constructor anyway: a descendant's version is not
    // reached from here.
    TCustomScale::CreateActions();
}

TCustomScale::~TCustomScale()
{
    // Set first, so that a change made by an OnDestroy handler no longer measures or resizes. The
    // blink timer goes before the settings because its tick writes into them, and OnDestroy still
    // finds the settings in place.
    FDestroying = true;
    FBlinkTimer.reset();
    if (OnDestroy) {
        OnDestroy(this);
    }
    FSettings.reset();
}

void TCustomScale::SetSettings(const TScaleSettings &value)
{
    FSettings->Assign(value);
}

// A snapshot for the conversion functions. Each conversion takes a new one, so it sees the current
// bounds and axis type.
TScaleValueRange TCustomScale::ValueRange() const
{
    return {FMinVal, FMaxVal, GetLnMinVal(), Bounds(), FAxisType};
}

void TCustomScale::SetMinMaxVal(double rMinVal, double rMaxVal)
{
    // The negated comparison also refuses NaN, for which every ordering test is false. Equal or
    // reversed values such as (5, 5) or (7, 3) and infinities are refused too, and the old range
    // stays.
    if (!(rMinVal < rMaxVal) || !std::isfinite(rMinVal) || !std::isfinite(rMaxVal)) {
        return;
    }
    if (rMinVal == FMinVal && rMaxVal == FMaxVal) {
        return;
    }
    // The relative bounds are left alone, so the visible values move with the range: on a linear
    // axis with bounds 0 to 0.5, going from 0..10 to 0..20 changes the view from 0..5 to 0..10.
    FMinVal = rMinVal;
    FMaxVal = rMaxVal;
    // The format is settled before Change, so the labels are measured with it. Writing the field
    // directly instead of calling SetTextFormat keeps this to a single Change.
    const TRangeFormat format =
        FormatForRange(FMinVal, FMaxVal, FSigFigures, FTextFormat, FBeforeDot);
    FTextFormat = format.Format;
    FBeforeDot = format.BeforeDot;
    Change();
}

void TCustomScale::SetMinMaxVisible(double dMin, double dMax)
{
    // Values become relative bounds: on a linear scale of 0 to 200, showing 50 to 100 gives 0.25
    // to 0.5. Without a result the visible range stays as it is.
    if (const auto bounds = RelativeRangeOf(ValueRange(), dMin, dMax)) {
        SetMinMax(*bounds);
    }
}

double TCustomScale::MinVisible() const
{
    return ValueAtRelative(ValueRange(), Bounds().rLow);
}

double TCustomScale::MaxVisible() const
{
    return ValueAtRelative(ValueRange(), Bounds().rHigh);
}

double TCustomScale::ValueAtPos(double dPosition) const
{
    return ValueAtVisible(ValueRange(), dPosition);
}

double TCustomScale::ScaleValueUncertainty() const
{
    return ValueUncertainty(MinVisible(), MaxVisible(), UsableLength());
}

// Takes the distance between the first two grid lines only; on a logarithmic axis the other
// distances differ. It answers 0 when there are fewer than two lines or the step is not finite, so
// callers have to expect 0.
double TCustomScale::GridValueStep() const
{
    if (FGridPos == nullptr || FGridPos->size() < 2) {
        return 0;
    }
    const double step = std::fabs(ValueAtPos((*FGridPos)[1]) - ValueAtPos((*FGridPos)[0]));
    return std::isfinite(step) ? step : 0;
}

void TCustomScale::SetUnit(const WideString &value)
{
    // DifferentUnit decides, not a plain comparison of texts. UnitChanged runs before Change, so
    // what it adjusts is already in place when the labels are measured.
    if (!DifferentUnit(value, FUnit_)) {
        return;
    }
    FUnit_ = value;
    UnitChanged();
    Change();
    Invalidate();
}

void TCustomScale::SetShowUnit(bool value)
{
    if (Replace(FShowUnit, value)) {
        LabelsChanged();
    }
}

void TCustomScale::SetSigFigures(std::uint8_t value)
{
    if (Replace(FSigFigures, value)) {
        LabelsChanged();
    }
}

void TCustomScale::SetTextFormat(TTextFormat value)
{
    if (!Replace(FTextFormat, value)) {
        return;
    }
    TextFormatChanged();
    Change();
}

// Equal relative bounds mean different values on the two axis types, so a zoomed scale notes its
// visible values under the old type and restores them under the new one. A linear scale of 0 to
// 100 with bounds 0.5 to 1 shows 50 to 100, and its bounds are computed anew to show 50 to 100
// again. Bounds that cover the whole range, such as 0 to 1 or -1 to 2, are kept as they are.
void TCustomScale::SetAxisType(TAxisType value)
{
    if (value == FAxisType) {
        return;
    }
    const bool zoomed = Bounds().rLow > 0 || Bounds().rHigh < 1;
    const double minVisible = zoomed ? MinVisible() : 0;
    const double maxVisible = zoomed ? MaxVisible() : 0;
    FAxisType = value;
    Change();
    AxisTypeChanged();
    if (zoomed) {
        SetMinMaxVisible(minVisible, maxVisible);
    }
}

void TCustomScale::SetBeginSpace(std::int32_t value)
{
    if (value != FBeginSpace) {
        SetSpaces(value, FEndSpace);
    }
}

void TCustomScale::SetEndSpace(std::int32_t value)
{
    if (value != FEndSpace) {
        SetSpaces(FBeginSpace, value);
    }
}

void TCustomScale::SetSpaces(std::int32_t nBeginSpace, std::int32_t nEndSpace)
{
    nBeginSpace -= BorderWidth();
    nEndSpace -= BorderWidth();
    // Both replacements run before the test, because || would skip the second one whenever the
    // first value had changed.
    const bool beginChanged = Replace(FBeginSpace, nBeginSpace);
    const bool endChanged = Replace(FEndSpace, nEndSpace);
    if ((beginChanged || endChanged) && HandleAllocated()) {
        // The usable length changed, and with it the labels' precision and so their width.
        TCanvas &canvas = MeasureCanvas();
        CalcLabelPositions(canvas, UsableLength());
        FitThicknessToLabels(canvas);
        SpacesChanged();
    }
}

void TCustomScale::SetShowBars(bool value)
{
    if (!Replace(FShowBars, value)) {
        return;
    }
    if (HandleAllocated()) {
        Invalidate();
    }
}

void TCustomScale::SetEmpty(bool value)
{
    if (Replace(FEmpty, value)) {
        Invalidate();
    }
}

void TCustomScale::SetRangeFixed(bool value)
{
    // The check mark is set from the field here, so it follows a change by loading or by the
    // dialog as well as one by the menu.
    FRangeFixed = value;
    actRangeFixed->setChecked(value);
}

// The colour is also remembered as the normal one, so a blinking scale alternates with the new
// colour and returns to it when blinking ends.
void TCustomScale::SetColor(TColor value)
{
    TPaintedControl::SetColor(value);
    FNormalColor = value;
    FSettings->SetBackGndColor(value);
}

// Admits only menus, actions and timers, which take no room on the scale. Anything else, null
// included, throws before the parent is set, so a refused component keeps its old parent. An
// accepted one is deleted with the scale.
void TCustomScale::InsertComponent(QObject *component)
{
    if (qobject_cast<QMenu *>(component) == nullptr && qobject_cast<QAction *>(component) == nullptr
        && qobject_cast<QTimer *>(component) == nullptr) {
        throw EComponentError("Control on TScale is not allowed");
    }
    component->setParent(this);
}

void TCustomScale::SetOnGetAngleAt(TGetAngleAt value)
{
    FOnGetAngleAt = value;
}

void TCustomScale::AxisTypeChanged()
{
    if (OnAxisTypeChanged) {
        OnAxisTypeChanged(this);
    }
}

void TCustomScale::TextFormatChanged() {}

double TCustomScale::GetLnMinVal() const
{
    return DefaultLnMinVal(FMinVal);
}

void TCustomScale::SetBlinking(bool value)
{
    if (!Replace(FBlinking, value)) {
        return;
    }
    // The current background is taken from the settings, since it can have been set there without
    // SetColor. FBlinkOn starts false, so the first tick shows the blink colour; switching off
    // restores the normal colour whichever phase was showing.
    if (value) {
        FNormalColor = FSettings->BackGndColor();
        FBlinkOn = false;
        FBlinkTimer = std::make_unique<TBlinkTimer>(CurrentMessageLoop(), *this);
    } else {
        FBlinkTimer.reset();
        FBlinkOn = false;
        FSettings->SetBackGndColor(FNormalColor);
    }
}

// Each tick swaps the colour, so at 500 ms per tick a full cycle takes one second.
void TCustomScale::BlinkTick()
{
    FBlinkOn = !FBlinkOn;
    FSettings->SetBackGndColor(FBlinkOn ? FBlinkColor : FNormalColor);
}

WideString TCustomScale::GetUnit() const
{
    return FUnit_;
}

void TCustomScale::UnitChanged() {}

bool TCustomScale::GetEmpty() const
{
    return FEmpty;
}

void TCustomScale::SizeChanged()
{
    if (OnSizeChanged) {
        OnSizeChanged(this);
    }
}

void TCustomScale::SpacesChanged() {}

// Only the unit counts; value ranges and axis types may differ. Null is refused.
bool TCustomScale::AcceptsScale(TCustomScale *scale)
{
    return scale != nullptr && SameUnit(GetUnit(), scale->GetUnit());
}

void TCustomScale::ParentChanged()
{
    if (!HandleAllocated()) {
        return;
    }
    // The draw area is brought up to date before the thickness is compared. Here the thickness is
    // set exactly, without the slack that FitThicknessToLabels allows.
    UpdateDrawArea();
    const std::int32_t s = RequiredSize(MeasureCanvas());
    if (Thickness() != s) {
        SetThickness(s);
    } else {
        Invalidate();
    }
}

// Along the axis the area follows the client rectangle, but across it the required size replaces
// the client's. The area can therefore be thicker or thinner than the control until the thickness
// is fitted.
void TCustomScale::UpdateDrawArea()
{
    FDrawArea = ClientRect();
    (FOrientation == TObjectOrientation::ooVertical ? FDrawArea.Right : FDrawArea.Bottom) =
        CalcRequiredSize(MeasureCanvas());
}

void TCustomScale::CreateActions()
{
    const auto caption = [](std::uint32_t id) { return UITexts.GetItem(id); };
    acSetMinMax = CreateAction(*this,
                               caption(JXID_VisibleRange) + u"...",
                               QStringLiteral("Range"),
                               [this](TJXAction &) { EditVisibleRange(); });
    acSetMinMaxVal = CreateAction(*this,
                                  caption(JXID_ValueRange) + u"...",
                                  QStringLiteral("Range"),
                                  [this](TJXAction &) { EditValueRange(); });
    actRangeFixed = CreateAction(*this, caption(JXID_RangeFixed), QString(), [this](TJXAction &) {
        SetRangeFixed(!FRangeFixed);
    });
    // Qt flips the mark of a checkable action by itself on a click. SetRangeFixed then sets it
    // from the field, so the two agree.
    actRangeFixed->setCheckable(true);
}

// Builds the menu once; later calls return at once. InsertComponent makes the scale its Qt parent,
// and the items belong to the menu, so all of it goes with the scale. OnPopupMenu is assigned
// here, replacing a handler set earlier.
void TCustomScale::BuildPopupMenu()
{
    if (FPopupMenu != nullptr) {
        return;
    }
    FPopupMenu = new QMenu;
    InsertComponent(FPopupMenu);
    for (QAction *action : {static_cast<QAction *>(acSetMinMax),
                            static_cast<QAction *>(acSetMinMaxVal),
                            static_cast<QAction *>(actRangeFixed)}) {
        TActionMenuItem *item = NewActionMenuItem(action);
        item->setParent(FPopupMenu);
        FPopupMenu->addAction(item);
    }
    OnPopupMenu = [this](TPoint pos) {
        FPopupMenu->popup(mapToGlobal(QPoint(pos.X + BorderWidth(), pos.Y + BorderWidth())));
        return true;
    };
}

std::int32_t TCustomScale::RequiredSize(TCanvas &canvas)
{
    return CalcRequiredSize(canvas);
}

void TCustomScale::UpdateRange() {}

// The handlers run first, so the labels are measured after whatever the handlers have changed.
void TCustomScale::Change()
{
    TCustomMinMax::Change();
    LabelsChanged();
}

void TCustomScale::LabelsChanged()
{
    if (FDestroying || !HandleAllocated()) {
        return;
    }
    TCanvas &canvas = MeasureCanvas();
    // Positions come before the thickness, because the chosen precision decides how wide the label
    // texts are.
    CalcLabelPositions(canvas, UsableLength());
    FitThicknessToLabels(canvas);
}

void TCustomScale::FitThicknessToLabels(TCanvas &canvas)
{
    if (FDestroying) {
        return;
    }
    const bool vertical = FOrientation == TObjectOrientation::ooVertical;
    const std::int32_t drawn =
        vertical ? FDrawArea.Right - FDrawArea.Left + 1 : FDrawArea.Bottom - FDrawArea.Top + 1;
    // The draw area is renewed here only when it has become too small; surplus room is left.
    if (drawn < CalcRequiredSize(canvas)) {
        UpdateDrawArea();
    }
    const std::int32_t s = RequiredSize(canvas);
    // Up to 5 pixels of surplus are tolerated, so small changes in label width do not resize the
    // control each time. With s = 40, a thickness of 40 to 45 stays and is only repainted, while
    // 39 or 46 becomes 40.
    if (Thickness() < s || Thickness() > s + 5) {
        SetThickness(s);
    } else {
        Invalidate();
    }
}

std::int32_t
TCustomScale::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    const std::int32_t result = TCustomMinMax::LoadFromIFFStream(iff, chunk, options);
    const TScaleFields fields = ReadScaleFields(iff, chunk);
    // A value range or axis type absent from the chunk leaves the present one untouched, whereas
    // the fixed flag is set in either case.
    if (fields.ValueRange) {
        SetMinMaxVal(fields.ValueRange->rLow, fields.ValueRange->rHigh);
    }
    SetRangeFixed(fields.RangeFixed);
    if (fields.AxisType) {
        SetAxisType(*fields.AxisType);
        // The stored range belongs to the stored axis type; switching the type while zoomed
        // kept the values of the linear axis instead.
        SetMinMax(ReadVisibleRange(iff, chunk));
    }
    return result;
}

std::int32_t TCustomScale::SaveToIFFStream(TIFFStream *iff,
                                           PChunkItem &chunk,
                                           bool &bParentChunk,
                                           std::uint32_t options)
{
    // The group has to be opened first: the base writes the visible range only while bParentChunk
    // is clear, and the scale's fields then go into the same chunk.
    OpenOwnGroup(iff, chunk, bParentChunk, ScaleGroupTypeID);
    const std::int32_t result = TCustomMinMax::SaveToIFFStream(iff, chunk, bParentChunk, options);
    WriteScaleFields(iff, chunk, {FMinVal, FMaxVal}, FRangeFixed, FAxisType);
    return result;
}

// Shows the two values in the scale's text format and reads them back. newMin and newMax are
// meaningful only when the answer is true; cancelling or an unreadable text gives false.
bool TCustomScale::RunRangeDialog(TEditFormDbl &form,
                                  std::uint32_t captionID,
                                  double minValue,
                                  double maxValue,
                                  double &newMin,
                                  double &newMax)
{
    TTextFormat format = FTextFormat;
    // A date needs a base moment. Without one the values are shown and read as durations.
    if (format == TTextFormat::tfDateTime && FDateTime <= 0) {
        format = TTextFormat::tfTime;
    }
    const TRangeTexts texts{format, FDateTime, ScaleValueUncertainty(), FBeforeDot};
    form.Caption = UITexts.GetItem(captionID);
    // A vertical scale lists the maximum first, as it stands on the screen.
    const bool maxFirst = FOrientation == TObjectOrientation::ooVertical;
    form.SetLabelText(0, UITexts.GetItem(maxFirst ? JXID_Maximum : JXID_Minimum) + u":");
    form.SetLabelText(1, UITexts.GetItem(maxFirst ? JXID_Minimum : JXID_Maximum) + u":");
    form.EditText = texts.Text(maxFirst ? maxValue : minValue);
    form.EditText2 = texts.Text(maxFirst ? minValue : maxValue);
    texts.Prepare(form);
    if (form.ShowModal() != mrOk) {
        return false;
    }
    try {
        // Both texts are read before either result is written, so a failure leaves the caller's
        // values alone. Sorting makes the order of the fields irrelevant: 10 and 3 give 3 to 10.
        const double a = texts.Value(form.EditText);
        const double b = texts.Value(form.EditText2);
        newMin = std::min(a, b);
        newMax = std::max(a, b);
        return true;
    } catch (const Exception &) {
        // A text that does not read changes nothing.
        return false;
    }
}

void TCustomScale::EditVisibleRange()
{
    TEditFormDbl form;
    double newMin = 0;
    double newMax = 0;
    if (RunRangeDialog(form, JXID_VisibleRange, MinVisible(), MaxVisible(), newMin, newMax)) {
        SetMinMaxVisible(newMin, newMax);
    }
}

void TCustomScale::EditValueRange()
{
    TEditFormDblChk form;
    form.CheckBoxCaption = UITexts.GetItem(JXID_RangeFixed);
    // The box starts ticked, so a range typed by hand becomes fixed unless the user unticks it.
    form.Checked = true;
    double newMin = 0;
    double newMax = 0;
    if (RunRangeDialog(form, JXID_ValueRange, FMinVal, FMaxVal, newMin, newMax)) {
        SetMinMaxVal(newMin, newMax);
        SetRangeFixed(form.Checked);
    }
}

// Having a parent stands for being ready to measure and resize; whether a native window exists is
// not asked.
bool TCustomScale::HandleAllocated() const noexcept
{
    return parentWidget() != nullptr;
}

// The length along the axis less both spaces: a client length of 300 with spaces of 10 and 20
// leaves 270. There is no lower limit, so a very short control can give zero or less.
std::int32_t TCustomScale::UsableLength() const noexcept
{
    const TRect client = ClientRect();
    const std::int32_t length =
        FOrientation == TObjectOrientation::ooVertical ? client.Height() : client.Width();
    return length - FBeginSpace - FEndSpace;
}

std::int32_t TCustomScale::Thickness() const noexcept
{
    return FOrientation == TObjectOrientation::ooVertical ? width() : height();
}

void TCustomScale::SetThickness(std::int32_t value)
{
    if (FOrientation == TObjectOrientation::ooVertical) {
        resize(value, height());
    } else {
        resize(width(), value);
    }
}

void TCustomScale::resizeEvent(QResizeEvent *event)
{
    TCustomMinMax::resizeEvent(event);
    const bool vertical = FOrientation == TObjectOrientation::ooVertical;
    // SizeChanged reports a change of thickness only; a change of length is noted separately
    // below. Both tests need the old sizes, so they come before those are overwritten.
    if ((vertical ? width() : height()) != (vertical ? nOldWidth : nOldHeight)) {
        SizeChanged();
    }
    const bool lengthChanged =
        (vertical ? height() : width()) != (vertical ? nOldHeight : nOldWidth);
    // Stored before the fitting below, which may resize the control and enter this method again.
    // That inner call finds the length unchanged and does not fit a second time.
    nOldWidth = width();
    nOldHeight = height();
    if (FDestroying) {
        return;
    }
    UpdateDrawArea();
    TCanvas &canvas = MeasureCanvas();
    CalcLabelPositions(canvas, UsableLength());
    // A longer or shorter scale labels with a finer or coarser resolution ("-10.0 M" becomes
    // "-10.00 M"): the thickness follows the new texts as it follows a change of range.
    if (lengthChanged && HandleAllocated()) {
        FitThicknessToLabels(canvas);
    }
}

bool TCustomScale::event(QEvent *event)
{
    // The base handles the event first, so the new parent is in place when ParentChanged looks for
    // it.
    const bool result = TCustomMinMax::event(event);
    if (event->type() == QEvent::ParentChange && !FDestroying) {
        ParentChanged();
    }
    return result;
}

// Drawing on a one-pixel image lets texts be measured outside a paint event. The font is copied at
// each call, so a change of Font needs no notice here. The canvas is made on first use and belongs
// to the scale.
TCanvas &TCustomScale::MeasureCanvas()
{
    if (!FMeasureCanvas) {
        FMeasureCanvas = std::make_unique<TCanvas>(FMeasureImage);
    }
    FMeasureCanvas->Font = Font;
    return *FMeasureCanvas;
}

} // namespace kelvara
