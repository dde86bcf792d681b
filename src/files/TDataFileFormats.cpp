/*
 * Keeps the save formats in one sorted list and carries a save from the caller's objects to a
 * finished file. The SaveObjectData overloads turn option text into an ini and end in
 * SaveObjectDataS, which holds the objects and the ini in members for the length of the call. A
 * known format ID leads straight to the format; ID 0 leads to the dialog, whose runner calls back
 * into DialogTypeChange and reads those same members. Both ways write through SaveReplacing, and
 * guard objects reset the shared state on every way out.
 */
#include "files/TDataFileFormats.h"

#include "common/AppIni.h"
#include "common/FileErrorTexts.h"
#include "common/FileSystemRoutines.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SoftCheck.h"

#include <algorithm>

namespace kelvara {

namespace {

// The holder itself is handed out, not the registry, so that DataFileFormats can fill it and
// ResetDataFileFormats can empty it again.
std::unique_ptr<TDataFileFormats> &Registry()
{
    static std::unique_ptr<TDataFileFormats> registry;
    return registry;
}

// Null until SetSaveDialogRunner is called; ExecuteSaveDialog then answers false.
TSaveDialogRunner gDialogRunner = nullptr;

// Folds the letters A to Z alone, so "CSV" equals "csv" while any other character must match
// exactly. The sizes are compared first because std::equal reads as many characters of b as a has.
bool SameExtension(std::u16string_view a, std::u16string_view b)
{
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
                  return lower(x) == lower(y);
              });
}

// The name with its extension replaced by `extension`, or `extension` appended.
WideString WithExtension(const WideString &name, const WideString &extension)
{
    // A dot counts as the start of an extension only behind the last slash. With "csv",
    // "/data/run.txt" becomes "/data/run.csv", while "/data.v2/run" has its dot in the folder name
    // and becomes "/data.v2/run.csv".
    const std::size_t slash = name.find_last_of(u'/');
    const std::size_t dot = name.find_last_of(u'.');
    const bool hasExtension = dot != WideString::npos && (slash == WideString::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + u"." + extension;
}

// Saves through a new file beside `fileName`, renamed over it only once the format wrote it
// whole: a format that gives up (false) or raises leaves no new file behind, and a file of
// that name as it was. A file that cannot be made there raises the error of a file the
// program could not create.
bool SaveReplacing(TCustomDataFileFormat &format,
                   const std::vector<TComPtr<IInterface>> &objects,
                   const WideString &fileName,
                   TMemIniFile *options)
{
    // Carries a format's false out of the callback as an exception, so that the new file is not
    // renamed over the target. Being local to this function, it cannot be mistaken for an
    // exception of the format, which passes on to the caller.
    struct TGaveUp
    {};
    try {
        WriteFileReplacing(
            fileName,
            /*copyOriginal=*/false,
            [&](const WideString &temporaryName) {
                if (!format.SaveObjectData(objects, temporaryName, options)) {
                    throw TGaveUp();
                }
            },
            [&fileName](int error) {
                throw FileNotCreatedError(FileNotCreatedTextID, fileName, error);
            });
    } catch (const TGaveUp &) {
        return false;
    }
    return true;
}

} // namespace

void SetSaveDialogRunner(TSaveDialogRunner runner) noexcept
{
    gDialogRunner = runner;
}

TDataFileFormats::TDataFileFormats() = default;

TDataFileFormats::~TDataFileFormats()
{
    // Members would go in reverse order of declaration, the bare panel before the formats;
    // clearing here makes the formats go first.
    FFormats.clear();
    FEmptySaveOptionsFrame.reset();
}

TCustomDataFileFormat &TDataFileFormats::Add(std::unique_ptr<TCustomDataFileFormat> format)
{
    // ID 0 stands for none. The counter starts at 0xFFFF and is raised before use, so the first
    // such format gets 0x10000; an ID handed out here is not given again after Remove.
    if (format->FileTypeID() == 0) {
        format->SetFileTypeID(++FLastAssignedDynamicID);
    }
    const WideString filter = format->Filter();
    // Stops at the first filter that is greater, not equal, which puts a new format behind those
    // with the same filter. The insertion moves later formats up by one, so an index is good only
    // until the next Add or Remove; the returned reference survives, as the list holds pointers.
    const auto at = std::find_if(
        FFormats.begin(), FFormats.end(), [&](const auto &f) { return f->Filter() > filter; });
    return **FFormats.insert(at, std::move(format));
}

// Compares addresses, so null or a format not in the list changes nothing. A pointer that was
// found is dangling afterwards.
void TDataFileFormats::Remove(TCustomDataFileFormat *format)
{
    std::erase_if(FFormats, [&](const auto &f) { return f.get() == format; });
}

