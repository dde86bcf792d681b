/*
 * Ties a source list, a time-out editor and two sub-panels to one instrument trigger, showing
 * either the chosen input's properties or the panel with all inputs. SetInstrumentTrigger binds
 * and fills the controls; user edits then go to FSettings or through the inputs' binder, and
 * change reports bring the controls back in line. The list order is a contract between the
 * methods: no source, then the inputs, then the entry for multiple sources, so input i sits at
 * item i + 1. FForceSourceMultiple remembers that last entry, and FSourceChanging mutes input
 * reports while the frame itself writes the source.
 */
#include "ui/instrument/TTriggerSystemConnectedFrame.h"

#include "common/TextTable.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/instrument/TTriggerInputConnectedFrame.h"
#include "ui/instrument/TTriggerInputFrame.h"
#include "ui/instrument/TTriggerPropertiesFrameConnected.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/TriggerInputRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::int32_t TopHeight = 30;
constexpr std::int32_t MinWidth = 350;
constexpr std::int32_t StepButtonSize = 21;
constexpr std::int32_t HelpSource = 702;
constexpr std::int32_t HelpTimeOut = 705;

bool Has(const TSettingMask &mask, int bit) noexcept
{
    return mask.Contains(static_cast<TSettingIndex>(bit));
}

// Centres the widget in the top strip: a button 21 high starts at (30 - 21) / 2 = 4.
void Place(QWidget *widget, int left, int width, int height)
{
    widget->setGeometry(left, (TopHeight - height) / 2, width, height);
}

} // namespace

TTriggerSystemConnectedFrame::TTriggerSystemConnectedFrame(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TriggerSystemConnectedFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTop = new QWidget(this);
    FTop->setFixedHeight(TopHeight);
    FTop->setMinimumWidth(MinWidth);
    layout->addWidget(FTop);
    FSourceLabel = new QLabel(UIText(0x10003D), FTop);
    FSource = new QComboBox(FTop);
    FSource->setProperty("helpContext", HelpSource);
    FTimeOutLabel = new QLabel(UIText(JXID_TimeOutLabel), FTop);
    FTimeOut = new QLineEdit(QStringLiteral("100 ms"), FTop);
    FDown = new QToolButton(FTop);
    FDown->setArrowType(Qt::DownArrow);
    FUp = new QToolButton(FTop);
    FUp->setArrowType(Qt::UpArrow);
    FInfinite = new QCheckBox(UIText(JXID_Infinite), FTop);
    for (QWidget *widget : {static_cast<QWidget *>(FTimeOut),
                            static_cast<QWidget *>(FDown),
                            static_cast<QWidget *>(FUp),
                            static_cast<QWidget *>(FInfinite)}) {
        widget->setProperty("helpContext", HelpTimeOut);
    }

    FMain = new QWidget(this);
    FMain->setMinimumWidth(MinWidth);
    layout->addWidget(FMain, 1);
    auto *mainLayout = new QVBoxLayout(FMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    FInputs = new TTriggerInputConnectedFrame(FMain);
    FProperties = new TTriggerPropertiesFrameConnected(FMain);
    mainLayout->addWidget(FInputs);
    mainLayout->addWidget(FProperties);
    // Both panels start hidden; ApplySelection at the end of the constructor decides which one
    // shows, if either.
    FInputs->hide();
    FProperties->hide();

    // While ChooseSource rewrites the inputs, their reports are ignored, since a selection taken
    // from a half-changed set would jump about.
    FInputs->OnInputChanged = [this](std::int32_t) {
        if (!FSourceChanging) {
            SelectSourceFromInputs();
        }
    };
    // The frame lets go of the trigger before it passes the news on, so the listener finds it
    // already unbound.
    FInputs->OnTriggerHiding = [this] {
        Unbind();
        if (OnTriggerHiding) {
            OnTriggerHiding();
        }
    };
    // activated comes from a choice by the user and not from setCurrentIndex, so the selections
    // made by this class do not return to ChooseSource.
    connect(FSource, &QComboBox::activated, this, [this](int item) { ChooseSource(item); });
    connect(FDown, &QToolButton::clicked, this, [this] {
        if (FSettings) {
            WriteTimeOut(TimeOutStepDown(NextTimeOut()));
        }
    });
    connect(FUp, &QToolButton::clicked, this, [this] {
        if (FSettings) {
            // No value means there is no further step up, and the time-out stays.
            if (const std::optional<double> up = TimeOutStepUp(NextTimeOut())) {
                WriteTimeOut(*up);
            }
        }
    });
    // clicked is likewise not sent by setChecked, so UpdateTimeOutControls can tick the box
    // without writing a time-out.
    connect(FInfinite, &QCheckBox::clicked, this, [this](bool checked) {
        if (!FSettings) {
            return;
        }
        // A negative time-out stands for infinite. Unticking takes the time from the edit field,
        // but only while the setting is still negative.
        if (checked) {
            WriteTimeOut(-1);
        } else if (NextTimeOut() < 0) {
            ApplyTimeOutEdit();
        }
    });
    FTimeOut->installEventFilter(this);
    LayoutTop();
    ApplySelection();
}

TTriggerSystemConnectedFrame::~TTriggerSystemConnectedFrame()
{
    // The child frames are destroyed after this body, so their callbacks are cleared first;
    // otherwise the calls below could run them on a frame that is being taken apart.
    FInputs->OnInputChanged = nullptr;
    FInputs->OnTriggerHiding = nullptr;
    // A loss of focus during destruction must no longer write a time-out.
    FTimeOut->removeEventFilter(this);
    Unbind();
    FInputs->SetInstrumentTrigger(nullptr);
}

// Leaves FInputs alone; SetInstrumentTrigger and the destructor hand it its new value themselves.
void TTriggerSystemConnectedFrame::Unbind()
{
    if (FSettings) {
        FSettings->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TTriggerSystemConnectedFrame::TimeOutSettingsChanged));
    }
    FSettings = nullptr;
    FInstrumentTrigger = nullptr;
    FProperties->SetTrigger(nullptr);
}

