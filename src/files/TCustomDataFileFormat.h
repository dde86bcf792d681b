#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// One format in which measured data can be saved as a file: its name, extension and
// file-type identifier, and whether it can save a list of objects. Derived formats judge
// their lists; the base accepts every list. Owned by the registry (TDataFileFormats) once
// added; main thread.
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

    virtual bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects);

private:
    WideString FDescription;
    WideString FExtension;
    std::uint32_t FFileTypeID;
};

} // namespace kelvara
