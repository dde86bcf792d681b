/*
 * Helpers for loading, saving and looking things up around the main window. One group tells what
 * kind of file a name stands for, from its extension, its root form or both, and the command-line
 * search builds on it to find the desktop to open. Another writes signal objects to chunk files
 * and makes them again, connections included. The rest change and restore toolbars for a
 * measurement template, find documents and message texts, and walk the links between sources and
 * sinks to find a graph line or mathematics block that already exists.
 */
#include "app/desktop/MainWindowRoutines.h"

#include "app/desktop/Desktop_p.h"
#include "app/desktop/FileLoadRules.h"
#include "app/desktop/TDesktopGroupHold.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "common/TextTable.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TObjectIndices.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace kelvara {
namespace {

using desktop_files::FormGenerator;
using desktop_files::FormInstrument;
using desktop_files::FormObjectGroup;
using desktop_files::ObjectFileExtensionTextID;
using desktop_files::SettingsFileExtensionTextID;
using desktop_files::SignalForms;

constexpr std::uint32_t DocumentMissingTextID = 0x100161;

bool Exists(const WideString &fileName)
{
    // With an error code the check reports a failure as false instead of throwing; a folder is no
    // regular file and gives false too.
    std::error_code error;
    return !fileName.empty() && std::filesystem::is_regular_file(WideToUtf8(fileName), error);
}

// The extension with its point, in upper case (A-Z only); empty without one.
WideString UpperExtension(const WideString &fileName)
{
    const std::size_t dot = fileName.find_last_of(u'.');
    const std::size_t slash = fileName.find_last_of(u'/');
    // A point before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
        return {};
    }
    WideString extension = fileName.substr(dot);
    for (char16_t &c : extension) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - 32);
        }
    }
    return extension;
}

// Only the length of the upper-cased extension is used, which equals that of the original, so the
// stem keeps its case: "Scope.set" gives "Scope".
WideString WithoutExtension(const WideString &fileName)
{
    return fileName.substr(0, fileName.size() - UpperExtension(fileName).size());
}

// Borrows the upper-casing of extensions by putting a point in front and taking it off again. The
// text must hold no point or slash of its own: of "a.b" only "B" would be left.
WideString Upper(const WideString &text)
{
    return UpperExtension(u"." + text).substr(1);
}

bool HasRootForm(const WideString &fileName, std::span<const TFourChars> types)
{
    return Exists(fileName) && GetIFFFileFormTypeIn(fileName, types);
}

bool HasRootForm(const WideString &fileName, std::initializer_list<TFourChars> types)
{
    return HasRootForm(fileName, std::span<const TFourChars>(types.begin(), types.size()));
}

// The root forms of the chunk files the loader takes.
constexpr std::array<TFourChars, 8> LoadableRootForms{TFourChars::FromText("DESK"),
                                                      FormInstrument,
                                                      FormGenerator,
                                                      SignalForms[0],
                                                      SignalForms[1],
                                                      SignalForms[2],
                                                      SignalForms[3],
                                                      FormObjectGroup};

// Whether the file begins as a chunk file of a form the loader takes, or as an encrypted one.
bool HasLoadableRootForm(const WideString &fileName)
{
    return Exists(fileName) && IsIFFFileOfFormOrEncrypted(fileName, LoadableRootForms);
}

} // namespace

bool IsDorvikSettingsFile(const WideString &fileName)
{
    if (!Exists(fileName)) {
        return false;
    }
    const WideString extension = UpperExtension(fileName);
    if (extension == u".SET" || extension == u".GEG") {
        return true;
    }
    const WideString stem = WithoutExtension(fileName);
    // The data file's own extension matches in any case, but the file beside it is looked for in
    // these two spellings only, which differ where file names are case-sensitive.
    return extension == u".DAT" && (Exists(stem + u".GEG") || Exists(stem + u".geg"));
}

bool IsSeriesIndexFile(const WideString &fileName)
{
    return Exists(fileName) && UpperExtension(fileName) == u".JXIDX";
}

bool IsObjectFile(const WideString &fileName)
{
    // The text holds the extension without its point. The name is compared first, so the file's
    // contents are looked at only when the extension fits.
    return UpperExtension(fileName) == u"." + Upper(UITexts.GetItem(ObjectFileExtensionTextID))
           && HasRootForm(
               fileName,
               {SignalForms[0], SignalForms[1], SignalForms[2], SignalForms[3], FormObjectGroup});
}

