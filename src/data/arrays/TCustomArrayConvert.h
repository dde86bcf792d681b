#pragma once

#include "data/arrays/TCustomArrayImplicitWrap.h"

#include <string>

namespace kelvara {

// The converting layer of the views: the admission check of a source.
template <class S, class D>
class TCustomArrayConvert : public TCustomArrayImplicitWrap<S, D>
{
public:
    // Whether a view of this family can read `source`; true for every source.
    static bool CanConvert(IArrayNewOf<S> *source) noexcept;
    // Raises Exception "<className> cannot convert from <type> to <Single|Double>." when
    // CanConvert refuses the source.
    static void CheckInput(IArrayNewOf<S> *source, const std::string &className);

protected:
    using TCustomArrayImplicitWrap<S, D>::TCustomArrayImplicitWrap;
};

} // namespace kelvara
