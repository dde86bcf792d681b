#pragma once

#include "foundation/TBaseOneSink.h"
#include "foundation/TInterfacedHideObject.h"
#include "platform/rtl/Variant.h"

#include <string>
#include <vector>

namespace kelvara::test {

// Counts the live instances of the test objects below; each test expects 0 at its end.
inline int gAlive = 0;

class IProbe : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{7E570000-0000-0000-0000-000000000001}");
    virtual int Value() = 0;

protected:
    ~IProbe() = default;
};

// A hide object with one interface of its own; logs its destructor into *Log when set.
class TProbe : public TInterfaced<TInterfacedHideObject, IProbe>
{
public:
    KELVARA_CLASS_GUID("{7E570000-0000-0000-0000-0000000000AA}")

    explicit TProbe(IInterface *controller = nullptr, std::vector<std::string> *log = nullptr)
        : TInterfaced(controller)
        , Log(log)
    {
        ++gAlive;
    }
    ~TProbe() override
    {
        if (Log) {
            Log->push_back("destroyed");
        }
        --gAlive;
    }
    int Value() override { return 42; }

    std::vector<std::string> *Log;
};

// Listens through the dispatch point `dispIID` only (its vtable identifier is one no source
// offers) and logs each call as "dispatch <DISPID> <arguments>", an interface argument as
// "identity" when it is the source's.
class TDispatchLogSink final : public TBaseOneSink
{
public:
    TDispatchLogSink(const TGUID &dispIID, std::vector<std::string> &log)
        : TBaseOneSink(dispIID, TGUID::FromText("{7E570000-0000-0000-0000-0000000000FF}"))
        , FLog(log)
    {}

protected:
    HRESULT DoInvoke(DISPID dispId,
                     const TGUID &,
                     LCID,
                     std::uint16_t,
                     TDispParams &params,
                     std::span<const std::int32_t> argMap,
                     Variant *,
                     void *,
                     std::uint32_t *) override
    {
        std::string text = "dispatch " + std::to_string(dispId);
        for (std::size_t k = 0; k < argMap.size(); ++k) {
            const Variant &arg = Arg(params, argMap, k);
            if (arg.Type() == VT_UNKNOWN) {
                text += arg.AsInterface() == Identity(Source()) ? " identity" : " unknown";
            } else {
                text += " " + std::to_string(arg.Type()) + ":" + std::to_string(arg.AsInteger());
            }
        }
        FLog.push_back(text);
        return S_OK;
    }

private:
    std::vector<std::string> &FLog;
};

} // namespace kelvara::test
