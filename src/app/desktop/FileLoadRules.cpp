/*
 * Decides what a form may be loaded into, words the messages for loads that fail or stay partial,
 * and sorts files by name and content. DecideFormLoad checks a form type against the load switch
 * and takes device letters from DeviceKinds, the table that FirstDeviceKindIn and
 * FormMismatchMessage use too, so a new kind must fit all three. DeviceFormTargets then turns a
 * device index into positions among the open devices, and DeviceFormMakesDemo tells when a
 * demonstration device is due instead. Message functions return an empty text when they have
 * nothing to report. The functions keep no state, but several read UITexts or the file system.
 */
#include "app/desktop/FileLoadRules.h"

#include "app/desktop/Desktop_p.h"
#include "app/desktop/MainWindowRoutines.h"
#include "chunkfiles/IFFRoutines.h"
#include "common/TextTable.h"
#include "files/import/TWorkerLoadDorvik.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {
namespace {

using desktop_files::ChunkSaveOptions;
using desktop_files::ChunkTree;
using desktop_files::FormGenerator;
using desktop_files::FormInstrument;
using desktop_files::FormObjectGroup;
using desktop_files::ObjectFileExtensionTextID;
using desktop_files::SettingsFileExtensionTextID;
using desktop_files::SignalForms;

constexpr std::uint32_t TemplateExtensionTextID = 0x100353;
constexpr std::uint32_t NotFittingTextID = 0x100160;
constexpr std::uint32_t NoDesktopTextID = 0x1002A6;
constexpr std::uint32_t UnknownFileTextID = 0x10015F;
constexpr std::uint32_t FolderNotFileTextID = 0x180128;
constexpr std::uint32_t FileNotReadableTextID = 0x180129;
// The sentences of a left-out answer, by its bits: what could not be made or taken first,
// then the settings not read, then the connections that what was left out leaves open.
struct TLeftOutSentence
{
    std::int32_t Answer;
    std::uint32_t TextID;
};
constexpr std::array<TLeftOutSentence, 4> LeftOutSentences{
    TLeftOutSentence{FormLoadObjectsLeftOut, 0x18013C},
    TLeftOutSentence{FormLoadChannelsLeftOut, 0x18013D},
    TLeftOutSentence{FormLoadRecordsLeftOut, 0x18013B},
    TLeftOutSentence{FormLoadConnectionsLeftOut, 0x18013A}};
// The parts of a desktop or object group form besides the signal objects' forms (see
// IsLoadedFormPart): the descriptive fields, as forms of languages or as plain fields; the
// fields of both kinds of form, the version stamps of a file's root form among them; the
// forms and fields a desktop alone holds.
constexpr std::array<TFourChars, 5> InformationFields{TFourChars::FromText("TITL"),
                                                      TFourChars::FromText("LABL"),
                                                      TFourChars::FromText("DESC"),
                                                      TFourChars::FromText("URL "),
                                                      TFourChars::FromText("PNG ")};
constexpr std::array<TFourChars, 5> GroupFields{TFourChars::FromText("CLST"),
                                                ChunkSaveOptions,
                                                kIFFJunkID,
                                                TFourChars::FromText("SVER"),
                                                TFourChars::FromText("WVER")};
constexpr std::array<TFourChars, 4> DesktopOnlyForms{
    FormInstrument, FormGenerator, TFourChars::FromText("GRPH"), TFourChars::FromText("VWLO")};
constexpr std::array<TFourChars, 3> DesktopOnlyFields{
    ChunkTree, TFourChars::FromText("DIRQ"), TFourChars::FromText("TINI")};
// A Dorvik settings file is a small text; more than this is not read to find its channels.
constexpr std::int64_t DorvikProbeLimit = 1 << 20;

// Only A to Z change, by adding 32 ('A' 65 becomes 'a' 97). Accented letters stay as they are, so
// comparisons do not depend on the locale.
char16_t Lower(char16_t c) noexcept
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

WideString LowerText(std::u16string_view text)
{
    WideString lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

bool IsDeviceLetter(char16_t c) noexcept
{
    c = Lower(c);
    return c == u'd' || c == u's' || c == u'g';
}

// A decimal index of digits only; -1 for anything else.
std::int32_t ParseIndex(std::u16string_view text) noexcept
{
    // Nine digits at most keep the value within 32 bits: 999999999 fits, while ten digits could
    // pass 2147483647.
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    std::int32_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
        // "12" goes from 0 to 1 to 12; leading zeros are accepted, so "007" gives 7.
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::int32_t FirstDeviceKindIn(std::u16string_view loadSwitch)
{
    const WideString lower = LowerText(loadSwitch);
    // The table's order decides, not the order of letters in the switch: if two kinds' letters
    // occur, the kind listed first is returned. The letter may stand anywhere in the text.
    for (std::size_t kind = 0; kind < DeviceKinds.size(); ++kind) {
        if (lower.find(DeviceKinds[kind].Letter) != WideString::npos) {
            return static_cast<std::int32_t>(kind);
        }
    }
    return -1;
}

TFormLoadDecision DecideFormLoad(TFourChars formType, std::u16string_view loadSwitch)
{
    const WideString lower = LowerText(loadSwitch);
    const bool isL = lower == u"l";
    TFormLoadDecision decision;
    // A misfit replaces only the target. The device kind and index found so far stay in the
    // decision, so a caller can still tell which kind of device the form was for.
    const auto when = [&](bool fits, TFormLoadTarget target) {
        decision.Target = fits ? target : TFormLoadTarget::fltMismatch;
        return decision;
    };
    if (formType == TFourChars::FromText("DESK")) {
        return when(isL || lower == u"d", TFormLoadTarget::fltDesktop);
    }
    if (formType == FormObjectGroup) {
        return when(isL, TFormLoadTarget::fltObjectGroup);
    }
    if (std::ranges::find(SignalForms, formType) != SignalForms.end()) {
        return when(isL, TFormLoadTarget::fltSingleObject);
    }
    for (std::size_t kind = 0; kind < DeviceKinds.size(); ++kind) {
        if (formType != DeviceKinds[kind].FormType) {
            continue;
        }
        // Set before the switch is checked, so that a mismatch also carries the kind.
        decision.DeviceKind = static_cast<std::int32_t>(kind);
        if (isL) {
            decision.DeviceIndex = DeviceIndexAsk;
            decision.Target = TFormLoadTarget::fltDeviceForm;
            return decision;
        }
        // The emptiness test must come first, because front() on an empty text is undefined.
        if (lower.empty() || lower.front() != DeviceKinds[kind].Letter) {
            return when(false, TFormLoadTarget::fltDeviceForm);
        }
        const std::u16string_view rest = std::u16string_view(lower).substr(1);
        // For a kind with the letter g, "g2" gives index 2 and "ga" all devices, while "g" alone
        // or "g2x" gives -1 and so a mismatch. DeviceIndexAll must differ from -1, or "ga" would
        // be refused as well.
        decision.DeviceIndex = rest == u"a" ? DeviceIndexAll : ParseIndex(rest);
        return when(decision.DeviceIndex != -1, TFormLoadTarget::fltDeviceForm);
    }
    // An unknown form type falls through to here and gets the decision with its default values.
    return decision;
}

bool IsLoadedFormPart(TFourChars formType, TFourChars id, TFourChars typeID) noexcept
{
    const bool desktop = formType == TFourChars::FromText("DESK");
    // A RIFF item's ID says only that it is a form, so its type decides and the field lists are
    // not consulted. An "INST" form is thus a part of a desktop but not of an object group.
    if (id == kIFFRiffID) {
        if (std::ranges::find(SignalForms, typeID) != SignalForms.end()
            || std::ranges::find(InformationFields, typeID) != InformationFields.end()) {
            return true;
        }
        return desktop && std::ranges::find(DesktopOnlyForms, typeID) != DesktopOnlyForms.end();
    }
    if (std::ranges::find(InformationFields, id) != InformationFields.end()
        || std::ranges::find(GroupFields, id) != GroupFields.end()) {
        return true;
    }
    // "TREE" passes for "DESK" only; each other formType is treated like an object group.
    return desktop && std::ranges::find(DesktopOnlyFields, id) != DesktopOnlyFields.end();
}

WideString FormMismatchMessage(std::u16string_view loadSwitch, const WideString &fileName)
{
    const WideString lower = LowerText(loadSwitch);
    // A switch such as "l", or an empty one, names no device, so the general text is used.
    if (lower.empty() || !IsDeviceLetter(lower.front())) {
        return UITexts.GetItem(NotFittingTextID) + fileName;
    }
    if (lower == u"d") {
        return UITexts.GetItem(NoDesktopTextID) + u" " + fileName;
    }
    // Switches like "g2" arrive here, and so does "d" followed by more text. When no letter of the
    // table occurs in them the message stays empty, and the negative kind never becomes an array
    // index.
    const std::int32_t kind = FirstDeviceKindIn(lower);
    if (kind < 0) {
        return {};
    }
    return UITexts.GetItem(DeviceKinds[static_cast<std::size_t>(kind)].NameTextID) + u": "
           + UITexts.GetItem(NotFittingTextID) + fileName;
}

WideString UnknownFileMessage(const WideString &fileName)
{
    return UITexts.GetItem(UnknownFileTextID) + u" " + fileName + u".";
}

WideString UnreadableFileMessage(const WideString &fileName)
{
    std::error_code error;
    // Folders are sorted out first because opening one read-only succeeds on POSIX systems and
    // would look like a readable file.
    if (std::filesystem::is_directory(WideToUtf8(fileName), error)) {
        return WideFormat(UITexts.GetItem(FolderNotFileTextID), {Variant(fileName)});
    }
    // Without waiting for a writer when the name is a pipe.
    const int handle =
        ::open(WideToUtf8(fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Trying to open the file takes permissions and all other obstacles into account at once, and
    // errno names the cause for the message.
    if (handle < 0) {
        return FileErrorText(UITexts.GetItem(FileNotReadableTextID), fileName, errno);
    }
    ::close(handle);
    // The file could be opened, so there is nothing to report about access.
    return {};
}

WideString NoFileMessage(const WideString &path)
{
    struct stat status
    {};
    const bool looked = ::stat(WideToUtf8(path).c_str(), &status) == 0;
    // errno means something only after a failed stat, hence the choice by `looked`. A missing path
    // and an existing non-folder give no text; a folder, or a failure such as EACCES, is passed on
    // to be explained.
    if (looked ? S_ISDIR(status.st_mode) : errno != ENOENT) {
        return UnreadableFileMessage(path);
    }
    return {};
}

WideString LeftOutMessage(std::int32_t result, const WideString &fileName)
{
    WideString text;
    if (!IsLeftOutAnswer(result)) {
        return text;
    }
    for (const TLeftOutSentence &sentence : LeftOutSentences) {
        // FormLoadLeftOut is masked out so that only the bits telling the answers apart count; a
        // marker bit common to them would otherwise select every sentence. A result with objects
        // and connections left out gives those two sentences in table order, joined by a space.
        if ((result & sentence.Answer & ~FormLoadLeftOut) == 0) {
            continue;
        }
        if (!text.empty()) {
            text += u" ";
        }
        text += WideFormat(UITexts.GetItem(sentence.TextID), {Variant(fileName)});
    }
    return text;
}

bool IsHiddenLoad(std::int32_t aHidden, bool bIsTemplate) noexcept
{
    // A nonzero aHidden overrules the template flag: 2 hides, 1 shows even a template. Only 0
    // leaves the choice to bIsTemplate.
    return aHidden != 0 ? aHidden == 2 : bIsTemplate;
}

std::uint32_t LoadOptionsForFile(const WideString &fileName)
{
    // The whole path is searched in any letter case, so a folder called "AskMass" sets the option
    // for the files inside it.
    return LowerText(fileName).find(u"askmass") != WideString::npos ? LoadOptionAskMass : 0;
}

bool HasTextExtension(const WideString &fileName, std::uint32_t aExtensionTextID)
{
    const std::size_t dot = fileName.find_last_of(u'.');
    const std::size_t slash = fileName.find_last_of(u'/');
    // A dot before the last slash is part of a folder name, as in "/data.d/run", and gives no
    // extension.
    if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
        return false;
    }
    const WideString extension = UITexts.GetItem(aExtensionTextID);
    // An empty table text must not match, or a name ending in a dot, like "run.", would pass as
    // having the extension.
    return !extension.empty() && LowerText(fileName.substr(dot + 1)) == LowerText(extension);
}

bool IsMeasurementTemplateName(const WideString &fileName)
{
    return HasTextExtension(fileName, TemplateExtensionTextID);
}

std::int32_t DorvikChannelCountOf(std::string_view iniText)
{
    TMemIniFile ini;
    ini.SetText(AnsiToWide(iniText));
    // Four channels need both signs: a "Ch3" section and a measure mode containing a 3 or a 4.
    // With the section present, a mode "CH12" or a missing entry, read as "None", still gives 2.
    if (!ini.SectionExists(u"Ch3")) {
        return 2;
    }
    const WideString mode = ini.ReadString(u"Mode", u"MeasureMode", u"None");
    return mode.find_first_of(u"34") != WideString::npos ? 4 : 2;
}

std::int32_t ProbeDorvikChannelCount(const WideString &fileName) noexcept
{
    try {
        const std::size_t dot = fileName.find_last_of(u'.');
        const bool isData = dot != WideString::npos && LowerText(fileName.substr(dot)) == u".dat";
        // A ".dat" file holds the data, so the channel count is looked up in the settings file
        // whose name is derived from it; other names are opened directly.
        TFileStream stream(isData ? DorvikSettingFileName(fileName) : fileName,
                           fmOpenRead | fmShareDenyWrite);
        std::string bytes;
        char buffer[65536];
        std::int64_t got = 0;
        // Each read asks for no more than the room left, so the text never exceeds 1048576 bytes,
        // which is 16 full buffers. A longer file is judged by its beginning, and a read of 0 ends
        // the loop early.
        while (
            static_cast<std::int64_t>(bytes.size()) < DorvikProbeLimit
            && (got = stream.Read(
                    buffer,
                    std::min<std::int64_t>(
                        sizeof buffer, DorvikProbeLimit - static_cast<std::int64_t>(bytes.size()))))
                   > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return DorvikChannelCountOf(bytes);
    } catch (const std::exception &) {
        // A file that cannot be opened or read counts as two-channel, the same answer as for one
        // without a "Ch3" section.
        return 2;
    }
}

bool IsDroppedFileLoadable(const WideString &fileName)
{
    std::error_code error;
    // Folders and pipes are refused here whatever their name, and a failed lookup gives false
    // instead of an exception.
    if (!std::filesystem::is_regular_file(WideToUtf8(fileName), error)) {
        return false;
    }
    return HasTextExtension(fileName, SettingsFileExtensionTextID)
           || HasTextExtension(fileName, TemplateExtensionTextID)
           || HasTextExtension(fileName, ObjectFileExtensionTextID)
           || IsDorvikSettingsFile(fileName) || IsSeriesIndexFile(fileName);
}

bool DeviceFormMakesDemo(std::int32_t aIndex, std::int32_t aOpenCount) noexcept
{
    // The index one past the last device stands for a new one: with two open, 0 and 1 are real and
    // 2 makes a demonstration device. With none open, the index does not matter.
    return aOpenCount == 0 || aIndex == aOpenCount;
}

std::vector<std::int32_t> DeviceFormTargets(std::int32_t aIndex, std::int32_t aCount)
{
    std::vector<std::int32_t> targets;
    // With three devices, a negative index gives 0, 1 and 2, and index 1 gives just 1. Index 3
    // gives an empty list, the case in which DeviceFormMakesDemo answers true.
    if (aIndex < 0) {
        for (std::int32_t i = 0; i < aCount; ++i) {
            targets.push_back(i);
        }
    } else if (aIndex < aCount) {
        targets.push_back(aIndex);
    }
    return targets;
}

bool CanMoveDemoSignal(const TDemoSignalMove &aMove) noexcept
{
    // Exactly one oscilloscope and one generator must be open, so source and destination of the
    // move are unambiguous.
    if (aMove.OpenOscilloscopes != 1 || !aMove.ChannelHasDemoSignal || aMove.OpenGenerators != 1
        || !aMove.GeneratorIsDemo) {
        return false;
    }
    // Offset 1 and amplitude 3 reach from -2 to 4, which fits an output of -5 to 5 but not 0 to 5.
    // Both ends are tested, so a negative amplitude merely swaps them; the limits themselves are
    // allowed, and a NaN fails.
    const double high = aMove.Offset + aMove.Amplitude;
    const double low = aMove.Offset - aMove.Amplitude;
    const auto within = [&](double value) {
        return value >= aMove.OutputMin && value <= aMove.OutputMax;
    };
    return within(high) && within(low);
}

} // namespace kelvara