bool IsDesktopFile(const WideString &fileName)
{
    return IsDorvikSettingsFile(fileName) || HasRootForm(fileName, {TFourChars::FromText("DESK")});
}

bool IsInstrumentSettingsFile(const WideString &fileName)
{
    return HasRootForm(fileName, {FormInstrument});
}

bool IsLoadableFile(const WideString &fileName)
{
    return IsDorvikSettingsFile(fileName) || IsSeriesIndexFile(fileName)
           || HasLoadableRootForm(fileName);
}

bool IsDamagedChunkFile(const WideString &fileName) noexcept
{
    return IsDamagedIFFFile(fileName, LoadableRootForms);
}

TOwned<TIFFStream> OpenIFFFileToRead(const WideString &fileName) noexcept
{
    // The function is noexcept, so a failed open must end here as a null stream; callers have to
    // test for it.
    try {
        return TOwned<TIFFStream>(OpenIFFFile(fileName, fmOpenRead | fmShareDenyWrite));
    } catch (const std::exception &) {
        return nullptr;
    }
}

WideString ResolveSwitchFileName(const WideString &name, const WideString &programFolder)
{
    if (Exists(name)) {
        return name;
    }
    WideString candidate = name;
    if (UpperExtension(name).empty()) {
        // The candidate keeps the added extension for the search in the program's folder below, so
        // "setup" is looked for there only with the extension, never bare.
        candidate = name + u"." + UITexts.GetItem(SettingsFileExtensionTextID);
        if (Exists(candidate)) {
            return candidate;
        }
    }
    candidate = programFolder + u"/" + candidate;
    return Exists(candidate) ? candidate : WideString();
}

WideString GetDocumentFileName(std::uint32_t aTextID, const WideString &programFolder)
{
    // The interface language comes first; the English name serves when the translated text is
    // empty or names a file that is not there.
    for (const WideString &name : {UITexts.GetItem(aTextID), EnglishTexts.GetItem(aTextID)}) {
        if (!name.empty() && Exists(programFolder + u"/" + name)) {
            return programFolder + u"/" + name;
        }
    }
    return {};
}

WideString ShellExecuteErrorText(std::int32_t code)
{
    static const std::map<std::int32_t, const char16_t *> texts{
        {0, u"The operating system is out of memory or resources."},
        {2, u"The specified file was not found."},
        {3, u"The specified path was not found."},
        {5, u"The operating system denied access to the specified file."},
        {8, u"There was not enough memory to complete the operation."},
        {11, u"The .exe file is invalid (non-Microsoft Win32\u00AE .exe or error in .exe image)."},
        {26, u"A sharing violation occurred."},
        {27, u"The file name association is incomplete or invalid."},
        {28, u"The DDE transaction could not be completed because the request timed out."},
        {29, u"The DDE transaction failed."},
        {30,
         u"The Dynamic Data Exchange (DDE) transaction could not be completed because other "
         u"DDE transactions were being processed."},
        {31, u"There is no application associated with the given file name extension."},
        {32, u"The specified dynamic-link library (DLL) was not found."},
    };
    // A code without an entry, such as 1, gives an empty text, so the caller has to supply its own
    // wording.
    const auto found = texts.find(code);
    return found == texts.end() ? WideString() : WideString(found->second);
}

WideString DocumentMissingText(const WideString &fileName)
{
    return u"\"" + fileName + u"\" " + UITexts.GetItem(DocumentMissingTextID);
}

