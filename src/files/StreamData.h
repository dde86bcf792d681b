#pragma once

#include "platform/rtl/TStream.h"

#include <cstdint>
#include <span>

namespace kelvara {

class ISource;

// A write-only stream that lends its writers room in its own memory, so that they can
// produce bytes in place instead of copying them in.
class TSpaceLendingStream : public TStream
{
public:
    // Room for `count` bytes at the position, or nullptr when none is at hand (then write
    // as usual). Valid until the next call on the stream.
    virtual std::uint8_t *LendSpace(std::int64_t count) = 0;
    // Keeps `count` (at most the room lent) bytes written into the room as if written.
    virtual void KeepSpace(std::int64_t count) = 0;
};

// Writes `count` samples from `firstSample` on of every source to the stream at its
// position, converted to `outputType` and interleaved sample by sample (sample 0 of every
// source in list order, then sample 1, ...). With `clamp`, float samples going to an
// integer type are clamped into the source's range first (ClampFloatSamples). Works in
// passes of at most 8192 samples and writes interleaved data in runs of about 64 KiB; one
// source that needs no conversion goes out with one write. Integer pairs of one width and
// other signedness are converted by flipping the sign bit. A stream that lends room gets
// some conversions written straight into it, the bytes the same.
//
// Answers false without writing for an empty list, and false when a source's type cannot
// be converted to the output type (found before anything is written). The stream's own
// write errors pass as exceptions. Sizes are 64-bit throughout.
bool WriteStreamData(TStream &stream,
                     std::span<ISource *const> sources,
                     std::int32_t firstSample,
                     std::int32_t count,
                     std::uint32_t outputType,
                     bool clamp);

} // namespace kelvara
