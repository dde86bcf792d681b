/*
 * Writes a running series of files, and in the derived class fills each one from an instrument. A
 * settings report with the completion bit leads to SaveMeasurement, which gets an open stream from
 * CreateNextFile, lets the instrument write itself into it, and on failure removes the file and
 * shows one message. FCounter is both the number of the next file and the stop signal: once it
 * reaches MaxFileCount, the change handler calls End. End detaches from the instrument before it
 * tells the owner through OnEnded, so nothing more is saved afterwards.
 */
#include "display/meters/output/TAutoDisk.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "common/FileErrorTexts.h"
#include "common/IUserPrompts.h"
#include "common/TJxFileStream.h"
#include "common/TextTable.h"
#include "common/TimeRoutines.h"
#include "files/FileRoutines.h"
#include "files/TPendingFileNames.h"
#include "instruments/devices/TInstrumentRef.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"

#include <cerrno>
#include <filesystem>
#include <string>

namespace kelvara {

namespace {

constexpr std::uint64_t MeasurementCompleted = std::uint64_t{1} << 63;
constexpr std::uint32_t TextCaption = 0x1000B8;
constexpr std::uint32_t TextSerialNumber = 0x10005E;

} // namespace

// ---- numbered files ----

TAutoDisk::TAutoDisk(const WideString &fileName)
{
    // A name without an extension gives npos here; substr(0, npos) then keeps the whole name and
    // FExtension stays empty.
    const std::size_t dot = ExtensionPosition(fileName);
    FFileName = fileName.substr(0, dot);
    FExtension = dot == WideString::npos ? WideString() : fileName.substr(dot);
    FCaption = UITexts.GetItem(TextCaption);
}

TAutoDisk::~TAutoDisk() = default;

// OnCaptionChanged fires only when the text really differs, so setting the same caption again
// causes no window update.
void TAutoDisk::SetCaption(const WideString &value)
{
    if (!Replace(FCaption, value)) {
        return;
    }
    if (OnCaptionChanged) {
        OnCaptionChanged();
    }
}

// The list is a snapshot taken now. Files this saver creates later are not in it, so the agreement
// never lets it replace its own output.
void TAutoDisk::SetReplaceAgreed(bool value)
{
    FReplaceableFiles = value ? FilesOfBaseName(FFileName, FExtension) : std::set<WideString>{};
}

void TAutoDisk::SetFileNameOptions(TFileNameOptions value)
{
    FFileNameOptions = CompleteFileNameOptions(value);
}

// With counter 7 and both options set, base "run" becomes "run000007_" plus the time stamp plus
// the extension. When creation fails the exception leaves before FLastFileName and FCounter
// change, so both still describe the last file that was made.
std::unique_ptr<TStream> TAutoDisk::CreateNextFile()
{
    WideString wanted = FFileName;
    if (FFileNameOptions.Contains(TFileNameOption::fnoNumber)) {
        wanted += PaddedNumber(FCounter, FileNumberDigitCount);
    }
    if (FFileNameOptions.Contains(TFileNameOption::fnoDateTime)) {
        wanted += u"_" + SecondsToFileStamp(GetNowSeconds());
    }
    wanted += FExtension;
    // The name is claimed before the disk is asked, and the file is made only where no
    // entry of its name exists: one that another program made between the check and the
    // creation moves this file to the next free name and is never cut. A file the user
    // agreed to replace is removed first; whoever still holds it keeps it whole.
    constexpr int MaxNames = 1000;
    TPendingFileNames &pending = TPendingFileNames::Shared();
    std::unique_ptr<TStream> stream;
    for (int tried = 0; !stream; ++tried) {
        const WideString name = UnusedFileName(wanted, FReplaceableFiles, &pending);
        const std::string path = WideToUtf8(name);
        // Stored before anything can fail, so that SaveMeasurement can name this file in its
        // message.
        FAttemptedFileName = name;
        // Erasing the name uses up the agreement for it. A failed removal is ignored because the
        // exclusive creation below then reports EEXIST and the loop goes on to another name.
        if (FReplaceableFiles.erase(name) != 0) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        try {
            stream = std::make_unique<TJxFileStream>(name, fmCreate | fmCreateNew);
        } catch (const EFCreateError &error) {
            pending.Release(path);
            // Only a name that is already taken is worth another try; a full disk or a missing
            // folder would fail again the same way. The last try is the one with tried = 999.
            if (error.ErrorCode() != EEXIST || tried + 1 >= MaxNames) {
                throw;
            }
            continue;
        }
        // On the disk now, the name no longer needs the claim.
        pending.Release(path);
        FLastFileName = name;
    }
    // The counter still holds the number of the file just made while this runs; AutoDiskProgress
    // relies on that.
    if (OnNewFile) {
        OnNewFile();
    }
    ++FCounter;
    return stream;
}

// ---- one instrument ----

TInstrumentAutoDisk::TInstrumentAutoDisk(const WideString &fileName, IInstrument *instrument)
    : TAutoDisk(fileName)
    , FInstrumentRef(CreateOwned<TInstrumentRef>())
{
    if (instrument == nullptr) {
        throw Exception(u"No instrument to save.");
    }
    if (const TComPtr<IInstrumentSettings> current = instrument->GetCurrentInstrumentSettings()) {
        current->AddChangeHandler(TSettingsChangeHandler(this, &TInstrumentAutoDisk::InstrumentSettingsChanged));
        // Keeps the very settings object that got the handler, so that Detach removes it from the
        // same one even if the instrument's current settings are another object by then.
        FSettings = TComPtr<IInterface>(current.Get());
    }
    FInstrumentRef->SetInstrument(instrument);
    FInstrumentRef->OnObjectHiding = TNotifyEvent(this, &TInstrumentAutoDisk::InstrumentHiding);
    SetCaption(UITexts.GetItem(TextCaption) + u" " + instrument->GetName(0, {TNameFlag::nfNoNumber}) + u", "
               + UITexts.GetItem(TextSerialNumber) + u": " + Utf8ToWide(std::to_string(instrument->GetSerialNumber())));
}

TInstrumentAutoDisk::~TInstrumentAutoDisk()
{
    Detach();
}

TComPtr<IInstrument> TInstrumentAutoDisk::GetInstrument() const
{
    return FInstrumentRef ? FInstrumentRef->GetInstrument() : TComPtr<IInstrument>();
}

// Runs from End and again from the destructor. The first pass clears FSettings and the hiding
// handler, so a repeated call does nothing.
void TInstrumentAutoDisk::Detach() noexcept
{
    if (FSettings) {
        try {
            if (const auto settings = Query<IInstrumentSettings>(FSettings.Get())) {
                settings->RemoveChangeHandler(
                    TSettingsChangeHandler(this, &TInstrumentAutoDisk::InstrumentSettingsChanged));
            }
        } catch (...) {
            // The instrument is going; its handlers go with it.
        }
        FSettings = nullptr;
    }
    if (FInstrumentRef) {
        FInstrumentRef->OnObjectHiding = {};
    }
}

// FEnded is set first, so a second cause arriving during OnEnded returns at once and the owner is
// told only once. The destructor calls Detach instead, so freeing a saver does not fire OnEnded.
void TInstrumentAutoDisk::End()
{
    if (FEnded) {
        return;
    }
    FEnded = true;
    Detach();
    if (OnEnded) {
        OnEnded();
    }
}

void TInstrumentAutoDisk::InstrumentHiding(TObject * /*sender*/)
{
    End();
}

void TInstrumentAutoDisk::InstrumentSettingsChanged(IInterface * /*sender*/, TSettingMask settings)
{
    if (FEnded || (settings.Bits() & MeasurementCompleted) == 0) {
        return;
    }
    SaveMeasurement();
    // True after number 999999 was written, which moves the counter to 1000000, and also after a
    // failed save, which sets the counter to the same limit.
    if (FCounter >= MaxFileCount) {
        End();
    }
}

void TInstrumentAutoDisk::SaveMeasurement()
{
    WideString message;
    bool made = false;
    // Cleared so that a failure before CreateNextFile picks a name is reported with the base name,
    // not with the file of the previous measurement.
    FAttemptedFileName.clear();
    const auto attempted = [this] {
        return FAttemptedFileName.empty() ? FFileName + FExtension : FAttemptedFileName;
    };
    try {
        const TComPtr<IInstrument> instrument = GetInstrument();
        const auto save = instrument ? Query<IIFFLoadSave>(instrument.Get()) : TComPtr<IIFFLoadSave>();
        if (!save) {
            throw Exception(u"The instrument cannot save itself.");
        }
        std::unique_ptr<TStream> stream = CreateNextFile();
        made = true;
        TIFFStream *iff = CreateObject<TIFFStream>(stream.release(), true, true);
        try {
            PChunkItem chunk = iff->Root();
            bool parentChunk = true;
            (void)save->SaveToIFFStream(iff, chunk, parentChunk, 0);
            // Closed inside the try, so an error raised while closing counts as a failed save and
            // the file is removed.
            iff->Close();
        } catch (...) {
            iff->Free();
            throw;
        }
        iff->Free();
        return;
    } catch (const std::exception &error) {
        message = FileNotSavedError(FileNotCreatedTextID, attempted(), &error).Message();
    }
    const WideString file = attempted();
    // Only a file created by this call is removed. If CreateNextFile threw, the attempted name may
    // belong to another program's file, which must stay.
    if (made) {
        std::error_code error;
        std::filesystem::remove(WideToUtf8(file), error);
    }
    LogLine("autodisk", WideToUtf8(message));
    // Makes InstrumentSettingsChanged end the saving as soon as this method returns.
    FCounter = MaxFileCount;
    (void)PromptMessage(message, TPromptType::ptError, TPromptButtons::pbOK, 1162);
}

} // namespace kelvara
