/*
 * Loads and saves single objects in chunk files and keeps the file record attached to each object
 * in step. The file list, file and chunk entry points each narrow the choice and hand on to the
 * next. An object with generator settings takes the branch that stops it, loads it and decides
 * whether it runs again; others are loaded directly. Saving works on a temporary file and updates
 * the record only after the write has succeeded, so a failure leaves the old record in place.
 */
#include "files/objects/ObjectFiles.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FileErrorTexts.h"
#include "common/FileSystemRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/TJxFileStream.h"
#include "common/TextTable.h"
#include "files/FileRoutines.h"
#include "files/import/TWorkerLoadDorvik.h"
#include "files/objects/TApplicationFiles.h"
#include "files/objects/TObjectFileInfo.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/TOwned.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TValidFGJXData.h"
#include "platform/rtl/Exception.h"
#include "signals/IJXDataWorker.h"
#include "ui/settings/SettingsReaders.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kelvara {

namespace {

constexpr TFourChars ChunkDescription = TFourChars::FromText("DESC");
constexpr TFourChars ChunkSaveOptions = TFourChars::FromText("SAVO");
constexpr TFourChars GeneratorForm = TFourChars::FromText("AWG ");

// Used both by the access check made before a save and by the callback of the replacing write, so
// both refusals reach the caller as the same exception type and text.
[[noreturn]] void RaiseCannotCreate(const WideString &fileName, int error)
{
    throw FileNotCreatedError(FileNotCreatedTextID, fileName, error);
}

// 0 for a file the user may write, else the system's reason.
int WriteAccessError(const WideString &fileName)
{
    // errno has a meaning only after a failed call, so it is read only when access() did not
    // return 0. The result can therefore be handed on as the reason in the exception.
    return ::access(WideToUtf8(fileName).c_str(), W_OK) == 0 ? 0 : errno;
}

// Only for a chunk file on disk: a copy in memory names no file to come back to.
void RecordFileInfo(IIFFLoadSave *aObject, TIFFStream *aIFF, PChunkItem aChunk)
{
    const auto *file = dynamic_cast<const TFileStream *>(aIFF->Stream());
    if (!file) {
        return;
    }
    const std::int64_t position = aIFF->GetChunkPosition(aChunk);
    // The record is created here if the object has none yet. A load from a stream that is not a
    // file returns above and leaves an existing record untouched.
    TObjectFileInfo *info = TCustomObjectAttachment::GetFor<TObjectFileInfo>(aObject);
    TIFFHelper helper(aIFF, aChunk);
    const WideString description = helper.ReadWS(ChunkDescription, WideString());
    const std::uint32_t saveOptions = helper.ReadDWORD(ChunkSaveOptions, 0);
    // All four conditions must hold. A generator form at position 0 of a writable file qualifies;
    // the same form at position 120 does not, because it is only a part of a larger file.
    const bool canSaveHere = Query<IFunctionGenerator>(aObject) && aChunk->sTypeID == GeneratorForm
                             && position == 0 && WriteAccessError(file->FileName()) == 0;
    info->SetFileInfo(file->FileName(),
                      description,
                      saveOptions,
                      static_cast<std::uint32_t>(position),
                      canSaveHere);
}

// Runs in a fixed order: hold notifications, note the running state, stop, load, record the file,
// then restart by nStartAfterLoad. Each HoldChanges must be matched by one ReleaseChanges, on the
// normal path and on the exception path alike. After an exception the generator is not started
// again here.
std::uint32_t LoadGenerator(IIFFLoadSave *aObject,
                            IFGSettings *settings,
                            TIFFStream *aIFF,
                            PChunkItem aChunk,
                            std::uint32_t dwOptions,
                            std::int32_t nStartAfterLoad)
{
    // The changes of the whole load reach the generator's users once, at the end.
    const TComPtr<IChangeNotify> notify = Query<IChangeNotify>(settings);
    if (notify) {
        notify->HoldChanges();
    }
    std::uint32_t result = 0;
    try {
        // Must be read before Stop(), since the "keep state" choice (2) depends on whether the
        // generator ran before the load.
        const bool wasRunning = settings->GetEnabled();
        settings->Stop();
        if (nStartAfterLoad == 0) {
            settings->SetOutputOn(false);
        }
        result = aObject->LoadFromIFFStream(aIFF, aChunk, dwOptions);
        RecordFileInfo(aObject, aIFF, aChunk);
        // Tests one bit of the load result. With nStartAfterLoad 3, a result of 0x2000000 switches
        // the output on and starts the generator; a result of 0 reaches the last branch and
        // switches the output off. The value 0 matches none of the branches, so the generator
        // stays stopped.
        const bool savedRunning = (result & WasRunningWhenSaved) != 0;
        if (nStartAfterLoad == 1 || (nStartAfterLoad == 3 && savedRunning)) {
            settings->SetOutputOn(true);
            settings->StartCount(-1);
        } else if (nStartAfterLoad == 2 && wasRunning) {
            // Only the running state is restored here; the output switch is left as the load set
            // it.
            settings->StartCount(-1);
        } else if (nStartAfterLoad == 3) {
            settings->SetOutputOn(false);
        }
    } catch (...) {
        // Releases the hold before passing the exception on; otherwise the settings' users would
        // get no further change notices.
        if (notify) {
            notify->ReleaseChanges();
        }
        throw;
    }
    if (notify) {
        notify->ReleaseChanges();
    }
    return result;
}

// Takes the data into the generator first and changes the signal type only once that has worked,
// so a file without a usable channel returns ObjectNotLoaded with the type and the file record
// unchanged.
std::uint32_t LoadDorvikIntoGenerator(IFunctionGenerator *generator, const WideString &wsFileName)
{
    const TOwned<TWorkerLoadDorvik> loader = CreateOwned<TWorkerLoadDorvik>();
    loader->SetFileName(wsFileName, true);
    TComPtr<IJXData> channel;
    // One slot means one channel is asked for. The pointer stays null when the loader delivers
    // nothing, which the check below catches.
    const PIJXData slots[] = {&channel};
    loader->Process(slots);
    if (!channel || !LoadDataIntoGenerator(generator, channel.Get())) {
        return ObjectNotLoaded;
    }
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    if (settings) {
        settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    }
    TCustomObjectAttachment::GetFor<TObjectFileInfo>(generator)->SetFileInfo(
        wsFileName, WideString(), 0, 0, false);
    return 0;
}

// The chunk file at `fileName` opened for a save: `chunk` becomes the chunk at `position`, or
// for position 0 the root of the emptied file.
TOwned<TIFFStream>
OpenForSave(const WideString &fileName, std::uint32_t position, PChunkItem &chunk)
{
    // Position 0 creates an empty file. Any other position opens the file for reading and writing,
    // so it must already hold the chunks among which the position is looked up.
    TOwned<TIFFStream> iff = CreateOwned<TIFFStream>(
        new TJxFileStream(fileName, position != 0 ? fmOpenReadWrite : fmCreate), true, true);
    if (position == 0) {
        iff->Clear();
        chunk = iff->Root();
        return iff;
    }
    chunk = iff->FindChunkAtPos(iff->Root(), position);
    if (!chunk) {
        // Thrown while the caller is still writing the temporary file, so the object has not been
        // asked to save anything yet.
        throw EIFFChunkNotFound("There is no chunk at position " + std::to_string(position)
                                + " of the file.");
    }
    return iff;
}

} // namespace

