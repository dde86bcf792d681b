#pragma once

#include "foundation/CommonInterfaces.h"
#include "generator/model/GeneratorControlRules.h"
#include "generator/model/IFunctionGenerator.h"
#include "ui/base/TRegisteredClass.h"
#include "platform/rtl/TShortCut.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxInterfaceItemAction.h"

#include <vector>

class QObject;

namespace kelvara {

class TOwnActionManager;

// The actions of the generator window: output on and off, output inversion, start and stop,
// one per signal type, the frequency mode and the two sweep modes. Each binds to one
// generator (counted, may be nil), follows its current settings through their change event
// and shows their state at once: checked, enabled, picture and caption. A generator that
// lacks what an action controls refuses it at binding (an exception whose message names the
// action's class), so CreateGeneratorActions leaves it out. Main thread.

// What every generator action offers: binding to a generator, and its short cut.
class ICustomActionGenerator
{
public:
    static constexpr TGUID IID = TGUID::FromText("{F0BD0E68-A5FB-46EF-BF37-C34782725CB0}");

    // Binds to `value` (nil: to nothing); raises when the generator lacks what the action
    // controls.
    virtual void SetGenerator(IFunctionGenerator *value) = 0;
    // The short cut the window's action manager runs the action with (0: none).
    TShortCut ShortCut = 0;

protected:
    ~ICustomActionGenerator() = default;
};

// The base of the actions bound to a generator's current settings. Stays enabled without an
// execute event; executing does nothing and answers false while disabled or unbound.
class TCustomActionGenerator : public TJXAction, public ICustomActionGenerator
{
public:
    explicit TCustomActionGenerator(QObject *owner = nullptr);
    ~TCustomActionGenerator() override;

    const char *ClassName() const noexcept override { return "TCustomActionGenerator"; }

    IFunctionGenerator *Generator() const noexcept { return FGenerator.Get(); }
    IFGSettings *GeneratorCurrent() const noexcept { return FGeneratorCurrent.Get(); }
    // Nothing when `value` is bound already. A new generator is checked first (see
    // CheckGenerator), then its current settings are followed and announced whole.
    void SetGenerator(IFunctionGenerator *value) override;
    // The current settings of `changes` changed (all: every setting); true when the action
    // follows any of them. Does nothing here.
    virtual bool GeneratorSettingsChanged(IFGSettings *settings, TSettingMask changes);

    bool Checked() const noexcept { return FChecked; }
    void SetChecked(bool value);

protected:
    // Raises when the action does not suit `settings`; accepts every generator here.
    virtual void CheckGenerator(IFGSettings &settings);
    // Raises with `refusal` unless it is empty.
    static void Refuse(const std::string &refusal);
    // Shows the parts of `state` that are set; answers its Involved.
    bool ApplyState(const TGeneratorActionState &state);
    // The current settings while the action is enabled and bound, else nil.
    IFGSettings *ActiveSettings() const;

    TComPtr<IFunctionGenerator> FGenerator;
    TComPtr<IFGSettings> FGeneratorCurrent;

private:
    void CurrentSettingsChanged(IInterface *sender, TSettingMask changes);

    bool FChecked = false;
};

// An action whose binding, state and effect follow one kind of the generator rules.
class TCustomActionGeneratorRule : public TCustomActionGenerator
{
public:
    // `run` is what choosing the action does to the settings (nil: the descendant's Run).
    TCustomActionGeneratorRule(QObject *owner,
                               TGeneratorActionKind kind,
                               void (*run)(IFGSettings &settings) = nullptr);
    bool GeneratorSettingsChanged(IFGSettings *settings, TSettingMask changes) override;
    // Acts only while enabled and bound; true when it acted.
    bool Execute() override;

protected:
    void CheckGenerator(IFGSettings &settings) override;
    // What choosing the action does to `settings`.
    virtual void Run(IFGSettings &settings);
    // The start value and signal type the rules take (start/stop and signal-type actions).
    virtual std::int64_t RuleStartValue() const noexcept { return -1; }
    virtual TGeneratorSignalType RuleSignalType() const noexcept
    {
        return TGeneratorSignalType::gstSine;
    }

private:
    TGeneratorActionKind FKind;
    void (*FRun)(IFGSettings &settings);
};

// Starts the generator with its start value, or stops it when it runs.
class TCustomActionGeneratorStartStop : public TCustomActionGeneratorRule
{
public:
    explicit TCustomActionGeneratorStartStop(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TCustomActionGeneratorStartStop"; }

    // Written to the running setting to start (-1: run until stopped).
    std::int64_t FStartValue = -1;

protected:
    void Run(IFGSettings &settings) override;
    std::int64_t RuleStartValue() const noexcept override { return FStartValue; }
};

// Chooses one signal type; offered only by generators that have that type.
class TCustomActionGeneratorSignalType : public TCustomActionGeneratorRule
{
public:
    TCustomActionGeneratorSignalType(QObject *owner, TGeneratorSignalType signalType);
    const char *ClassName() const noexcept override { return "TCustomActionGeneratorSignalType"; }

