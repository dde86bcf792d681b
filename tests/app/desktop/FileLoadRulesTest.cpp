/*
 * Checks the decisions made while files are loaded: where a form goes under a given switch, which
 * of its parts are known, which devices it reaches, and how problems are worded. Most tests run
 * tables through functions whose answer depends on their arguments alone. DecideFormLoad gives a
 * device index, and DeviceFormTargets turns such an index into a list of devices. Load results are
 * bit flags, from which LeftOutMessage builds its sentences. The tests that probe real files write
 * them into the fixture's temporary folder.
 */
#include "app/desktop/FileLoadRules.h"

#include "common/TextTable.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// The constructor fills the text tables because several expected messages are looked up there.
// Each test gets its own fixture object and so its own folder, and files of one test cannot be
// found by another.
class FileLoadRulesTest : public ::testing::Test
{
protected:
    FileLoadRulesTest() { test::FillTextTablesFromCatalogue(); }
    // Returns the full path, so a call can stand directly where a file name is expected.
    WideString Write(const std::string &name, const std::string &bytes) const
    {
        TTemporaryFolder::WriteFile(Folder / name, bytes);
        return Utf8ToWide((Folder / name).string());
    }

    TTemporaryFolder Folder;
};

// The switch letter counts in either case. The letter l suits the desktop, group, object and
// device forms, d only a desktop, s only an INST form and g only an "AWG " form. After s or g
// comes the device: a number, or a for all of them.
TEST_F(FileLoadRulesTest, TheSwitchDecidesWhereAFormGoes)
{
    using T = TFormLoadTarget;
    struct TCase
    {
        const char *Form;
        std::u16string_view Switch;
        T Target;
        std::int32_t Kind, Index;
    };
    // "s12" gives index 12, "Sa" all devices, and a bare l leaves the device to be asked for. The
    // number must be complete and fit: "s", "s-1", "s1x" and "s99999999999", which is beyond 32
    // bits, are mismatches. A GRPH form leads to nothing under either switch tried.
    const TCase cases[] = {
        {"DESK", u"l", T::fltDesktop, -1, -1},
        {"DESK", u"D", T::fltDesktop, -1, -1},
        {"DESK", u"s0", T::fltMismatch, -1, -1},
        {"OBGP", u"l", T::fltObjectGroup, -1, -1},
        {"OBGP", u"d", T::fltMismatch, -1, -1},
        {"MIMO", u"L", T::fltSingleObject, -1, -1},
        {"SINK", u"ga", T::fltMismatch, -1, -1},
        {"INST", u"l", T::fltDeviceForm, 0, DeviceIndexAsk},
        {"INST", u"Sa", T::fltDeviceForm, 0, DeviceIndexAll},
        {"INST", u"s12", T::fltDeviceForm, 0, 12},
        {"INST", u"d", T::fltMismatch, 0, -1},
        {"INST", u"g0", T::fltMismatch, 0, -1},
        {"INST", u"s", T::fltMismatch, 0, -1},
        {"INST", u"s-1", T::fltMismatch, 0, -1},
        {"INST", u"s1x", T::fltMismatch, 0, -1},
        {"INST", u"s99999999999", T::fltMismatch, 0, -1},
        {"AWG ", u"g1", T::fltDeviceForm, 1, 1},
        {"AWG ", u"s1", T::fltMismatch, 1, -1},
        {"GRPH", u"l", T::fltNothing, -1, -1},
        {"GRPH", u"s0", T::fltNothing, -1, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Form) + " " + WideToUtf8(WideString(c.Switch)));
        const TFormLoadDecision d = DecideFormLoad(TFourChars::FromText(c.Form), c.Switch);
        EXPECT_EQ(d.Target, c.Target);
        // Kind and index are compared for device forms only. In the other rows the values of the
        // table are not looked at.
        if (c.Target == T::fltDeviceForm) {
            EXPECT_EQ(d.DeviceKind, c.Kind);
            EXPECT_EQ(d.DeviceIndex, c.Index);
        }
    }
}

