#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

class ISource;
class TMemIniFile;

// The sources of a list of sources and source containers (containers give their outputs).
std::vector<TComPtr<ISource>> ExpandedSourcesOf(const std::vector<TComPtr<IInterface>> &objects);
// The sources of objects that a table of equal timing takes: every object a source or source
// container, 1 to maxSources sources, the first holding data, all of equal timing; empty
// otherwise.
std::vector<TComPtr<ISource>> EqualTimingSourcesOf(const std::vector<TComPtr<IInterface>> &objects,
                                                   std::size_t maxSources);

// The options panel of a format inside the save dialog. Core code knows it only by this
// base; the window code gives it its widget (files/ui). Owned by its format.
class TCustomSaveOptionsFrame
{
public:
    virtual ~TCustomSaveOptionsFrame();
};

// Makes the panel of a panel class; installed by the window code at start-up. Without a
// factory, or for a class it does not know, there is no panel. The class name
// "TCustomSaveOptionsFrame" stands for the bare panel shown for formats without options.
using TSaveOptionsFrameFactory =
    std::unique_ptr<TCustomSaveOptionsFrame> (*)(const std::string &frameClass);
void SetSaveOptionsFrameFactory(TSaveOptionsFrameFactory factory) noexcept;
std::unique_ptr<TCustomSaveOptionsFrame>
CreateSaveOptionsFrameOfClass(const std::string &frameClass);

// One format in which measured data can be saved as a file: its name, extension and
// file-type identifier, whether it can save a list of objects, how it saves them and the
// options it keeps in section GetOptionsSection of an ini. The base accepts every list and
// writes nothing. Owned by the registry (TDataFileFormats) once added; main thread.
class TCustomDataFileFormat
{
public:
    TCustomDataFileFormat(WideString description, WideString extension, std::uint32_t fileTypeID);
    virtual ~TCustomDataFileFormat();
    TCustomDataFileFormat(const TCustomDataFileFormat &) = delete;
    TCustomDataFileFormat &operator=(const TCustomDataFileFormat &) = delete;

    const WideString &Description() const noexcept { return FDescription; }
    const WideString &Extension() const noexcept { return FExtension; }
    // 0 until the registry assigns one.
    std::uint32_t FileTypeID() const noexcept { return FFileTypeID; }
    void SetFileTypeID(std::uint32_t value) noexcept { FFileTypeID = value; }
    // "Description (*.ext)|*.ext".
    WideString Filter() const;
    // The options panel, made on the first call; nullptr for a format without options.
    TCustomSaveOptionsFrame *SaveOptionsFrame();

    // The operations in the order of their slots.
    virtual TCustomSaveOptionsFrame *CreateSaveOptionsFrame();
    virtual void LoadSaveOptions(TMemIniFile *options);
    virtual void StoreSaveOptions(TMemIniFile *options);
    virtual WideString GetOptionsSection() const;
    virtual bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects);
    // Answers whether the file was written. `options` may be nullptr (defaults).
    virtual bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                                const WideString &wsFilename,
                                TMemIniFile *options);
    virtual void InitSaveOptionsFrame(const std::vector<TComPtr<IInterface>> &objects);

protected:
    std::unique_ptr<TCustomSaveOptionsFrame> FSaveOptionsFrame;
    // The panel's class for the factory; empty for a format without options.
    std::string FSaveOptionsFrameClass;

private:
    WideString FDescription;
    WideString FExtension;
    std::uint32_t FFileTypeID;
};

} // namespace kelvara
