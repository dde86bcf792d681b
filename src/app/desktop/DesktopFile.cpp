/*
 * Writes a desktop into a DESK form and reads its descriptive fields back. SaveDesktopFile drives
 * a save: it opens a temporary file, lets SaveDesktopToIFF write the objects, adds the
 * description, the options and the descriptive information, and re-reads that information before
 * the stream is closed. SaveDesktopToIFF enters the connectable objects in one group while it
 * writes them; the connections are saved last and refer to that group, so the order of the forms
 * and the order of the group must stay in step.
 */
#include "app/desktop/DesktopFile.h"

#include "app/desktop/Desktop_p.h"
#include "app/desktop/TDesktopGroupHold.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TMultiLanguageData.h"
#include "common/FileErrorTexts.h"
#include "common/FileSystemRoutines.h"
#include "common/StringRoutines.h"
#include "common/TJxFileStream.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/IMIMO.h"
#include "signals/TActiveSignals.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TCustomMSMO.h"

#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace kelvara {
namespace {

using desktop_files::ChunkDescription;
using desktop_files::ChunkSaveOptions;
using desktop_files::ChunkTree;

constexpr TFourChars ChunkDiffInputs = TFourChars::FromText("DIRQ");
constexpr TFourChars ChunkTemplateIni = TFourChars::FromText("TINI");
constexpr TFourChars FormImage = TFourChars::FromText("PNG ");
// The four multi-language texts, in the order of their fields.
constexpr std::array<TFourChars, 4> TextForms{TFourChars::FromText("TITL"),
                                              TFourChars::FromText("LABL"),
                                              TFourChars::FromText("DESC"),
                                              TFourChars::FromText("URL ")};

// Runs parallel to TextForms: entry i is the field kept in form i. Writing and reading walk both
// tables with one index, so they must be changed together.
std::array<std::unique_ptr<TMultiLanguageTextIFF> TDesktopFileInfoEx::*, 4> TextFields{
    &TDesktopFileInfoEx::Title,
    &TDesktopFileInfoEx::Label_,
    &TDesktopFileInfoEx::Description,
    &TDesktopFileInfoEx::URL};

// Lets an object save itself as a new form directly inside the DESK form.
void SaveObject(IIFFLoadSave *aObject, TIFFStream *aIFF, PChunkItem aDesk, std::uint32_t dwOptions)
{
    // Local copies: whatever the object does with its chunk and flag, the next object starts again
    // from the DESK form with the flag set.
    PChunkItem target = aDesk;
    bool parent = true;
    (void)aObject->SaveToIFFStream(aIFF, target, parent, dwOptions);
}

} // namespace

// The special members are defined here because the unique_ptr members need the complete text and
// picture types, which the header only declares.
TDesktopFileInfoEx::TDesktopFileInfoEx() = default;
TDesktopFileInfoEx::~TDesktopFileInfoEx() = default;
TDesktopFileInfoEx::TDesktopFileInfoEx(TDesktopFileInfoEx &&) noexcept = default;
TDesktopFileInfoEx &TDesktopFileInfoEx::operator=(TDesktopFileInfoEx &&) noexcept = default;

// bDiffInputsRequired and sINI are not touched here; ReadDesktopFileInfo assigns both itself after
// calling this.
void TDesktopFileInfoEx::Clear() noexcept
{
    Title.reset();
    Label_.reset();
    Description.reset();
    URL.reset();
    Image.reset();
    bAskLoadIDX = false;
}

