/*
 * Builds the option panels of the BIN, WAV and ASCII formats and converts between a format's
 * options and what the controls show. The constructors fill the lists, mostly from shared tables;
 * ShowOptions turns values into list indexes and ChosenOptions turns the indexes back into values.
 * Both directions depend on the entries standing in the order of their tables, so a list and its
 * conversions have to change together. CreateFormatOptionsPanel chooses the panel by its class
 * name.
 */
#include "files/ui/TFormatOptionPanels.h"

#include "common/SampleRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace kelvara {

namespace {

constexpr int ListWidth = 184;

WideString Caption(std::uint32_t id)
{
    return UITexts.GetItem(id) + u":";
}

// The index when the list shows one, else `current`.
template <class T, class F>
T Chosen(const TShadowComboBox *combo, T current, F valueOf)
{
    // A negative index means that no entry is selected. valueOf is then not called, so the table
    // lookups given to it do not see -1, and the value the caller already had is kept.
    const int index = combo->ItemIndex();
    return index >= 0 ? valueOf(index) : current;
}

} // namespace

QLabel *TFormatOptionsPanel::AddLabel(const WideString &caption, int left, int top)
{
    auto *label = new QLabel(ToQString(caption), GroupBox());
    label->move(left, top);
    return label;
}

TShadowComboBox *TFormatOptionsPanel::AddCombo(int left, int top, int width)
{
    auto *combo = new TShadowComboBox(GroupBox());
    // The group box has no layout for these controls: they sit at fixed places in it, and the
    // height comes from the list's own size hint.
    combo->setGeometry(left, top, width, combo->sizeHint().height());
    // Makes the box tall enough for its lowest list plus 12: a list at top 48 with height 24 has
    // its bottom at 71 and needs 83. The maximum makes the order of the calls unimportant. Labels
    // and check boxes do not enlarge the box.
    GroupBox()->setMinimumHeight(std::max(GroupBox()->minimumHeight(), combo->geometry().bottom() + 12));
    return combo;
}

QCheckBox *TFormatOptionsPanel::AddCheck(const WideString &caption, int left, int top)
{
    auto *check = new QCheckBox(ToQString(caption), GroupBox());
    check->move(left, top);
    return check;
}

TBINSaveOptionsFrame::TBINSaveOptionsFrame()
{
    Widget()->setObjectName("BINSaveOptionsFrame");
    AddLabel(Caption(0x1001CA), 8, 28);
    FDataTypeCombo = AddCombo(8, 48, ListWidth);
    FDataTypeCombo->setObjectName("DataTypeCombo");
    FDataTypeCombo->setMaxVisibleItems(10);
    // The entries follow BINDataTypes, so a list index is also the table index that ChosenOptions
    // reads.
    for (const std::uint32_t type : BINDataTypes) {
        FDataTypeCombo->addItem(ToQString(DataTypeToStr(type)));
    }
}

void TBINSaveOptionsFrame::ShowOptions(const TBINOptions &options)
{
    FDataTypeCombo->SetItemIndex(BINDataTypeIndex(options.DataType));
}

TBINOptions TBINSaveOptionsFrame::ChosenOptions(const TBINOptions &current) const
{
    return {Chosen(FDataTypeCombo, current.DataType,
                   [](int i) { return BINDataTypes[static_cast<std::size_t>(i)]; })};
}

