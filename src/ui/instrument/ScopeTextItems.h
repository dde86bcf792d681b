#pragma once

#include "ui/instrument/TCustomItemScope.h"
#include "ui/instrument/core/ScopeItemRules.h"

#include <memory>

namespace kelvara {

class TObject;
class TSourceEventsSingleSink;

// The text items of the instrument and channel dock bars: labels and two-label panels that
// show what the next measurement will use, and the names of the instrument and its
// channels. They only show; the main window opens the setting menus from their clicks
// (OnClick of a label, OnLabelClick and OnLabelContextPopup of a panel) and tells them
// apart by class. The texts come from ScopeItemRules. Main thread.

// A channel's name with its connector picture (ImageIndex = the channel's position in the
// channel picture list the main window gives the dock bar), following renames. Disabled
// only while the channel is off and cannot be switched on; hidden for an instrument.
class TItemScopeName : public TCustomItemScopeNext
{
public:
    explicit TItemScopeName(QObject *owner = nullptr);
    ~TItemScopeName() override;

    void SetScopeHW(IScopeHW *value) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;

private:
    void SourceChanged(TObject *sender, IInterface *source, std::uint32_t changes);

    std::unique_ptr<TSourceEventsSingleSink> FEventSink;
};

// The instrument's name (alias when set) with its number, as it was when bound.
class TItemScopeLabelName : public TCustomLabelItemScope
{
public:
    explicit TItemScopeLabelName(QObject *owner = nullptr);
    void SetScopeHW(IScopeHW *value) override;

protected:
    TItemScopeLabelName(QObject *owner, bool useShortName);

private:
    bool FUseShortName;
};

// The same with the short name.
KELVARA_DOCK_BAR_ITEM(TItemScopeLabelNameShort, TItemScopeLabelName);

// Name (label 0) and serial number (label 1). While the demonstration oscilloscope
// measures, its name shows yellow on red.
class TItemScopePanelNameSerial : public TCustomPanelItemScopeNext
{
public:
    explicit TItemScopePanelNameSerial(QObject *owner = nullptr);
    ~TItemScopePanelNameSerial() override;

    void SetScopeHW(IScopeHW *value) override;

protected:
    TItemScopePanelNameSerial(QObject *owner, bool useShortName);

private:
    void CurrentSettingsChanged(IInterface *sender, TSettingMask changes);
    void SetMeasuringLook(bool measuring);

    bool FUseShortName;
    TComPtr<ISettings> FCurrent;
};

KELVARA_DOCK_BAR_ITEM(TItemScopePanelNameShortSerial, TItemScopePanelNameSerial);

// What a label of one setting shows: visible when the settings `NativeGet` are natively
// readable and `NativeSet` natively writable; enabled while `Writable` is writable (checked
// when the writable mask changes); its texts rebuilt when one of `TextBits` changes.
struct TScopeLabelRule
{
    std::uint64_t NativeGet;
    std::uint64_t NativeSet;
    std::uint64_t Writable;
    std::uint64_t TextBits;
    TItemTexts (*Texts)(ISettings &next);
    WideString (*Placeholder)();
    bool Centred;
};

// A label showing one setting with its unit.
class TCustomItemScopeSettingLabel : public TCustomLabelItemScopeNext
{
public:
    TCustomItemScopeSettingLabel(QObject *owner, const TScopeLabelRule &rule);

    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;

private:
    const TScopeLabelRule &FRule;
};

KELVARA_DOCK_BAR_ITEM(TItemScopeLabelSampleFrequency, TCustomItemScopeSettingLabel);

KELVARA_DOCK_BAR_ITEM(TItemScopeLabelDataSize, TCustomItemScopeSettingLabel);

KELVARA_DOCK_BAR_ITEM(TItemScopeLabelResolution, TCustomItemScopeSettingLabel);

// The measurement time over a number of horizontal divisions, number above unit; disabled
// while the instrument measures in a stream.
class TCustomItemScopeLabelMeasurementTime : public TCustomLabelItemScopeNext
{
public:
    TCustomItemScopeLabelMeasurementTime(QObject *owner,
                                         double divisionCountHorizontal,
                                         WideString unitString);

    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;

private:
    double FDivisionCountHorizontal;
    WideString FUnitString;
};

// The whole record.
KELVARA_DOCK_BAR_ITEM(TItemScopeLabelMeasurementTime, TCustomItemScopeLabelMeasurementTime);

// One of ten divisions.
KELVARA_DOCK_BAR_ITEM(TItemScopeLabelTimePerDiv, TCustomItemScopeLabelMeasurementTime);

// One label of a panel of settings: its placeholder, the settings one of which must be
// writable to enable it, and the changes that rebuild its text (none: it keeps its text).
struct TScopePanelLabelRule
{
    WideString (*Placeholder)();
    std::uint64_t Writable;
    std::uint64_t TextBits;
    WideString (*Text)(ISettings &next);
};
struct TScopePanelRule
{
    WideString (*Caption)();
    TScopePanelLabelRule Labels[2];
};

// Two labels of settings, updated inside one BeginUpdate/EndUpdate per notification.
class TCustomItemScopeValuePanel : public TCustomPanelItemScopeNext
{
public:
    TCustomItemScopeValuePanel(QObject *owner, const TScopePanelRule &rule);
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;

private:
    const TScopePanelRule &FRule;
};

// "Time base:" above sample frequency and record length.
KELVARA_DOCK_BAR_ITEM(TItemScopePanelTimebase, TCustomItemScopeValuePanel);

// Record length above sample frequency and resolution.
KELVARA_DOCK_BAR_ITEM(TItemScopePanelSizeFreqRes, TCustomItemScopeValuePanel);

// Record length above sample frequency.
KELVARA_DOCK_BAR_ITEM(TItemScopePanelSizeFreq, TCustomItemScopeValuePanel);

// The channel's bandwidth; the full-bandwidth text at the last allowed bandwidth.
KELVARA_DOCK_BAR_ITEM(TItemScopeLabelBandwidth, TCustomItemScopeSettingLabel);

// "Range:" above the range with the coupling's unit.
KELVARA_DOCK_BAR_ITEM(TItemScopeLabelRange, TCustomItemScopeSettingLabel);

// The range per vertical division, number above unit.
KELVARA_DOCK_BAR_ITEM(TItemScopeLabelUnitPerDiv, TCustomItemScopeSettingLabel);

} // namespace kelvara