TEST_F(FileLoadRulesTest, APartOfAFormThatItsLoadDoesNotKnowIsNamed)
{
    // The chunks of a desktop or object group form: "RIFF" with a type is a form, any other
    // ID a field (its type does not count).
    struct TCase
    {
        const char *Form, *ID, *Type;
        bool Known;
    };
    // The same part can be known in one form and not in another: INST, GRPH and TREE belong to a
    // desktop but not to an object group. A desktop holds neither another desktop nor a group. A
    // form type used as a chunk ID, as "AWG " is here, is not known either.
    const TCase cases[] = {
        {"DESK", "RIFF", "INST", true},
        {"DESK", "RIFF", "AWG ", true},
        {"DESK", "RIFF", "SINK", true},
        {"DESK", "RIFF", "MSMO", true},
        {"DESK", "RIFF", "GRPH", true},
        {"DESK", "RIFF", "VWLO", true},
        {"DESK", "RIFF", "TITL", true},
        {"DESK", "RIFF", "PNG ", true},
        {"DESK", "TREE", "", true},
        {"DESK", "CLST", "", true},
        {"DESK", "DESC", "", true},
        {"DESK", "SAVO", "", true},
        {"DESK", "DIRQ", "", true},
        {"DESK", "TINI", "", true},
        {"DESK", "LABL", "", true},
        {"DESK", "JUNK", "", true},
        {"DESK", "SVER", "", true},
        {"DESK", "WVER", "", true},
        // A form type or a group ID with one byte changed.
        {"DESK", "RIFF", "AWH ", false},
        {"DESK", "RIFF", "SINJ", false},
        {"DESK", "RIFG", "", false},
        {"DESK", "LIST", "AWG ", false},
        {"DESK", "RIFF", "DESK", false},
        {"DESK", "RIFF", "OBGP", false},
        {"DESK", "AWG ", "", false},
        {"OBGP", "RIFF", "MIMO", true},
        {"OBGP", "CLST", "", true},
        {"OBGP", "DESC", "", true},
        {"OBGP", "SAVO", "", true},
        {"OBGP", "SVER", "", true},
        {"OBGP", "RIFF", "INST", false},
        {"OBGP", "RIFF", "GRPH", false},
        {"OBGP", "TREE", "", false},
        {"OBGP", "RIFF", "SRC!", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Form) + " " + c.ID + " " + c.Type);
        EXPECT_EQ(IsLoadedFormPart(TFourChars::FromText(c.Form),
                                   TFourChars::FromText(c.ID),
                                   TFourChars::FromText(c.Type)),
                  c.Known);
    }
}

TEST_F(FileLoadRulesTest, AMismatchNamesTheFirstDeviceLetterOfTheSwitch)
{
    const WideString file = u"/m/a.jxs";
    const WideString notFitting = UITexts.GetItem(0x100160);
    // The desktop has a wording of its own, in which the text about a file that does not fit is
    // absent. The device messages below put the kind first, then that text and the file.
    EXPECT_EQ(FormMismatchMessage(u"d", file), UITexts.GetItem(0x1002A6) + u" " + file);
    // The first letter of the table found names the kind, whatever form was loaded.
    EXPECT_EQ(FormMismatchMessage(u"s1", file),
              UITexts.GetItem(0x100139) + u": " + notFitting + file);
    // The switch holds both letters and G comes first, yet the text is the one for s. The search
    // goes through the table of letters and not through the switch.
    EXPECT_EQ(FormMismatchMessage(u"Gs", file),
              UITexts.GetItem(0x100139) + u": " + notFitting + file);
    EXPECT_EQ(FormMismatchMessage(u"g2", file),
              UITexts.GetItem(0x10003A) + u": " + notFitting + file);
    // Only a bare d has the desktop wording; with more behind it the message is empty. An l names
    // no kind, so the next line expects the message without a heading.
    EXPECT_EQ(FormMismatchMessage(u"dx", file), u"");
    EXPECT_EQ(FormMismatchMessage(u"l", file), notFitting + file);
    EXPECT_EQ(UnknownFileMessage(file), UITexts.GetItem(0x10015F) + u" " + file + u".");
    // The expected messages above are read from the same table as the actual ones. An empty text
    // would be equal on both sides and go unnoticed, so the texts are checked by themselves.
    for (const std::uint32_t id : {0x100139u, 0x10003Au, 0x100160u, 0x1002A6u, 0x10015Fu}) {
        EXPECT_FALSE(UITexts.GetItem(id).empty()) << std::hex << id;
    }
}

