#pragma once

#include "common/IItems.h"
#include "platform/com/IDispatch.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

// The text server: the item tree of the text resource file and texts of several languages
// combined into one collection. Every method answers S_OK when it ran to its end and
// E_UNEXPECTED when it failed inside.
class IVelmorServer : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{074E33CE-3D40-44F6-B159-ECB063ACA4C3}");

    // The root group of the resource file; none (and S_OK) when the file is missing or is
    // not a resource file.
    virtual HRESULT GetRootGroup(TComPtr<IIDItems> &root) = 0;
    // The texts of the collections that `ids` names, the first collection's text winning
    // for each identifier. `ids` is an array whose elements are root entry identifiers or
    // arrays of identifiers (paths from the root, such as [1043, 0x10003]). None when there
    // is no root group or the first collection holds no texts; fails when `ids` is no array
    // or its first element names no collection; later elements that name none are skipped.
    virtual HRESULT GetTextItems(const Variant &ids, TComPtr<IItems> &items) = 0;

protected:
    ~IVelmorServer() = default;
};

// Maintenance of the resource file.
class IVelmorServerInternal : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{55500041-7E47-4C53-BE0F-2DFB89AC8283}");

    // Creates a resource file with an empty root group when none exists; an existing file
    // is left alone.
    virtual HRESULT CreateEmptyResourceFile() = 0;

protected:
    ~IVelmorServerInternal() = default;
};

} // namespace kelvara
