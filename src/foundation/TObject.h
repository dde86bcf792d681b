#pragma once

#include <string>

namespace kelvara {

// Root of the program's object classes: objects that are destroyed through a base pointer
// and name their class in messages.
class TObject
{
public:
    TObject() = default;
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    virtual ~TObject() = default;

    // The class name without namespaces, e.g. "TObjectRef".
    std::string ClassName() const;
};

} // namespace kelvara
