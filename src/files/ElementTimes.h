#pragma once

#include "files/ASCIIData.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IJXData;
class ISource;

// Values that stand at times of their own: data over index or section data (one value per
// decoded frame, word or edge), also as a child of nested data, whose elements follow no one
// sampling interval. A single value over a single section stands at the section's first
// sample (one decoded frame of a block) unless it stands there already. Samples on a linear
// axis (also over a stretch of it that one section marks), sections shown as their axis's
// 0/1 signal and records without values are not such data. A format
// that holds only a start and an interval cannot keep them; the older description of their
// source places them on a grid of the axis and is no record of them. Main thread.

// Raised by a format that cannot keep values at times of their own; the message says why
// and names the exports that keep them.
KELVARA_DECLARE_EXCEPTION(EOwnTimesNotKept, Exception);

// Whether the data's elements, or those of a nested child, stand at times of their own;
// false for nil.
bool HasOwnElementTimes(IJXData *data);
// The same for the data the source holds now; false for a source that holds no data object.
bool SourceHasOwnElementTimes(ISource *source);

// The elements of such data on the sample axis they stand on: element k at sample number
// SampleNumbers[k] of the axis, at time Axis.StartValue + SampleNumbers[k] x Axis.Step
// (Axis.FirstSampleNumber is not used), with the value Values[k], in the data's order.
struct TTimedElements
{
    TCSVTiming Axis;
    std::vector<std::int64_t> SampleNumbers;
    std::vector<double> Values;
};
// False when an element's place cannot be carried down to a linear axis, the data holds no
// numbers, or nested children stand on axes of different steps or off each other's samples.
bool ReadTimedElements(IJXData *data, TTimedElements &elements);
// The elements of the data each source holds, in the sources' order; false unless every
// source holds elements at times of their own and all of them stand at the same times
// (the same axis and sample numbers), at least one each.
bool ReadTimedColumns(const std::vector<TComPtr<ISource>> &sources,
                      TTimedElements &times,
                      std::vector<std::vector<double>> &columns);

// For a format that keeps only a start and a sampling interval: raises EOwnTimesNotKept,
// naming the format's description and the first of the sources whose values stand at times
// of their own, when there is one; nothing otherwise.
void RefuseOwnElementTimes(const std::vector<TComPtr<ISource>> &sources,
                           const WideString &formatDescription);
// Whether any source holds values at times of their own.
bool AnySourceHasOwnElementTimes(const std::vector<TComPtr<ISource>> &sources);

} // namespace kelvara
