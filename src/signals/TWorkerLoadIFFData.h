#pragma once

#include "signals/TJXDataWorkerSO.h"

namespace kelvara {

class TIFFStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// A source worker that loads the samples a source saved in a chunk stream.
class IWorkerLoadIFFData : public virtual IJXDataWorkerSO
{
public:
    static constexpr TGUID IID = TGUID::FromText("{19B1C58A-9874-4B66-B4B7-565A8E2238B1}");

    virtual TComPtr<IJXData> GetBase() = 0;
    // The base of every later load; switches the automatic base off.
    virtual void SetBase(IJXData *aData) = 0;
    virtual bool GetAutoCreateBase() = 0;
    virtual void SetAutoCreateBase(bool value) = 0;
    virtual bool GetRememberCreatedBase() = 0;
    virtual void SetRememberCreatedBase(bool value) = 0;
    // The stream and the saved source's chunk of the next Process; borrowed, they must live
    // until then.
    virtual void SetChunk(TIFFStream *aStream, PChunkItem aChunk) = 0;

protected:
    ~IWorkerLoadIFFData() = default;
};

// Loads a saved source's samples ("FMT ", "DATA", "BNDS" and the optional description
// chunks below the source's chunk) as a complete block: ranged data over a stored array of
// the saved element type, indexed from minus the pre-samples, scaled from raw codes to the
// physical values of the bounds and standing on the saved axis (or a given base). Unsigned
// codes are shifted down to their resolution; a saved axis longer than the samples is cut
// to them. Anything missing, unreadable or out of range
// gives nil data; nothing is raised. Made per load or kept for a series of chunks; the
// instrument model shares one created base among its channels with RememberCreatedBase.
class TWorkerLoadIFFData : public TJXDataInterfaced<TJXDataWorkerSO, IWorkerLoadIFFData>
{
public:
    TWorkerLoadIFFData() noexcept;

    TComPtr<IJXData> GetBase() override { return FBase; }
    void SetBase(IJXData *aData) override;
    bool GetAutoCreateBase() override { return FAutoCreateBase; }
    void SetAutoCreateBase(bool value) override { FAutoCreateBase = value; }
    bool GetRememberCreatedBase() override { return FRememberCreatedBase; }
    void SetRememberCreatedBase(bool value) override { FRememberCreatedBase = value; }
    void SetChunk(TIFFStream *aStream, PChunkItem aChunk) override;

protected:
    void DoWork() override;

private:
    TComPtr<IJXData> Load();

    TIFFStream *FIFF = nullptr;
    PChunkItem FChunk = nullptr;
    TComPtr<IJXData> FBase;
    bool FAutoCreateBase = true;
    bool FRememberCreatedBase = false;
};

// The saved axis of a source's chunk alone: a linear axis ("SVAL" start, 1 / "SAFR" step, the
// time or frequency unit by "DOMN", the "TIME" stamp) cut to the "DASI" samples from minus
// "PRSA". Nil when the counts do not fit an array and, unless bForce, when the chunk has no
// loadable data.
TComPtr<IJXData> LoadIFFDataBase(TIFFStream *aStream, PChunkItem aChunk, bool bForce);
// The chunk has a readable "FMT " of format version 0 and a "DATA" child.
bool HasLoadableData(TIFFStream *aStream, PChunkItem aChunk);

} // namespace kelvara
