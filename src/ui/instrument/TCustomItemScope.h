#pragma once

#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/WideString.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/TJXAction.h"

#include <QWidgetAction>

#include <functional>

namespace kelvara {

// The toolbar items of the instrument and channel dock bars that are not commands: texts,
// panels, names, lists and spin buttons, each bound to one instrument or channel (counted,
// may be nil: the toolbar customisation lists items bound to nothing). Made by
// CreateScopeUIItems and CreateChannelUIItems into a dock bar's item store, which owns
// them. Main thread.

// Declares a dock-bar item class Name, derived from Base, that is made with its owner alone.
#define KELVARA_DOCK_BAR_ITEM(Name, Base)                                                          \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(QObject *owner = nullptr);                                                   \
    }

// Adds the bound object to an item family.
template <class Base>
class TScopeItem : public Base
{
public:
    using Base::Base;

    IScopeHW *ScopeHW() const noexcept { return FScopeHW.Get(); }
    // Binds the item to `value` (nil: to nothing).
    virtual void SetScopeHW(IScopeHW *value) { FScopeHW = value; }

protected:
    TComPtr<IScopeHW> FScopeHW;
};

// Adds the next settings group of the bound object: every change of that group reaches
// NextSettingsChanged, and binding a group announces all its settings at once, so the item
// shows its whole state from the start. The change handler goes with the item.
template <class Base>
class TScopeItemNext : public Base
{
public:
    using Base::Base;
    ~TScopeItemNext() override;

    void SetScopeHW(IScopeHW *value) override;
    // Nothing when `settings` is bound already.
    virtual void SetScopeHWNext(IScopeHWSettings *settings);
    // Does nothing here; the items take their texts and states from `changes`.
    virtual void NextSettingsChanged(IInterface *sender, TSettingMask changes);

    IScopeHWSettings *ScopeHWNext() const noexcept { return FScopeHWNext.Get(); }

protected:
    TComPtr<IScopeHWSettings> FScopeHWNext;

private:
    TSettingsChangeHandler Handler() { return {this, &TScopeItemNext::NextSettingsChanged}; }
};

// A plain item with caption, picture (ImageIndex in the list of the toolbar that shows it)
// and hint; stays enabled without an execute event.
class TCustomItemScopeBase : public TJXAction
{
public:
    explicit TCustomItemScopeBase(QObject *owner = nullptr);
};
using TCustomItemScope = TScopeItem<TCustomItemScopeBase>;

// An item hosting a control (a list, a spin button). The item owns the control while no
// toolbar shows it; the control takes the item's enabled state.
class TCustomControlItemScopeBase : public QWidgetAction
{
public:
    using QWidgetAction::QWidgetAction;

    QWidget *Control() const noexcept { return defaultWidget(); }
    void SetControl(QWidget *control) { setDefaultWidget(control); }

    // The item's picture in the instrument toolbar strip, for lists of items (-1: none).
    std::int32_t ImageIndex = -1;
};
using TCustomControlItemScope = TScopeItem<TCustomControlItemScopeBase>;

using TCustomPanelItemScope = TScopeItem<TCustomPanelItem>;

// A text-only label with caption and hint, right-aligned unless an item centres it. A
// caption's line breaks (carriage return and line feed in either order) start a new line.
// OnClick tells the main window about a click with the left button, or about the item chosen
// as an entry of a menu (a toolbar's extension menu).
class TCustomLabelItemScopeBase : public QWidgetAction
{
public:
    explicit TCustomLabelItemScopeBase(QObject *owner = nullptr);

    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    const WideString &Hint() const noexcept { return FHint; }
    void SetHint(const WideString &value);
    TJxSpTBXLabelItem &Label() const noexcept { return *FLabel; }
    void SetCentred(bool value);

    std::function<void(TCustomLabelItemScopeBase &)> OnClick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TJxSpTBXLabelItem *FLabel;
    WideString FCaption;
    WideString FHint;
};
using TCustomLabelItemScope = TScopeItem<TCustomLabelItemScopeBase>;

class TCustomItemScopeNext : public TScopeItemNext<TCustomItemScope>
{
public:
    using TScopeItemNext::TScopeItemNext;
};
class TCustomControlItemScopeNext : public TScopeItemNext<TCustomControlItemScope>
{
public:
    using TScopeItemNext::TScopeItemNext;
};
class TCustomPanelItemScopeNext : public TScopeItemNext<TCustomPanelItemScope>
{
public:
    using TScopeItemNext::TScopeItemNext;
};
class TCustomLabelItemScopeNext : public TScopeItemNext<TCustomLabelItemScope>
{
public:
    using TScopeItemNext::TScopeItemNext;
};

// The text a label shows for `caption`: its line breaks as one new line each.
QString ScopeItemLabelText(const WideString &caption);

extern template class TScopeItemNext<TCustomItemScope>;
extern template class TScopeItemNext<TCustomControlItemScope>;
extern template class TScopeItemNext<TCustomPanelItemScope>;
extern template class TScopeItemNext<TCustomLabelItemScope>;

} // namespace kelvara
