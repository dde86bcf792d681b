#pragma once

#include "platform/rtl/TPublishedObject.h"

#include <string>

namespace kelvara {

// Root of the program's object classes: objects that are destroyed through a base pointer,
// name their class in messages and may publish members (KELVARA_PUBLISHED_CLASS).
class TObject : public TPublishedObject
{
public:
    TObject() = default;

    // The class name without namespaces, e.g. "TObjectRef".
    std::string ClassName() const;
};

} // namespace kelvara
