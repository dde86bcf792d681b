#pragma once

#include "ui/instrument/TCustomItemScope.h"
#include "ui/instrument/core/ScopeItemRules.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QToolButton;

namespace kelvara {

// The items of a channel's dock bar that set a value from the instrument's allowed values:
// drop-down lists of bandwidths, ranges and couplings and spin buttons that step through
// the bandwidths and ranges. Each change is written to the next settings group with Put;
// the change notification then selects the value the instrument took (a refused or
// adjusted value shows only that way). Main thread.

// What a drop-down list shows and writes: the setting, the changes that fill the list anew
// and those that move its selection, and the rules of ScopeItemRules.
struct TScopeListRule
{
    TSettingIndex Setting;
    std::uint64_t RefillBits;
    std::uint64_t SelectBits;
    bool (*Visible)(ISettings *next);
    bool (*Enabled)(ISettings &next);
    TItemList (*Lines)(ISettings &next);
    std::optional<std::int32_t> (*Selection)(ISettings &next);
    // The value to write for the line with `object`.
    std::optional<std::int64_t> (*ValueOfLine)(ISettings &next, std::int32_t object);
};

// A drop-down list of allowed values, highest first. It is filled when its control is
// first shown and only while bound, filled anew when the values it lists change and else
// only moves its selection. Each line's object is its position in the setting's list.
class TCustomItemScopeList : public TCustomControlItemScopeNext
{
public:
    TCustomItemScopeList(QObject *owner,
                         std::uint32_t captionID,
                         TJxSpTBXComboBox *combo,
                         const TScopeListRule &rule);

    TJxSpTBXComboBox &Combo() const noexcept { return *FCombo; }
    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;

protected:
    // The width of the control for its texts.
    virtual void FitWidth();

private:
    void Fill();
    void Select(std::int32_t object);
    void Activated(int index);

    TJxSpTBXComboBox *FCombo;
    const TScopeListRule &FRule;
    bool FWindowCreated = false;
};

// The channel's bandwidths; the last allowed one as the full-bandwidth text.
KELVARA_DOCK_BAR_ITEM(TItemScopeBandwidths, TCustomItemScopeList);

// The channel's ranges with the coupling's unit.
KELVARA_DOCK_BAR_ITEM(TItemScopeRanges, TCustomItemScopeList);

// The channel's couplings as pictures only (CouplingImages); the selected line outlined,
// every line in the disabled look while the list is disabled.
class TItemScopeCouplings : public TCustomItemScopeList
{
public:
    explicit TItemScopeCouplings(QObject *owner = nullptr);

protected:
    void FitWidth() override;
};

// Two small arrow buttons above each other.
class TScopeSpinButton : public QWidget
{
public:
    explicit TScopeSpinButton(QWidget *parent = nullptr);

    QToolButton &UpButton() const noexcept { return *FUp; }
    QToolButton &DownButton() const noexcept { return *FDown; }
    std::function<void(bool up)> OnClick;

private:
    QToolButton *FUp;
    QToolButton *FDown;
};

// What a spin button writes: the setting, the changes besides the masks that decide its
// enabled state, and the rules of ScopeItemRules.
struct TScopeSpinRule
{
    TSettingIndex Setting;
    std::uint64_t WatchBits;
    bool (*Visible)(ISettings *next);
    bool (*Enabled)(ISettings &next);
    std::optional<std::int64_t> (*StepValue)(ISettings &next, bool up);
};

// Steps a setting to the neighbouring allowed value.
class TCustomItemScopeSpin : public TCustomControlItemScopeNext
{
public:
    TCustomItemScopeSpin(QObject *owner, std::uint32_t captionID, const TScopeSpinRule &rule);

    TScopeSpinButton &Spin() const noexcept { return *FSpin; }
    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    // Writes the next allowed value above (below) the present one; nothing at the end of
    // the list, unbound or when a read fails.
    void Step(bool up);

private:
    TScopeSpinButton *FSpin;
    const TScopeSpinRule &FRule;
};

KELVARA_DOCK_BAR_ITEM(TItemScopeBandwidthUpDown, TCustomItemScopeSpin);

KELVARA_DOCK_BAR_ITEM(TItemScopeRangeUpDown, TCustomItemScopeSpin);

} // namespace kelvara