std::int32_t SaveDesktopToIFF(TIFFStream *aIFF,
                              PChunkItem &aChunk,
                              bool &bCreateForm,
                              std::uint32_t dwOptions,
                              const TDesktopContent &aContent)
{
    // aChunk comes in as the parent and leaves as the new form. SaveDesktopFile relies on this to
    // write its own fields into the same DESK form afterwards.
    if (bCreateForm) {
        aChunk = aIFF->AddStdChunkIn(aChunk, kIFFRiffID, kDesktopFormID);
        bCreateForm = false;
    }
    PChunkItem desk = aChunk;
    TIFFHelper(aIFF, desk).WriteDWORD(ChunkTree, aContent.bPanelShown ? 1 : 0, true);

    TDesktopGroupHold hold;
    for (const TComPtr<IInstrument> &scope : aContent.Oscilloscopes) {
        if (const TComPtr<IIFFLoadSave> saver = Query<IIFFLoadSave>(scope.Get())) {
            SaveObject(saver.Get(), aIFF, desk, dwOptions);
        }
        // A scope that offers no sources is still written when it can save itself, but it takes no
        // place in the group.
        if (const TComPtr<ISourceContainer> sources = Query<ISourceContainer>(scope.Get())) {
            hold.Group().AddSourceContainer(sources.Get());
        }
    }
    // Generators are written but not entered in the group, so they take no number in the
    // connections.
    for (const TComPtr<IInterface> &generator : aContent.Generators) {
        if (const TComPtr<IIFFLoadSave> saver = Query<IIFFLoadSave>(generator.Get())) {
            SaveObject(saver.Get(), aIFF, desk, dwOptions);
        }
    }
    if (aContent.Signals != nullptr) {
        for (std::int32_t i = 0; i < aContent.Signals->GetCount(); ++i) {
            const TComPtr<ISignal> signal = aContent.Signals->GetSignal(i);
            if (const TComPtr<IIFFLoadSave> saver = Query<IIFFLoadSave>(signal.Get())) {
                SaveObject(saver.Get(), aIFF, desk, dwOptions | kDesktopObjectOption);
            }
            hold.Group().Add(signal.Get());
        }
    }
    if (aContent.GraphArea != nullptr) {
        IDesktopGraphArea &area = *aContent.GraphArea;
        PChunkItem target = desk;
        bool parent = true;
        area.SaveLayout(aIFF, target, parent);
        for (std::int32_t i = 0; i < area.GetGraphCount(); ++i) {
            // SaveGraph takes the chunk and the flag by reference, so both are set again for each
            // graph. Otherwise a second graph could end up inside the form of the first.
            target = desk;
            parent = true;
            area.SaveGraph(i, aIFF, target, parent, dwOptions | kDesktopObjectOption);
            if (const TComPtr<ISinkContainer> sinks = area.GetSinkContainer(i)) {
                hold.Group().AddSinkContainer(sinks.Get());
            }
        }
    }
    // This comes last because the group is complete only now; an object added later would have no
    // number that the connections could use.
    hold.SaveConnections(aIFF, desk, dwOptions);
    return 0;
}

PChunkItem
FindOrAddFormBelow(TIFFStream *aIFF, PChunkItem aChunk, TFourChars groupID, TFourChars typeID)
{
    const std::array<TFourChars, 2> pair{groupID, typeID};
    if (PChunkItem found = aIFF->FindStdChunkBelow(aChunk, pair, 0)) {
        return found;
    }
    return aIFF->AddStdChunkIn(aChunk, groupID, typeID);
}

void WriteDesktopFileInfo(TIFFStream *aIFF, PChunkItem aDesk, const TDesktopFileInfoEx &aInfo)
{
    for (std::size_t i = 0; i < TextForms.size(); ++i) {
        if (const auto &text = aInfo.*TextFields[i]) {
            PChunkItem form = FindOrAddFormBelow(aIFF, aDesk, kIFFRiffID, TextForms[i]);
            // The flag is false because the form exists already: the text fills it, where
            // SaveObject has its objects add a form of their own.
            bool parent = false;
            (void)text->SaveToIFFStream(aIFF, form, parent, 0);
        }
    }
    if (aInfo.Image) {
        PChunkItem form = FindOrAddFormBelow(aIFF, aDesk, kIFFRiffID, FormImage);
        bool parent = false;
        (void)aInfo.Image->SaveToIFFStream(aIFF, form, parent, 0);
    }
    TIFFHelper helper(aIFF, aDesk);
    // The defaults given here are the ones ReadDesktopFileInfo passes, so a field left out because
    // it holds its default reads back the same.
    helper.WriteWordBoolDef(ChunkDiffInputs, aInfo.bDiffInputsRequired, false);
    helper.WriteAnsiStringDef(ChunkTemplateIni, aInfo.sINI, AnsiString());
}

