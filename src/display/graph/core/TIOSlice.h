#pragma once

#include "signals/TCustomWorkerSISO.h"

namespace kelvara {

class TWorkerSlice;

// The slice block: outputs its source's record cut to Range (see TWorkerSlice). The graph
// makes one per line to save only the data between its vertical cursors, connects it to
// the line's source and ends it (hide notification) once the data is saved. A cut that
// fails leaves the output empty. Main thread.
class TIOSlice : public TCustomWorkerSISO
{
public:
    KELVARA_CLASS_GUID("{C176EFFB-E5B0-4A9B-9BEA-90A467B3C4B1}")

    explicit TIOSlice(IInterface *controller = nullptr);

    TComPtr<IJXData> GetRange() const;
    // The next block of the source is cut with the new range; the current output stays.
    void SetRange(TComPtr<IJXData> value);
    // The output takes its source's name (a slice that stands for its source in a file).
    void SetNameTransparent(bool value) noexcept { FIsNameTransparent = value; }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    void SetResult(IJXData *aData) override;

private:
    TWorkerSlice *FWorkerSlice;
};

} // namespace kelvara