TWAVSaveOptionsFrame::TWAVSaveOptionsFrame()
{
    Widget()->setObjectName("WAVSaveOptionsFrame");
    AddLabel(Caption(0x1001CB), 8, 28);
    FResolutionCombo = AddCombo(8, 48, ListWidth);
    FChannelCountCombo = AddCombo(8, 72, ListWidth);
    AddLabel(Caption(0x10006B), 8, 100);
    FSampleFrequencyCombo = AddCombo(8, 120, ListWidth);
    FResolutionCombo->setObjectName("ResolutionCombo");
    FChannelCountCombo->setObjectName("ChannelCountCombo");
    FSampleFrequencyCombo->setObjectName("SampleFrequencyCombo");
    for (const std::int32_t bits : WAVResolutions) {
        FResolutionCombo->addItem(ToQString(Utf8ToWide(std::to_string(bits)) + u" " + UITexts.GetItem(0x1000A0)));
    }
    // Entry 0 is one channel and has a text of its own. The loop goes on from 2, so the count is
    // the index plus 1: entry 3 stands for 4 channels.
    FChannelCountCombo->addItem(ToQString(u"1 " + UITexts.GetItem(0x10005F)));
    for (int k = 2; k <= WAVMaxChannels; ++k) {
        FChannelCountCombo->addItem(ToQString(Utf8ToWide(std::to_string(k)) + u" " + UITexts.GetItem(0x100061)));
    }
    // Two text entries come before the standard rates, so the rate at table index 0 is list entry
    // 2. WAVFrequencyEntry and WAVFrequencyOfEntry have to count in the same way.
    FSampleFrequencyCombo->addItem(ToQString(UITexts.GetItem(0x1001CC)));
    FSampleFrequencyCombo->addItem(ToQString(UITexts.GetItem(0x1001CD)));
    for (const std::int32_t rate : WAVStandardRates) {
        FSampleFrequencyCombo->addItem(ToQString(FloatToStrSI(rate, 6, 3, true) + UITexts.GetItem(0x1000A3)));
    }
}

void TWAVSaveOptionsFrame::ShowOptions(const TWAVOptions &options)
{
    FChannelCountCombo->SetItemIndex(WAVChannelEntry(options.MaxChannelCount));
    FResolutionCombo->SetItemIndex(WAVResolutionEntry(options.MaxResolution));
    FSampleFrequencyCombo->SetItemIndex(WAVFrequencyEntry(options.SampleFrequency));
}

TWAVOptions TWAVSaveOptionsFrame::ChosenOptions(const TWAVOptions &current) const
{
    // The values are given by position: channel count, resolution, frequency. This is not the
    // order on the panel, where the resolution comes first.
    return {Chosen(FChannelCountCombo, current.MaxChannelCount, [](int i) { return i + 1; }),
            Chosen(FResolutionCombo, current.MaxResolution,
                   [](int i) { return WAVResolutions[static_cast<std::size_t>(i)]; }),
            Chosen(FSampleFrequencyCombo, current.SampleFrequency,
                   [](int i) { return WAVFrequencyOfEntry(i); })};
}

TASCIISaveOptionsFrame::TASCIISaveOptionsFrame()
{
    Widget()->setObjectName("ASCIISaveOptionsFrame");
    AddLabel(Caption(0x1001D2), 8, 28);
    FColumnSeparatorCombo = AddCombo(8, 48, ListWidth);
    AddLabel(Caption(0x1001D0), 8, 76);
    FSampleNumberCheck = AddCheck(UITexts.GetItem(0x1001D3), 16, 96);
    FRelativeTimeCheck = AddCheck(UITexts.GetItem(0x1001D4), 16, 116);
    AddLabel(Caption(0x1001D5), 8, 144);
    FDecimalSeparatorCombo = AddCombo(8, 164, ListWidth);
    AddLabel(Caption(0x100245), 8, 192);
    FFloatFormatCombo = AddCombo(16, 212, 176);
    AddLabel(Caption(0x100247), 16, 241);
    FFloatPrecisionCombo = AddCombo(132, 236, 60);
    AddLabel(Caption(0x100246), 16, 265);
    FFloatDigitsCombo = AddCombo(132, 260, 60);
    FColumnSeparatorCombo->setObjectName("ColumnSeparatorCombo");
    FSampleNumberCheck->setObjectName("SampleNumberCheck");
    FRelativeTimeCheck->setObjectName("RelativeTimeCheck");
    FDecimalSeparatorCombo->setObjectName("DecimalSeparatorCombo");
    FFloatFormatCombo->setObjectName("FloatFormatCombo");
    FFloatPrecisionCombo->setObjectName("FloatPrecisionCombo");
    FFloatDigitsCombo->setObjectName("FloatDigitsCombo");
    // The list shows the Shown text of a separator, while the options hold its Char; the shared
    // index connects the two.
    for (const TCSVSeparator &sep : CSVColumnSeparators) {
        FColumnSeparatorCombo->addItem(ToQString(sep.Shown));
    }
    for (const TCSVSeparator &sep : CSVDecimalSeparators) {
        FDecimalSeparatorCombo->addItem(ToQString(sep.Shown));
    }
    // The names must stand in the order of TFloatTextFormat, because the list index is cast to
    // that type and back.
    for (const char16_t *name : CSVFloatFormatNames) {
        FFloatFormatCombo->addItem(ToQString(name));
    }
    // This list starts at 1 and the digits list below at 0. Precision 7 is therefore entry 6,
    // while 7 digits are entry 7.
    for (int i = 1; i <= 15; ++i) {
        FFloatPrecisionCombo->addItem(QString::number(i));
    }
    for (int i = 0; i <= 15; ++i) {
        FFloatDigitsCombo->addItem(QString::number(i));
    }
    // Gives each control a state before a format shows its own options. It has to follow the
    // filling, as an empty list has no entry to select.
    ShowOptions(TCSVOptions{});
}

