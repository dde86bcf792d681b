/*
 * Drives saving and loading of a generator's settings through dialogs whose answers are scripted:
 * a handler acts on the dialog and returns true for accept or false for cancel. The file record
 * attached to the generator decides whether a save or reload goes straight to the file or asks
 * first. Most checks follow one pattern: put a telling frequency in the file, another in the
 * generator, run the function or action, and see which survived. Others take the written file
 * apart chunk by chunk, or compare the messages shown.
 */
#include "files/ui/ObjectFileDialogs.h"

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TPasswordManager.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/AppIni.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "files/objects/ObjectFiles.h"
#include "files/objects/TApplicationFiles.h"
#include "files/objects/TObjectFileInfo.h"
#include "files/ui/GeneratorFileActions.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TextFormat.h"
#include "support/CatalogueTexts.h"
#include "support/LockedChunkFile.h"
#include "support/RecordingShellService.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TPasswordProviderDialog.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

using TChildren = std::vector<std::pair<std::string, std::string>>;

// The children of a file's one top-level "RIFF" container, in file order; a child
// container is named "RIFF(type)".
TChildren ContainerChildren(const std::string &file)
{
    TChildren children;
    // Twelve bytes are the smallest header: "RIFF", a 32-bit size and a four-character type.
    // Anything shorter or different gives an empty list, not a failure.
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0) {
        return children;
    }
    std::size_t at = 12;
    // Stops when fewer than the eight bytes of a chunk header are left.
    while (at + 8 <= file.size()) {
        std::uint32_t size = 0;
        // Copied rather than cast, as the offset need not be aligned. The file stores the low byte
        // first, so this expects a little-endian host.
        std::memcpy(&size, file.data() + at + 4, 4);
        std::string id = file.substr(at, 4);
        if (id == "RIFF") {
            id += "(" + file.substr(at + 8, 4) + ")";
        }
        // substr stops at the end of the file, so a chunk cut short yields the bytes that are
        // there.
        children.emplace_back(id, file.substr(at + 8, size));
        // Chunks start at even offsets: a chunk of 5 bytes takes 8 + 5 + 1 = 14, one of 4 bytes
        // takes 12.
        at += 8 + size + (size & 1);
    }
    return children;
}

// Returns the first child with this id. A missing child and an empty one both give "", so a
// comparison with "" cannot tell them apart.
std::string ChildOf(const TChildren &children, const std::string &id)
{
    const auto found = std::ranges::find(children, id, &TChildren::value_type::first);
    return found == children.end() ? std::string() : found->second;
}

