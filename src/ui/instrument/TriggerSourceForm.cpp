/*
 * Lets the user choose a trigger's OR and AND sources in a modal window. CreateTriggerSourceForm
 * checks that the trigger can take such masks, reads the current ones and hands them to the
 * window, whose OK button writes the new masks to the next settings. ShowTriggerSourceDialog keeps
 * a TTriggerWatch beside the window while it is shown, so that a trigger that goes away ends the
 * window as if it had been cancelled.
 */
#include "ui/instrument/TriggerSourceForm.h"

#include "common/TextTable.h"
#include "foundation/IJXObject.h"
#include "foundation/TObjectRef.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/Exception.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/instrument/TMaskSelector.h"
#include "ui/instrument/TPortPanel.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <optional>

namespace kelvara {

namespace {

namespace trg = instrument_trigger_index;

constexpr std::uint32_t JXID_TriggerSources = 0x10008C;
constexpr int SourceFormBottomHeight = 35;
constexpr int ButtonGap = 5;
// Bits 0x40 (OR mask) and 0x80 (AND mask) together; one of them is enough for the window to open.
constexpr std::uint64_t SourceMasksWritable = 0xC0;

// Keeps a missing selector (no value) apart from a selector with nothing ticked (mask 0).
std::optional<std::int64_t> MaskOf(const TMaskSelector *selector)
{
    return selector ? std::optional<std::int64_t>(selector->Mask()) : std::nullopt;
}

// Answers the trigger's hide notice for the window shown.
class TTriggerWatch
{
public:
    TTriggerWatch(IInterface *trigger, TTriggerSourceForm &form)
        : FForm(form)
    {
        // Set before the object is bound, so a notice finds its handler from the first moment.
        FRef->OnObjectHiding = TNotifyEvent(this, &TTriggerWatch::TriggerSourceObjectHiding);
        try {
            FRef->SetIFace(trigger);
        } catch (const Exception &) {
            // An object without hide points never announces its end.
        }
    }
    ~TTriggerWatch()
    {
        // The handler goes first, so nothing that happens during Free can call back into this
        // watch or its window.
        FRef->OnObjectHiding = TNotifyEvent();
        FRef->Free();
    }
    // A copy would free the same FRef a second time.
    TTriggerWatch(const TTriggerWatch &) = delete;
    TTriggerWatch &operator=(const TTriggerWatch &) = delete;

private:
    void TriggerSourceObjectHiding(TObject *) { FForm.TriggerGone(); }

