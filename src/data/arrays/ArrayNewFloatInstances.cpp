// The typed array templates instantiated over floats, with the computed arrays over them.

#include "data/arrays/ArrayNew_p.h"

namespace kelvara {

KELVARA_STORED_ARRAY(float)
KELVARA_STORED_ARRAY(double)

template class TCustomArrayImplicit<float>;
template class TCustomArrayImplicit<double>;

} // namespace kelvara