// Low byte first: 0x8000 becomes the bytes 00 80.
std::string Le16(std::uint16_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Low word first, so 0x1000 becomes 00 10 00 00.
std::string Le32(std::uint32_t v)
{
    return Le16(static_cast<std::uint16_t>(v & 0xFFFF)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

class ObjectFileDialogsTest : public ::testing::Test
{
protected:
    ObjectFileDialogsTest()
    {
        test::FillTextTablesFromCatalogue();
        BuildFileFilters();
        SetCurrentMessageLoop(&Loop);
        // Any ini file already in use is closed before the name changes, so the settings below are
        // the ones read. With "never", loading a file does not start the generator; the test that
        // needs a start writes its own ini file.
        FinalizeAppIni();
        const auto ini = Folder / "Kelvara.ini";
        TTemporaryFolder::WriteFile(ini, "[Generator]\nStart after load=never\n");
        SetAppIniFileName(Utf8ToWide(ini.string()));
        Generator = CreateObject<TDemoFG>(u"CS31");
        // Generator is a plain pointer; this reference is what the tests pass to the dialogs as
        // the object.
        Hold = Generator->Self();
        Generator->GetCurrent(Settings);
    }
    ~ObjectFileDialogsTest() override
    {
        // The settings go before the generator they came from, and Hold is cleared only after
        // Free().
        Settings = nullptr;
        Generator->Free();
        Hold = nullptr;
        FreeApplicationFiles();
        FinalizeAppIni();
        // Loop is a member and is destroyed after this body, so the global pointer to it must be
        // gone by then.
        SetCurrentMessageLoop(nullptr);
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    WideString Path(const std::string &name) const { return Utf8ToWide((Folder / name).string()); }
    // The record hangs on the generator, not on the fixture, so tests see exactly what the dialogs
    // stored. It is looked up on each call and dereferenced unchecked.
    TObjectFileInfo &Info()
    {
        return *TCustomObjectAttachment::GetFor<TObjectFileInfo>(Hold.Get());
    }
    // The save dialog chooses `file`, sets the box and the memo.
    void ScriptSave(const WideString &file, bool checked, const WideString &memo)
    {
        // The arguments are captured by value, because the handler runs long after this method has
        // returned. What the dialog showed is noted before the script changes it, so a test can
        // check the proposed values as well as the outcome.
        Dialogs.OnCheckSaveDialog = [=, this](TCheckSaveDialogRequest &request) {
            SeenDescription = request.Dialog.Description();
            SeenHint = request.Dialog.DescriptionHint();
            SeenChecked = request.Dialog.Checked();
            request.Dialog.selectFile(QString::fromStdU16String(file));
            request.Dialog.SetChecked(checked);
            request.Dialog.SetDescription(memo);
            return true;
        };
    }

    TManualMessageLoop Loop;
    TTemporaryFolder Folder;
    testing::TScriptedDialogs Dialogs;
    TDemoFG *Generator = nullptr;
    TComPtr<IInterface> Hold;
    TComPtr<IFGSettings> Settings;
    WideString SeenDescription;
    WideString SeenHint;
    bool SeenChecked = false;
};

TEST_F(ObjectFileDialogsTest, SaveAsksOnceThenWritesBackAndReloadNeedsNoDialog)
{
    const WideString hint = UITexts.GetItem(0x1001A3);
    const WideString file = Path("first.awg");
    // An empty file name makes the first save ask. The option 0x1000 is set so that the box should
    // come up ticked.
    Info().SetFileInfo(u"", u"", 0x1000, 0, false);
    // The hint itself is typed into the memo, to show that it is recorded as no description.
    ScriptSave(file, false, hint);
    Settings->SetFrequency(321);
    (void)ExecuteSaveObjectDialog(Hold.Get(), false, false);
    EXPECT_EQ(SeenDescription, u"") << "the hint stands for a missing description";
    EXPECT_EQ(SeenHint, hint);
    EXPECT_TRUE(SeenChecked);
    EXPECT_EQ(Info().FileName(), file);
    EXPECT_EQ(Info().Description(), u"") << "the untouched hint is no description";
    EXPECT_EQ(Info().SaveOptions() & 0x1000, 0u) << "the unchecked box clears the option";
    EXPECT_TRUE(Info().CanSave());

    Dialogs.OnCheckSaveDialog = nullptr; // a plain save asks nothing
    // 654 goes to the file and 1 stays only in memory, so reading 654 after the reload proves that
    // the second save wrote the file.
    Settings->SetFrequency(654);
    (void)ExecuteSaveObjectDialog(Hold.Get(), false, false);
    Settings->SetFrequency(1);
    (void)ExecuteLoadObjectDialog(Hold.Get(), true);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 654);

    // Cancelled: nothing saved, nothing recorded.
    Dialogs.OnCheckSaveDialog = [](TCheckSaveDialogRequest &) { return false; };
    // The second argument asks for the dialog even though a file is recorded; the plain save above
    // passed false and wrote at once.
    EXPECT_EQ(ExecuteSaveObjectDialog(Hold.Get(), true, false), 0u);
    EXPECT_EQ(Info().FileName(), file);
}

TEST_F(ObjectFileDialogsTest, TheOpenDialogLoadsThePickedFormAndRemembersTheFilterIndex)
{
    const WideString file = Path("picked.awg");
    Settings->SetFrequency(4321);
    (void)SaveObjectToFile(Query<IIFFLoadSave>(Hold.Get()).Get(), file, 0, 0, u"");
    Settings->SetFrequency(5);
    // The record is emptied so that the reload below has no file to go back to and has to ask.
    Info().SetFileInfo(u"", u"", 0, 0, false);
    Dialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        const QStringList filters = request.Dialog.nameFilters();
        EXPECT_EQ(filters.size(), 6);
        // Position 5 counts from zero while the remembered filter index counts from one, hence the
        // 6 expected below.
        request.Dialog.selectNameFilter(filters.at(5));
        request.Dialog.Preview(file);
        // CanClose does the work of pressing Open, and its answer becomes the dialog's result.
        // Preview comes first, as when a file is selected before it is opened.
        return request.Dialog.CanClose(file);
    };
    // Reload without a recorded file asks as Load does.
    (void)ExecuteLoadObjectDialog(Hold.Get(), true);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 4321);
    EXPECT_EQ(ApplicationFiles().OpenDialogFilterIndex(), 6);
    EXPECT_TRUE(Info().CanSave());

    Dialogs.OnIFFOpenDialog = [](TIFFOpenDialogRequest &) { return false; };
    // Cancelling returns 0, which a successful load can return too, so 0 alone does not tell
    // whether anything was loaded.
    EXPECT_EQ(ExecuteLoadObjectDialog(Hold.Get(), false), 0u);
}

// A generator file, desktop or wave file cut short, plain or encrypted, is accepted by the
// dialog and named as damaged, as File > Open names it; the generator keeps its settings.
TEST_F(ObjectFileDialogsTest, TheOpenDialogNamesADamagedFileAsSuch)
{
    const WideString whole = Path("whole.awg");
    Settings->SetFrequency(4321);
    (void)SaveObjectToFile(Query<IIFFLoadSave>(Hold.Get()).Get(), whole, 0, 0, u"");
    const std::string bytes = TTemporaryFolder::ReadFile(Folder / "whole.awg");
    // The value that must still be there after each failed load.
    Settings->SetFrequency(5);
    // "RIFF" of the form, claiming 100 bytes of which 40 are there.
    const auto cut = [](const std::string &type) {
        return "RIFF" + Le32(100) + type + std::string(40, '\0');
    };
    struct TCase
    {
        const char *Name;
        std::string Bytes;
    };
    // The first case is a real file cut in half, whose header still states the full size. The
    // other three are only a header and zeros, told apart by their type.
    const std::vector<TCase> cases{
        {"cut.awg", bytes.substr(0, bytes.size() / 2)},
        {"desktop.jxs", cut("DESK")},
        {"locked.awg", cut("ENCR")},
        {"sound.wav", cut("WAVE")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTemporaryFolder::WriteFile(Folder / c.Name, c.Bytes);
        const WideString file = Path(c.Name);
        // Each round expects exactly one message, so those of the round before are removed.
        Dialogs.Messages.clear();
        bool closed = false;
        Dialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
            request.Dialog.Preview(file);
            closed = request.Dialog.CanClose(file);
            return closed;
        };
        EXPECT_EQ(ExecuteLoadObjectDialog(Hold.Get(), false), ObjectNotLoaded);
        // The dialog accepts the file; the error comes from the load that follows, not from a
        // refusal to close.
        EXPECT_TRUE(closed) << "Open left the dialog open";
        ASSERT_EQ(Dialogs.Messages.size(), 1U);
        EXPECT_EQ(Dialogs.Messages[0].Text, WideFormat(UITexts.GetItem(0x180138), {Variant(file)}));
        EXPECT_EQ(Dialogs.Messages[0].DlgType, TMsgDlgType::mtError);
        EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 5);
    }
}

