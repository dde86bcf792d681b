#include "files/TCustomDataFileFormat.h"

#include <utility>

namespace kelvara {

TCustomDataFileFormat::TCustomDataFileFormat(WideString description,
                                             WideString extension,
                                             std::uint32_t fileTypeID)
    : FDescription(std::move(description))
    , FExtension(std::move(extension))
    , FFileTypeID(fileTypeID)
{}

TCustomDataFileFormat::~TCustomDataFileFormat() = default;

WideString TCustomDataFileFormat::Filter() const
{
    return FDescription + u" (*." + FExtension + u")|*." + FExtension;
}

bool TCustomDataFileFormat::CanSaveObjectData(const std::vector<TComPtr<IInterface>> &)
{
    return true;
}

} // namespace kelvara
