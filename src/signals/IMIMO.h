#pragma once

#include "foundation/IJXObject.h"
#include "signals/ISink.h"

#include <cstdint>

namespace kelvara {

class ISource;

// An object that offers sources of its own: a processing object's outputs, an
// instrument's channels, a container's outputs. Indexes run from 0 to count-1.
class ISourceContainer : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{2DF47622-20D7-4A82-828D-074762FC8185}");

    // Nil outside 0 .. count-1.
    virtual TComPtr<ISource> GetOutput(std::int32_t nIndex) = 0;
    virtual std::int32_t GetOutputCount() = 0;
    // The position of the output that is `aOutput` as a source; -1 when none is.
    virtual std::int32_t IndexOfOutput(IInterface *aOutput) = 0;

protected:
    ~ISourceContainer() = default;
};

// A processing object: a sink with outputs of its own (TCustomMIMO). Its outputs answer
// this interface and ISink for it.
class IMIMO : public ISink
{
public:
    static constexpr TGUID IID = TGUID::FromText("{9892A5E7-FB4B-4145-B33E-FB6DBC08039C}");

    // The display name of one of its outputs.
    virtual WideString GetOutputName(ISource *aOutput, std::int32_t nDepth, TNameFlags options) = 0;
    virtual TComPtr<ISource> GetOutput(std::int32_t nIndex) = 0;
    virtual std::int32_t GetOutputCount() = 0;
    virtual bool GetIsOutputCountVariable() = 0;
    // More than one output, or outputs that come and go: each output shows a name of its own.
    virtual bool GetHaveOutputsOwnName() = 0;
    virtual std::int32_t IndexOfOutput(IInterface *aOutput) = 0;
    // Disconnects every sink of every output; the first failure's result, else 0.
    virtual std::int32_t DisconnectSinks() = 0;
    virtual bool GetDisconnectOnNoSources() = 0;
    virtual void SetDisconnectOnNoSources(bool value) = 0;
    virtual bool GetDisconnectOnNoSink() = 0;
    virtual void SetDisconnectOnNoSink(bool value) = 0;
    virtual bool GetDeleteOnNoSink() = 0;
    virtual void SetDeleteOnNoSink(bool value) = 0;

protected:
    ~IMIMO() = default;
};

} // namespace kelvara
