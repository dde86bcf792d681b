/*
 * Writes the chosen objects to one chunk file, with the first object deciding between the signal
 * route and the single-object route. That choice is made before WriteFileReplacing runs, so a
 * refusal there touches no file. The write callback then builds the chunk tree in the temporary
 * file, lets the chosen saver move the target to the form it wrote, and adds description and
 * options to that form. A private exception carries the "nothing written" result out through
 * WriteFileReplacing and becomes false.
 */
#include "app/desktop/ObjectsFileSave.h"

#include "app/desktop/Desktop_p.h"
#include "app/desktop/FileCommandRules.h"
#include "app/desktop/MainWindowRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FileErrorTexts.h"
#include "common/FileSystemRoutines.h"
#include "common/TJxFileStream.h"
#include "files/objects/ObjectFiles.h"
#include "foundation/ISignal.h"
#include "foundation/TOwned.h"
#include "platform/rtl/TFileStream.h"

namespace kelvara {

namespace {

using desktop_files::ChunkDescription;
using desktop_files::ChunkSaveOptions;

// Ends the writing of the temporary file when the objects wrote nothing.
struct TNothingWritten
{};

} // namespace

bool SaveObjectsFile(const WideString &fileName,
                     const std::vector<TComPtr<IInterface>> &objects,
                     const WideString &description,
                     std::uint32_t saveOptions)
{
    if (objects.empty()) {
        return false;
    }
    std::vector<TComPtr<ISignal>> signalObjects;
    TComPtr<IIFFLoadSave> single;
    if (Supports<ISignal>(objects.front().Get())) {
        for (const TComPtr<IInterface> &object : objects) {
            // Objects in a signal selection that do not offer ISignal are skipped without failing
            // the save.
            if (TComPtr<ISignal> signal = Query<ISignal>(object.Get())) {
                signalObjects.push_back(std::move(signal));
            }
        }
    } else {
        single = Query<IIFFLoadSave>(objects.front().Get());
        if (!single) {
            return false;
        }
    }
    try {
        WriteFileReplacing(
            fileName,
            /*copyOriginal=*/false,
            [&](const WideString &temporary) {
                const TOwned<TIFFStream> iff(
                    CreateObject<TIFFStream>(new TJxFileStream(temporary, fmCreate), true, true));
                PChunkItem target = iff->Root();
                bool parent = true;
                // The list is non-empty exactly when the first object supports ISignal; otherwise
                // the check above has ensured that single is set.
                if (!signalObjects.empty()) {
                    (void)SaveSignalsToIFF(signalObjects,
                                           iff.get(),
                                           target,
                                           parent,
                                           saveOptions,
                                           /*bWithConnections=*/true);
                } else {
                    (void)single->SaveToIFFStream(iff.get(), target, parent, saveOptions);
                }
                // A target that is null or still the root, or a root without children, means no
                // form was written. Throwing instead of returning keeps WriteFileReplacing from
                // treating the temporary file as complete.
                if (target == nullptr || target == iff->Root() || iff->Root()->pDeeper == nullptr) {
                    throw TNothingWritten();
                }
                TIFFHelper fields(iff.get(), target);
                fields.WriteWSDef(ChunkDescription, description, WideString());
                fields.WriteDWORDDef(ChunkSaveOptions, saveOptions, 0);
                iff->Close();
            },
            [&fileName](int error) {
                throw FileNotCreatedError(ObjectFileNotCreatedTextID, fileName, error);
            });
    } catch (const TNothingWritten &) {
        // Only the private marker is caught; real file errors pass on to the caller.
        return false;
    }
    return true;
}

} // namespace kelvara