// An intact encrypted generator file asks for its password when Open is pressed and loads
// with it; without it (cancelled, or wrong and then cancelled) the generator keeps its
// settings and the user is told that the file did not load.
TEST_F(ObjectFileDialogsTest, OpenAsksForThePasswordOfAnEncryptedGeneratorFile)
{
    // Must be in place for the whole test, since every round may bring up password prompts.
    const testing::TPasswordDialogsScope passwords;
    const WideString plain = Path("plain.awg");
    Settings->SetFrequency(4321);
    (void)SaveObjectToFile(Query<IIFFLoadSave>(Hold.Get()).Get(), plain, 0, 0, u"");
    // The locked file wraps the bytes of the plain one, so a correct password must bring back the
    // frequency 4321.
    TTemporaryFolder::WriteFile(
        Folder / "locked.awg",
        testing::LockedChunkFile(TTemporaryFolder::ReadFile(WideToUtf8(plain)), "sesame"));
    const WideString locked = Path("locked.awg");
    bool closed = false;
    Dialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        request.Dialog.Preview(locked);
        closed = request.Dialog.CanClose(locked);
        return closed;
    };
    for (const testing::TPasswordAnswers &c : testing::PasswordAnswerCases(u"sesame")) {
        SCOPED_TRACE(c.Name);
        // Set again in each round, because a round that loads leaves 4321 behind and would hide a
        // failure in the next.
        Settings->SetFrequency(5);
        Dialogs.Messages.clear();
        std::vector<WideString> captions;
        Dialogs.OnEditForm = testing::TypePasswords(c, captions);
        closed = false;
        const std::uint32_t result = ExecuteLoadObjectDialog(Hold.Get(), false);
        EXPECT_TRUE(closed) << "Open left the dialog open";
        // One caption is expected for each password typed: two attempts give the same caption
        // twice. A further prompt, for instance during the preview, would make the list longer.
        EXPECT_EQ(captions, std::vector<WideString>(c.Typed.size(), u"Password of locked.awg"));
        if (c.Loads) {
            EXPECT_EQ(result, 0u);
            EXPECT_TRUE(Dialogs.Messages.empty());
            EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 4321);
        } else {
            EXPECT_EQ(result, ObjectNotLoaded);
            ASSERT_EQ(Dialogs.Messages.size(), 1U);
            // Not the text for a damaged file: this one is a fixed sentence with the path appended
            // after a space.
            EXPECT_EQ(Dialogs.Messages[0].Text, UITexts.GetItem(0x18011A) + u" " + locked);
            EXPECT_EQ(Dialogs.Messages[0].DlgType, TMsgDlgType::mtError);
            EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 5);
        }
    }
}