void TTriggerSystemConnectedFrame::SetInstrumentTrigger(IInstrumentTrigger *value)
{
    // Goes first, because FillSources and SelectSourceFromInputs read the input collection of this
    // frame.
    FInputs->SetInstrumentTrigger(value);
    // The same trigger again keeps the list and the user's choice of view.
    if (value == FInstrumentTrigger.Get()) {
        return;
    }
    Unbind();
    FInstrumentTrigger = TComPtr<IInstrumentTrigger>(value);
    if (FInstrumentTrigger) {
        FSettings = FInstrumentTrigger->GetNextTriggerSettings();
    }
    if (FSettings) {
        FSettings->AddChangeHandler(
            TSettingsChangeHandler(this, &TTriggerSystemConnectedFrame::TimeOutSettingsChanged));
        // The handler reports later changes only, so the first state is taken by a call with the
        // full mask.
        TimeOutSettingsChanged(FSettings.Get(), TSettingMask::All());
    }
    // The list is filled before LayoutTop, which uses its new width, and before the selection,
    // which needs its items.
    FillSources();
    LayoutTop();
    SelectSourceFromInputs();
    UpdateTimeOutControls();
    // A list that came up on the last entry keeps it as if the user had chosen it, until
    // ChooseSource records another choice.
    FForceSourceMultiple = Multiple();
}

void TTriggerSystemConnectedFrame::FillSources()
{
    FSource->clear();
    FSource->addItem(UIText(JXID_NoSource));
    const TInputCollection &inputs = FInputs->TriggerInputFrame().Inputs();
    for (std::int32_t i = 0; i < inputs.Count(); ++i) {
        FSource->addItem(ToQString(inputs.GetItem(i).Name));
    }
    // This entry must stay last, as Multiple() knows it by its position. With 4 inputs, item 0 is
    // no source, 1 to 4 are the inputs and 5 is this one.
    FSource->addItem(UIText(0x100315));
    FSource->setMaxVisibleItems(FSource->count());
    const QFontMetrics metrics(FSource->font());
    int widest = 0;
    for (int i = 0; i < FSource->count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(FSource->itemText(i)));
    }
    // The widest text sets the width, with 30 pixels more for what the box needs around it.
    FSource->setFixedWidth(widest + 30);
}

// Places the controls from left to right, with left as the running edge. Labels take the width of
// their texts, so long texts can push the minimum beyond MinWidth.
void TTriggerSystemConnectedFrame::LayoutTop()
{
    const auto width = [](QWidget *widget) { return widget->sizeHint().width(); };
    int left = 5;
    Place(FSourceLabel, left, width(FSourceLabel), FSourceLabel->sizeHint().height());
    left += FSourceLabel->width() + 10;
    Place(FSource, left, FSource->width(), FSource->sizeHint().height());
    left += FSource->width() + 20;
    Place(FTimeOutLabel, left, width(FTimeOutLabel), FTimeOutLabel->sizeHint().height());
    left += FTimeOutLabel->width() + 5;
    Place(FTimeOut, left, 66, FTimeOut->sizeHint().height());
    left += 66 + 2;
    Place(FDown, left, StepButtonSize, StepButtonSize);
    left += StepButtonSize;
    Place(FUp, left, StepButtonSize, StepButtonSize);
    left += StepButtonSize + 8;
    Place(FInfinite, left, width(FInfinite), FInfinite->sizeHint().height());
    // right() is the last pixel inside the box, so + 1 gives its edge and 5 the margin: a right of
    // 399 makes a minimum of 405.
    const int minimum = std::max(MinWidth, FInfinite->geometry().right() + 1 + 5);
    FTop->setMinimumWidth(minimum);
    setMinimumWidth(minimum);
}

// The count test matters while the list is empty, as in the constructor: the current index is then
// -1 and would equal count - 1.
bool TTriggerSystemConnectedFrame::Multiple() const
{
    return FSource->count() > 0 && FSource->currentIndex() == FSource->count() - 1;
}