// With bFirst set, several objects open a new group form, which aChunk then stands for, and bFirst
// is cleared; with it clear, they go into aChunk as it is. A single object gets the caller's
// aChunk and bFirst directly and no group around it, so it is saved without connections even when
// they are asked for.
bool SaveSignalsToIFF(const std::vector<TComPtr<ISignal>> &aObjects,
                      TIFFStream *aIFF,
                      PChunkItem &aChunk,
                      bool &bFirst,
                      std::uint32_t dwOptions,
                      bool bWithConnections)
{
    if (aObjects.empty()) {
        return false;
    }
    if (aObjects.size() == 1) {
        const TComPtr<IIFFLoadSave> saver = Query<IIFFLoadSave>(aObjects.front().Get());
        return saver && saver->SaveToIFFStream(aIFF, aChunk, bFirst, dwOptions) != 0;
    }
    if (bFirst) {
        aChunk = aIFF->AddStdChunkIn(aChunk, kIFFRiffID, FormObjectGroup);
        bFirst = false;
    }
    for (const TComPtr<ISignal> &object : aObjects) {
        if (const TComPtr<IIFFLoadSave> saver = Query<IIFFLoadSave>(object.Get())) {
            // Each object gets its own copy of the group's chunk and a fresh first flag, so
            // whatever its save does to them does not change where the next object goes.
            PChunkItem target = aChunk;
            bool first = true;
            (void)saver->SaveToIFFStream(aIFF, target, first, dwOptions);
        }
    }
    if (bWithConnections) {
        // The temporary group exists only to tell the connection save which objects belong
        // together.
        TDesktopGroupHold hold;
        for (const TComPtr<ISignal> &object : aObjects) {
            hold.Group().Add(object.Get());
        }
        hold.SaveConnections(aIFF, aChunk, dwOptions);
    }
    return false;
}

std::int32_t LoadObjectGroupFromIFF(std::vector<TComPtr<ISignal>> &aObjects,
                                    TIFFStream *aIFF,
                                    PChunkItem aChunk,
                                    std::uint32_t dwOptions)
{
    TDesktopGroupHold hold;
    // The loop needs the concrete type, while the interface pointer below holds the reference that
    // keeps the object alive until the function returns.
    auto *indices = CreateObject<TObjectIndicesLoadToLive>();
    const TComPtr<INewObjectIndices> holdIndices(indices);
    std::vector<TComPtr<ISignal>> created;
    // Each kind of loss sets its bit beside the common one: a missing object (0x10004) and a
    // missing connection (0x10001) together give 0x10005.
    std::int32_t leftOut = 0;
    // pDeeper leads to the first chunk inside the group, pLower to the next one on the same level.
    for (PChunkItem form = aChunk->pDeeper; form != nullptr; form = form->pLower) {
        if (!IsSignalForm(form)) {
            // A form of a type the load does not know is an object it cannot make.
            if (!IsLoadedFormPart(aChunk->sTypeID, form->sID, form->sTypeID)) {
                leftOut |= FormLoadObjectsLeftOut;
            }
            continue;
        }
        if (!hold.AddLoadedSignal(
                GetAvailableSignals().CreateSignalFromIFFStream(aIFF, form, dwOptions),
                *indices,
                created)) {
            leftOut |= FormLoadObjectsLeftOut;
        }
    }
    // Connections come after the loop because they join objects that must all have been made by
    // then.
    if (!hold.LoadConnections(aIFF, aChunk, indices, dwOptions)) {
        leftOut |= FormLoadConnectionsLeftOut;
    }
    // The caller's list is touched only at the end and keeps what it held before; the new objects
    // follow in the order they were made.
    aObjects.insert(aObjects.end(), created.begin(), created.end());
    return leftOut;
}

void ApplyTemplateToolbars(const TMemIniFile &aTemplate,
                           TTemplateLimitsBackup &aBackup,
                           const TToolbarVisibleGet &aVisible,
                           const TToolbarVisibleSet &aSetVisible)
{
    for (std::size_t k = 0; k < MainToolbarKeys.size(); ++k) {
        // The old entry is dropped even for a toolbar the template does not name. A second
        // template applied without a restore in between would therefore lose the visibility from
        // before the first.
        aBackup[k] = 0;
        if (!aTemplate.ValueExists(u"Main toolbars", MainToolbarKeys[k])) {
            continue;
        }
        // The visibility has to be read before the next line changes it.
        aBackup[k] = aVisible(k) ? 2 : 1;
        aSetVisible(k, aTemplate.ReadBool(u"Main toolbars", MainToolbarKeys[k], true));
    }
}

void RestoreTemplateToolbars(TTemplateLimitsBackup &aBackup, const TToolbarVisibleSet &aSetVisible)
{
    for (std::size_t k = 0; k < aBackup.size(); ++k) {
        if (aBackup[k] != 0) {
            aSetVisible(k, aBackup[k] == 2);
            // A cleared entry makes a second restore do nothing, so it cannot undo what the user
            // changed meanwhile.
            aBackup[k] = 0;
        }
    }
}

