#pragma once

#include "foundation/PublishedTypes.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string>

namespace kelvara {

// An item bound by name to a published member of an object.
class IJxPublishedItem : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{909AA752-F7A0-4108-AB05-769DFFA9741D}");

    virtual std::string GetItemName() = 0;

protected:
    ~IJxPublishedItem() = default;
};

// A published item shown to the user: menus, toolbars and panels are built from these.
class IJxInterfaceItem : public IJxPublishedItem
{
public:
    static constexpr TGUID IID = TGUID::FromText("{CB607ACC-4542-4F44-8AAB-0BC979CF3210}");

    virtual WideString GetItemDisplayName() = 0;
    virtual std::uint32_t GetGroupID() = 0;
    virtual TUICategory GetCategory() = 0;
    virtual bool GetEnabled() = 0;
    virtual bool GetVisible() = 0;
    virtual bool GetGroupable() = 0;

protected:
    ~IJxInterfaceItem() = default;
};

class IJxInterfaceItemList : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{6DF24AB4-AF23-44ED-A009-A7039228189D}");

    virtual std::int32_t GetCount() = 0;
    // Nil for a nil entry; EIntfCastError for an entry that is no interface item.
    virtual TComPtr<IJxInterfaceItem> GetInterfaceItem(std::int32_t nIndex) = 0;

protected:
    ~IJxInterfaceItemList() = default;
};

} // namespace kelvara