TEST_F(ObjectFileDialogsTest, SaveAndEmailHandsTheFileToTheMailProgram)
{
    // Records requests to the shell, so no mail program is started.
    testing::TShellServiceScope shell;
    const WideString file = Path("mailed.awg");
    ScriptSave(file, true, u"Bench set-up");
    (void)ExecuteSaveObjectDialog(Hold.Get(), true, true);
    // The request is examined only after the message loop has run what the save left in it.
    Loop.ProcessMessages();
    ASSERT_EQ(shell.Service().Requests.size(), 1u);
    // The description typed in the dialog ends up in the body, below the hint text used as its
    // heading, and the path of the saved file follows.
    EXPECT_EQ(shell.Service().Requests.front(),
              "mail |Automatically generated email message.\r\n\r\n"
                  + WideToUtf8(UITexts.GetItem(0x1001A3)) + ":\r\n\r\nBench set-up|"
                  + WideToUtf8(file) + "|");
    // The ticked box sets the option; the first save test shows the unticked box clearing it.
    EXPECT_EQ(Info().SaveOptions() & 0x1000, 0x1000u);
}

TEST_F(ObjectFileDialogsTest, FileActionsFollowTheFileRecord)
{
    TActionGeneratorReLoad reload;
    TActionGeneratorSave save;
    TActionGeneratorSaveAs saveAs;
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&reload, &save, &saveAs}) {
        action->SetGenerator(Generator);
    }
    // With no file recorded there is nothing to reload, but Save stays available because it then
    // asks for a name.
    EXPECT_FALSE(reload.isEnabled());
    EXPECT_TRUE(save.isEnabled());
    // The 120 makes this a chunk inside a larger file. Such a chunk can be read again, yet a save
    // would have to replace the file around it, so only Save as remains.
    Info().SetFileInfo(Path("desktop.jxs"), u"", 0, 120, false);
    EXPECT_TRUE(reload.isEnabled());
    EXPECT_FALSE(save.isEnabled()) << "an inner chunk is not written back";
    EXPECT_TRUE(saveAs.isEnabled());
    Info().SetFileInfo(Path("own.awg"), u"", 0, 0, true);
    EXPECT_TRUE(save.isEnabled());
    // Without a generator the action reports failure, although the record still names a file.
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&reload, &save, &saveAs}) {
        action->SetGenerator(nullptr);
    }
    EXPECT_FALSE(reload.Execute());
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