TCustomDataFileFormat *TDataFileFormats::GetFormatFromID(std::uint32_t dwFileTypeID) const
{
    if (dwFileTypeID == 0) {
        return nullptr;
    }
    const auto found = std::find_if(FFormats.begin(), FFormats.end(), [&](const auto &f) {
        return f->FileTypeID() == dwFileTypeID;
    });
    return found != FFormats.end() ? found->get() : nullptr;
}

TCustomDataFileFormat *TDataFileFormats::GetFormatFromExtension(std::u16string_view extension) const
{
    const auto found = std::find_if(FFormats.begin(), FFormats.end(), [&](const auto &f) {
        return SameExtension(f->Extension(), extension);
    });
    return found != FFormats.end() ? found->get() : nullptr;
}

bool TDataFileFormats::CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) const
{
    return std::any_of(FFormats.begin(), FFormats.end(), [&](const auto &f) {
        return f->CanSaveObjectData(objects);
    });
}

bool TDataFileFormats::CanSaveObjectData(IInterface *object) const
{
    return CanSaveObjectData(InterfaceListOf(object));
}

bool TDataFileFormats::SaveObjectData(IInterface *object,
                                      const WideString &wsFilename,
                                      std::uint32_t dwFileTypeID,
                                      const WideString &sOptions)
{
    return SaveObjectData(InterfaceListOf(object), wsFilename, dwFileTypeID, sOptions);
}

bool TDataFileFormats::SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                                      const WideString &wsFilename,
                                      std::uint32_t dwFileTypeID,
                                      const WideString &sOptions)
{
    if (sOptions.empty()) {
        return SaveObjectDataS(objects, wsFilename, dwFileTypeID, nullptr);
    }
    TCustomDataFileFormat *format = GetFormatFromID(dwFileTypeID);
    if (format == nullptr) {
        return false;
    }
    TMemIniFile options;
    // Puts the section header before the caller's lines, so that the format finds them where it
    // looks in the settings file: section "X" and text "A=1" give "[X]", a line break and "A=1".
    options.SetText(u"[" + format->GetOptionsSection() + u"]\r\n" + sOptions);
    return SaveObjectDataS(objects, wsFilename, dwFileTypeID, &options);
}

bool TDataFileFormats::SaveObjectDataS(IInterface *object,
                                       const WideString &wsFilename,
                                       std::uint32_t dwFileTypeID,
                                       TMemIniFile *options)
{
    return SaveObjectDataS(InterfaceListOf(object), wsFilename, dwFileTypeID, options);
}

bool TDataFileFormats::SaveObjectDataS(const std::vector<TComPtr<IInterface>> &objects,
                                       const WideString &wsFilename,
                                       std::uint32_t dwFileTypeID,
                                       TMemIniFile *options)
{
    // FOptions and FSavingObjects exist once. A nested call would replace them and null them at
    // its end while the outer save still needs them, so it is refused before the guard below is
    // made.
    if (!KELVARA_SOFT_CHECK(FSavingObjects == nullptr, "a save call inside a save call")) {
        return false;
    }
    bool appIni = false;
    std::unique_ptr<TMemIniFile> temporary;
    if (options == nullptr) {
        try {
            options = &GetAppIni();
            appIni = true;
        } catch (const Exception &) {
            // Without the settings file the save still goes on, with an empty ini. appIni stays
            // false, so nothing is written back or released, and options stored in this ini are
            // lost with it.
            temporary = std::make_unique<TMemIniFile>();
            options = temporary.get();
        }
    }
    // Runs on every way out, exceptions included, and before `temporary` is freed, since it is
    // declared later. The settings are written before they are released; a failure there is
    // logged, because an exception leaving a destructor would end the program.
    struct TCleanUp
    {
        TDataFileFormats &Registry;
        TMemIniFile *Options;
        bool AppIni;
        ~TCleanUp()
        {
            if (AppIni) {
                try {
                    Options->UpdateFile();
                } catch (const Exception &e) {
                    LogLine("startup",
                            "the settings file could not be saved: " + WideToUtf8(e.Message()));
                }
                ReleaseAppIni();
            }
            Registry.FOptions = nullptr;
            Registry.FSavingObjects = nullptr;
        }
    } cleanUp{*this, options, appIni};
    FOptions = options;
    FSavingObjects = &objects;

    if (dwFileTypeID == 0) {
        return ExecuteSaveDialog(wsFilename);
    }
    TCustomDataFileFormat *format = GetFormatFromID(dwFileTypeID);
    if (format == nullptr || !format->CanSaveObjectData(objects)) {
        return false;
    }
    // A single-format dialog has no caller; without a name nothing is saved.
    if (wsFilename.empty()) {
        return false;
    }
    try {
        // No panel is involved on this path: the format gets the ini as it stands, and
        // StoreSaveOptions is not called.
        return SaveReplacing(*format, objects, wsFilename, options);
    } catch (const EFCreateError &e) {
        // Told as every other file the program could not create.
        if (e.ErrorCode() == 0) {
            throw;
        }
        throw FileNotCreatedError(FileNotCreatedTextID, wsFilename, e.ErrorCode());
    }
}

