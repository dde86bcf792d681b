#pragma once

#include "data/objects/JXDataQueries.h"

#include <span>

namespace kelvara {

// The interfaces of data workers, one per kind: S single, M multiple, I inputs, O outputs.
// A result slot (PIJXData) is the caller's variable that receives one result, nil where the
// caller does not want it; every wanted result is nil after a call that raised. The
// refinements derive virtually, so a worker class answering several shares one root.

class IJXDataWorker : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{DE0D413F-77F4-42EB-9012-8CE4E32A908E}");

protected:
    ~IJXDataWorker() = default;
};

// A worker with inputs, which may carry state from one block of a stream to the next.
class IJXDataWorkerI : public virtual IJXDataWorker
{
public:
    static constexpr TGUID IID = TGUID::FromText("{164ED421-9833-4A32-A744-6B76454BF6A8}");

    // Forgets what is carried from one block to the next.
    virtual void InvalidateCache() = 0;

protected:
    ~IJXDataWorkerI() = default;
};

class IJXDataWorkerIO : public virtual IJXDataWorkerI
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C20C711E-CF76-4A32-9E08-72CD4E5AEDEE}");

protected:
    ~IJXDataWorkerIO() = default;
};

// A worker without input: a source of data.
class IJXDataWorkerSO : public virtual IJXDataWorker
{
public:
    static constexpr TGUID IID = TGUID::FromText("{398AC2DE-F2F5-48B9-8B10-1A801AEFE8E9}");

    virtual void Process(TComPtr<IJXData> &result) = 0;

protected:
    ~IJXDataWorkerSO() = default;
};

class IJXDataWorkerMO : public virtual IJXDataWorker
{
public:
    static constexpr TGUID IID = TGUID::FromText("{6735CB36-2CBF-464F-B215-202CAB0E4AC7}");

    virtual void Process(std::span<const PIJXData> outputs) = 0;

protected:
    ~IJXDataWorkerMO() = default;
};

class IJXDataWorkerSISO : public virtual IJXDataWorkerIO
{
public:
    static constexpr TGUID IID = TGUID::FromText("{B1DC1FA7-5A5A-420E-9FA3-F19E85F6C957}");

    // input may be nil.
    virtual void Process(TComPtr<IJXData> &result, IJXData *input) = 0;

protected:
    ~IJXDataWorkerSISO() = default;
};

class IJXDataWorkerMISO : public virtual IJXDataWorkerIO
{
public:
    static constexpr TGUID IID = TGUID::FromText("{54C07571-8F27-40FD-8F2B-AA8509D91A6A}");

    virtual void Process(TComPtr<IJXData> &result, std::span<const TComPtr<IJXData>> inputs) = 0;

protected:
    ~IJXDataWorkerMISO() = default;
};

class IJXDataWorkerSIMO : public virtual IJXDataWorkerIO
{
public:
    static constexpr TGUID IID = TGUID::FromText("{FC35AEB3-0D08-4C2B-AC9A-74F8A83E5339}");

    virtual void Process(IJXData *input, std::span<const PIJXData> outputs) = 0;

protected:
    ~IJXDataWorkerSIMO() = default;
};

class IJXDataWorkerMIMO : public virtual IJXDataWorkerIO
{
public:
    static constexpr TGUID IID = TGUID::FromText("{EBDE654C-61F7-4CF6-A594-5823A146D14B}");

    virtual void Process(std::span<const TComPtr<IJXData>> inputs,
                         std::span<const PIJXData> outputs) = 0;

protected:
    ~IJXDataWorkerMIMO() = default;
};

} // namespace kelvara
