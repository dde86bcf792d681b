#pragma once

#include "files/TCustomDataFileFormat.h"

#include <memory>

namespace kelvara {

class TDataFileFormats;

// What the save dialog offers and what the user chose.
struct TSaveDialogRequest
{
    // The name offered; on OK the name chosen (its extension still the user's).
    WideString FileName;
    // The filters of the offered formats ("Description (*.ext)|*.ext"), in registry order.
    std::vector<WideString> Filters;
    // 1-based: the filter preselected, and on OK the one chosen.
    std::int32_t FilterIndex = 1;
};

// Shows the save dialog modally (window code, installed at start-up). It calls
// DialogTypeChange when it shows and whenever the user picks another filter, shows the
// panel that call answers, and detaches the panel again before it returns. Answers whether
// the user confirmed.
using TSaveDialogRunner = bool (*)(TDataFileFormats &registry, TSaveDialogRequest &request);
void SetSaveDialogRunner(TSaveDialogRunner runner) noexcept;

// The registry of the formats data can be saved in, reached through DataFileFormats(). It
// owns its formats and keeps them sorted by filter text (equal filters in the order they
// were added); a format added without identifier gets the next one from 0x10000 on. It
// runs the save dialog, remembers the format chosen last and keeps each format's options in
// the settings file, in a section named by the format. Main thread; one save call at a time
// (a save call inside another is a programming error).
class TDataFileFormats
{
public:
    TDataFileFormats();
    ~TDataFileFormats();
    TDataFileFormats(const TDataFileFormats &) = delete;
    TDataFileFormats &operator=(const TDataFileFormats &) = delete;

    // Takes ownership of `format`; answers it.
    TCustomDataFileFormat &Add(std::unique_ptr<TCustomDataFileFormat> format);
    // Takes the format out of the registry and frees it.
    void Remove(TCustomDataFileFormat *format);
    std::int32_t FormatCount() const noexcept { return static_cast<std::int32_t>(FFormats.size()); }
    TCustomDataFileFormat &Formats(std::int32_t index) const { return *FFormats.at(index); }
    TCustomDataFileFormat &GetFormat(std::int32_t index) const { return Formats(index); }
    // The first format of the identifier; nullptr for 0 and when none has it.
    TCustomDataFileFormat *GetFormatFromID(std::uint32_t dwFileTypeID) const;
    // The first format of the extension (without dot) ignoring letter case; nullptr when none.
    TCustomDataFileFormat *GetFormatFromExtension(std::u16string_view extension) const;
    // The format chosen last in the save dialog; 0 for none.
    std::uint32_t LastSavedFormatID() const noexcept { return FLastSavedFormatID; }

    // Whether some registered format can save the objects (false without formats).
    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) const;
    // The same for a single object, taken as a list of one.
    bool CanSaveObjectData(IInterface *object) const;

    // Saves the objects. ID 0 lets the user choose the format in the save dialog, an empty
    // file name makes the dialog ask for it. `sOptions` are Key=Value lines for the format's
    // section, given to the format in a temporary ini; empty options use the settings file.
    // Answers whether a file was written: false for an unknown ID, a format that refuses the
    // objects, a cancelled dialog and, without a dialog runner, every dialog path. A
    // format's exceptions pass after the clean-up, except that a file the system would not
    // create is told by FileNotCreatedError (text 0x100119 with the system's reason). A file
    // chosen in the dialog is saved or the failure raises FileNotSavedError naming it with
    // the format's reason. The format writes a new file beside the target, which takes the
    // target's place only when the format reports it whole: a save that fails leaves no new
    // file, and a file of that name as it was.
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &wsFilename,
                        std::uint32_t dwFileTypeID,
                        const WideString &sOptions);
    bool SaveObjectData(IInterface *object,
                        const WideString &wsFilename,
                        std::uint32_t dwFileTypeID,
                        const WideString &sOptions);
    // The same with the options as an ini; nullptr takes the application settings file,
    // which is saved and released afterwards in every case.
    bool SaveObjectDataS(const std::vector<TComPtr<IInterface>> &objects,
                         const WideString &wsFilename,
                         std::uint32_t dwFileTypeID,
                         TMemIniFile *options);
    bool SaveObjectDataS(IInterface *object,
                         const WideString &wsFilename,
                         std::uint32_t dwFileTypeID,
                         TMemIniFile *options);

    // For the dialog runner: the format behind a filter (1-based) is told about the objects,
    // its panel (made on first use, loaded with the stored options whenever it becomes the
    // shown one) or the bare panel is answered; nullptr when there is neither.
    TCustomSaveOptionsFrame *DialogTypeChange(std::int32_t filterIndex);
    // The bare panel shown for formats without options; nullptr without a panel factory.
    TCustomSaveOptionsFrame *GetEmptySaveOptionsFrame();

private:
    bool ExecuteSaveDialog(const WideString &wsFilename);

    std::vector<std::unique_ptr<TCustomDataFileFormat>> FFormats;
    std::uint32_t FLastAssignedDynamicID = 0xFFFF;
    std::uint32_t FLastSavedFormatID = 0;
    std::unique_ptr<TCustomSaveOptionsFrame> FEmptySaveOptionsFrame;
    TCustomSaveOptionsFrame *FLastSaveOptionsFrame = nullptr;
    std::vector<std::int32_t> arIndices;
    TMemIniFile *FOptions = nullptr;
    const std::vector<TComPtr<IInterface>> *FSavingObjects = nullptr;
};

// The one registry, made on the first call; never null.
TDataFileFormats &DataFileFormats();
// Drops the registry with its formats; the next call of DataFileFormats makes a new one.
void ResetDataFileFormats() noexcept;

} // namespace kelvara