// The order in which a generator container holds its chunks.
const std::vector<std::string> ContainerOrder = {"NUM ",
                                                 "NAME",
                                                 "CLID",
                                                 "DVID",
                                                 "RECT",
                                                 "ATOP",
                                                 "FGCU",
                                                 "FMT ",
                                                 "DATA",
                                                 "INIS",
                                                 "TRCU",
                                                 "TRNE",
                                                 "RIFF(TINP)",
                                                 "RIFF(TOUT)",
                                                 "INI ",
                                                 "DMID",
                                                 "DESC",
                                                 "SAVO"};

// Drops the contents and keeps the ids in file order, repeats included.
std::vector<std::string> Ids(const TChildren &children)
{
    std::vector<std::string> ids;
    for (const auto &child : children) {
        ids.push_back(child.first);
    }
    return ids;
}

TEST_F(ObjectFileDialogsTest, SaveAsWritesTheContainerThenSaveAndReloadNeedNoDialog)
{
    TActionGeneratorSaveAs saveAs;
    TActionGeneratorSave save;
    TActionGeneratorReLoad reload;
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&saveAs, &save, &reload}) {
        action->SetGenerator(Generator);
    }
    // Four samples are enough to check both the size of the data chunk and the coding of single
    // values.
    Settings->SetDataSizeArbitrary(4);
    {
        const TComPtr<IAwgOld> samples = Query<IAwgOld>(Hold.Get());
        std::int32_t count = 0;
        float *data = samples->LockData(count);
        ASSERT_EQ(count, 4);
        // The temporary list lives until the end of this statement, so its begin() stays valid for
        // the copy.
        std::copy_n(std::initializer_list<float>{-1.0f, 0.0f, 0.5f, 1.0f}.begin(), 4, data);
        // True follows a change to the samples; the test that only reads them passes false.
        samples->UnlockData(true);
    }
    const WideString file = Path("bench.awg");
    ScriptSave(file, false, u"Bench set-up");
    EXPECT_TRUE(saveAs.Execute());
    TChildren children = ContainerChildren(TTemporaryFolder::ReadFile(Folder / "bench.awg"));
    const std::vector<std::string> ids = Ids(children);
    // An id missing from the list ranks 18, one past the last. The loop starts at 1, but the first
    // id is covered too: its rank may not exceed that of the second. Equal ranks are allowed, so a
    // chunk may repeat.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        const auto rank = [](const std::string &id) {
            return std::ranges::find(ContainerOrder, id) - ContainerOrder.begin();
        };
        EXPECT_LT(rank(ids[i]), static_cast<std::ptrdiff_t>(ContainerOrder.size())) << ids[i];
        EXPECT_LE(rank(ids[i - 1]), rank(ids[i])) << ids[i - 1] << " before " << ids[i];
    }
    // The length is given explicitly because the bytes contain zeros, at which a plain string
    // literal would end.
    EXPECT_EQ(ChildOf(children, "FMT "), std::string("\0\0\0\0\x12\x20\0\0\0\0\0\0", 12));
    // Four samples of two bytes each.
    ASSERT_EQ(ChildOf(children, "DATA").size(), 8u);
    // Samples are stored as unsigned 16-bit values: -1.0 becomes 0x0000 and 0.0 the midpoint
    // 0x8000.
    EXPECT_EQ(ChildOf(children, "DATA").substr(0, 4), Le16(0x0000) + Le16(0x8000));
    EXPECT_EQ(ChildOf(children, "DESC"),
              std::string(reinterpret_cast<const char *>(u"Bench set-up"), 24));
    EXPECT_EQ(ChildOf(children, "SAVO"), "") << "no options, no chunk";
    EXPECT_EQ(Info().Description(), u"Bench set-up");

    // Save writes back and reload reads the file again, neither asking.
    Dialogs.OnCheckSaveDialog = nullptr;
    Dialogs.OnIFFOpenDialog = nullptr;
    EXPECT_TRUE(save.isEnabled());
    // As above, 654 is in the file and 1 only in memory when the reload runs.
    Settings->SetFrequency(654);
    EXPECT_TRUE(save.Execute());
    Settings->SetFrequency(1);
    EXPECT_TRUE(reload.Execute());
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 654);

    // The ticked box leaves the samples out and says so.
    ScriptSave(file, true, u"Bench set-up");
    EXPECT_TRUE(saveAs.Execute());
    children = ContainerChildren(TTemporaryFolder::ReadFile(Folder / "bench.awg"));
    EXPECT_EQ(ChildOf(children, "FMT "), "");
    EXPECT_EQ(ChildOf(children, "DATA"), "");
    // The option value is stored as four bytes, 00 10 00 00.
    EXPECT_EQ(ChildOf(children, "SAVO"), Le32(0x1000));
    EXPECT_EQ(Ids(children).back(), "SAVO");

    // Cancelled: nothing written, the record as it was.
    const std::string before = TTemporaryFolder::ReadFile(Folder / "bench.awg");
    Dialogs.OnCheckSaveDialog = [&](TCheckSaveDialogRequest &request) {
        request.Dialog.selectFile(QString::fromStdU16String(Path("other.awg")));
        request.Dialog.SetChecked(false);
        request.Dialog.SetDescription(u"changed");
        return false;
    };
    // True even though the dialog was cancelled, so the result says that the action ran, not that
    // a file was written.
    EXPECT_TRUE(saveAs.Execute());
    EXPECT_FALSE(std::filesystem::exists(Folder / "other.awg"));
    EXPECT_EQ(TTemporaryFolder::ReadFile(Folder / "bench.awg"), before);
    EXPECT_EQ(Info().FileName(), file);
    EXPECT_EQ(Info().Description(), u"Bench set-up");
    // The dialog had the box unticked when it was cancelled, so an unchanged option shows that
    // nothing was taken over.
    EXPECT_EQ(Info().SaveOptions(), 0x1000u);
    EXPECT_TRUE(Info().CanSave());
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&saveAs, &save, &reload}) {
        action->SetGenerator(nullptr);
    }
}

