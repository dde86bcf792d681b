/*
 * Binds toolbar actions to one function generator and keeps them in step with its settings.
 * Binding checks the generator first, then hooks the change event of its current settings and
 * replays all settings once, so the first state and later changes take the same path through
 * GeneratorSettingsChanged. Rule actions get their refusal and state from the generator rules by
 * their kind, while the sweep actions bind to an interface item instead. Creation turns an
 * exception into a log line, so one unsuitable action does not stop the rest.
 */
#include "generator/ui/GeneratorActions.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemNames.h"
#include "generator/ui/GeneratorUITexts_p.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TOwnActionManager.h"

#include <exception>
#include <string>

namespace kelvara {

namespace {


constexpr std::uint32_t JXID_Output = 1048601;
constexpr std::uint32_t JXID_OutputInvert = 1049447;
constexpr std::uint32_t JXID_Start = 1048806;
constexpr std::uint32_t JXID_Stop = 1048807;
constexpr std::uint32_t JXID_SweepLinear = 1049363;
constexpr std::uint32_t JXID_SweepLogarithmic = 1049364;
constexpr std::uint32_t JXID_Help = 1048765;
constexpr std::uint32_t JXID_AlwaysOnTop = 1049014;

// The sweep modes of the "SweepMode" property.
constexpr std::uint32_t SweepLinear = 1;
constexpr std::uint32_t SweepLogarithmic = 2;

// Picture index by signal type ordinal. The order must match the enumeration, as must the names in
// SignalTypeActionClassName: ordinal 2, the square, takes 28.
constexpr std::int32_t SignalTypeImages[GeneratorSignalTypeCount] = {27, 29, 28, 24, 25, 23, 26};

// Filled through the reference that GeneratorActionClasses hands out.
TGeneratorActionClassList GGeneratorActionClasses;

void SetCaption(QAction &action, const WideString &caption)
{
    action.setText(ToQString(caption));
}

// Gives nil for a nil generator or when GetCurrent hands nothing back, so callers test the result
// before they use it.
TComPtr<IFGSettings> CurrentOf(IFunctionGenerator *generator)
{
    TComPtr<IFGSettings> settings;
    if (generator) {
        generator->GetCurrent(settings);
    }
    return settings;
}

void LogActionLeftOut(const TGeneratorActionClass &actionClass, const char *what)
{
    LogLine("devices",
            std::string("generator action ") + actionClass.ClassName + " left out: " + what);
}

void CreateAction(const TGeneratorActionClass &actionClass,
                  TOwnActionManager &list,
                  IFunctionGenerator *generator)
{
    TJXAction *action = nullptr;
    try {
        action = actionClass.Create(&list);
    } catch (const std::exception &e) {
        LogActionLeftOut(actionClass, e.what());
        return;
    }
    // A cross cast: the interface stands beside TJXAction among the bases, so a registered class
    // without it gives nil. Such an action is not listed yet and can simply be deleted.
    auto *bindable = dynamic_cast<ICustomActionGenerator *>(action);
    if (!bindable) {
        delete action;
        LogActionLeftOut(actionClass, "no generator action");
        return;
    }
    try {
        action->setObjectName(QString::fromUtf8(actionClass.ClassName));
        // Binding comes before AddAction, because a generator that lacks the feature raises here.
        // ShortCut is read through the interface, where the action's constructor has put it.
        bindable->SetGenerator(generator);
        list.AddAction(action, bindable->ShortCut);
    } catch (const std::exception &e) {
        // The exception may also come out of AddAction, so the action is taken off the list before
        // it is deleted; the list must not keep a pointer to it.
        list.RemoveAction(action);
        delete action;
        LogActionLeftOut(actionClass, e.what());
    }
}

} // namespace

TCustomActionGenerator::TCustomActionGenerator(QObject *owner)
    : TJXAction(owner)
{
    // The descendants act in Execute itself, so a missing execute event must not grey them out.
    SetDisableIfNoHandler(false);
}

TCustomActionGenerator::~TCustomActionGenerator()
{
    // The settings are counted and can outlive the action. The handler points at this object, so
    // it has to come off before the object is gone.
    if (FGeneratorCurrent) {
        FGeneratorCurrent->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TCustomActionGenerator::CurrentSettingsChanged));
    }
}

