/*
 * Checks the option panels of the BIN, WAV and CSV formats from the two sides that use them.
 * Registered data file formats move their settings between an ini file and the panel, while stream
 * formats built on a disk writer keep the settings themselves and exchange them with the panel on
 * initialize and finalize. The tests put in values, look at the list entries these select, change
 * entries as a user would and read the result back. Registries are global, so the fixture empties
 * and refills them around each test.
 */
#include "files/ui/TFormatOptionPanels.h"

#include "files/FilesRegistration.h"
#include "files/TBINStreamFormat.h"
#include "files/TCSVStreamFormat.h"
#include "files/TDataFileFormats.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWAVStreamFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "ui/base/ListControls.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class TFormatOptionPanelsTest : public ::testing::Test
{
protected:
    TFormatOptionPanelsTest()
    {
        test::FillTextTablesFromCatalogue();
        // Formats and stream format classes are emptied before the library registers again, so
        // that a test does not meet formats, or option values, that an earlier one changed.
        ResetDataFileFormats();
        FreeStreamFormatClasses();
        RegisterFilesLibrary();
        RegisterSaveDataDialog();
    }
    ~TFormatOptionPanelsTest() override
    {
        // Undone in the opposite direction to the set-up: the dialog registration was added last
        // and goes first.
        UnregisterSaveDataDialog();
        ResetDataFileFormats();
        FreeStreamFormatClasses();
    }
    // Fetches the panel from the registered format and narrows it to the expected class. An ASSERT
    // macro cannot be used in a function that returns a value, so a missing format is recorded
    // with EXPECT and answered with nullptr. A panel of another class also gives nullptr through
    // the dynamic_cast, which is why callers assert on the result before they use it.
    template <class Panel>
    Panel *PanelOf(const char16_t *extension)
    {
        TCustomDataFileFormat *format = DataFileFormats().GetFormatFromExtension(extension);
        EXPECT_NE(format, nullptr);
        return format != nullptr ? dynamic_cast<Panel *>(format->SaveOptionsFrame()) : nullptr;
    }
    static std::vector<QString> Items(const TShadowComboBox *combo)
    {
        std::vector<QString> items;
        for (int i = 0; i < combo->count(); ++i) {
            items.push_back(combo->itemText(i));
        }
        return items;
    }
};

TEST_F(TFormatOptionPanelsTest, TheRegistryFindsTheFormatsAndTheDiskWriterListsThem)
{
    for (const char16_t *extension : {u"bin", u"wav", u"csv", u"mat"}) {
        EXPECT_NE(DataFileFormats().GetFormatFromExtension(extension), nullptr) << WideToUtf8(extension);
    }
    // The smart pointer keeps the writer alive for the whole test; the raw pointer beside it only
    // opens the way to the methods of the class itself.
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkDiskWriter>()));
    auto *writer = static_cast<TSinkDiskWriter *>(ref.Get());
    std::vector<WideString> names;
    for (const TStreamFormatClass &c : writer->StreamFormats()) {
        names.push_back(c.Format());
    }
    // The comparison covers the order as well as the names, with MAT in first place.
    EXPECT_EQ(names, (std::vector<WideString>{u"Matlab .MAT", UITexts.GetItem(0x10022B), u"CSV",
                                              UITexts.GetItem(0x10022C)}));
}

TEST_F(TFormatOptionPanelsTest, BinaryPanelShowsTheStoredTypeAndStoresTheChoice)
{
    auto *panel = PanelOf<TBINSaveOptionsFrame>(u"bin");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Items(panel->DataTypeCombo()).front(), "INT8");
    EXPECT_EQ(Items(panel->DataTypeCombo()).back(), "FLOAT64");
    TCustomDataFileFormat *format = DataFileFormats().GetFormatFromExtension(u"bin");
    TMemIniFile ini;
    // The type name is given in lower case and still has to select the entry INT32. Storing writes
    // the spelling of the list, as FLOAT32 below shows.
    ini.WriteString(u"Binary files", u"DataType", u"int32");
    format->LoadSaveOptions(&ini);
    EXPECT_EQ(panel->DataTypeCombo()->currentText(), "INT32");
    panel->DataTypeCombo()->SetItemIndex(8);
    format->StoreSaveOptions(&ini);
    EXPECT_EQ(ini.ReadString(u"Binary files", u"DataType", u""), u"FLOAT32");
    // A list without a selection keeps the format's setting.
    panel->DataTypeCombo()->SetItemIndex(-1);
    format->StoreSaveOptions(&ini);
    EXPECT_EQ(ini.ReadString(u"Binary files", u"DataType", u""), u"FLOAT32");
}