std::uint32_t LoadObjectFromChunk(IIFFLoadSave *aObject,
                                  TIFFStream *aIFF,
                                  PChunkItem aChunk,
                                  std::uint32_t dwOptions,
                                  std::int32_t nStartAfterLoad)
{
    TComPtr<IFGSettings> settings;
    // Settings stay null for an object that is no generator, and for a generator that hands out
    // none. Both take the plain path below, where nStartAfterLoad has no effect.
    if (const TComPtr<IFunctionGenerator> generator = Query<IFunctionGenerator>(aObject)) {
        generator->GetCurrent(settings);
    }
    if (settings) {
        return LoadGenerator(aObject, settings.Get(), aIFF, aChunk, dwOptions, nStartAfterLoad);
    }
    const std::uint32_t result = aObject->LoadFromIFFStream(aIFF, aChunk, dwOptions);
    RecordFileInfo(aObject, aIFF, aChunk);
    return result;
}

std::uint32_t LoadObjectFromChunk(IIFFLoadSave *aObject,
                                  TIFFStream *aIFF,
                                  PChunkItem aChunk,
                                  std::uint32_t dwOptions)
{
    return LoadObjectFromChunk(aObject, aIFF, aChunk, dwOptions, GeneratorStartAfterLoad());
}

std::uint32_t LoadObjectFromFile(IInterface *aObject,
                                 const WideString &wsFileName,
                                 std::uint32_t dwChunkPos,
                                 std::uint32_t dwOptions)
{
    TFourChars formType;
    const TComPtr<IIFFLoadSave> loader = Query<IIFFLoadSave>(aObject);
    // The content is tested before the name: a chunk file named ".DAT" is loaded as a chunk file.
    // Once a file is recognised as one, a missing chunk ends in ObjectNotLoaded without trying the
    // data file path.
    if (loader && GetIFFFileFormType(wsFileName, formType)) {
        const TOwned<TIFFStream> iff(
            OpenIFFFile(wsFileName, fmOpenRead | fmShareDenyWrite, TPasswordPrompt::Never));
        PChunkItem chunk = iff ? iff->FindChunkAtPos(iff->Root(), dwChunkPos) : nullptr;
        return chunk ? LoadObjectFromChunk(loader.Get(), iff.get(), chunk, dwOptions)
                     : ObjectNotLoaded;
    }
    const TComPtr<IFunctionGenerator> generator = Query<IFunctionGenerator>(aObject);
    if (generator && HasDorvikDataExtension(wsFileName)) {
        return LoadDorvikIntoGenerator(generator.Get(), wsFileName);
    }
    return ObjectNotLoaded;
}