bool AnyLineShowsSource(ISinkContainer *aGraphLines, ISource *aSource)
{
    if (aGraphLines == nullptr || aSource == nullptr) {
        return false;
    }
    // One object may show different pointers for its different interfaces. Queried for IInterface
    // it gives the same pointer each time, so both sides are compared in that form.
    const TComPtr<IInterface> identity = Query<IInterface>(aSource);
    for (std::int32_t i = 0; i < aGraphLines->GetSinkCount(); ++i) {
        const TComPtr<ISink> line = aGraphLines->GetSink(i);
        if (line && line->GetSourceCount() == 1
            && Query<IInterface>(line->GetSource(0).Get()).Get() == identity.Get()) {
            return true;
        }
    }
    return false;
}

// nIndex is left on the sink found, not behind it, so a caller that wants the next one must raise
// it first; otherwise the same sink is found again. Without a find it ends at the sink count, and
// a null source leaves it as it was.
TComPtr<IInterface> FindNextSink(ISource *aSource, std::int32_t &nIndex, const TGUID &aIID)
{
    for (; aSource != nullptr && nIndex < aSource->GetSinkCount(); ++nIndex) {
        const TComPtr<ISink> sink = aSource->GetSink(nIndex);
        void *found = nullptr;
        if (sink && Succeeded(sink->QueryInterface(aIID, &found))) {
            // The query's reference goes to the answer.
            return TComPtr<IInterface>::Attach(static_cast<IInterface *>(found));
        }
    }
    return nullptr;
}

TComPtr<IMIMO> FindMathBlock(IInstrument *aInstrument,
                             std::span<const TQuickMathFunction> aTable,
                             std::int32_t nQuickFunction)
{
    // The index is tested for being negative before the cast, which would turn it into a huge
    // position. Two channels are needed because the block is recognised by its second source.
    if (aInstrument == nullptr || nQuickFunction < 0
        || static_cast<std::size_t>(nQuickFunction) >= aTable.size()
        || aInstrument->GetChannelCount() < 2) {
        return nullptr;
    }
    const TQuickMathFunction &function = aTable[static_cast<std::size_t>(nQuickFunction)];
    if (function.BlockIID == TGUID{}) {
        return nullptr;
    }
    const TComPtr<ISource> first = Query<ISource>(aInstrument->GetChannel(0).Get());
    const TComPtr<IInterface> second = Identity(aInstrument->GetChannel(1).Get());
    // The call moves i forward to the matching sink, so GetSink(i) below fetches that one and ++i
    // goes on behind it. A first channel that is no source leaves first null, and the search ends
    // at once.
    for (std::int32_t i = 0; FindNextSink(first.Get(), i, function.BlockIID); ++i) {
        const TComPtr<ISink> sink = first->GetSink(i);
        const TComPtr<ICustomMath> math = Query<ICustomMath>(sink.Get());
        // The order of the sources counts: a block fed with channel 2 first has channel 1 at
        // position 1 and does not match, which matters for operations such as a difference.
        if (math && sink->GetSourceCount() == 2
            && Identity(sink->GetSource(1).Get()).Get() == second.Get()
            && math->GetOperationMask() == function.OperationMask) {
            return Query<IMIMO>(sink.Get());
        }
    }
    return nullptr;
}

WideString FindDesktopSwitch(TParamStrings &aParams, const WideString &programFolder)
{
    WideString value;
    // A d switch decides alone: when its value names no existing file the answer is empty, and the
    // l switches are not looked at.
    if (aParams.ReadSwitchedParam(u"d", value, /*bRemoveParams=*/true, false)) {
        return ResolveSwitchFileName(value, programFolder);
    }
    // A switch at the very end has no value after it and ends the search.
    for (std::int32_t i = aParams.IndexOfSwitch(u"l", false, 0); i >= 0 && i + 1 < aParams.Count();
         i = aParams.IndexOfSwitch(u"l", false, i + 1)) {
        const WideString resolved = ResolveSwitchFileName(aParams.Get(i + 1), programFolder);
        // An l switch whose value is some other file stays in the parameters, and the search goes
        // on behind it.
        if (!resolved.empty() && IsDesktopFile(resolved)) {
            // Switch and value are deleted in one call, since removing one first would shift the
            // position of the other.
            const std::int32_t items[] = {i, i + 1};
            aParams.DeleteItems(items);
            return resolved;
        }
    }
    return {};
}

} // namespace kelvara