TEST_F(FileLoadRulesTest, ALeftOutAnswerNamesEachPartLeftOutOnce)
{
    const WideString file = u"/data/bench.jxs";
    const WideString connections =
        u"Not every connection that \"/data/bench.jxs\" holds could be made: the objects "
        u"concerned stay unconnected.";
    const WideString objects =
        u"Some objects that \"/data/bench.jxs\" holds could not be made: they were left out.";
    const WideString channels = u"Some channels enabled in \"/data/bench.jxs\" are missing on "
                                u"the instrument that took their settings: they were left out.";
    struct TCase
    {
        std::int32_t Result;
        WideString Message;
    };
    // The result is a set of bits. FormLoadLeftOut alone names no part and gives no message, like
    // a mismatch, a damaged file or the bit 0x2000000. With two parts left out the sentence about
    // objects comes before the one about connections, with a blank between them.
    const TCase cases[] = {
        {0, u""},
        {FormLoadMismatch, u""},
        {FormLoadDamaged, u""},
        {FormLoadLeftOut, u""},
        {0x2000000, u""},
        {FormLoadConnectionsLeftOut, connections},
        {FormLoadObjectsLeftOut | FormLoadConnectionsLeftOut, objects + u" " + connections},
        {FormLoadChannelsLeftOut, channels},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Result);
        // The two functions have to agree: an answer counts as left out exactly where there is a
        // message to show.
        EXPECT_EQ(IsLeftOutAnswer(c.Result), !c.Message.empty());
        EXPECT_EQ(LeftOutMessage(c.Result, file), c.Message);
    }
    // For records only the quoted file name is checked, not the wording.
    EXPECT_NE(LeftOutMessage(FormLoadRecordsLeftOut, file).find(u"\"/data/bench.jxs\""),
              WideString::npos);
}

TEST_F(FileLoadRulesTest, HiddenFlagAndLoadOptionsFollowTheName)
{
    // With 0 the second argument decides. With 1 the load is visible although the flag is true,
    // and with 2 it is hidden although the flag is false.
    EXPECT_TRUE(IsHiddenLoad(0, true));
    EXPECT_FALSE(IsHiddenLoad(0, false));
    EXPECT_FALSE(IsHiddenLoad(1, true));
    EXPECT_TRUE(IsHiddenLoad(2, false));
    // The option is read from the file name, whose "AskMASS" is in mixed case. The template check
    // looks at the extension, again in any case, and is not misled by a folder called "d.jxt".
    EXPECT_EQ(LoadOptionsForFile(u"/d/Scale-AskMASS.jxs"), LoadOptionAskMass);
    EXPECT_EQ(LoadOptionsForFile(u"/d/Scale.jxs"), 0u);
    EXPECT_TRUE(IsMeasurementTemplateName(u"/d/Ripple.JXT"));
    EXPECT_FALSE(IsMeasurementTemplateName(u"/d.jxt/Ripple"));
}

