#pragma once

#include "platform/rtl/TEnumSet.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// Options of the display name.
enum class TNameFlag : std::uint8_t {
    nfAliasIfAvailable, // the alias, when there is one, unchanged
    nfShort,            // the short name in place of the name
    nfNoNumber,         // no number appended
    nfNoPrefix,         // channels: without their instrument's name in front
    nfPostFix,
};
using TNameFlags = TEnumSet<TNameFlag, 5>;

// A named, numbered object (TJXObject).
class IJXObject : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{F4EE9AE7-EC33-4138-AF69-9968CE94192D}");

    virtual bool GetAutoCreated() const = 0;
    virtual void SetAutoCreated(bool value) = 0;
    virtual std::uint32_t GetNumber() const = 0;
    // The display name; nDepth is passed on by overrides that name their parents.
    virtual WideString GetName(std::int32_t nDepth, TNameFlags options) const = 0;
    // The stored name.
    virtual WideString GetName() const = 0;
    virtual WideString GetNameShort() const = 0;
    virtual WideString GetAlias() const = 0;
    virtual void SetAlias(const WideString &value) = 0;
    virtual WideString GetDescription() const = 0;
    virtual std::int32_t GetImageIndex() const = 0;
    virtual std::int32_t GetHelpContext() const = 0;

protected:
    ~IJXObject() = default;
};

// The display name of the object that aggregates `aObject`: its alias, or its short name
// with its number; the question goes up the controllers until one is an IJXObject. Empty
// for a free-standing object.
WideString GetControllerObjectName(IInterface *aObject);

} // namespace kelvara
