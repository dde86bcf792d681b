/*
 * Supplies the rules of the load and save dialogs as free functions that keep no state between
 * calls. LoadObjectsKind gives the kind that LoadObjectsDialogSetup switches on, and that setup's
 * CheckClass flag belongs to the class comparison in CanSelectObjectChunk. Both CanSelect
 * functions answer through the caller's `allowed`, which holds a verdict before the call. For
 * saving, IsReadOnlyFile matches the readOnly argument of DesktopSaveFileName; when that returns
 * an empty name, DesktopSaveDialogFileName gives the dialog its start. Extensions and default
 * texts are looked up in UITexts on each call.
 */
#include "app/desktop/FileCommandRules.h"

#include "app/desktop/FileLoadRules.h"
#include "app/desktop/MainWindowRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/TextTable.h"
#include "foundation/ISignal.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/hw/HWObjectInterfaces.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <unistd.h>

namespace kelvara {

namespace {

constexpr std::uint32_t SettingsExtensionTextID = 0x100009;
constexpr TFourChars Riff = TFourChars::FromText("RIFF");
constexpr TFourChars SourceForm = TFourChars::FromText("SRC ");
constexpr TFourChars ProcessingForm = TFourChars::FromText("MIMO");
constexpr TFourChars SinkForm = TFourChars::FromText("SINK");
constexpr TFourChars MultiOutputForm = TFourChars::FromText("MSMO");
constexpr TFourChars ClassIDChunk = TFourChars::FromText("CLID");

constexpr std::u16string_view DorvikDataFilter = u"Dorvik data files (*.DAT) | *.DAT";
constexpr std::u16string_view DorvikSetFilter = u"Dorvik set files (*.SET) | *.SET";

// The bar goes only between filters, because each filter is itself a name and a pattern split by a
// bar: "A|*.a" and "B|*.b" give "A|*.a|B|*.b". A leading bar would shift names and patterns
// against each other.
WideString Joined(std::initializer_list<std::u16string_view> filters)
{
    WideString joined;
    for (const std::u16string_view filter : filters) {
        if (!joined.empty()) {
            joined += u'|';
        }
        joined += filter;
    }
    return joined;
}

bool IsOneOf(TFourChars id, std::initializer_list<TFourChars> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

WideString LoadDialogFilter()
{
    return Joined({FileFilterAll,
                   FileFilterA,
                   FileFilterC,
                   FileFilterB,
                   FileFilterIndex,
                   DorvikDataFilter,
                   DorvikSetFilter,
                   FileFilterAllDorvik});
}

TChunkIDArray LoadDialogSelectableForms()
{
    return RiffFormEntries(
        {"DESK", "INST", "AWG ", "OBGP", "SRC ", "MIMO", "SINK", "MSMO", "ENCR"});
}

// The first match wins, so an object that supports both ISignal and IFunctionGenerator counts as a
// signal.
std::int32_t LoadObjectsKind(IInterface *object)
{
    if (Supports<ISignal>(object)) {
        return ObjectKindSignal;
    }
    if (Supports<IFunctionGenerator>(object)) {
        return ObjectKindGenerator;
    }
    if (Supports<IInstrument>(object)) {
        return ObjectKindOscilloscope;
    }
    return -1;
}

TLoadObjectsDialogSetup
LoadObjectsDialogSetup(std::int32_t kind, bool isSource, bool isProcessing, bool isSink)
{
    TLoadObjectsDialogSetup setup;
    switch (kind) {
    case ObjectKindSignal:
        setup.Filter = Joined({FileFilterAll, FileFilterA, FileFilterB});
        // The list is flat, a group ID followed by its form type. A source that is also a sink
        // gives RIFF, "SRC ", RIFF, "SINK"; an object with no role leaves the list empty.
        for (const auto &[applies, form] : {std::pair{isSource, SourceForm},
                                            std::pair{isProcessing, ProcessingForm},
                                            std::pair{isSink, SinkForm}}) {
            if (applies) {
                setup.SelectableForms.push_back(Riff);
                setup.SelectableForms.push_back(form);
            }
        }
        setup.CheckClass = true;
        break;
    case ObjectKindOscilloscope: {
        const WideString ext = UITexts.GetItem(SettingsExtensionTextID);
        // With the extension "abc" the last entry reads "All (*.abc, *.DAT, *.SET)|
        // *.abc;*.DAT;*.SET": commas in the visible name, semicolons in the pattern.
        setup.Filter = Joined({FileFilterA, DorvikDataFilter, DorvikSetFilter}) + u"|All (*." + ext
                       + u", *.DAT, *.SET)| *." + ext + u";*.DAT;*.SET";
        setup.SelectableForms = RiffFormEntries({"INST"});
        setup.ApproveNonIFF = true;
        break;
    }
    case ObjectKindGenerator:
        setup.Filter = FileFilterA;
        setup.SelectableForms = RiffFormEntries({"AWG "});
        break;
    default:
        break;
    }
    return setup;
}

bool ApproveNonIFFFile(const WideString &fileName)
{
    return IsDorvikSettingsFile(fileName) || IsSeriesIndexFile(fileName);
}

void CanSelectChunk(TIFFStream *, PChunkItem chunk, bool &allowed)
{
    if (chunk == nullptr
        || !IsOneOf(chunk->sTypeID, {SourceForm, ProcessingForm, SinkForm, MultiOutputForm})) {
        return;
    }
    const PChunkItem parent = chunk->pParent;
    // Without a parent or a grandparent the form counts as top level and keeps the verdict it came
    // with.
    if (parent == nullptr || parent->pParent == nullptr) {
        return;
    }
    // Groups are recognised by sID, desktops and object groups by sTypeID. A "SRC " form inside an
    // "INST" form fails both tests. The verdict is only ever lowered here, so an earlier refusal
    // stands.
    if (!IsOneOf(parent->sID, {TFourChars::FromText("CAT "), TFourChars::FromText("LIST")})
        && !IsOneOf(parent->sTypeID,
                    {TFourChars::FromText("DESK"), TFourChars::FromText("OBGP")})) {
        allowed = false;
    }
}

void CanSelectObjectChunk(TIFFStream *iff, PChunkItem chunk, const TGUID &classID, bool &allowed)
{
    if (chunk == nullptr || !IsOneOf(chunk->sTypeID, {SourceForm, ProcessingForm, SinkForm})) {
        return;
    }
    TIFFHelper fields(iff, chunk);
    std::array<std::uint8_t, 16> raw{};
    // The plain 16-byte read must succeed before the class is compared, so the fallback TGUID()
    // never decides the match. Unlike CanSelectChunk, this can also turn a false verdict into
    // true.
    allowed = iff != nullptr && fields.Read(ClassIDChunk, raw.data(), 16)
              && fields.ReadGUID(ClassIDChunk, TGUID()) == classID;
}

WideString
DesktopSaveFileName(std::int32_t tag, const WideString &currentFile, bool hidden, bool readOnly)
{
    // An empty current name has no extension, so a desktop that was never saved also ends up in
    // the dialog.
    if (tag != 0 || hidden || readOnly || !HasTextExtension(currentFile, SettingsExtensionTextID)) {
        return {};
    }
    return currentFile;
}

bool IsReadOnlyFile(const WideString &fileName)
{
    if (fileName.empty()) {
        return false;
    }
    const std::string name = WideToUtf8(fileName);
    std::error_code error;
    // A file that does not exist yet is not read-only, and a failed lookup counts the same, since
    // the error code overload does not throw.
    if (!std::filesystem::exists(name, error)) {
        return false;
    }
    return ::access(name.c_str(), W_OK) != 0;
}

WideString DesktopSaveDialogFileName(const WideString &currentFile, bool hidden)
{
    if (hidden) {
        return {};
    }
    const std::size_t dot = currentFile.find_last_of(u'.');
    const std::size_t slash = currentFile.find_last_of(u'/');
    // A dot before the last slash belongs to a folder: "/data.d/run" stays whole, while
    // "/data/run.abc" becomes "/data/run".
    if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
        return currentFile;
    }
    return currentFile.substr(0, dot);
}

WideString DescriptionFromMemo(const WideString &memo)
{
    return memo == UITexts.GetItem(DefaultDescriptionTextID) ? WideString() : memo;
}

std::uint32_t SaveOptionsWithCheck(std::uint32_t options, bool checked) noexcept
{
    // Only this one bit changes: 0x1003 unchecked becomes 0x0003, and 0x0003 checked becomes
    // 0x1003.
    return checked ? (options | SaveOptionNoMeasuredData) : (options & ~SaveOptionNoMeasuredData);
}

} // namespace kelvara
