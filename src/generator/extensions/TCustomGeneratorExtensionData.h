#pragma once

#include "generator/extensions/TCustomGeneratorExtension.h"

#include <concepts>

namespace kelvara {

class TValidFGJXData;

// The base of extensions that write their generator's arbitrary waveform: the generator
// seen as one with arbitrary data as well. The constructor takes that generator, whose
// class comes with the arbitrary data.
class TCustomGeneratorExtensionData : public TCustomGeneratorExtension
{
public:
    template <class TOwner>
    requires std::derived_from<TOwner, TValidFGJXData>
    explicit TCustomGeneratorExtensionData(TOwner *owner)
        : TCustomGeneratorExtension(owner)
        , FGeneratorJXData(owner)
    {}

protected:
    TValidFGJXData *FGeneratorJXData;
};

} // namespace kelvara