void TCustomActionGenerator::SetGenerator(IFunctionGenerator *value)
{
    if (value == FGenerator.Get()) {
        return;
    }
    const TComPtr<IFGSettings> current = CurrentOf(value);
    // The check may raise. It runs before a handler or member is touched, so a refused generator
    // leaves the former binding whole.
    if (current) {
        CheckGenerator(*current);
    }
    // Built from the same object and method as the handler added at the former binding, so it
    // serves both to remove that one and to add the new one.
    const TSettingsChangeHandler handler(this, &TCustomActionGenerator::CurrentSettingsChanged);
    if (FGeneratorCurrent) {
        FGeneratorCurrent->RemoveChangeHandler(handler);
    }
    FGenerator = value;
    FGeneratorCurrent = current;
    if (FGeneratorCurrent) {
        FGeneratorCurrent->AddChangeHandler(handler);
        // Reporting every setting as changed replaces what the former generator left on the
        // action. Binding to nil skips this, so the action keeps its last look.
        GeneratorSettingsChanged(FGeneratorCurrent.Get(), TSettingMask::All());
    }
}

bool TCustomActionGenerator::GeneratorSettingsChanged(IFGSettings *, TSettingMask)
{
    return false;
}

void TCustomActionGenerator::SetChecked(bool value)
{
    FChecked = value;
    // A QAction counts as checked only while it is checkable, so this comes before the value. The
    // action stays checkable from then on, even when `value` is false.
    setCheckable(true);
    setChecked(value);
}

void TCustomActionGenerator::CheckGenerator(IFGSettings &) {}

void TCustomActionGenerator::Refuse(const std::string &refusal)
{
    if (!refusal.empty()) {
        throw Exception(std::string_view(refusal));
    }
}

bool TCustomActionGenerator::ApplyState(const TGeneratorActionState &state)
{
    // An unset part leaves that side of the action as it is, so a change that concerns only the
    // caption does not disturb the enabled or checked state.
    if (state.Enabled) {
        SetEnabled(*state.Enabled);
    }
    if (state.Checked) {
        SetChecked(*state.Checked);
    }
    if (state.ImageIndex) {
        SetImageIndex(*state.ImageIndex);
    }
    if (state.Caption) {
        SetCaption(*this, *state.Caption);
    }
    return state.Involved;
}

IFGSettings *TCustomActionGenerator::ActiveSettings() const
{
    // ApplyState writes the rules' verdict into the enabled state, so this one test also keeps
    // Execute from acting when the settings forbid it.
    return isEnabled() ? FGeneratorCurrent.Get() : nullptr;
}

void TCustomActionGenerator::CurrentSettingsChanged(IInterface *, TSettingMask changes)
{
    // The bound settings are passed on in place of the sender, since the handler is attached only
    // to them.
    if (FGeneratorCurrent) {
        GeneratorSettingsChanged(FGeneratorCurrent.Get(), changes);
    }
}

TCustomActionGeneratorRule::TCustomActionGeneratorRule(QObject *owner,
                                                       TGeneratorActionKind kind,
                                                       void (*run)(IFGSettings &settings))
    : TCustomActionGenerator(owner)
    , FKind(kind)
    , FRun(run)
{}

void TCustomActionGeneratorRule::Run(IFGSettings &settings)
{
    // Descendants that need a member of their own, such as the start value or the signal type,
    // override Run and leave FRun nil.
    if (FRun) {
        FRun(settings);
    }
}

bool TCustomActionGeneratorRule::GeneratorSettingsChanged(IFGSettings *settings,
                                                          TSettingMask changes)
{
    // Nil settings answer false and leave the look untouched. The last two arguments are virtual
    // calls, so each descendant feeds its own value into the shared rules.
    return settings && ApplyState(GeneratorActionStateOf(
                           FKind, *settings, changes, RuleStartValue(), RuleSignalType()));
}

