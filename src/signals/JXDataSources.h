#pragma once

#include "signals/TCustomSource.h"
#include "signals/TJXDataHolder.h"

namespace kelvara {

// Sources whose data is one data object set from outside (SetData), instead of coming from
// an instrument or a worker: code that computes or loads a complete data object offers it
// to sinks of both kinds, the data object to readers of ISource2 and the described 64-bit
// float samples to the older readers. Made by their owner, alive while referenced; they
// release the data with themselves. Main thread only.
class TJXDataSourceBase : public TJXDataHolder<TCustomSource>
{
public:
    KELVARA_CLASS_GUID("{8E74F8A8-B0AC-46D0-813E-E4586956CA02}")

    explicit TJXDataSourceBase(IInterface *controller = nullptr)
        : TJXDataHolder(controller)
    {}
};

// Re-issues a held complete block in a forced unit or range.
class TJXDataSource0 : public TJXDataReissuing<TJXDataSourceBase>
{
public:
    using TJXDataReissuing::TJXDataReissuing;
};

// Also keeps the older description and makes the 64-bit float samples on demand.
class TJXDataSourceDual : public TJXDataDualAccess<TJXDataSource0>
{
public:
    KELVARA_CLASS_GUID("{5194D6C7-0DBD-406B-947D-603A82B68A6A}")

    using TJXDataDualAccess::TJXDataDualAccess;
};

// The class concrete sources of this kind derive from.
class TJXDataSource : public TJXDataSourceDual
{
public:
    using TJXDataSourceDual::TJXDataSourceDual;
};

} // namespace kelvara
