#pragma once

#include "signals/ISource2.h"
#include "signals/TCustomBaseOutput.h"

namespace kelvara {

// An output of a worker processing block that holds its data as one data object: hands it
// out through ISource2, takes new results through SetNewData (in the output's locked unit
// and fixed range when it has them) and announces each new data object as new data, with
// the stream bits of its flags. Loads its data back from a saved chunk. Made and owned by
// its processing object (see TCustomBaseOutput). Main thread only.
class TJXDataOutputBase : public TSignalInterfaced<TCustomBaseOutput, ISource2Internal>
{
public:
    KELVARA_CLASS_GUID("{7A90581F-FC2F-44ED-81F4-A207B45332A5}")

    explicit TJXDataOutputBase(IInterface *controller);

    TComPtr<IJXData> GetData() override { return FData; }
    // Stores aData unchanged and announces it: 0x80000000, with 0x40000000 when it continues
    // a stream and 0x20000000 when it ends one. Nothing for the data already held.
    void SetData(IJXData *aData) override;
    void ClearData() override;
    // A worker's result: nil is ignored (the output keeps its data); otherwise the data in
    // the locked unit (or the output takes the data's unit) and the fixed range, then
    // SetData.
    void SetNewData(IJXData *aData);

protected:
    // The description as a source loads it, then the samples through the data loader; the
    // result keeps LoadSaveResultNoData when no samples were loaded.
    [[nodiscard]] std::uint32_t
    LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    // Also answers ISource2, the base of ISource2Internal.
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;

    TComPtr<IJXData> FData;
};

} // namespace kelvara
