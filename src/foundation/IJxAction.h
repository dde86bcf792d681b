#pragma once

#include "foundation/IJxInterfaceItem.h"

namespace kelvara {

// The interface item of a command: runs it when enabled.
class IJxAction : public IJxInterfaceItem
{
public:
    static constexpr TGUID IID = TGUID::FromText("{6F39C63C-E4BA-41A5-A7A1-B49FBFBB2F9D}");

    virtual void Execute() = 0;

protected:
    ~IJxAction() = default;
};

} // namespace kelvara
