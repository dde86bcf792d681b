/*
 * Passes the controller to the aggregating base; name and grouping keep their defaults.
 */
#include "foundation/TCustomJxPublishedItem.h"

namespace kelvara {

TCustomJxPublishedItem::TCustomJxPublishedItem(IInterface *controller)
    : TInterfaced(controller)
{}

} // namespace kelvara
