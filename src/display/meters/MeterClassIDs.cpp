/*
 * Holds the single definition behind the extern declaration of the meter sink's identifier.
 */
#include "display/meters/MeterClassIDs.h"

namespace kelvara {

const TGUID CLSID_TSinkMeter = TGUID::FromText("{4AD8C86D-34A7-42FB-B57B-ABFF397F831D}");

} // namespace kelvara