    TTriggerSourceForm &FForm;
    TObjectRef *FRef = new TObjectRef();
};

} // namespace

TTriggerSourceForm::TTriggerSourceForm(IInterface *trigger,
                                       std::int64_t sources,
                                       std::int64_t sourceOR,
                                       std::int64_t sourceAND,
                                       std::uint32_t options,
                                       const QString &caption,
                                       int width,
                                       int height)
    : FTrigger(trigger)
{
    setObjectName(QStringLiteral("TriggerSourceForm"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    FPortPanel = new TPortPanel(this, sources, sourceOR, sourceAND, options);
    FOkButton = new QPushButton(UIText(JXID_OK), this);
    FOkButton->setDefault(true);
    FCancelButton = new QPushButton(UIText(JXID_Cancel), this);
    connect(FOkButton, &QPushButton::clicked, this, [this] { TriggerSourceOkClick(); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FOkButton->adjustSize();
    FCancelButton->adjustSize();

    // From the given size the window grows or shrinks to what the selectors need, at least
    // the width of the two buttons, plus the button panel.
    resize(width, height);
    // The 20 pixels cover the gap of 5 on either side of the middle and a margin of 5 at each
    // edge. Two buttons 75 wide need 170: OK runs from 5 to 80, Cancel from 90 to 165.
    const int buttons = FOkButton->width() + FCancelButton->width() + 20;
    const int clientWidth = std::max(FPortPanel->RequiredWidth(), buttons);
    const int clientHeight = FPortPanel->RequiredHeight() + SourceFormBottomHeight;
    setFixedSize(clientWidth, clientHeight);
    FPortPanel->setGeometry(0, 0, clientWidth, clientHeight - SourceFormBottomHeight);
    // Centres the buttons in the bottom panel: a button 25 high starts 5 pixels below the panel's
    // top.
    const int buttonTop =
        clientHeight - SourceFormBottomHeight + (SourceFormBottomHeight - FOkButton->height()) / 2;
    FOkButton->move(clientWidth / 2 - FOkButton->width() - ButtonGap, buttonTop);
    FCancelButton->move(clientWidth / 2 + ButtonGap, buttonTop);
    // Runs after setFixedSize because rect() must already have the final size.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TTriggerSourceForm::TriggerGone()
{
    // The flag outlasts the done() call, so an OK click still delivered afterwards cancels too
    // instead of writing to the trigger.
    FTriggerGone = true;
    done(mrCancel);
}

void TTriggerSourceForm::TriggerSourceOkClick()
{
    if (FTriggerGone) {
        done(mrCancel);
        return;
    }
    // All masks are taken before the first Put, so nothing set off by writing the OR mask can
    // change the AND mask written after it.
    const TSourceMasks masks = TriggerSourceOkMasks(MaskOf(FPortPanel->OrMask()),
                                                    MaskOf(FPortPanel->AndMask()),
                                                    MaskOf(FPortPanel->LastOrMask()));
    const TComPtr<ITrigger> trigger = Query<ITrigger>(FTrigger.Get());
    if (const TComPtr<ISettings> next = trigger ? trigger->GetNext() : nullptr) {
        (void)next->Put(trg::SourceOR, masks.SourceOR);
        (void)next->Put(trg::SourceAND, masks.SourceAND);
    }
    // The results of Put are dropped, so mrOk says that the user confirmed, not that the trigger
    // accepted the masks.
    done(mrOk);
}

std::unique_ptr<TTriggerSourceForm>
CreateTriggerSourceForm(IInterface *trigger, int width, int height)
{
    const TComPtr<ITrigger> triggerView = Query<ITrigger>(trigger);
    const TComPtr<ISettings> next = triggerView ? triggerView->GetNext() : nullptr;
    if (!next) {
        return nullptr;
    }
    const std::uint64_t writable = next->GetSupportsSet().Bits();
    if ((writable & SourceMasksWritable) == 0) {
        return nullptr;
    }
    // The caption names the instrument; a trigger that is not also one gets no window.
    const TComPtr<IInstrument> instrument = Query<IInstrument>(trigger);
    if (!instrument) {
        return nullptr;
    }
    // Sources that cannot be read count as none, and bits outside TriggerSourceWindowBits are
    // never offered.
    const std::int64_t sources = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(ReadSetting(*next, trg::Sources).value_or(0))
        & TriggerSourceWindowBits);
    const std::optional<std::int64_t> sourceOR = ReadSetting(*next, trg::SourceOR);
    const std::optional<std::int64_t> sourceAND = ReadSetting(*next, trg::SourceAND);
    // Option 1 stands for the OR group, option 2 for the AND group. A group needs a mask that is
    // both writable and readable: with 0xC0 writable but the AND mask unreadable, the options are
    // 1.
    std::uint32_t options = 0;
    if ((writable & 0x40) != 0 && sourceOR) {
        options |= 1;
    }
    if ((writable & 0x80) != 0 && sourceAND) {
        options |= 2;
    }
    const WideString caption = UITexts.GetItem(JXID_TriggerSources) + u" ; "
                               + instrument->GetName(0, TNameFlags::FromBits(3));
    return std::make_unique<TTriggerSourceForm>(trigger,
                                                sources,
                                                sourceOR.value_or(0),
                                                sourceAND.value_or(0),
                                                options,
                                                ToQString(caption),
                                                width,
                                                height);
}

TModalResult ShowTriggerSourceDialog(IInterface *trigger, int width, int height)
{
    const std::unique_ptr<TTriggerSourceForm> form =
        CreateTriggerSourceForm(trigger, width, height);
    if (!form) {
        return mrCancel;
    }
    // Declared after `form` and so destroyed before it; the watch holds a reference to the window
    // and must not outlive it.
    const TTriggerWatch watch(trigger, *form);
    return ModalWindows().ShowModal(*form);
}

} // namespace kelvara
