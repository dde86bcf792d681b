#include "FormatTestSupport.h"
#include "common/SampleRoutines.h"
#include "files/TASCIIFileFormat.h"
#include "files/TBINFileFormat.h"
#include "files/TMATFileFormat.h"
#include "files/TWAVFileFormat.h"
#include "platform/rtl/Exception.h"
#include "support/LateWriteErrors.h"

#include <filesystem>
#include <gtest/gtest.h>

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

} // namespace
} // namespace kelvara
