#pragma once

#include "platform/rtl/Exception.h"

namespace kelvara {

class Variant;

// Errors of the interface-item layer.
KELVARA_DECLARE_EXCEPTION_MSG(EJxInterfaceItem, Exception, "Interface item error.");

// A value that a property item could not convert or store.
class EJXUIPropertyInvalidValue : public EJxInterfaceItem
{
public:
    using EJxInterfaceItem::EJxInterfaceItem;
    EJXUIPropertyInvalidValue()
        : EJxInterfaceItem(std::string_view("Invalid value."))
    {}
    const char *ClassName() const noexcept override { return "EJXUIPropertyInvalidValue"; }

    // The text of identifier 0x100379 joined with `extra` (the underlying error's message)
    // by a blank, with the rejected value, as text, in the placeholder "%s". A "%" inside
    // `extra` is shown as it is and never read as a placeholder.
    static EJXUIPropertyInvalidValue CreateVal(const Variant &value, std::u16string_view extra);
};

} // namespace kelvara