std::uint32_t LoadObjectFromFileList(IInterface *aObject, std::span<const WideString> aFiles)
{
    if (!Query<IFunctionGenerator>(aObject)) {
        return ObjectNotLoaded;
    }
    // The dot is part of each entry because the extension compared below is cut from the dot
    // onwards.
    const WideString accepted[] = {
        u"." + UITexts.GetItem(GeneratorFileExtensionTextID), u".wav", u".DAT"};
    for (const WideString &file : aFiles) {
        const std::size_t dot = ExtensionPosition(file);
        if (dot == WideString::npos) {
            continue;
        }
        const std::u16string_view extension = std::u16string_view(file).substr(dot);
        for (const WideString &candidate : accepted) {
            if (SameTextAscii(extension, candidate)) {
                // The first match decides. For "a.txt", "b.wav", "c.DAT" the file b.wav is loaded
                // and its result returned, even if that is ObjectNotLoaded; c.DAT is not tried.
                return LoadObjectFromFile(aObject, file, 0, 0);
            }
        }
    }
    return ObjectNotLoaded;
}

std::uint32_t SaveObjectToFile(IIFFLoadSave *aObject,
                               const WideString &wsFileName,
                               std::uint32_t dwChunkPos,
                               std::uint32_t dwSaveOptions,
                               const WideString &wsDescription)
{
    std::error_code error;
    const bool intoChunk =
        dwChunkPos != 0 && std::filesystem::is_regular_file(WideToUtf8(wsFileName), error);
    // A chunk position is only meaningful in an existing regular file. A request for position 120
    // in a file that does not exist becomes position 0, and that value is also what the record
    // receives.
    const std::uint32_t position = intoChunk ? dwChunkPos : 0;
    // The file is replaced, not written into: a write-protected one must stay.
    if (std::filesystem::exists(WideToUtf8(wsFileName), error)) {
        if (const int refused = WriteAccessError(wsFileName); refused != 0) {
            RaiseCannotCreate(wsFileName, refused);
        }
    }
    std::uint32_t result = 0;
    WriteFileReplacing(
        wsFileName,
        intoChunk,
        [&](const WideString &temporary) {
            PChunkItem chunk = nullptr;
            const TOwned<TIFFStream> iff = OpenForSave(temporary, position, chunk);
            // A variable, not a constant in the call, so that it can be passed on by name; it is
            // true exactly when the file was started empty.
            bool newContainer = position == 0;
            result = aObject->SaveToIFFStream(iff.get(), chunk, newContainer, dwSaveOptions);
            TIFFHelper helper(iff.get(), chunk);
            helper.WriteWSDef(ChunkDescription, wsDescription, WideString());
            helper.WriteDWORDDef(ChunkSaveOptions, dwSaveOptions, 0);
            // Closed inside the callback, so the chunk file is finished before the temporary file
            // takes the place of the old one.
            iff->Close();
        },
        [&](int refused) { RaiseCannotCreate(wsFileName, refused); });
    // Reached only when the write did not throw.
    TCustomObjectAttachment::GetFor<TObjectFileInfo>(aObject)->SetFileInfo(
        wsFileName, wsDescription, dwSaveOptions, position, true);
    return result;
}

WideString SavedFileMailNote(const WideString &description)
{
    WideString note = u"Automatically generated email message.\r\n\r\n";
    if (!description.empty()) {
        note += UITexts.GetItem(0x1001A3) + u":\r\n\r\n" + description;
    }
    return note;
}

} // namespace kelvara
