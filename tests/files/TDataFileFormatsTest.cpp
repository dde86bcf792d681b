#include "files/TDataFileFormats.h"

#include "common/AppIni.h"
#include "common/TextTable.h"
#include "files/TMATFileFormat.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/SoftCheckCapture.h"
#include "support/TemporaryFolder.h"
#include "support/UncreatableFiles.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A format that accepts lists of exactly `accepts` objects and counts the lists it saw.
class FakeFormat : public TCustomDataFileFormat
{
public:
    FakeFormat(WideString description, std::uint32_t id, std::size_t accepts, int &asked)
        : TCustomDataFileFormat(std::move(description), u"x", id)
        , FAccepts(accepts)
        , FAsked(asked)
    {}
    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) override
    {
        ++FAsked;
        return objects.size() == FAccepts;
    }

private:
    std::size_t FAccepts;
    int &FAsked;
};

TEST(TDataFileFormats, RegistryOrderIdentifiersAndWhetherAnyFormatCanSave)
{
    ResetDataFileFormats();
    TDataFileFormats &formats = DataFileFormats();
    EXPECT_EQ(&formats, &DataFileFormats());
    // Empty registry: nothing can be saved, not even by the accepting base.
    EXPECT_FALSE(formats.CanSaveObjectData(nullptr));
    EXPECT_FALSE(formats.CanSaveObjectData(std::vector<TComPtr<IInterface>>{}));

    int asked = 0;
    formats.Add(std::make_unique<FakeFormat>(u"WAVE", 2, 2, asked));
    TCustomDataFileFormat &dyn = formats.Add(std::make_unique<FakeFormat>(u"Binary", 0, 1, asked));
    formats.Add(std::make_unique<TCustomDataFileFormat>(u"Matlab", u"mat", 0));
    EXPECT_EQ(dyn.FileTypeID(), 0x10000u);
    EXPECT_EQ(formats.Formats(1).FileTypeID(), 0x10001u);
    EXPECT_EQ(dyn.Filter(), u"Binary (*.x)|*.x");
    // Sorted by filter: Binary, Matlab, WAVE.
    EXPECT_EQ(formats.Formats(0).Description(), u"Binary");
    EXPECT_EQ(formats.Formats(1).Description(), u"Matlab");
    EXPECT_EQ(formats.Formats(2).Description(), u"WAVE");

    // A single object is asked as a list of one; the first accepting format ends the search.
    EXPECT_TRUE(formats.CanSaveObjectData(nullptr));
    EXPECT_EQ(asked, 1);

    ResetDataFileFormats();
    EXPECT_EQ(DataFileFormats().FormatCount(), 0);
}

// A format that notes what it was asked to save and what its options said.
class TRecordingFormat : public TCustomDataFileFormat
{
public:
    TRecordingFormat()
        : TCustomDataFileFormat(u"Binary files", u"bin", 3)
    {}
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &wsFilename,
                        TMemIniFile *options) override
    {
        // The registry hands over a new file beside the target ("target.XXXXXX"): noted is
        // the target.
        const std::size_t dot = wsFilename.find_last_of(u'.');
        Saved.push_back(
            {objects.size(),
             dot == WideString::npos ? wsFilename : wsFilename.substr(0, dot),
             options != nullptr ? options->FileName() : u"-",
             options != nullptr ? options->ReadString(GetOptionsSection(), u"DataType", u"") : u"-",
             AppIniUserCount()});
        if (OnSave) {
            OnSave();
        }
        return Result;
    }
    struct TSave
    {
        std::size_t Objects;
        WideString FileName;
        WideString OptionsFile;
        WideString DataType;
        int AppIniUsers;
        bool operator==(const TSave &) const = default;
    };
    std::vector<TSave> Saved;
    std::function<void()> OnSave;
    bool Result = true;
};

int gDialogs = 0;
bool CountingDialog(TDataFileFormats &, TSaveDialogRequest &)
{
    ++gDialogs;
    return false;
}

// The folder of the files the saves write.
WideString gPlace;

// Chooses "chosen" in gPlace and the first filter.
bool ChoosingDialog(TDataFileFormats &, TSaveDialogRequest &request)
{
    request.FileName = gPlace + u"/chosen";
    request.FilterIndex = 1;
    return true;
}

