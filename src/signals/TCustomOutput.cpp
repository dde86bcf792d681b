/*
 * Serves an output's size, sample buffer and time stamp from optional callbacks; where one is
 * empty, the base output answers instead, or the buffer pointer is null.
 */
#include "signals/TCustomOutput.h"

#include <utility>

namespace kelvara {

TCustomOutput::TCustomOutput(IInterface *controller,
                             TGetDataSize aGetDataSize,
                             TSetDataSize aSetDataSize,
                             TGetDataPointer aGetDataPointer,
                             TGetDateTime aGetNewDateTime)
    : TCustomBaseOutput(controller)
    , FGetDataSize(std::move(aGetDataSize))
    , FSetDataSize(std::move(aSetDataSize))
    , FGetDataPointer(std::move(aGetDataPointer))
    , FGetNewDateTime(std::move(aGetNewDateTime))
{}

std::int64_t TCustomOutput::GetDataSize()
{
    return FGetDataSize ? FGetDataSize(this) : TCustomBaseOutput::GetDataSize();
}

void TCustomOutput::SetDataSize(std::int64_t value)
{
    if (FSetDataSize) {
        (void)FSetDataSize(this, value);
    }
    // Comes after the callback, so the processing object has been asked to resize its buffer
    // before the new size is stored and reported.
    TCustomBaseOutput::SetDataSize(value);
}

void *TCustomOutput::GetDataPointer()
{
    return FGetDataPointer ? FGetDataPointer(this) : nullptr;
}

TDateTime TCustomOutput::GetNewDataDateTime()
{
    return FGetNewDateTime ? FGetNewDateTime(this) : TCustomBaseOutput::GetNewDataDateTime();
}

} // namespace kelvara
