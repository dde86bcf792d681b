#include "FormatTestSupport.h"
#include "common/SampleRoutines.h"
#include "files/TASCIIFileFormat.h"
#include "files/TBINFileFormat.h"
#include "files/TDataFileFormats.h"
#include "files/TMATFileFormat.h"
#include "files/TWAVFileFormat.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/LateWriteErrors.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace kelvara {
namespace {

// What an export reports when the disk gives up. The saves run without options.
class FailedSavesTest : public ::testing::Test
{
protected:
    FailedSavesTest()
    {
        // Three single-precision samples: a MAT file ends four bytes short of its padding.
        Sources.Add<float>(u"Ch1", dtFloat32, 32, {0.25f, -0.5f, 0.75f});
    }
    WideString Name(const std::string &name) const
    {
        return WideString((Folder / name).u16string());
    }

    kelvara::testing::TTemporaryFolder Folder;
    format_test::TSources Sources;
};

// A file the disk refuses when its data is flushed is not reported as saved: each export
// raises, naming the file.
TEST_F(FailedSavesTest, AnExportTheDiskRefusesAtTheEndRaisesNamingTheFile)
{
    TMATFileFormat mat;
    TBINFileFormat bin;
    TASCIIFileFormat csv;
    TWAVFileFormat wav;
    TCustomDataFileFormat *const formats[] = {&mat, &bin, &csv, &wav};
    for (TCustomDataFileFormat *format : formats) {
        SCOPED_TRACE(WideToUtf8(format->Description()));
        const WideString name = Name("saved." + WideToUtf8(format->Extension()));
        const test::TLateWriteError late(ENOSPC);
        try {
            (void)format->SaveObjectData(Sources.Objects(), name, nullptr);
            ADD_FAILURE() << "reported as saved";
        } catch (const EWriteError &e) {
            EXPECT_NE(e.Message().find(name), WideString::npos) << WideToUtf8(e.Message());
        }
    }
}

// A disk that fills up while the last bytes go out: the MAT export's final padding, the
// CSV table's rows and the written-behind WAV data raise the stream's error, naming the file
// and the system's reason, instead of passing as saved (MAT) or as a bare "not saved" (CSV).
TEST_F(FailedSavesTest, ADiskFullAtTheLastBytesRaisesTheStreamError)
{
    TMATFileFormat mat;
    TBINFileFormat bin;
    TASCIIFileFormat csv;
    TWAVFileFormat wav;
    TCustomDataFileFormat *const formats[] = {&mat, &bin, &csv, &wav};
    for (TCustomDataFileFormat *format : formats) {
        SCOPED_TRACE(WideToUtf8(format->Description()));
        const WideString name = Name("full." + WideToUtf8(format->Extension()));
        ASSERT_TRUE(format->SaveObjectData(Sources.Objects(), name, nullptr));
        const auto size =
            std::filesystem::file_size(Folder / ("full." + WideToUtf8(format->Extension())));
        WideString message;
        {
            const test::TFileSizeLimit full(size - 1);
            try {
                (void)format->SaveObjectData(Sources.Objects(), name, nullptr);
            } catch (const EWriteError &e) {
                message = e.Message();
            }
        }
        EXPECT_EQ(message, u"Cannot write file \"" + name + u"\". File too large");
    }
}

// Writes the beginning of its file and then gives up, as a format does that meets an object
// it cannot write whole.
class TGivingUpFormat : public TCustomDataFileFormat
{
public:
    TGivingUpFormat()
        : TCustomDataFileFormat(u"Tables", u"tab", 77)
    {}
    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &) override { return true; }
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &,
                        const WideString &wsFilename,
                        TMemIniFile *) override
    {
        TFileStream file(wsFilename, fmCreate);
        file.WriteBuffer("Time;Value\n", 11);
        file.Close();
        return false;
    }
};

std::filesystem::path gFailingSaveTarget;

