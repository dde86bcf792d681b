#pragma once

#include "generator/model/GeneratorControlRules.h"
#include "generator/model/IFunctionGenerator.h"
#include "ui/base/TRegisteredClass.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/TJXAction.h"

#include <QWidgetAction>

#include <vector>

class QAction;
class QObject;

namespace kelvara {

class TToolbarItemStore;

// The generator window's toolbar items that are not commands, each bound to one generator
// (counted, may be nil: the toolbar customisation lists items bound to nothing) and
// following its current settings. Made by AddGeneratorItems into the window's item store,
// which owns them. Main thread.

// What every generator item offers: binding to a generator.
class IGeneratorItem
{
public:
    // Binds to `value` (nil: to nothing) and follows its current settings.
    virtual void SetGenerator(IFunctionGenerator *value) = 0;

protected:
    ~IGeneratorItem() = default;
};

// Adds the bound generator and its current settings to an item family: every change of
// the settings reaches GeneratorSettingsChanged, and binding settings announces all of them.
// The change handler goes with the item.
template <class Base>
class TGeneratorItem : public Base, public IGeneratorItem
{
public:
    using Base::Base;
    ~TGeneratorItem() override
    {
        if (FGeneratorCurrent) {
            FGeneratorCurrent->RemoveChangeHandler(Handler());
        }
    }

    IFunctionGenerator *Generator() const noexcept { return FGenerator.Get(); }
    IFGSettings *GeneratorCurrent() const noexcept { return FGeneratorCurrent.Get(); }

    void SetGenerator(IFunctionGenerator *value) override
    {
        FGenerator = value;
        TComPtr<IFGSettings> current;
        if (value) {
            value->GetCurrent(current);
        }
        SetGeneratorCurrent(current.Get());
    }
    // Nothing when `value` is followed already.
    virtual void SetGeneratorCurrent(IFGSettings *value)
    {
        if (value == FGeneratorCurrent.Get()) {
            return;
        }
        if (FGeneratorCurrent) {
            FGeneratorCurrent->RemoveChangeHandler(Handler());
        }
        FGeneratorCurrent = value;
        if (FGeneratorCurrent) {
            FGeneratorCurrent->AddChangeHandler(Handler());
            GeneratorSettingsChanged(FGeneratorCurrent.Get(), TSettingMask::All());
        }
    }
    // Does nothing here; the items take their state from `changes` (a bit per setting).
    virtual bool GeneratorSettingsChanged(IFGSettings *, TSettingMask) { return false; }

protected:
    TComPtr<IFunctionGenerator> FGenerator;
    TComPtr<IFGSettings> FGeneratorCurrent;

private:
    void CurrentSettingsChanged(IInterface *, TSettingMask changes)
    {
        if (FGeneratorCurrent) {
            GeneratorSettingsChanged(FGeneratorCurrent.Get(), changes);
        }
    }
    TSettingsChangeHandler Handler() { return {this, &TGeneratorItem::CurrentSettingsChanged}; }
};

// A plain item with caption, picture and hint; stays enabled without an execute event.
class TCustomItemGeneratorBase : public TJXAction
{
public:
    explicit TCustomItemGeneratorBase(QObject *owner = nullptr);
};

// An item hosting a control. The item owns the control while no toolbar shows it.
class TCustomControlItemGeneratorBase : public QWidgetAction
{
public:
    using QWidgetAction::QWidgetAction;
    QWidget *Control() const noexcept { return defaultWidget(); }
    void SetControl(QWidget *control) { setDefaultWidget(control); }
    // The item's picture in "ImgGeneratorToolbarPNG", for lists of items (-1: none).
    std::int32_t ImageIndex = -1;
};

// A centred toolbar label.
class TCustomLabelItemGeneratorBase : public QWidgetAction
{
public:
    explicit TCustomLabelItemGeneratorBase(QObject *owner = nullptr);
    TJxSpTBXLabelItem &Label() const noexcept { return *FLabel; }

private:
    TJxSpTBXLabelItem *FLabel;
};

using TCustomItemGenerator = TGeneratorItem<TCustomItemGeneratorBase>;
using TCustomControlItemGenerator = TGeneratorItem<TCustomControlItemGeneratorBase>;
using TCustomPanelItemGenerator = TGeneratorItem<TCustomPanelItem>;
using TCustomLabelItemGenerator = TGeneratorItem<TCustomLabelItemGeneratorBase>;

// The burst-mode list: a combo box with a picture per burst mode, shown only for a
// generator whose burst mode is natively readable and writable. Its list holds the offered
// modes in display order with the current one selected, follows a mode changed elsewhere and
// refills when the offered modes change. Filling and following never write the mode: only
// the user's choice does, and it is traced.
class TItemGeneratorBurstMode : public TCustomControlItemGenerator
{
public:
    explicit TItemGeneratorBurstMode(QObject *owner = nullptr);

    TJxSpTBXComboBox &Combo() const noexcept { return *FCombo; }
    void SetGeneratorCurrent(IFGSettings *value) override;
    bool GeneratorSettingsChanged(IFGSettings *settings, TSettingMask changes) override;
    // The user chose the entry at `index`: traced, and the generator takes its mode.
    void ChooseEntry(int index);
    // The modes the list was last filled with.
    TBurstModes BurstModes() const noexcept { return FBurstModes; }

private:
    void FillList();
    void SelectMode(std::int64_t modeBit);
    void AdjustDropDownWidth();

    TJxSpTBXComboBox *FCombo;
    TBurstModes FBurstModes;
    bool FWindowReady = false;
};

using TGeneratorItemClass = TRegisteredClass<QAction>;
using TGeneratorItemClassList = TRegisteredClassList<QAction>;

// The registered generator item classes: filled by RegisterGeneratorUI
// (TItemGeneratorBurstMode), emptied by UnregisterGeneratorUI.
TGeneratorItemClassList &GeneratorItemClasses();
void FreeGeneratorItemClasses() noexcept;

// Creates one item of every registered class into `holder`, bound to `generator` (nil:
// unbound, as the toolbar customisation lists them) and named by its class name. An item
// that raises while made or bound is left out.
void AddGeneratorItems(TToolbarItemStore &holder, IFunctionGenerator *generator);

} // namespace kelvara
