/*
 * Exercises the cached tree of measurement templates and its filtered copies, one per instrument.
 * The fixture clears the global state, then points an ini file at a temporary folder, so the index
 * is read from files the test has written. Real settings for compatibility checks come from a demo
 * scope saved into a memory stream. Trees are compared as flattened text, which checks order and
 * nesting together.
 */
#include "files/ui/MeasurementTemplates.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "common/AppIni.h"
#include "common/TAppFolders.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/devicelist/TDeviceList.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::Riff;
using testing::TTemporaryFolder;

// Walks the tree depth first and puts the children of an entry in parentheses, as in
// "4Ch(Deep(x.jxt),y.jxt)". A null item gives an empty string, and a childless folder would look
// just like a file.
std::string Names(IJXFileIndexItem *item)
{
    std::string text;
    for (std::int32_t i = 0; item && i < item->GetChildCount(); ++i) {
        const TComPtr<IJXFileIndexItem> child = item->GetChild(i);
        text += (i ? "," : "") + WideToUtf8(child->Basename());
        if (child->GetChildCount() > 0) {
            text += "(" + Names(child.Get()) + ")";
        }
    }
    return text;
}

struct MeasurementTemplatesTest : test::DemoScopeFixture
{
    TTemporaryFolder Folder;
    // Must stay below Folder, because members are initialised in declaration order and this path
    // is built from it. The directory itself is not created here; the missing-folder test depends
    // on that.
    std::filesystem::path Root = Folder / "Templates";

    MeasurementTemplatesTest()
    {
        // Index, ini file and folder names are global, so whatever an earlier test left is dropped
        // before the new ini name is set.
        FreeMeasurementTemplates();
        FinalizeAppIni();
        FreeAppFolders();
        TTemporaryFolder::WriteFile(Folder / "Kelvara.ini",
                                    "[Paths]\nMeasurementTemplates=" + Root.string() + "\n");
        SetAppIniFileName(Utf8ToWide((Folder / "Kelvara.ini").string()));
        RegisterMeasurementTemplates();
    }
    ~MeasurementTemplatesTest() override
    {
        FreeMeasurementTemplates();
        FreeDeviceList();
        FreeAppFolders();
        FinalizeAppIni();
    }
    void Write(const std::string &name, const std::string &bytes)
    {
        // The name may contain subfolders, such as "4Ch/Deep/x.jxt", so the parents are created
        // first.
        std::filesystem::create_directories((Root / name).parent_path());
        TTemporaryFolder::WriteFile(Root / name, bytes);
    }
    // A template of the instrument's settings, channels 1 .. 4 enabled as given.
    std::string SavedSettings(std::initializer_list<bool> channels)
    {
        const TComPtr<IInstrument> scope =
            Query<IInstrument>(CreateObject<TDemoHW>(u"[Scope]\r\nChannelCount=4\r\n")->Self());
        std::int32_t i = 0;
        // The list may hold at most four values, since the channel index simply counts up and the
        // scope is created with four channels.
        for (bool on : channels) {
            scope->GetChannel(i++)->GetNextChannelSettings()->SetEnabled(on);
        }
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, true);
        PChunkItem form = iff->AddStdChunkIn(iff->Root(), TFourChars::FromText("RIFF"),
                                             TFourChars::FromText("DESK"));
        bool parent = true;
        (void)Query<IIFFLoadSave>(scope.Get())->SaveToIFFStream(iff, form, parent, 0x1000);
        // The chunk stream is finished with before the bytes are taken; the memory stream is the
        // test's own and is still needed below.
        iff->Free();
        std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
        // Reading starts at the current position, so the stream is rewound after the writing.
        stream.SetPosition(0);
        stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        return bytes;
    }
};