TEST_F(TFormatOptionPanelsTest, WavePanelSelectsEntriesByTheOptionRules)
{
    auto *panel = PanelOf<TWAVSaveOptionsFrame>(u"wav");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ResolutionCombo()->count(), 4);
    EXPECT_EQ(panel->ChannelCountCombo()->count(), 32);
    EXPECT_EQ(panel->SampleFrequencyCombo()->count(), 7);
    TCustomDataFileFormat *format = DataFileFormats().GetFormatFromExtension(u"wav");
    TMemIniFile ini;
    // Values that are no list entry must still select one. The channel list starts at 1, so entry
    // 5 is stored as 6 channels further down; a count of 0 would have no entry and falls back to
    // entry 1, which means two channels.
    ini.WriteInteger(u"WAVE audio files", u"MaxChannelCount", 0);
    ini.WriteInteger(u"WAVE audio files", u"MaxResolution", 12);
    ini.WriteInteger(u"WAVE audio files", u"SampleFrequency", 48000);
    format->LoadSaveOptions(&ini);
    EXPECT_EQ(panel->ChannelCountCombo()->ItemIndex(), 1);
    EXPECT_EQ(panel->ResolutionCombo()->ItemIndex(), 1);
    EXPECT_EQ(panel->SampleFrequencyCombo()->ItemIndex(), 5);
    panel->ChannelCountCombo()->SetItemIndex(5);
    panel->ResolutionCombo()->SetItemIndex(3);
    panel->SampleFrequencyCombo()->SetItemIndex(1);
    format->StoreSaveOptions(&ini);
    EXPECT_EQ(ini.ReadInteger(u"WAVE audio files", u"MaxChannelCount", 0), 6);
    EXPECT_EQ(ini.ReadInteger(u"WAVE audio files", u"MaxResolution", 0), 64);
    // Entry 1 of the frequency list stands for no fixed rate and is stored as -1, whereas 48000
    // was found at entry 5.
    EXPECT_EQ(ini.ReadInteger(u"WAVE audio files", u"SampleFrequency", 0), -1);
}

TEST_F(TFormatOptionPanelsTest, CsvPanelShowsTheOptionsAndNamesTheBaseOfSpectra)
{
    auto *panel = PanelOf<TASCIISaveOptionsFrame>(u"csv");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Items(panel->ColumnSeparatorCombo()), (std::vector<QString>{";", ",", "TAB", "Space"}));
    EXPECT_EQ(panel->FloatPrecisionCombo()->count(), 15);
    EXPECT_EQ(panel->FloatDigitsCombo()->count(), 16);
    TCustomDataFileFormat *format = DataFileFormats().GetFormatFromExtension(u"csv");
    TMemIniFile ini;
    ini.WriteString(u"CSV files", u"ColumnSeparator", u"TAB");
    ini.WriteBool(u"CSV files", u"SampleNumber", true);
    ini.WriteString(u"CSV files", u"NumberFormat", u"Fixed");
    ini.WriteInteger(u"CSV files", u"Precision", 12);
    format->LoadSaveOptions(&ini);
    EXPECT_EQ(panel->ColumnSeparatorCombo()->ItemIndex(), 2);
    EXPECT_TRUE(panel->SampleNumberCheck()->isChecked());
    // The ini was given no RelativeTime value, so the tick comes from the format's default.
    EXPECT_TRUE(panel->RelativeTimeCheck()->isChecked());
    EXPECT_EQ(panel->FloatFormatCombo()->ItemIndex(), 1);
    EXPECT_EQ(panel->FloatPrecisionCombo()->currentText(), "12");
    panel->DecimalSeparatorCombo()->SetItemIndex(1);
    panel->RelativeTimeCheck()->setChecked(false);
    // The digits list starts at 0, so the index is the number itself: entry 3 is stored as 3.
    panel->FloatDigitsCombo()->SetItemIndex(3);
    format->StoreSaveOptions(&ini);
    EXPECT_EQ(ini.ReadString(u"CSV files", u"DecimalSeparator", u""), u"Comma");
    EXPECT_FALSE(ini.ReadBool(u"CSV files", u"RelativeTime", true));
    EXPECT_EQ(ini.ReadInteger(u"CSV files", u"Digits", 0), 3);
    // The separator was not touched in the panel, so storing must write back the TAB that was
    // loaded.
    EXPECT_EQ(ini.ReadString(u"CSV files", u"ColumnSeparator", u""), u"TAB");

    signal_test::TBufferSource *source = nullptr;
    const TComPtr<ISource> held = signal_test::Make<signal_test::TBufferSource, ISource>(source);
    // The caption depends on the objects about to be saved: for a source in the frequency domain
    // the box for relative time takes another catalogue text. The domain therefore has to be set
    // before the frame is initialized with the source.
    source->SetDomain(TDomain::dmFrequency);
    format->InitSaveOptionsFrame({TComPtr<IInterface>(held.Get())});
    EXPECT_EQ(panel->RelativeTimeCheck()->text().toStdU16String(), UITexts.GetItem(0x100103));
}