TEST_F(ObjectFileDialogsTest, LoadPicksAFileInTheDialog)
{
    TActionGeneratorLoad load;
    TActionGeneratorSave save;
    TActionGeneratorSaveAs saveAs;
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&load, &save, &saveAs}) {
        action->SetGenerator(Generator);
    }
    const auto pick = [&](const WideString &file) {
        // The path is copied into the handler: callers pass a temporary that is gone when the
        // dialog runs.
        Dialogs.OnIFFOpenDialog = [file](TIFFOpenDialogRequest &request) {
            request.Dialog.Preview(file);
            return request.Dialog.CanClose(file);
        };
    };

    // Saved while running: with "Start after load" = loadstate it runs again, output on.
    FinalizeAppIni();
    TTemporaryFolder::WriteFile(Folder / "Kelvara.ini",
                                "[Generator]\nStart after load=loadstate\n");
    SetAppIniFileName(Path("Kelvara.ini"));
    Settings->SetOutputOn(true);
    Settings->StartCount(-1);
    (void)SaveObjectToFile(Query<IIFFLoadSave>(Hold.Get()).Get(), Path("running.awg"), 0, 0, u"");
    // Stopped and switched off before the load, so a running generator afterwards can only come
    // from the state in the file.
    Settings->Stop();
    Settings->SetOutputOn(false);
    pick(Path("running.awg"));
    // The result carries a flag here, so a successful load is not always 0. The same file is
    // loaded again below through the action, which returns only a bool.
    EXPECT_NE(ExecuteLoadObjectDialog(Hold.Get(), false) & 0x2000000u, 0u);
    EXPECT_TRUE(Settings->GetEnabled());
    EXPECT_TRUE(Settings->GetOutputOn());
    Settings->Stop();
    Settings->SetOutputOn(false);
    EXPECT_TRUE(load.Execute());
    EXPECT_TRUE(Settings->GetEnabled());
    EXPECT_TRUE(Settings->GetOutputOn());
    Settings->Stop();

    // A 16-bit stereo wave: the left channel, normalised, as an arbitrary signal; the
    // generator cannot be saved back into it.
    std::string data;
    // Samples alternate left and right. The right channel holds just 1, 2 and 3, so taking the
    // wrong channel or mixing both would show at once. Negative values keep their bit pattern in
    // the cast: -16384 becomes 0xC000.
    for (const std::int16_t sample : {8192, 1, -16384, 2, 4096, 3}) {
        data += Le16(static_cast<std::uint16_t>(sample));
    }
    // PCM, 2 channels, 1000 frames per second, 4000 bytes per second, 4 bytes per frame and 16
    // bits per sample. The byte rate must equal 1000 × 4.
    const std::string format = Le16(1) + Le16(2) + Le32(1000) + Le32(4000) + Le16(4) + Le16(16);
    // Six samples of two bytes give the 12 bytes of data; the whole body, from "WAVE" on, is 48
    // bytes long.
    const std::string body = "WAVEfmt " + Le32(16) + format + "data" + Le32(12) + data;
    TTemporaryFolder::WriteFile(Folder / "stereo.wav",
                                "RIFF" + Le32(std::uint32_t(body.size())) + body);
    // Starts from a sine so that the switch to an arbitrary signal is visible.
    Settings->SetSignalType(TGeneratorSignalType::gstSine);
    pick(Path("stereo.wav"));
    EXPECT_TRUE(load.Execute());
    EXPECT_EQ(Settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
    ASSERT_EQ(Settings->GetDataSizeArbitrary(), 3u);
    {
        const TComPtr<IAwgOld> samples = Query<IAwgOld>(Hold.Get());
        std::int32_t count = 0;
        const float *loaded = samples->LockData(count);
        ASSERT_EQ(count, 3);
        // The largest value that counts as full scale, one step below 1: with 8 bits, 1 - 1/256 =
        // 0.99609375. The left peak of 16384 is scaled to it, so 8192 becomes half of it and 4096
        // a quarter.
        const double top = 1.0 - std::ldexp(1.0, -static_cast<int>(Settings->GetResolution()));
        EXPECT_NEAR(loaded[0], 0.5 * top, 1e-4);
        EXPECT_NEAR(loaded[1], -top, 1e-4);
        EXPECT_NEAR(loaded[2], 0.25 * top, 1e-4);
        samples->UnlockData(false);
    }
    // The record now refers to a wave file, so Save is off, while Save as can still write a
    // generator file elsewhere.
    EXPECT_FALSE(save.isEnabled());
    EXPECT_TRUE(saveAs.isEnabled());
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&load, &save, &saveAs}) {
        action->SetGenerator(nullptr);
    }
}

TEST_F(ObjectFileDialogsTest, LoadNeedsAWritableSetting)
{
    auto *generator = CreateObject<test::TNotifyingTestFG>();
    const TComPtr<IInterface> hold = generator->Self();
    // Every bit is set except 8, 10, 12, 14 and 17, and Load is disabled. Below, bit 10 alone is
    // enough to enable it.
    generator->Values[1] = static_cast<std::int64_t>(~std::uint64_t{0x25500});
    // The value was changed directly in the test generator, so the settings have to drop what they
    // cached before the action looks at them.
    generator->CurrentSettings().Invalidate(TSettingMask::All());
    TActionGeneratorLoad load;
    load.SetGenerator(generator);
    EXPECT_FALSE(load.isEnabled());
    EXPECT_FALSE(load.Execute());
    // The frequency becomes writable.
    generator->Values[1] = 1 << 10;
    generator->CurrentSettings().Invalidate(TSettingMask::All());
    // The action is already attached by now, so besides dropping the cached value the change is
    // announced, and the enabled state follows.
    generator->CurrentSettings().Changed(TSettingMask{TSettingIndex::si1});
    EXPECT_TRUE(load.isEnabled());
    load.SetGenerator(nullptr);
}

} // namespace
} // namespace kelvara