TEST_F(MeasurementTemplatesTest, TheIndexIsSortedAndFilteredPerInstrumentUntilItCloses)
{
    const std::string anywhere = Riff("DESK", Chunk("DESC", ""));
    // Channels 3 and 4 are the enabled ones, which a two-channel scope does not have. A template
    // holding nothing but a description, as above, fits it.
    const std::string fourChannels = SavedSettings({false, false, true, true});
    Write("2Ch/10_b.jxt", anywhere);
    Write("2Ch/9_a.jxt", anywhere);
    Write("2Ch/notes.txt", "not a template");
    // Only 2Ch gets this directory file, so 10_b comes before 9_a there, while the root counts
    // upward: 2, 4, 10 by number, where plain text order would put 10Ch first. Neither this file
    // nor notes.txt appears in the index.
    Write("2Ch/JXDirInfo.jxi", Riff("DINF", Chunk("NIHL", std::string("\xFF\xFF", 2))));
    Write("4Ch/Deep/x.jxt", fourChannels);
    Write("4Ch/y.jxt", fourChannels);
    // An empty file is still listed in the full index, but it does not pass the compatibility
    // filter, and 10Ch disappears with it.
    Write("10Ch/broken.jxt", "");

    const TComPtr<IJXFileIndexItem> full = GetTemplateIndex();
    ASSERT_TRUE(full);
    TComPtr<IJXFileIndexItem> cached;
    EXPECT_TRUE(GetCachedTemplateIndex(cached));
    EXPECT_EQ(cached, full);
    EXPECT_EQ(Names(full.Get()), "2Ch(10_b.jxt,9_a.jxt),4Ch(Deep(x.jxt),y.jxt),10Ch(broken.jxt)")
        << "numbers high to low where the folder asks for it";

    const TComPtr<IInstrument> twoChannels =
        Query<IInstrument>(CreateObject<TDemoHW>(u"[Scope]\r\nChannelCount=2\r\n")->Self());
    TComPtr<IJXFileIndexItem> index;
    // Find only looks up what is cached, so it fails until Get has built the index for this
    // instrument.
    EXPECT_FALSE(FindCompatibleTemplateIndex(twoChannels.Get(), index));
    const TComPtr<IJXFileIndexItem> compatible = GetCompatibleTemplateIndex(twoChannels.Get());
    EXPECT_EQ(Names(compatible.Get()), "2Ch(10_b.jxt,9_a.jxt)")
        << "folders whose templates all fail vanish with their emptied parents";
    EXPECT_TRUE(FindCompatibleTemplateIndex(twoChannels.Get(), index));
    EXPECT_EQ(index, compatible);

    // Closing the instrument drops its entry.
    TDeviceListItemUnknownOrigin item(twoChannels.Get(), nullptr);
    GetDeviceList().OnDeviceClosing.Fire(nullptr, &item);
    EXPECT_FALSE(FindCompatibleTemplateIndex(twoChannels.Get(), index));
    // No instrument counts as found, but with a null index, so a true result does not promise a
    // usable pointer.
    EXPECT_TRUE(FindCompatibleTemplateIndex(nullptr, index));
    EXPECT_FALSE(index);
}

TEST_F(MeasurementTemplatesTest, AMissingFolderGivesNoIndexAndIsTriedAgain)
{
    // Nothing has been written yet, so the folder named in the ini file does not exist.
    EXPECT_FALSE(GetTemplateIndex());
    TComPtr<IJXFileIndexItem> cached;
    EXPECT_FALSE(GetCachedTemplateIndex(cached));
    const TComPtr<IInstrument> scope = Query<IInstrument>(CreateObject<TDemoHW>(u"CS31")->Self());
    EXPECT_FALSE(GetCompatibleTemplateIndex(scope.Get()));
    TComPtr<IJXFileIndexItem> index;
    EXPECT_FALSE(FindCompatibleTemplateIndex(scope.Get(), index)) << "nothing cached";
    // Creates the folder as well. The next call succeeds without the cache being freed, which
    // shows that the earlier failure was not remembered.
    Write("a.jxt", Riff("DESK", ""));
    EXPECT_TRUE(GetTemplateIndex());
}

} // namespace
} // namespace kelvara