bool TCustomActionGeneratorRule::Execute()
{
    IFGSettings *settings = ActiveSettings();
    if (!settings) {
        return false;
    }
    Run(*settings);
    return true;
}

void TCustomActionGeneratorRule::CheckGenerator(IFGSettings &settings)
{
    // An empty refusal accepts the generator. Otherwise the exception leaves through SetGenerator
    // before the binding has changed.
    Refuse(GeneratorActionRefusal(FKind, settings, ClassName(), RuleSignalType()));
}

TCustomActionGeneratorStartStop::TCustomActionGeneratorStartStop(QObject *owner)
    : TCustomActionGeneratorRule(owner, TGeneratorActionKind::StartStop)
{}

void TCustomActionGeneratorStartStop::Run(IFGSettings &settings)
{
    StartStopGenerator(settings, FStartValue);
}

TCustomActionGeneratorSignalType::TCustomActionGeneratorSignalType(QObject *owner,
                                                                   TGeneratorSignalType signalType)
    : TCustomActionGeneratorRule(owner, TGeneratorActionKind::SignalType)
    , FSignalType(signalType)
{
    const auto ordinal = static_cast<std::uint8_t>(signalType);
    SetCaption(*this, UITexts.GetItem(GeneratorSignalTypeTextID(signalType)));
    SetImageIndex(SignalTypeImages[ordinal]);
    // vkF1 + 2 is F3, so ordinal 0 gets F3 and ordinal 6 gets F9. F2 stays free for the output
    // actions.
    ShortCut = ShortCutOf(static_cast<std::uint8_t>(vkF1 + 2 + ordinal), 0);
}

void TCustomActionGeneratorSignalType::Run(IFGSettings &settings)
{
    settings.SetSignalType(FSignalType);
}

const char *SignalTypeActionClassName(TGeneratorSignalType type) noexcept
{
    static constexpr const char *Names[GeneratorSignalTypeCount] = {
        "TActionGeneratorSignalTypeSine",
        "TActionGeneratorSignalTypeTriangle",
        "TActionGeneratorSignalTypeSquare",
        "TActionGeneratorSignalTypeDC",
        "TActionGeneratorSignalTypeNoise",
        "TActionGeneratorSignalTypeArbitrary",
        "TActionGeneratorSignalTypePulse",
    };
    // The ordinal indexes the table without a check, so `type` must be one of the enumeration's
    // signal types.
    return Names[static_cast<std::uint8_t>(type)];
}

TActionGeneratorOutput::TActionGeneratorOutput(QObject *owner)
    : TCustomActionGeneratorRule(owner, TGeneratorActionKind::Output, &ToggleGeneratorOutput)
{
    SetCaption(*this, UITexts.GetItem(JXID_Output));
    SetImageIndex(16);
    ShortCut = ShortCutOf(vkF1 + 1, 0);
}

TActionGeneratorOutputInvert::TActionGeneratorOutputInvert(QObject *owner)
    : TCustomActionGeneratorRule(
        owner, TGeneratorActionKind::OutputInvert, &ToggleGeneratorOutputInvert)
{
    SetCaption(*this, UITexts.GetItem(JXID_OutputInvert));
    SetImageIndex(12);
    // Shares F2 with the output action; only the Ctrl state tells the two apart.
    ShortCut = ShortCutOf(vkF1 + 1, scCtrl);
}

TActionGeneratorStartStopContinous::TActionGeneratorStartStopContinous(QObject *owner)
    : TCustomActionGeneratorStartStop(owner)
{
    SetCaption(*this, UITexts.GetItem(JXID_Start) + u"/" + UITexts.GetItem(JXID_Stop));
    SetImageIndex(30);
    ShortCut = ShortCutOf(vkSpace, 0);
    FStartValue = -1;
}