    const TGeneratorSignalType FSignalType;

protected:
    void Run(IFGSettings &settings) override;
    TGeneratorSignalType RuleSignalType() const noexcept override { return FSignalType; }
};

// F2: switches the output on and off (starting a generator without burst when on).
class TActionGeneratorOutput : public TCustomActionGeneratorRule
{
public:
    explicit TActionGeneratorOutput(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorOutput"; }
};

// Ctrl+F2: inverts the output.
class TActionGeneratorOutputInvert : public TCustomActionGeneratorRule
{
public:
    explicit TActionGeneratorOutputInvert(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorOutputInvert"; }
};

// Space: starts the generator until stopped, or stops it.
class TActionGeneratorStartStopContinous : public TCustomActionGeneratorStartStop
{
public:
    explicit TActionGeneratorStartStopContinous(QObject *owner = nullptr);
    const char *ClassName() const noexcept override
    {
        return "TActionGeneratorStartStopContinous";
    }
};

// The class name of the action of a signal type, "TActionGeneratorSignalTypeSine" and so on.
const char *SignalTypeActionClassName(TGeneratorSignalType type) noexcept;

// F3 to F9: sine, triangle, square, DC, noise, arbitrary and pulse.
template <TGeneratorSignalType Type>
class TActionGeneratorSignalTypeOf : public TCustomActionGeneratorSignalType
{
public:
    explicit TActionGeneratorSignalTypeOf(QObject *owner = nullptr)
        : TCustomActionGeneratorSignalType(owner, Type)
    {}
    const char *ClassName() const noexcept override { return SignalTypeActionClassName(Type); }
};
using TActionGeneratorSignalTypeSine = TActionGeneratorSignalTypeOf<TGeneratorSignalType::gstSine>;
using TActionGeneratorSignalTypeTriangle =
    TActionGeneratorSignalTypeOf<TGeneratorSignalType::gstTriangle>;
using TActionGeneratorSignalTypeSquare =
    TActionGeneratorSignalTypeOf<TGeneratorSignalType::gstSquare>;
using TActionGeneratorSignalTypeDC = TActionGeneratorSignalTypeOf<TGeneratorSignalType::gstDC>;
using TActionGeneratorSignalTypeNoise = TActionGeneratorSignalTypeOf<TGeneratorSignalType::gstNoise>;
using TActionGeneratorSignalTypeArbitrary =
    TActionGeneratorSignalTypeOf<TGeneratorSignalType::gstArbitrary>;
using TActionGeneratorSignalTypePulse = TActionGeneratorSignalTypeOf<TGeneratorSignalType::gstPulse>;

// Toggles signal-frequency and sample-frequency mode; its caption names the present mode.
class TActionGeneratorMode : public TCustomActionGeneratorRule
{
public:
    explicit TActionGeneratorMode(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorMode"; }
};

// Linear sweep: bound to the generator's "SweepMode" property, checked while it is linear;
// executed while checked it switches the sweep off. Keeps its own caption.
class TActionGeneratorSweep : public TJxPropertyActionEnumItem, public ICustomActionGenerator
{
public:
    explicit TActionGeneratorSweep(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorSweep"; }
    // Raises "<class name> can not find necessary property." for a generator without sweep.
    void SetGenerator(IFunctionGenerator *value) override;
    void SetJxInterfaceItem(IJxInterfaceItem *value) override;

private:
    TComPtr<IFunctionGenerator> FGenerator;
};

// Logarithmic sweep: the same for the logarithmic sweep mode.
class TActionGeneratorSweepLogarithmic : public TActionGeneratorSweep
{
public:
    explicit TActionGeneratorSweepLogarithmic(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionGeneratorSweepLogarithmic"; }
};

using TGeneratorActionClass = TRegisteredClass<TJXAction>;
using TGeneratorActionClassList = TRegisteredClassList<TJXAction>;

template <class T>
TGeneratorActionClass GeneratorActionClassOf(const char *className)
{
    return RegisteredClassOf<TJXAction, T>(className);
}

// The registered generator action classes in the order of creation: filled by
// RegisterGeneratorUI (the thirteen above; further ones are appended after them), emptied by
// UnregisterGeneratorUI.
TGeneratorActionClassList &GeneratorActionClasses();
void FreeGeneratorActionClasses() noexcept;

// Creates one action of every registered class into `list`, which owns it and runs it by its
// short cut; each is named by its class name and bound to `generator` (nil: every class is
// made unbound, as the toolbar customisation lists them). An action that is no generator
// action, or that raises while made or bound (a generator lacking its feature), is freed
// and left out.
void CreateGeneratorActions(TOwnActionManager &list, IFunctionGenerator *generator);
void CreateGeneratorActionsOf(const TGeneratorActionClassList &classes,
                              TOwnActionManager &list,
                              IFunctionGenerator *generator);

// The generator window's plain actions, for windows that give them their execute events:
// "TActionHelp", "TActionAlwaysOnTop", "TActionSettings" and "TActionColorScheme", with
// captions and pictures, enabled without an execute event.
void CreateGeneratorWindowActions(TOwnActionManager &list);

} // namespace kelvara