TEST_F(TFormatOptionPanelsTest, StreamFormatSettingsSurviveThePanelsCreation)
{
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkDiskWriter>()));
    // The three stream formats below take this writer by reference. Locals are destroyed in
    // reverse order, so the formats go before the reference that holds the writer.
    auto &writer = *static_cast<TSinkDiskWriter *>(ref.Get());

    TCSVStreamFormat csv(writer);
    // The settings are made before the panel exists; creating and initializing it must show them
    // and not reset them to defaults.
    csv.SetColumnSep(u' ');
    csv.SetFloatFormat(TFloatTextFormat::Exponent, 4, 2);
    auto *csvPanel = dynamic_cast<TASCIISaveOptionsFrame *>(csv.OptionFrame());
    ASSERT_NE(csvPanel, nullptr);
    csv.InitializeOptionsFrame();
    csvPanel->Widget()->show();
    EXPECT_EQ(csvPanel->ColumnSeparatorCombo()->currentText(), "Space");
    EXPECT_EQ(csvPanel->FloatPrecisionCombo()->currentText(), "4");
    csvPanel->SampleNumberCheck()->setChecked(true);
    // With true the panel's entries are taken over. Only the sample number box was changed, so
    // separator, exponent format, precision 4 and digits 2 must come back as they were set.
    csv.FinalizeOptionsFrame(true);
    EXPECT_EQ(csv.Options(), (TCSVOptions{u' ', u'.', true, true, TFloatTextFormat::Exponent, 4, 2}));

    TWAVStreamFormat wav(writer);
    EXPECT_EQ(wav.MaxSourcesPerFile(), 65535);
    wav.SetMaxResolution(24);
    auto *wavPanel = dynamic_cast<TWAVSaveOptionsFrame *>(wav.OptionFrame());
    ASSERT_NE(wavPanel, nullptr);
    wav.InitializeOptionsFrame();
    wavPanel->Widget()->show();
    // The list ends at 32 channels, so the initial 65535 selects the last entry, index 31, and
    // already reads as 32 before anything is finalized.
    EXPECT_EQ(wav.MaxSourcesPerFile(), 32);
    EXPECT_EQ(wavPanel->ChannelCountCombo()->ItemIndex(), 31);
    EXPECT_EQ(wavPanel->ResolutionCombo()->ItemIndex(), 2);
    EXPECT_EQ(wavPanel->SampleFrequencyCombo()->ItemIndex(), 1);
    wavPanel->ChannelCountCombo()->SetItemIndex(3);
    wav.FinalizeOptionsFrame(true);
    EXPECT_EQ(wav.MaxSourcesPerFile(), 4);
    // The resolution moves although nobody touched its list: 24 has no entry of its own, selects
    // entry 2, and finalizing stores that entry's value, 32.
    EXPECT_EQ(wav.MaxResolution(), 32);

    TBINStreamFormat bin(writer);
    bin.SetOutputDataType(0x2000);
    auto *binPanel = dynamic_cast<TBINSaveOptionsFrame *>(bin.OptionFrame());
    ASSERT_NE(binPanel, nullptr);
    bin.InitializeOptionsFrame();
    binPanel->Widget()->show();
    EXPECT_EQ(binPanel->DataTypeCombo()->currentText(), "INT64");
    binPanel->DataTypeCombo()->SetItemIndex(0);
    // With false the panel's entries are dropped, so the choice of entry 0 leaves the type at
    // 0x2000, the one shown as INT64.
    bin.FinalizeOptionsFrame(false);
    EXPECT_EQ(bin.OutputDataType(), 0x2000u);
}

} // namespace
} // namespace kelvara