TActionGeneratorMode::TActionGeneratorMode(QObject *owner)
    : TCustomActionGeneratorRule(owner, TGeneratorActionKind::Mode, &ToggleGeneratorMode)
{
    // A starting caption for the unbound action; ApplyState replaces it when the rules hand over
    // another.
    SetCaption(*this, GeneratorModeCaption(TGeneratorMode::gmSignalFrequency));
    SetImageIndex(14);
}

TActionGeneratorSweep::TActionGeneratorSweep(QObject *owner)
    : TJxPropertyActionEnumItem(owner)
{
    FValue = SweepLinear;
    ZeroIsOff = true;
    SetCaption(*this, UITexts.GetItem(JXID_SweepLinear));
    SetImageIndex(32);
}

void TActionGeneratorSweep::SetGenerator(IFunctionGenerator *value)
{
    if (value == FGenerator.Get()) {
        return;
    }
    // The item is found before anything is stored, so a generator without the property raises with
    // the former binding intact. For a nil generator the item stays nil, which unbinds the action.
    TComPtr<IJxInterfaceItem> item;
    if (value) {
        const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(value);
        item = items ? FindInterfaceItem(items.Get(), "SweepMode") : nullptr;
        if (!item) {
            throw Exception(std::string(ClassName()) + " can not find necessary property.");
        }
    }
    SetJxInterfaceItem(item.Get());
    // Stored last: if taking the item raises, a second call with the same generator is not
    // mistaken for one already bound.
    FGenerator = value;
}

void TActionGeneratorSweep::SetJxInterfaceItem(IJxInterfaceItem *value)
{
    // The base call may put the item's own text on the action, so the caption is saved before it
    // and put back after it.
    const QString caption = text();
    TJxPropertyActionEnumItem::SetJxInterfaceItem(value);
    setText(caption);
}

TActionGeneratorSweepLogarithmic::TActionGeneratorSweepLogarithmic(QObject *owner)
    : TActionGeneratorSweep(owner)
{
    // The base constructor has already set up the linear sweep. Value, caption and picture are
    // replaced here, while ZeroIsOff stays on.
    FValue = SweepLogarithmic;
    SetCaption(*this, UITexts.GetItem(JXID_SweepLogarithmic));
    SetImageIndex(33);
}

TGeneratorActionClassList &GeneratorActionClasses()
{
    return GGeneratorActionClasses;
}

void FreeGeneratorActionClasses() noexcept
{
    GGeneratorActionClasses = {};
}

void CreateGeneratorActionsOf(const TGeneratorActionClassList &classes,
                              TOwnActionManager &list,
                              IFunctionGenerator *generator)
{
    for (const TGeneratorActionClass &actionClass : classes) {
        CreateAction(actionClass, list, generator);
    }
}

void CreateGeneratorActions(TOwnActionManager &list, IFunctionGenerator *generator)
{
    CreateGeneratorActionsOf(GeneratorActionClasses(), list, generator);
}

void CreateGeneratorWindowActions(TOwnActionManager &list)
{
    struct TWindowAction
    {
        const char *Name;
        WideString Caption;
        std::int32_t ImageIndex;
    };
    const TWindowAction actions[] = {
        {"TActionHelp", UITexts.GetItem(JXID_Help), 11},
        {"TActionAlwaysOnTop", UITexts.GetItem(JXID_AlwaysOnTop), 0},
        {"TActionSettings", UITexts.GetItem(JXID_Settings) + u"...", 22},
        {"TActionColorScheme", UITexts.GetItem(JXID_ColorScheme), 3},
    };
    for (const TWindowAction &entry : actions) {
        auto *action = new TJXAction(&list);
        // Keeps the action enabled while the window has not yet given it an execute event.
        action->SetDisableIfNoHandler(false);
        action->setObjectName(QString::fromUtf8(entry.Name));
        SetCaption(*action, entry.Caption);
        action->SetImageIndex(entry.ImageIndex);
        // The 0 means no short cut, so the manager has no key that runs these actions.
        list.AddAction(action, 0);
    }
}

} // namespace kelvara
