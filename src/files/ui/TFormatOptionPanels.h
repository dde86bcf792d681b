#pragma once

#include "files/TASCIIFileFormat.h"
#include "files/TBINFileFormat.h"
#include "files/TWAVFileFormat.h"
#include "files/ui/TSaveDataDialog.h"
#include "files/ui/TStreamFormatOptionWidget.h"

class QCheckBox;
class QLabel;

namespace kelvara {

class TShadowComboBox;

// A format's panel as both the save dialog and the disk writer's window show it: the
// captioned group box with the format's controls at fixed places inside.
class TFormatOptionsPanel : public TEmptySaveOptionsPanel, public TStreamFormatOptionWidget
{
public:
    QWidget *Widget() override { return TEmptySaveOptionsPanel::Widget(); }

protected:
    QLabel *AddLabel(const WideString &caption, int left, int top);
    TShadowComboBox *AddCombo(int left, int top, int width);
    QCheckBox *AddCheck(const WideString &caption, int left, int top);
};

// The sample type of binary files: the ten types in list order.
class TBINSaveOptionsFrame final : public TFormatOptionsPanel,
                                   public TFormatOptionsView<TBINOptions>
{
public:
    TBINSaveOptionsFrame();
    void ShowOptions(const TBINOptions &options) override;
    TBINOptions ChosenOptions(const TBINOptions &current) const override;
    TShadowComboBox *DataTypeCombo() const noexcept { return FDataTypeCombo; }

private:
    TShadowComboBox *FDataTypeCombo;
};

// Resolution, channel count and sample rate of WAVE files.
class TWAVSaveOptionsFrame final : public TFormatOptionsPanel,
                                   public TFormatOptionsView<TWAVOptions>
{
public:
    TWAVSaveOptionsFrame();
    void ShowOptions(const TWAVOptions &options) override;
    TWAVOptions ChosenOptions(const TWAVOptions &current) const override;
    TShadowComboBox *ResolutionCombo() const noexcept { return FResolutionCombo; }
    TShadowComboBox *ChannelCountCombo() const noexcept { return FChannelCountCombo; }
    TShadowComboBox *SampleFrequencyCombo() const noexcept { return FSampleFrequencyCombo; }

private:
    TShadowComboBox *FResolutionCombo;
    TShadowComboBox *FChannelCountCombo;
    TShadowComboBox *FSampleFrequencyCombo;
};

// Separators, columns and number format of CSV files.
class TASCIISaveOptionsFrame final : public TFormatOptionsPanel, public TCSVOptionsView
{
public:
    TASCIISaveOptionsFrame();
    void ShowOptions(const TCSVOptions &options) override;
    TCSVOptions ChosenOptions(const TCSVOptions &current) const override;
    void ShowSpectrumBase(bool spectrum) override;

    TShadowComboBox *ColumnSeparatorCombo() const noexcept { return FColumnSeparatorCombo; }
    QCheckBox *SampleNumberCheck() const noexcept { return FSampleNumberCheck; }
    QCheckBox *RelativeTimeCheck() const noexcept { return FRelativeTimeCheck; }
    TShadowComboBox *DecimalSeparatorCombo() const noexcept { return FDecimalSeparatorCombo; }
    TShadowComboBox *FloatFormatCombo() const noexcept { return FFloatFormatCombo; }
    TShadowComboBox *FloatPrecisionCombo() const noexcept { return FFloatPrecisionCombo; }
    TShadowComboBox *FloatDigitsCombo() const noexcept { return FFloatDigitsCombo; }

private:
    TShadowComboBox *FColumnSeparatorCombo;
    QCheckBox *FSampleNumberCheck;
    QCheckBox *FRelativeTimeCheck;
    TShadowComboBox *FDecimalSeparatorCombo;
    TShadowComboBox *FFloatFormatCombo;
    TShadowComboBox *FFloatPrecisionCombo;
    TShadowComboBox *FFloatDigitsCombo;
};

// The panels of the three formats by class name; nullptr for other names.
std::unique_ptr<TCustomSaveOptionsFrame> CreateFormatOptionsPanel(const std::string &frameClass);

} // namespace kelvara