class TDataFileFormatsSaveTest : public ::testing::Test
{
protected:
    TDataFileFormatsSaveTest()
    {
        ResetDataFileFormats();
        gDialogs = 0;
        gPlace = WideString(Folder.Path().u16string());
        Format = &static_cast<TRecordingFormat &>(
            DataFileFormats().Add(std::make_unique<TRecordingFormat>()));
        DataFileFormats().Add(std::make_unique<TMATFileFormat>());
        SetAppIniFileName(WideString((Folder / "Kelvara.ini").u16string()));
        signal_test::TBufferSource *source = nullptr;
        Object = TComPtr<IInterface>(
            signal_test::Make<signal_test::TBufferSource, ISource>(source).Get());
    }
    ~TDataFileFormatsSaveTest() override
    {
        SetSaveDialogRunner(nullptr);
        ResetDataFileFormats();
        FinalizeAppIni();
    }

    testing::TTemporaryFolder Folder;
    TRecordingFormat *Format = nullptr;
    TComPtr<IInterface> Object;
};

TEST_F(TDataFileFormatsSaveTest, LookupsByIdentifierAndExtension)
{
    TDataFileFormats &formats = DataFileFormats();
    ASSERT_NE(formats.GetFormatFromExtension(u"MAT"), nullptr);
    EXPECT_EQ(formats.GetFormatFromExtension(u"MAT")->Description(), u"Matlab files");
    EXPECT_EQ(formats.GetFormatFromExtension(u"Bin"), Format);
    EXPECT_EQ(formats.GetFormatFromExtension(u"mat "), nullptr);
    EXPECT_EQ(formats.GetFormatFromExtension(u".mat"), nullptr);
    EXPECT_EQ(formats.GetFormatFromID(3), Format);
    EXPECT_EQ(formats.GetFormatFromID(0), nullptr);
    EXPECT_EQ(formats.GetFormatFromID(7), nullptr);
    EXPECT_EQ(formats.GetFormat(1).Filter(), u"Matlab files (*.mat)|*.mat");
    formats.Remove(formats.GetFormatFromID(1));
    EXPECT_EQ(formats.FormatCount(), 1);
    EXPECT_EQ(formats.GetFormatFromExtension(u"mat"), nullptr);
}

TEST_F(TDataFileFormatsSaveTest, OptionsTextReachesTheFormatInATemporaryIni)
{
    TDataFileFormats &formats = DataFileFormats();
    EXPECT_TRUE(formats.SaveObjectData(Object.Get(), gPlace + u"/a.bin", 3, u"DataType=INT16"));
    EXPECT_TRUE(formats.SaveObjectData(
        InterfaceListOf(Object.Get()), gPlace + u"/a.bin", 3, u"DataType=INT16"));
    const TRecordingFormat::TSave expected{1, gPlace + u"/a.bin", u"", u"INT16", 0};
    EXPECT_EQ(Format->Saved, (std::vector<TRecordingFormat::TSave>{expected, expected}));
    EXPECT_FALSE(std::filesystem::exists(Folder / "Kelvara.ini"));

    // Unknown or no identifier with options: false at once, no dialog.
    SetSaveDialogRunner(&CountingDialog);
    EXPECT_FALSE(formats.SaveObjectData(Object.Get(), gPlace + u"/a.bin", 9, u"DataType=INT16"));
    EXPECT_FALSE(formats.SaveObjectData(Object.Get(), gPlace + u"/a.bin", 0, u"DataType=INT16"));
    EXPECT_EQ(gDialogs, 0);
    EXPECT_EQ(Format->Saved.size(), 2u);
}

TEST_F(TDataFileFormatsSaveTest, WithoutOptionsTheSettingsFileIsUsedSavedAndReleased)
{
    TDataFileFormats &formats = DataFileFormats();
    EXPECT_TRUE(formats.SaveObjectDataS(Object.Get(), gPlace + u"/b.bin", 3, nullptr));
    ASSERT_EQ(Format->Saved.size(), 1u);
    EXPECT_EQ(Format->Saved[0].OptionsFile, WideString((Folder / "Kelvara.ini").u16string()));
    EXPECT_EQ(Format->Saved[0].AppIniUsers, 1);
    EXPECT_EQ(AppIniUserCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(Folder / "Kelvara.ini"));

    // Released also when the format raises.
    Format->OnSave = [] { throw Exception("disk full"); };
    EXPECT_THROW(formats.SaveObjectDataS(Object.Get(), gPlace + u"/b.bin", 3, nullptr), Exception);
    EXPECT_EQ(AppIniUserCount(), 0);
}

