#pragma once

#include "platform/rtl/TStream.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

class ISource;

// Writes `count` samples from `firstSample` on of every source to the stream at its
// position, converted to `outputType` and interleaved sample by sample (sample 0 of every
// source in list order, then sample 1, ...). With `clamp`, float samples going to an
// integer type are clamped into the source's range first (ClampFloatSamples). Works in
// passes of at most 8192 samples and writes interleaved data in runs of about 64 KiB; one
// source that needs no conversion goes out with one write. Integer pairs of one width and
// other signedness are converted by flipping the sign bit.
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

// Gathers consecutive writes to another stream and hands them on in runs of `runBytes`, so
// that a file takes few large writes however small the pieces written are. Write-only;
// seeking and sizing hand over what is gathered first. Flush before the target is used
// otherwise: a failing write of the target raises then (the destructor drops errors).
class TGatheringStream : public TStream
{
public:
    explicit TGatheringStream(TStream &target, std::size_t runBytes = std::size_t(1) << 18);
    ~TGatheringStream() override;

    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;
    void Flush();

private:
    TStream &FTarget;
    std::vector<std::uint8_t> FRun;
    std::size_t FUsed = 0;
};

} // namespace kelvara
