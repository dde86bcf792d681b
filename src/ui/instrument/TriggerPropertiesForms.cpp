#include "ui/instrument/TriggerPropertiesForms.h"

#include "common/TextTable.h"
#include "foundation/IJXObject.h"
#include "foundation/TCustomObjectAttachment.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/Exception.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TriggerWindowHook.h"
#include "ui/instrument/TTriggerPropertiesFrameConnected.h"
#include "ui/instrument/TTriggerSystemConnectedFrame.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

#include <QEvent>
#include <QRect>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kelvara {

namespace {

void FillClient(QWidget &client, QWidget *content)
{
    auto *layout = new QVBoxLayout(&client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// "Trigger properties" without the dots of the menu command.
WideString CaptionText()
{
    WideString text = UITexts.GetItem(JXID_TriggerProperties);
    while (!text.empty() && (text.back() == u'.' || text.back() == u'\u2026')) {
        text.pop_back();
    }
    return text;
}

WideString NameOf(IInterface *object)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(object);
    return named ? named->GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort})
                 : WideString();
}

bool IsSystem(IInterface *subject)
{
    return Supports<IInstrumentTrigger>(subject) && !Supports<ITriggerInput>(subject);
}

// The object a trigger window belongs to: the trigger itself, also when asked for through
// its instrument or channel.
TComPtr<IInterface> KeyOf(IInterface *subject)
{
    if (const TComPtr<ITriggerInput> input = Query<ITriggerInput>(subject)) {
        return Identity(input.Get());
    }
    if (IsSystem(subject)) {
        return Identity(Query<IInstrumentTrigger>(subject).Get());
    }
    if (const TComPtr<ITrigger> trigger = Query<ITrigger>(subject)) {
        return Identity(trigger.Get());
    }
    return Identity(subject);
}

template <class T>
T *AttachmentOf(IInterface *key, bool create)
{
    try {
        if (create) {
            return TCustomObjectAttachment::GetFor<T>(key);
        }
        T *found = nullptr;
        return TCustomObjectAttachment::TryGetFor(key, found) ? found : nullptr;
    } catch (const Exception &) {
        // An object without hide points gets no attachment.
        return nullptr;
    }
}

// Tells where the watched window stands each time the program hides it (closing it does).
class THideWatch final : public QObject
{
public:
    explicit THideWatch(std::function<void(const QRect &client)> hidden)
        : FHidden(std::move(hidden))
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
            FHidden(static_cast<QWidget *>(watched)->geometry());
        }
        return false;
    }

private:
    std::function<void(const QRect &client)> FHidden;
};

// Where the trigger window of one trigger object stood when it closed last, moved or sized by
// the user or not: the object's next window opens there, as a tool window given a stored place
// opens (TOwnForm). Goes with the trigger object.
class TTriggerWindowPlace final : public TCustomObjectAttachment
{
public:
    using TCustomObjectAttachment::TCustomObjectAttachment;

    // Gives `form`, not shown yet, the client rectangle the last window had when it closed,
    // and from now on keeps the one `form` has when it closes.
    void Follow(QWidget &form)
    {
        if (FClient) {
            form.setGeometry(*FClient);
        }
        FWatch = std::make_unique<THideWatch>([this](const QRect &client) { FClient = client; });
        form.installEventFilter(FWatch.get());
    }

private:
    std::optional<QRect> FClient;
    // Goes with the place: a window still open when its trigger object ends reports to none.
    std::unique_ptr<THideWatch> FWatch;
};

} // namespace

TCustomTriggerForm::TCustomTriggerForm(QWidget *owner)
    : TOwnDialog(owner)
{
    setWindowFlag(Qt::Tool, owner != nullptr);
}

void TCustomTriggerForm::TriggerHiding()
{
    // Inside the trigger's hide notice: close() only hides; the window goes from the loop.
    close();
}

TTriggerSystemForm::TTriggerSystemForm(QWidget *owner)
    : TCustomTriggerForm(owner)
    , FFrame(new TTriggerSystemConnectedFrame(Client()))
{
    setObjectName(QStringLiteral("TriggerSystemForm"));
    setWindowTitle(ToQString(UITexts.GetItem(JXID_Trigger)));
    FillClient(*Client(), FFrame);
    FFrame->OnTriggerHiding = [this] { TriggerHiding(); };
}

std::int32_t TTriggerSystemForm::GetHelpContext() const
{
    return FFrame->HelpContext();
}

TTriggerPropertiesForm::TTriggerPropertiesForm(QWidget *owner)
    : TCustomTriggerForm(owner)
    , FFrame(new TTriggerPropertiesFrameConnected(Client()))
{
    setObjectName(QStringLiteral("TriggerPropertiesForm"));
    FillClient(*Client(), FFrame);
    resize(739, 282 + pnlBottom->height());
    FFrame->OnTriggerHiding = [this] { TriggerHiding(); };
}

std::int32_t TTriggerPropertiesForm::GetHelpContext() const
{
    return FFrame->HelpContext();
}

TCustomTriggerForm *FindTriggerPropertiesForm(IInterface *subject)
{
    if (subject == nullptr) {
        return nullptr;
    }
    const TComPtr<IInterface> key = KeyOf(subject);
    auto *attachment = AttachmentOf<TFormAttachementTriggerProperties>(key.Get(), false);
    auto *form = attachment ? dynamic_cast<TCustomTriggerForm *>(attachment->Form()) : nullptr;
    return form != nullptr && form->isVisible() ? form : nullptr;
}

void ShowTriggerPropertiesForm(IInterface *subject)
{
    if (subject == nullptr) {
        return;
    }
    if (TCustomTriggerForm *open = FindTriggerPropertiesForm(subject)) {
        open->FormToFront();
        return;
    }
    const TComPtr<IInterface> key = KeyOf(subject);
    auto *attachment = AttachmentOf<TFormAttachementTriggerProperties>(key.Get(), true);
    QWidget *owner = TriggerWindowOwner();
    TCustomTriggerForm *form = nullptr;
    if (!IsSystem(subject)) {
        auto *properties = new TTriggerPropertiesForm(owner);
        WideString caption;
        if (const TComPtr<ITriggerInput> input = Query<ITriggerInput>(subject)) {
            caption = NameOf(subject) + u"." + input->GetName();
        } else {
            caption = NameOf(subject);
        }
        properties->setWindowTitle(ToQString(caption + u" - " + CaptionText()));
        properties->TriggerPropertiesFrameConnected().SetTrigger(Query<ITrigger>(subject).Get());
        form = properties;
    } else {
        auto *system = new TTriggerSystemForm(owner);
        const TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(subject);
        system->setWindowTitle(ToQString(NameOf(subject) + u" - " + CaptionText()));
        system->TriggerSystemConnectedFrame().SetInstrumentTrigger(trigger.Get());
        form = system;
    }
    if (attachment != nullptr) {
        attachment->SetForm(form);
    }
    if (auto *place = AttachmentOf<TTriggerWindowPlace>(key.Get(), true)) {
        place->Follow(*form);
    }
    form->show();
}

bool CloseTriggerPropertiesForm(IInterface *subject)
{
    TCustomTriggerForm *form = FindTriggerPropertiesForm(subject);
    if (form == nullptr) {
        return false;
    }
    form->close();
    return true;
}

bool ToggleTriggerPropertiesForm(IInterface *subject)
{
    if (CloseTriggerPropertiesForm(subject)) {
        return false;
    }
    ShowTriggerPropertiesForm(subject);
    return true;
}

} // namespace kelvara