void TTriggerSystemConnectedFrame::SelectSourceFromInputs()
{
    const TInputCollection &inputs = FInputs->TriggerInputFrame().Inputs();
    std::vector<bool> used;
    for (std::int32_t i = 0; i < inputs.Count(); ++i) {
        used.push_back(inputs.GetItem(i).Used());
    }
    FSource->setCurrentIndex(TriggerSourceItem(FForceSourceMultiple, used));
    // setCurrentIndex does not send activated, so the panels have to be switched by hand.
    ApplySelection();
}

void TTriggerSystemConnectedFrame::ApplySelection()
{
    const bool multiple = Multiple();
    for (QWidget *widget : {static_cast<QWidget *>(FTimeOutLabel),
                            static_cast<QWidget *>(FTimeOut),
                            static_cast<QWidget *>(FDown),
                            static_cast<QWidget *>(FUp),
                            static_cast<QWidget *>(FInfinite)}) {
        widget->setVisible(!multiple);
    }
    UpdateTimeOutControls();
    const int item = FSource->currentIndex();
    // Item 0 is no source and -1 an empty list; neither has an input whose properties could be
    // shown.
    if (item <= 0 || multiple) {
        FProperties->SetTrigger(nullptr);
    } else {
        FProperties->SetTrigger(FInputs->Binder().InputTrigger(item - 1).Get());
    }
    // Goes by the trigger actually set, so an input that yields none leaves the panel hidden.
    FProperties->setVisible(FProperties->Trigger() != nullptr);
    FInputs->setVisible(multiple);
}

void TTriggerSystemConnectedFrame::ChooseSource(std::int32_t item)
{
    if (item < 0 || item >= FSource->count()) {
        return;
    }
    FForceSourceMultiple = item == FSource->count() - 1;
    // Choosing the last entry writes nothing to the trigger and just switches the view.
    if (!FForceSourceMultiple && FInstrumentTrigger) {
        FSourceChanging = true;
        try {
            // Item 0 passes -1 here, for no input at all.
            FInputs->Binder().ChooseSingleSource(item - 1);
        } catch (...) {
            // The flag must be cleared on a failure too, or the frame would ignore input changes
            // from then on.
            FSourceChanging = false;
            throw;
        }
        FSourceChanging = false;
    }
    FSource->setCurrentIndex(item);
    ApplySelection();
}

double TTriggerSystemConnectedFrame::NextTimeOut() const
{
    return FSettings ? FSettings->GetTimeOut() : 0;
}

void TTriggerSystemConnectedFrame::UpdateTimeOutControls()
{
    const TTimeOutControls controls =
        TimeOutControls(FSettings != nullptr, NextTimeOut(), FSource->currentIndex() > 0);
    FTimeOut->setEnabled(controls.EditEnabled);
    FDown->setEnabled(controls.DownEnabled);
    FUp->setEnabled(controls.UpEnabled);
    FInfinite->setEnabled(controls.InfiniteEnabled);
    FInfinite->setChecked(controls.InfiniteChecked);
    // Without a text the field keeps what it holds.
    if (controls.Text) {
        FTimeOut->setText(ToQString(*controls.Text));
    }
}

void TTriggerSystemConnectedFrame::TimeOutSettingsChanged(IInterface * /*sender*/,
                                                          TSettingMask settings)
{
    if (!FSettings || (!Has(settings, 1) && !Has(settings, 5))) {
        return;
    }
    // Whether the source can be set is read again only with bit 1 in the mask; bit 5 alone
    // refreshes just the time-out controls.
    if (Has(settings, 1)) {
        FSource->setEnabled(Has(FSettings->GetSupportsSet(), 6));
    }
    UpdateTimeOutControls();
}

// Any negative value is stored as -1, so -0.5 becomes -1 as well. The controls are then refreshed
// from the settings, so they show what was really stored.
void TTriggerSystemConnectedFrame::WriteTimeOut(double value)
{
    if (FSettings) {
        FSettings->SetTimeOut(value < 0 ? -1 : value);
        UpdateTimeOutControls();
    }
}

// Text that cannot be read as a time writes nothing and stays in the field.
void TTriggerSystemConnectedFrame::ApplyTimeOutEdit()
{
    QString text = FTimeOut->text();
    if (const std::optional<double> value = ReadTriggerSeconds(FromQString(text))) {
        WriteTimeOut(*value);
    }
}

bool TTriggerSystemConnectedFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTimeOut) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ApplyTimeOutEdit();
                // Enter ends here, so it does not also press the default button of a surrounding
                // dialog.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && FTimeOut->isEnabled()) {
            // Disabling the field while it has the focus also makes it lose the focus; the
            // isEnabled test keeps that from writing the old text over a time-out just set to
            // infinite.
            ApplyTimeOutEdit();
        }
    }
    return QFrame::eventFilter(watched, event);
}

std::int32_t TTriggerSystemConnectedFrame::HelpContext() const
{
    // isHidden asks for the panel's own state, so the answer holds even while the window is not on
    // screen. ApplySelection shows at most one of the two panels.
    if (!FProperties->isHidden()) {
        return FProperties->HelpContext();
    }
    if (!FInputs->isHidden()) {
        return FInputs->TriggerInputFrame().property("helpContext").toInt();
    }
    return 0;
}

} // namespace kelvara
