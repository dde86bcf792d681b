#pragma once

#include "foundation/TObject.h"
#include "platform/com/IConnectionPoint.h"
#include "platform/com/IDispatch.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// The argument index map of a dispatch call: argument number k stands at position map[k]
// of the reverse-ordered argument array. Named arguments take the position of their DISPID;
// a named DISPID outside the argument count is ignored.
std::vector<std::int32_t> BuildArgIndexMap(const TDispParams &params);

// Argument number `k` of a dispatch call whose index map is `argMap`; raises
// EOleSysError(DISP_E_BADPARAMCOUNT) when the call has fewer arguments.
const Variant &
DispatchArg(const TDispParams &params, std::span<const std::int32_t> argMap, std::size_t k);

// Base of the sinks of one event interface, shared by the one-source and many-source sinks:
// not reference-counted (_AddRef answers 2 and _Release 1; it lives until its creator
// deletes it), answers its own interfaces and the dispatch interface of its events
// (DispSinkIID) with its IDispatch, and hands method calls with their argument index map to
// DoInvoke. It keeps track of the references held on it only so that a sink ending itself
// from inside one of its own event calls (DeleteWhenUnheld) goes once the caller lets go.
class TCustomSink : public TObject, public IDispatch
{
public:
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;
    std::int32_t _AddRef() noexcept override;
    std::int32_t _Release() noexcept override;

    HRESULT GetTypeInfoCount(std::uint32_t *count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID localeId, void **typeInfo) override;
    HRESULT GetIDsOfNames(const TGUID &iid,
                          const char16_t *const *names,
                          std::uint32_t nameCount,
                          LCID localeId,
                          DISPID *dispIds) override;
    // Raises "<class> only supports sinking of method calls!" for property calls.
    HRESULT Invoke(DISPID dispId,
                   const TGUID &iid,
                   LCID localeId,
                   std::uint16_t flags,
                   TDispParams &params,
                   Variant *result,
                   void *excepInfo,
                   std::uint32_t *argErr) override;

    const TGUID &DispSinkIID() const noexcept { return FDispSinkIID; }
    const TGUID &VTableSinkIID() const noexcept { return FVTableSinkIID; }

protected:
    TCustomSink(const TGUID &dispSinkIID, const TGUID &vtableSinkIID) noexcept;

    virtual bool GetInterface(const TGUID &iid, void **obj) noexcept;
    // Handles a dispatch method call; answers DISP_E_MEMBERNOTFOUND for an unknown DISPID.
    virtual HRESULT DoInvoke(DISPID dispId,
                             const TGUID &iid,
                             LCID localeId,
                             std::uint16_t flags,
                             TDispParams &params,
                             std::span<const std::int32_t> argMap,
                             Variant *result,
                             void *excepInfo,
                             std::uint32_t *argErr) = 0;
    // Finds the source's point of the vtable interface, else of the dispatch interface,
    // and advises this sink to it.
    HRESULT AdviseTo(IInterface *source, IConnectionPoint *&point, std::uint32_t &cookie) noexcept;
    // Raises "Unable to connect <class>.\r<reason>" for a failure result.
    void CheckConnect(HRESULT result) const;
    // Argument number `k` of a dispatch call (DispatchArg).
    static const Variant &
    Arg(const TDispParams &params, std::span<const std::int32_t> argMap, std::size_t k)
    {
        return DispatchArg(params, argMap, k);
    }
    // Deletes the sink now, or when the last reference held on it is released.
    void DeleteWhenUnheld() noexcept;

    // Deferred end for sinks whose owners end them with Free from inside the sink's own
    // events. The operations that fire those events run inside a TBusyScope; FreeWhenIdle
    // there only marks the sink, and the outermost scope ends it as it closes. Ending
    // drops the connections (EndConnections), then deletes the sink (DeleteWhenUnheld).
    class TBusyScope
    {
    public:
        explicit TBusyScope(TCustomSink &sink) noexcept
            : FSink(sink)
        {
            ++FSink.FBusy;
        }
        ~TBusyScope();
        TBusyScope(const TBusyScope &) = delete;
        TBusyScope &operator=(const TBusyScope &) = delete;

    private:
        TCustomSink &FSink;
    };
    // Ends the sink now, or when the outermost busy scope closes; nothing once it is ending.
    void FreeWhenIdle() noexcept;
    // The sink goes: a later FreeWhenIdle does nothing. Destructors call it first.
    void MarkEnding() noexcept { FEnding = true; }
    // FreeWhenIdle was called inside a busy scope.
    bool FreePending() const noexcept { return FFreePending; }
    // Drops every connection of a sink that is ending; must not throw.
    virtual void EndConnections() noexcept {}

private:
    void EndAndDelete() noexcept;

    std::int32_t FHeld = 0;
    bool FDeletePending = false;
    std::int32_t FBusy = 0;
    bool FFreePending = false;
    bool FEnding = false;
    TGUID FDispSinkIID;
    TGUID FVTableSinkIID;
};

} // namespace kelvara