void TASCIISaveOptionsFrame::ShowOptions(const TCSVOptions &options)
{
    // The values are limited first so that they fit the lists: a precision of 20 would otherwise
    // ask for entry 19 of a list with 15 entries.
    const TCSVOptions o = ClampedCSVOptions(options);
    FColumnSeparatorCombo->SetItemIndex(CSVSeparatorIndex(CSVColumnSeparators, o.ColumnSep));
    FSampleNumberCheck->setChecked(o.SampleNumber);
    FRelativeTimeCheck->setChecked(o.Base);
    FDecimalSeparatorCombo->SetItemIndex(CSVSeparatorIndex(CSVDecimalSeparators, o.DecimalSep));
    FFloatFormatCombo->SetItemIndex(static_cast<int>(o.FloatFormat));
    FFloatPrecisionCombo->SetItemIndex(o.Precision - 1);
    FFloatDigitsCombo->SetItemIndex(o.Digits);
}

TCSVOptions TASCIISaveOptionsFrame::ChosenOptions(const TCSVOptions &current) const
{
    TCSVOptions o;
    // The lists fall back on current when nothing is selected; the two check boxes have a state in
    // any case and need no fallback.
    o.ColumnSep = Chosen(FColumnSeparatorCombo, current.ColumnSep, [](int i) {
        return CSVColumnSeparators[static_cast<std::size_t>(i)].Char;
    });
    o.SampleNumber = FSampleNumberCheck->isChecked();
    o.Base = FRelativeTimeCheck->isChecked();
    o.DecimalSep = Chosen(FDecimalSeparatorCombo, current.DecimalSep, [](int i) {
        return CSVDecimalSeparators[static_cast<std::size_t>(i)].Char;
    });
    o.FloatFormat = Chosen(FFloatFormatCombo, current.FloatFormat,
                           [](int i) { return static_cast<TFloatTextFormat>(i); });
    o.Precision = Chosen(FFloatPrecisionCombo, current.Precision, [](int i) { return i + 1; });
    o.Digits = Chosen(FFloatDigitsCombo, current.Digits, [](int i) { return i; });
    return o;
}

void TASCIISaveOptionsFrame::ShowSpectrumBase(bool spectrum)
{
    // Only the caption changes. The same box and the same option, Base, serve both cases, and the
    // tick is kept.
    FRelativeTimeCheck->setText(ToQString(UITexts.GetItem(spectrum ? 0x100103 : 0x1001D4)));
    // No layout manages the box, so it has to be resized by hand or a longer caption would be cut
    // off.
    FRelativeTimeCheck->adjustSize();
}

// The name has to match exactly, including case. The caller owns the new panel and gets nullptr
// for an unknown name, so the result needs a test before use.
std::unique_ptr<TCustomSaveOptionsFrame> CreateFormatOptionsPanel(const std::string &frameClass)
{
    if (frameClass == "TBINSaveOptionsFrame") {
        return std::make_unique<TBINSaveOptionsFrame>();
    }
    if (frameClass == "TWAVSaveOptionsFrame") {
        return std::make_unique<TWAVSaveOptionsFrame>();
    }
    if (frameClass == "TASCIISaveOptionsFrame") {
        return std::make_unique<TASCIISaveOptionsFrame>();
    }
    return nullptr;
}

} // namespace kelvara
