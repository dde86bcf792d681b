#pragma once

#include "files/TCustomDataFileFormat.h"

#include <memory>

namespace kelvara {

// The registry of the formats data can be saved in, reached through DataFileFormats(). It
// owns its formats and keeps them sorted by filter text (equal filters in the order they
// were added); a format added without identifier gets the next one from 0x10000 on. Main
// thread.
class TDataFileFormats
{
public:
    TDataFileFormats();
    ~TDataFileFormats();
    TDataFileFormats(const TDataFileFormats &) = delete;
    TDataFileFormats &operator=(const TDataFileFormats &) = delete;

    // Takes ownership of `format`; answers it.
    TCustomDataFileFormat &Add(std::unique_ptr<TCustomDataFileFormat> format);
    std::int32_t FormatCount() const noexcept { return static_cast<std::int32_t>(FFormats.size()); }
    TCustomDataFileFormat &Formats(std::int32_t index) const { return *FFormats.at(index); }

    // Whether some registered format can save the objects (false without formats).
    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) const;
    // The same for a single object, taken as a list of one.
    bool CanSaveObjectData(IInterface *object) const;

private:
    std::vector<std::unique_ptr<TCustomDataFileFormat>> FFormats;
    std::uint32_t FLastAssignedDynamicID = 0xFFFF;
};

// The one registry, made on the first call; never null.
TDataFileFormats &DataFileFormats();
// Drops the registry with its formats; the next call of DataFileFormats makes a new one.
void ResetDataFileFormats() noexcept;

} // namespace kelvara