TCustomSaveOptionsFrame *TDataFileFormats::GetEmptySaveOptionsFrame()
{
    // Made once and kept as long as the registry; if none could be made, the next call tries
    // again.
    if (!FEmptySaveOptionsFrame) {
        FEmptySaveOptionsFrame = CreateSaveOptionsFrameOfClass("TCustomSaveOptionsFrame");
    }
    return FEmptySaveOptionsFrame.get();
}

TCustomSaveOptionsFrame *TDataFileFormats::DialogTypeChange(std::int32_t filterIndex)
{
    // An index outside the offered filters, or a call outside a save, leaves the current panel in
    // place.
    if (filterIndex < 1 || filterIndex > std::ssize(arIndices) || FSavingObjects == nullptr) {
        return FLastSaveOptionsFrame != nullptr ? FLastSaveOptionsFrame
                                                : GetEmptySaveOptionsFrame();
    }
    // The filter index counts offered formats, not registered ones: if formats 0 and 3 accept the
    // objects, arIndices is {0, 3} and filter 2 means format 3.
    TCustomDataFileFormat &format = Formats(arIndices[static_cast<std::size_t>(filterIndex - 1)]);
    format.InitSaveOptionsFrame(*FSavingObjects);
    TCustomSaveOptionsFrame *frame = format.SaveOptionsFrame();
    // Options are loaded only when the panel changes, so picking the same filter again keeps what
    // the user has entered. A format without a panel sets the pointer to null, and the next panel
    // shown is loaded afresh.
    if (frame != FLastSaveOptionsFrame) {
        FLastSaveOptionsFrame = frame;
        if (frame != nullptr) {
            format.LoadSaveOptions(FOptions);
        }
    }
    return FLastSaveOptionsFrame != nullptr ? FLastSaveOptionsFrame : GetEmptySaveOptionsFrame();
}

bool TDataFileFormats::ExecuteSaveDialog(const WideString &wsFilename)
{
    FLastSaveOptionsFrame = nullptr;
    // Clears the borrowed panel pointer and the index list on every way out; both are meaningful
    // only while this dialog's formats are on offer.
    struct TDialogEnd
    {
        TDataFileFormats &Registry;
        ~TDialogEnd()
        {
            Registry.FLastSaveOptionsFrame = nullptr;
            Registry.arIndices.clear();
        }
    } dialogEnd{*this};

    TSaveDialogRequest request;
    request.FileName = wsFilename;
    for (std::int32_t i = 0; i < FormatCount(); ++i) {
        TCustomDataFileFormat &format = Formats(i);
        if (!format.CanSaveObjectData(*FSavingObjects)) {
            continue;
        }
        arIndices.push_back(i);
        request.Filters.push_back(format.Filter());
        // The index was just added, so the list's size is this filter's 1-based position. If the
        // last chosen format is not offered, the preset 1 stays.
        if (format.FileTypeID() == FLastSavedFormatID) {
            request.FilterIndex = static_cast<std::int32_t>(arIndices.size());
        }
    }
    if (gDialogRunner == nullptr || !gDialogRunner(*this, request)) {
        return false;
    }
    // The runner may have changed the index, so it is checked again before use. This also ends the
    // call when no format accepted the objects: the list is empty and even 1 is out of range.
    if (request.FilterIndex < 1 || request.FilterIndex > std::ssize(arIndices)) {
        return false;
    }
    TCustomDataFileFormat &format =
        Formats(arIndices[static_cast<std::size_t>(request.FilterIndex - 1)]);
    // Remembered before writing, so a save that fails still preselects this format next time.
    FLastSavedFormatID = format.FileTypeID();
    // Must come before the write: it moves the panel's choice into the format and the ini that
    // SaveReplacing passes on.
    format.StoreSaveOptions(FOptions);
    const WideString fileName = WithExtension(request.FileName, format.Extension());
    bool saved = false;
    // Whatever standard exception the format raises is wrapped, so the user is told the file name
    // together with the reason.
    try {
        saved = SaveReplacing(format, *FSavingObjects, fileName, FOptions);
    } catch (const std::exception &e) {
        throw FileNotSavedError(FileNotCreatedTextID, fileName, &e);
    }
    // The user chose the file: a format that gives up on the way must not pass as a save.
    if (!saved) {
        throw FileNotSavedError(FileNotCreatedTextID, fileName, nullptr);
    }
    return true;
}

TDataFileFormats &DataFileFormats()
{
    auto &registry = Registry();
    if (!registry) {
        registry = std::make_unique<TDataFileFormats>();
    }
    return *registry;
}

// References got from DataFileFormats earlier, and to its formats, are dangling after this.
void ResetDataFileFormats() noexcept
{
    Registry().reset();
}

} // namespace kelvara
