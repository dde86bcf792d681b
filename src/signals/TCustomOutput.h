#pragma once

#include "foundation/TDelegate.h"
#include "signals/TCustomBaseOutput.h"

#include <cstdint>

namespace kelvara {

class TObject;

// The data callbacks of a TCustomOutput, bound to its processing object; Sender is the
// output.
using TGetDataSize = TDelegate<std::int64_t(TObject *sender)>;
using TSetDataSize = TDelegate<bool(TObject *sender, std::int64_t nDataSize)>;
using TGetDataPointer = TDelegate<void *(TObject *sender)>;
using TGetDateTime = TDelegate<TDateTime(TObject *sender)>;

// An output whose sample buffer, size and new-data time stamp its processing object serves
// through four callbacks (the older processing blocks keep their buffers themselves). Made
// by TCustomMIMO::AddOutput; see TCustomBaseOutput for ownership. Main thread only.
class TCustomOutput : public TCustomBaseOutput
{
public:
    KELVARA_CLASS_GUID("{D67C8010-512E-4BED-B36B-7722D9ED29C2}")

    TCustomOutput(IInterface *controller,
                  TGetDataSize aGetDataSize,
                  TSetDataSize aSetDataSize,
                  TGetDataPointer aGetDataPointer,
                  TGetDateTime aGetNewDateTime);

    std::int64_t GetDataSize() override;
    // Asks the processing object to size the buffer (its answer is not used), then stores
    // the size and reports a different one.
    void SetDataSize(std::int64_t value) override;
    void *GetDataPointer() override;
    TDateTime GetNewDataDateTime() override;

private:
    TGetDataSize FGetDataSize;
    TSetDataSize FSetDataSize;
    TGetDataPointer FGetDataPointer;
    TGetDateTime FGetNewDateTime;
};

// Makes an output of a TCustomOutput class; stands for the class in AddOutput.
using TCustomOutputClass = TCustomOutput *(*)(IInterface *controller,
                                              TGetDataSize aGetDataSize,
                                              TSetDataSize aSetDataSize,
                                              TGetDataPointer aGetDataPointer,
                                              TGetDateTime aGetNewDateTime);

template <class T>
TCustomOutput *NewCustomOutput(IInterface *controller,
                               TGetDataSize aGetDataSize,
                               TSetDataSize aSetDataSize,
                               TGetDataPointer aGetDataPointer,
                               TGetDateTime aGetNewDateTime)
{
    return CreateObject<T>(
        controller, aGetDataSize, aSetDataSize, aGetDataPointer, aGetNewDateTime);
}

} // namespace kelvara
