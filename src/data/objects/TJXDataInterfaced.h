#pragma once

#include "foundation/TOwnInterfacedObject.h"

namespace kelvara {

// Like TInterfaced, but the interfaces are virtual bases: the data interfaces refine each
// other virtually, so a data class that adds a refinement shares the IJXData and
// IJXDataNumeric parts its base class already implements.
template <class Base, class... Interfaces>
class TJXDataInterfaced : public TInterfaced<Base, TVirtualInterface<Interfaces>...>
{
public:
    using TInterfaced<Base, TVirtualInterface<Interfaces>...>::TInterfaced;
};

} // namespace kelvara
