/*
 * Gives an event sink its COM side: it answers interface queries, connects itself to a source and
 * passes incoming method calls to DoInvoke with a map that restores argument order. Its lifetime
 * rests on two counters. FBusy postpones a requested end until the operations running on the sink
 * have closed, and FHeld then postpones the deletion until outside references are released. An end
 * therefore runs from FreeWhenIdle through EndAndDelete and EndConnections to DeleteWhenUnheld.
 */
#include "foundation/TCustomSink.h"

#include "common/OleCheck.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

std::vector<std::int32_t> BuildArgIndexMap(const TDispParams &params)
{
    const auto count = static_cast<std::int32_t>(params.ArgCount);
    std::vector<std::int32_t> map(params.ArgCount);
    // Positional arguments arrive last first, so with three of them the map starts as 2, 1, 0.
    for (std::int32_t i = 0; i < count; ++i) {
        map[static_cast<std::size_t>(i)] = count - 1 - i;
    }
    // Named arguments fill the front of the array, in the order of NamedArgs. Two arguments named
    // 0 and 1 turn the map from 1, 0 into 0, 1.
    for (std::uint32_t j = 0; j < params.NamedArgCount && j < params.ArgCount; ++j) {
        DISPID named = params.NamedArgs[j];
        if (named >= 0 && named < count) {
            map[static_cast<std::size_t>(named)] = static_cast<std::int32_t>(j);
        }
    }
    return map;
}

TCustomSink::TCustomSink(const TGUID &dispSinkIID, const TGUID &vtableSinkIID) noexcept
    : FDispSinkIID(dispSinkIID)
    , FVTableSinkIID(vtableSinkIID)
{}

HRESULT TCustomSink::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (GetInterface(iid, obj)) {
        _AddRef();
        return S_OK;
    }
    if (iid == FDispSinkIID) {
        *obj = static_cast<IDispatch *>(this);
        _AddRef();
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

std::int32_t TCustomSink::_AddRef() noexcept
{
    ++FHeld;
    return 2;
}

std::int32_t TCustomSink::_Release() noexcept
{
    // The answer is a constant, so no member is read after the deletion.
    if (--FHeld == 0 && FDeletePending) {
        delete this;
    }
    return 1;
}

const Variant &
DispatchArg(const TDispParams &params, std::span<const std::int32_t> argMap, std::size_t k)
{
    // With two arguments, k = 2 is past the map and raises. The position is checked against
    // ArgCount as well, because the map is passed separately from the call.
    if (k >= argMap.size() || argMap[k] < 0
        || static_cast<std::uint32_t>(argMap[k]) >= params.ArgCount) {
        throw EOleSysError(DISP_E_BADPARAMCOUNT);
    }
    return params.Args[argMap[k]];
}

void TCustomSink::DeleteWhenUnheld() noexcept
{
    if (FHeld > 0) {
        FDeletePending = true;
    } else {
        delete this;
    }
}

TCustomSink::TBusyScope::~TBusyScope()
{
    // Nested scopes only count down; FEnding keeps a sink that is already going from being ended a
    // second time.
    if (--FSink.FBusy == 0 && FSink.FFreePending && !FSink.FEnding) {
        FSink.EndAndDelete();
    }
}

void TCustomSink::FreeWhenIdle() noexcept
{
    if (FEnding) {
        return;
    }
    if (FBusy > 0) {
        FFreePending = true;
    } else {
        EndAndDelete();
    }
}

void TCustomSink::EndAndDelete() noexcept
{
    // Set first, so that a FreeWhenIdle reached from EndConnections returns at once. Disconnecting
    // comes before the deletion, so references dropped by it are already off FHeld when
    // DeleteWhenUnheld looks at it.
    FEnding = true;
    EndConnections();
    DeleteWhenUnheld();
}

bool TCustomSink::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IInterface::IID || iid == IDispatch::IID) {
        *obj = static_cast<IDispatch *>(this);
        return true;
    }
    return false;
}

HRESULT TCustomSink::GetTypeInfoCount(std::uint32_t *count)
{
    if (count) {
        *count = 0;
    }
    return E_NOTIMPL;
}

HRESULT TCustomSink::GetTypeInfo(std::uint32_t, LCID, void **typeInfo)
{
    if (typeInfo) {
        *typeInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT
TCustomSink::GetIDsOfNames(const TGUID &, const char16_t *const *, std::uint32_t, LCID, DISPID *)
{
    return E_NOTIMPL;
}

HRESULT TCustomSink::Invoke(DISPID dispId,
                            const TGUID &iid,
                            LCID localeId,
                            std::uint16_t flags,
                            TDispParams &params,
                            Variant *result,
                            void *excepInfo,
                            std::uint32_t *argErr)
{
    if ((flags & DISPATCH_METHOD) == 0) {
        throw Exception(std::string_view(ClassName() + " only supports sinking of method calls!"));
    }
    const std::vector<std::int32_t> map = BuildArgIndexMap(params);
    return DoInvoke(dispId, iid, localeId, flags, params, map, result, excepInfo, argErr);
}

HRESULT
TCustomSink::AdviseTo(IInterface *source, IConnectionPoint *&point, std::uint32_t &cookie) noexcept
{
    TComPtr<IConnectionPointContainer> container;
    HRESULT result = container.QueryFrom(source);
    if (Failed(result)) {
        return result;
    }
    TComPtr<IConnectionPoint> found;
    result = container->FindConnectionPoint(FVTableSinkIID, found);
    if (Failed(result)) {
        result = container->FindConnectionPoint(FDispSinkIID, found);
        if (Failed(result)) {
            return result;
        }
    }
    result = found->Advise(static_cast<IDispatch *>(this), &cookie);
    if (Succeeded(result)) {
        // The pointer carries no reference of its own, since found releases its one on return;
        // point stays untouched when advising fails.
        point = found.Get();
    }
    return result;
}

void TCustomSink::CheckConnect(HRESULT result) const
{
    if (Failed(result)) {
        const std::string reason = EOleSysError(result).what();
        throw Exception(std::string_view("Unable to connect " + ClassName() + ".\r" + reason));
    }
}

} // namespace kelvara