TEST_F(FileLoadRulesTest, DorvikChannelsNeedTheThirdChannelAndAFourChannelMode)
{
    struct TCase
    {
        const char *Ini;
        std::int32_t Channels;
    };
    // Four channels need both a [Ch3] section, which may be empty, and a MeasureMode that reaches
    // the third or fourth channel. "Ch1-4", "3 channels" and "4" do, "Ch1-2" does not. If either
    // part is absent the answer is 2. The order of the sections and the kind of line end make no
    // difference.
    const TCase cases[] = {
        {"[Ch3]\r\nGain=1\r\n[Mode]\r\nMeasureMode=Ch1-4\r\n", 4},
        {"[Mode]\nMeasureMode=3 channels\n[Ch3]\n", 4},
        {"[Ch3]\n[Mode]\nMeasureMode=Ch1-2\n", 2},
        {"[Ch3]\n", 2},
        {"[Mode]\nMeasureMode=4\n", 2},
        {"", 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        EXPECT_EQ(DorvikChannelCountOf(c.Ini), c.Channels);
    }
    const std::string four = "[Ch3]\n[Mode]\nMeasureMode=4\n";
    EXPECT_EQ(ProbeDorvikChannelCount(Write("a.SET", four)), 4);
    // A data file is probed through the settings beside it.
    Write("b.GEG", four);
    EXPECT_EQ(ProbeDorvikChannelCount(Write("b.DAT", "binary")), 4);
    // Errors and what lies beyond the first MiB count for nothing.
    EXPECT_EQ(ProbeDorvikChannelCount(Utf8ToWide((Folder / "missing.SET").string())), 2);
    EXPECT_EQ(ProbeDorvikChannelCount(Utf8ToWide(Folder.Path().string())), 2);
    // The 1 << 20 semicolons fill the first 1,048,576 bytes, so the sections begin just after the
    // part that is read. The same settings at the start of a file gave 4 above.
    EXPECT_EQ(ProbeDorvikChannelCount(Write("c.SET", std::string(1 << 20, ';') + "\n" + four)), 2);
}

TEST_F(FileLoadRulesTest, OnlyFilesTheProgramLoadsAreTakenFromADrop)
{
    // The files are empty, so the decision rests on the extension and on there being a file. "jxs"
    // is a name without a dot and so has no extension.
    for (const char *name : {"a.JXS", "b.jxt", "c.jxo", "x.GEG", "idx.jxidx", "notes.txt", "jxs"}) {
        Write(name, "");
    }
    // A folder with a fitting extension must still be refused.
    std::filesystem::create_directory(Folder.Path() / "folder.jxs");
    for (const char *name : {"a.JXS", "b.jxt", "c.jxo", "x.GEG", "idx.jxidx"}) {
        EXPECT_TRUE(IsDroppedFileLoadable(Utf8ToWide((Folder / name).string()))) << name;
    }
    for (const char *name : {"notes.txt", "missing.SET", "jxs", "folder.jxs"}) {
        EXPECT_FALSE(IsDroppedFileLoadable(Utf8ToWide((Folder / name).string()))) << name;
    }
}

// DeviceIndexAsk and DeviceIndexAll both reach the open devices, 0 to 2 when three are open. An
// index equal to the number open names the next device, which is made as a demonstration device.
// With three open, index 3 therefore makes one and index 5 reaches nothing.
TEST_F(FileLoadRulesTest, ADeviceFormGoesToTheDevicesItsIndexNames)
{
    struct TCase
    {
        std::int32_t Index, Open;
        bool MakesDemo;
        std::vector<std::int32_t> Targets;
    };
    // Targets are taken from the devices after a demonstration device was made.
    const TCase cases[] = {
        {DeviceIndexAsk, 0, true, {0}},
        {DeviceIndexAsk, 3, false, {0, 1, 2}},
        {DeviceIndexAll, 2, false, {0, 1}},
        {1, 3, false, {1}},
        {3, 3, true, {3}},
        {5, 3, false, {}},
        {0, 0, true, {0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Index) + " of " + std::to_string(c.Open));
        EXPECT_EQ(DeviceFormMakesDemo(c.Index, c.Open), c.MakesDemo);
        // The count passed here includes the new demonstration device. For index 3 with three open
        // it is 4, and only then does device 3 exist as a target.
        EXPECT_EQ(DeviceFormTargets(c.Index, c.Open + (c.MakesDemo ? 1 : 0)), c.Targets);
    }
}

TEST_F(FileLoadRulesTest, TheDemonstrationSignalMovesOnlyWhereItFits)
{
    // Fixes the output range at -12 to 12 and leaves the rest to the cases, so that each row shows
    // just the values that matter.
    const auto move = [](std::int32_t scopes,
                         bool signal,
                         std::int32_t generators,
                         bool demo,
                         double amplitude,
                         double offset) {
        TDemoSignalMove m;
        m.OpenOscilloscopes = scopes;
        m.ChannelHasDemoSignal = signal;
        m.OpenGenerators = generators;
        m.GeneratorIsDemo = demo;
        m.Amplitude = amplitude;
        m.Offset = offset;
        m.OutputMin = -12;
        m.OutputMax = 12;
        return m;
    };
    struct TCase
    {
        const char *Name;
        TDemoSignalMove Move;
        bool Moves;
    };
    // The amplitude is counted from the offset to the peak. 6 + 6 = 12 lies on the limit and still
    // fits, 6.5 + 6 = 12.5 is beyond it, and so is -3 - 10 = -13. A NaN fails each comparison, so
    // the rule must ask whether the peaks are inside, not whether they are outside. The remaining
    // rows need exactly one oscilloscope and one generator, which must be the demonstration one.
    const TCase cases[] = {
        {"fits", move(1, true, 1, true, 2, 1), true},
        {"peaks on the limits", move(1, true, 1, true, 6, 6), true},
        {"upper peak beyond", move(1, true, 1, true, 6, 6.5), false},
        {"lower peak beyond", move(1, true, 1, true, 10, -3), false},
        {"no number", move(1, true, 1, true, std::nan(""), 0), false},
        {"two oscilloscopes", move(2, true, 1, true, 1, 0), false},
        {"no demonstration signal", move(1, false, 1, true, 1, 0), false},
        {"no generator", move(1, true, 0, true, 1, 0), false},
        {"two generators", move(1, true, 2, true, 1, 0), false},
        {"another generator", move(1, true, 1, false, 1, 0), false},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(CanMoveDemoSignal(c.Move), c.Moves) << c.Name;
    }
}

// What stands in the way of reading a file is named before its kind is looked at: a folder
// as one, the system's refusal with its reason. Only a path that is more than missing is
// named by NoFileMessage; a missing one stays for the list of missing files.
TEST_F(FileLoadRulesTest, AFileThatCannotBeReadIsNamedWithTheReason)
{
    namespace fs = std::filesystem;
    const WideString file = Write("desk.jxs", "RIFF");
    const WideString locked = Write("locked.jxs", "RIFF");
    fs::permissions(WideToUtf8(locked), fs::perms::none);
    fs::create_directory(Folder / "folder.jxs");
    // The link points to its own name, so following it never ends and the system answers ELOOP.
    fs::create_symlink("loop.jxs", Folder / "loop.jxs");
    // Opening a pipe for reading normally blocks until someone writes to it. A check that opened
    // it that way would hang this test.
    ASSERT_EQ(::mkfifo((Folder / "pipe.jxs").c_str(), 0600), 0);
    const auto path = [this](const char *name) { return Utf8ToWide((Folder / name).string()); };
    // The reason comes from strerror, so the expectation follows the wording of the system the
    // test runs on.
    const auto cannotRead = [](const WideString &name, int error) {
        return u"The file \"" + name + u"\" cannot be read. " + Utf8ToWide(std::strerror(error));
    };
    struct TCase
    {
        const char *Name;
        WideString Path;
        WideString Unreadable;
        // Decides what NoFileMessage is to return: the same text as UnreadableFileMessage, or
        // nothing. It is false for a missing name and also for an existing file that merely may
        // not be read.
        bool MoreThanMissing;
    };
    const TCase cases[] = {
        {"a file", file, u"", false},
        {"a folder",
         path("folder.jxs"),
         u"\"" + path("folder.jxs") + u"\" is a folder, not a file.",
         true},
        {"a path through a file", file + u"/x.jxs", cannotRead(file + u"/x.jxs", ENOTDIR), true},
        {"a loop of links", path("loop.jxs"), cannotRead(path("loop.jxs"), ELOOP), true},
        {"nothing", path("none.jxs"), cannotRead(path("none.jxs"), ENOENT), false},
        // Opened without waiting for a writer.
        {"a pipe", path("pipe.jxs"), u"", false},
        {"a file without read permission", locked, cannotRead(locked, EACCES), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Path == locked && ::geteuid() == 0) {
            // The superuser reads it all the same; the program test drops that right.
            continue;
        }
        EXPECT_EQ(UnreadableFileMessage(c.Path), c.Unreadable);
        EXPECT_EQ(NoFileMessage(c.Path), c.MoreThanMissing ? c.Unreadable : u"");
    }
    fs::permissions(WideToUtf8(locked), fs::perms::owner_all);
}

} // namespace
} // namespace kelvara