void ReadDesktopFileInfo(TIFFStream *aIFF, PChunkItem aDesk, TDesktopFileInfoEx &aInfo)
{
    aInfo.Clear();
    for (std::size_t i = 0; i < TextForms.size(); ++i) {
        const std::array<TFourChars, 2> pair{kIFFRiffID, TextForms[i]};
        // Without a form the field stays nil from Clear, and WriteDesktopFileInfo writes nothing
        // for a nil field, so an absent text stays absent through a load and a save.
        if (PChunkItem form = aIFF->FindStdChunkIn(aDesk, pair, 0)) {
            auto text = std::make_unique<TMultiLanguageTextIFF>();
            (void)text->LoadFromIFFStream(aIFF, form, 0);
            aInfo.*TextFields[i] = std::move(text);
        }
    }
    const std::array<TFourChars, 2> image{kIFFRiffID, FormImage};
    if (PChunkItem form = aIFF->FindStdChunkIn(aDesk, image, 0)) {
        aInfo.Image = std::make_unique<TMultiLanguageStreamIFF>(FormImage);
        (void)aInfo.Image->LoadFromIFFStream(aIFF, form, 0);
    }
    TIFFHelper helper(aIFF, aDesk);
    aInfo.bDiffInputsRequired = helper.ReadWordBool(ChunkDiffInputs, false);
    aInfo.sINI = helper.ReadAnsiString(ChunkTemplateIni, AnsiString());
    // bAskLoadIDX has no chunk of its own. It comes from the key AskLoadIDX in the Desktop section
    // of the ini text, which is taken as UTF-8; without ini text it stays false from Clear.
    if (!aInfo.sINI.empty()) {
        TMemIniFile ini;
        ini.SetText(Utf8ToWide(aInfo.sINI));
        aInfo.bAskLoadIDX = ini.ReadBool(u"Desktop", u"AskLoadIDX", false);
    }
}

TDesktopFields ReadDesktopFields(TIFFStream *aIFF, PChunkItem aDesk)
{
    TIFFHelper helper(aIFF, aDesk);
    TDesktopFields fields;
    // This description is a data chunk of the DESK form, separate from the multi-language text
    // that ReadDesktopFileInfo takes from a RIFF form of type DESC.
    fields.Description = helper.ReadWS(ChunkDescription, WideString());
    fields.SaveOptions = helper.ReadDWORD(ChunkSaveOptions, 0);
    fields.TemplateIni = helper.ReadAnsiString(ChunkTemplateIni, AnsiString());
    return fields;
}

void SaveDesktopFile(const WideString &fileName,
                     const WideString &description,
                     std::uint32_t dwSaveOptions,
                     const TDesktopContent &aContent,
                     TDesktopFileInfoEx &aInfo)
{
    // Receives the re-read information apart from aInfo, which is assigned only after
    // WriteFileReplacing has returned. An exception on the way therefore leaves aInfo untouched.
    TDesktopFileInfoEx fresh;
    WriteFileReplacing(
        fileName,
        false,
        [&](const WideString &temporary) {
            // Stays nil until the stream exists, so the handler below frees it only when there is
            // something to free.
            TIFFStream *iff = nullptr;
            try {
                iff = CreateObject<TIFFStream>(new TJxFileStream(temporary, fmCreate), true, true);
                PChunkItem desk = iff->Root();
                // With the flag set, SaveDesktopToIFF adds the DESK form below the root, and desk
                // then names that form for the fields that follow.
                bool create = true;
                (void)SaveDesktopToIFF(iff, desk, create, dwSaveOptions, aContent);
                TIFFHelper helper(iff, desk);
                helper.WriteWSDef(ChunkDescription, description, WideString());
                helper.WriteDWORDDef(ChunkSaveOptions, dwSaveOptions, 0);
                WriteDesktopFileInfo(iff, desk, aInfo);
                // Must come before Close, since it reads from the same stream that was just
                // written.
                ReadDesktopFileInfo(iff, desk, fresh);
                iff->Close();
            } catch (...) {
                if (iff != nullptr) {
                    iff->Free();
                }
                // Passed on so that WriteFileReplacing learns of the failure and does not put the
                // incomplete file in the place of the old one.
                throw;
            }
            iff->Free();
        },
        [&](int error) { throw FileNotCreatedError(FileNotCreatedTextID, fileName, error); });
    aInfo = std::move(fresh);
}

WideString DesktopCaption(const WideString &softwareName,
                          const WideString &fileName,
                          bool bIsHiddenFile,
                          bool bProductOnly,
                          const WideString &title)
{
    if (fileName.empty() || bProductOnly) {
        return softwareName;
    }
    if (!title.empty()) {
        return softwareName + u" - " + title;
    }
    // A hidden file /tmp/AutoSaved.jxs is shown as AutoSaved.jxs, while the same file not hidden
    // is shown with its whole path. A name without a slash is used as it is.
    const std::size_t slash = fileName.find_last_of(u'/');
    return softwareName + u" - "
           + (bIsHiddenFile && slash != WideString::npos ? fileName.substr(slash + 1) : fileName);
}

} // namespace kelvara