TEST_F(TDataFileFormatsSaveTest, DialogPathsWithoutADialogAndSavesInsideSaves)
{
    TDataFileFormats &formats = DataFileFormats();
    // No dialog runner (headless): the dialog path answers false.
    EXPECT_FALSE(formats.SaveObjectData(Object.Get(), u"", 0, u""));
    // An identifier without a name would need a single-format dialog: false, no dialog.
    SetSaveDialogRunner(&CountingDialog);
    EXPECT_FALSE(formats.SaveObjectDataS(Object.Get(), u"", 3, nullptr));
    EXPECT_EQ(gDialogs, 0);
    EXPECT_TRUE(Format->Saved.empty());

    test::TSoftCheckCapture capture;
    bool inner = true;
    Format->OnSave = [&] {
        inner = DataFileFormats().SaveObjectData(Object.Get(), gPlace + u"/c.bin", 3, u"");
    };
    EXPECT_TRUE(formats.SaveObjectData(Object.Get(), gPlace + u"/c.bin", 3, u"DataType=INT8"));
    EXPECT_FALSE(inner);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"a save call inside a save call"}));
}

// A file a format cannot create is told as every file the program could not create, with
// the system's reason, also when no dialog chose it; the format's other errors pass as they
// are.
TEST_F(TDataFileFormatsSaveTest, AFileAFormatCannotCreateIsToldWithTheReason)
{
    test::FillTextTablesFromCatalogue();
    LoadNewTexts(UITexts, EnglishTexts);
    for (const testing::TUncreatableFile &place :
         testing::UncreatableFiles(Folder.Path(), "data.bin")) {
        SCOPED_TRACE(place.What);
        const WideString name = Utf8ToWide(place.Path.string());
        Format->OnSave = [&name] { TFileStream file(name, fmCreate); };
        std::string message;
        try {
            (void)DataFileFormats().SaveObjectData(Object.Get(), name, 3, u"");
        } catch (const EFCreateError &e) {
            message = WideToUtf8(e.Message());
        }
        EXPECT_EQ(message,
                  "The file \"" + place.Path.string() + "\" could not be created. " + place.Reason);
    }
    Format->OnSave = [] { throw EWriteError(u"Stream write error"); };
    EXPECT_THROW((void)DataFileFormats().SaveObjectData(Object.Get(), gPlace + u"/c.bin", 3, u""),
                 EWriteError);
    Format->OnSave = {};
}

// A file the user chose in the dialog is saved, or the user learns which file failed and
// why: neither a format's exception nor its plain "not saved" passes without the file.
TEST_F(TDataFileFormatsSaveTest, AFailedSaveFromTheDialogNamesTheFileAndTheReason)
{
    test::FillTextTablesFromCatalogue();
    LoadNewTexts(UITexts, EnglishTexts);
    SetSaveDialogRunner(&ChoosingDialog);
    struct TCase
    {
        const char *Name;
        std::function<void()> OnSave;
        bool Result;
        WideString Expected;
    };
    const TCase cases[] = {
        {"raises",
         [] { throw EWriteError(u"Stream write error"); },
         true,
         u"The file \"" + gPlace + u"/chosen.bin\" could not be created.\nStream write error"},
        {"gives up", {}, false, u"The file \"" + gPlace + u"/chosen.bin\" could not be created."},
        // Not the stream's own words after the text: the system's reason, as for every file
        // the program could not create.
        {"cannot create",
         [] { throw MakeCreateError(gPlace + u"/chosen.bin", ENOENT); },
         true,
         u"The file \"" + gPlace
             + u"/chosen.bin\" could not be created. No such file or directory"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Format->OnSave = c.OnSave;
        Format->Result = c.Result;
        try {
            (void)DataFileFormats().SaveObjectData(Object.Get(), u"", 0, u"");
            ADD_FAILURE() << "no failure reported";
        } catch (const EFCreateError &e) {
            EXPECT_EQ(e.Message(), c.Expected);
        }
    }
    Format->OnSave = {};
    Format->Result = true;
    EXPECT_TRUE(DataFileFormats().SaveObjectData(Object.Get(), u"", 0, u""));
    // The format wrote a new file beside the chosen one, which took its place.
    EXPECT_EQ(Format->Saved.back().FileName, gPlace + u"/chosen.bin");
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder / "chosen.bin"));
}

} // namespace
} // namespace kelvara