// Chooses gFailingSaveTarget and the filter of its extension.
bool ChoosingTheExtensionsFilter(TDataFileFormats &, TSaveDialogRequest &request)
{
    request.FileName = WideString(gFailingSaveTarget.u16string());
    const WideString pattern = u"*" + WideString(gFailingSaveTarget.extension().u16string());
    for (std::size_t i = 0; i < request.Filters.size(); ++i) {
        if (request.Filters[i].ends_with(pattern)) {
            request.FilterIndex = static_cast<std::int32_t>(i) + 1;
        }
    }
    return true;
}

std::set<std::string> FileNamesIn(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A save that fails, from the command line (by format) or from the save dialog, leaves no
// new file and a file of that name as it was: whether the format gives up half-way, the
// disk refuses the bytes at once or only when they are flushed.
TEST_F(FailedSavesTest, ASaveThatFailsLeavesNoNewFileAndAnOldFileAsItWas)
{
    ResetDataFileFormats();
    TDataFileFormats &registry = DataFileFormats();
    registry.Add(std::make_unique<TMATFileFormat>());
    registry.Add(std::make_unique<TBINFileFormat>());
    registry.Add(std::make_unique<TASCIIFileFormat>());
    registry.Add(std::make_unique<TWAVFileFormat>());
    registry.Add(std::make_unique<TGivingUpFormat>());
    SetSaveDialogRunner(&ChoosingTheExtensionsFilter);
    struct TFailure
    {
        const char *What;
        bool FormatGivesUp;
        std::function<std::unique_ptr<test::TRefusingDisk>()> Disk;
    };
    const TFailure failures[] = {
        {"the format gives up", true, [] { return nullptr; }},
        {"the disk is full", false, [] { return std::make_unique<test::TRefusingDisk>(false, 4); }},
        {"the disk refuses at the flush",
         false,
         [] { return std::make_unique<test::TRefusingDisk>(true, 0); }},
    };
    const std::string oldContents = "kept from before\n";
    for (std::int32_t i = 0; i < registry.FormatCount(); ++i) {
        TCustomDataFileFormat &format = registry.Formats(i);
        const bool givesUp = format.FileTypeID() == 77;
        for (const TFailure &failure : failures) {
            if (givesUp != failure.FormatGivesUp) {
                continue;
            }
            for (const bool fromDialog : {false, true}) {
                for (const bool oldFile : {false, true}) {
                    SCOPED_TRACE(WideToUtf8(format.Description()) + ", " + failure.What
                                 + (fromDialog ? ", from the dialog" : ", by format")
                                 + (oldFile ? ", over an old file" : ", new file"));
                    const std::filesystem::path folder = Folder / "out";
                    std::filesystem::remove_all(folder);
                    std::filesystem::create_directory(folder);
                    gFailingSaveTarget = folder / ("data." + WideToUtf8(format.Extension()));
                    if (oldFile) {
                        testing::TTemporaryFolder::WriteFile(gFailingSaveTarget, oldContents);
                    }
                    TMemIniFile options;
                    bool saved = true;
                    {
                        const std::unique_ptr<test::TRefusingDisk> disk = failure.Disk();
                        try {
                            saved = registry.SaveObjectDataS(
                                Sources.Objects(),
                                fromDialog ? WideString()
                                           : WideString(gFailingSaveTarget.u16string()),
                                fromDialog ? 0 : format.FileTypeID(),
                                &options);
                        } catch (const Exception &) {
                            saved = false;
                        }
                    }
                    EXPECT_FALSE(saved);
                    if (oldFile) {
                        EXPECT_EQ(FileNamesIn(folder),
                                  std::set<std::string>{gFailingSaveTarget.filename().string()});
                        EXPECT_EQ(testing::TTemporaryFolder::ReadFile(gFailingSaveTarget),
                                  oldContents);
                    } else {
                        EXPECT_EQ(FileNamesIn(folder), std::set<std::string>{});
                    }
                }
            }
        }
    }
    SetSaveDialogRunner(nullptr);
    ResetDataFileFormats();
}

} // namespace
} // namespace kelvara
