#include "files/TDataFileFormats.h"

#include "foundation/InterfaceRoutines.h"

#include <algorithm>

namespace kelvara {

namespace {

std::unique_ptr<TDataFileFormats> &Registry()
{
    static std::unique_ptr<TDataFileFormats> registry;
    return registry;
}

} // namespace

TDataFileFormats::TDataFileFormats() = default;
TDataFileFormats::~TDataFileFormats() = default;

TCustomDataFileFormat &TDataFileFormats::Add(std::unique_ptr<TCustomDataFileFormat> format)
{
    if (format->FileTypeID() == 0) {
        format->SetFileTypeID(++FLastAssignedDynamicID);
    }
    const WideString filter = format->Filter();
    const auto at = std::find_if(
        FFormats.begin(), FFormats.end(), [&](const auto &f) { return f->Filter() > filter; });
    return **FFormats.insert(at, std::move(format));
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

TDataFileFormats &DataFileFormats()
{
    auto &registry = Registry();
    if (!registry) {
        registry = std::make_unique<TDataFileFormats>();
    }
    return *registry;
}

void ResetDataFileFormats() noexcept
{
    Registry().reset();
}

} // namespace kelvara
