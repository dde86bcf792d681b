#pragma once

#include "data/arrays/JXRecords.h"
#include "platform/com/TComPtr.h"

#include <vector>

namespace kelvara {

class IArrayNew;
class IJXData;
class IJXDataFactory;

// The sections of an integer section array (TSection32 when bIs32, else TSection64),
// widened to 64 bits, in element order.
std::vector<TSection64> ReadSections(IArrayNew *array, bool bIs32);

// The data the factory builds, as a frame stage's result: outside a stream (bInStream
// false) it does not continue one.
TComPtr<IJXData> BuildFrameResult(IJXDataFactory &factory, bool bInStream);

} // namespace kelvara
