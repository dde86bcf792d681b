// libFuzzer target for the reader of settings chunks (the indexed settings of instruments,
// channels and the other devices). The input's first eight bytes are the indices asked for,
// the rest is the chunk's data, loaded into free-standing instrument settings (two passes)
// and into cached settings over a device that refuses or adjusts some values. Any crash or
// sanitizer report is a finding, and so is
//  - a chunk of the wrong size that changes a value or answers anything but all bits;
//  - a value restored without its bit cleared in the answer that does not read back as
//    stored, or a bit cleared for an index that was not in the chunk.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=SettingsChunkFuzzer, not part of the
// test run.
#include "chunkfiles/TIFFStream.h"
#include "instruments/settings/TInstrumentSettings.h"
#include "platform/rtl/TMemoryStream.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

std::string LE(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

// Refuses odd indices above 40 and halves the values of indices divisible by 7.
struct TDevice
{
    std::array<std::int64_t, 64> Values{};
    HRESULT Put(TSettingIndex s, std::int64_t v)
    {
        const auto i = static_cast<std::size_t>(s);
        if (i > 40 && i % 2 == 1) {
            return E_INVALIDARG;
        }
        Values[i] = (i > 1 && i % 7 == 0) ? v / 2 : v;
        return S_OK;
    }
    HRESULT Get(TSettingIndex s, std::int64_t &v)
    {
        v = Values[static_cast<std::size_t>(s)];
        return S_OK;
    }
    TSettingMask Supports(std::uint32_t) { return TSettingMask::All(); }
};

void Check(const std::uint8_t *data, std::size_t size)
{
    if (size < 8) {
        return;
    }
    std::uint64_t asked = 0;
    std::memcpy(&asked, data, 8);
    const std::string payload(reinterpret_cast<const char *>(data + 8), size - 8);
    std::string chunk = "SACU" + LE(static_cast<std::uint32_t>(payload.size())) + payload;
    if (payload.size() % 2) {
        chunk += '\0';
    }
    const std::string file = "RIFF" + LE(static_cast<std::uint32_t>(chunk.size() + 4)) + "TEST"
                             + chunk;

    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    stream.SetPosition(0);
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem item = iff->Root()->pDeeper->pDeeper;

    std::uint64_t mask = 0;
    if (payload.size() >= 24) {
        std::memcpy(&mask, payload.data() + 16, 8);
    }
    const bool rightSize = payload.size() >= 32
                           && payload.size() == 16 + 8 * static_cast<std::size_t>(
                                                         std::popcount(mask | 3));

    TDevice device;
    {
        auto settings = CreateOwned<TCachedSettings>(nullptr,
                                                     TPutFunction(&device, &TDevice::Put),
                                                     TGetFunction(&device, &TDevice::Get),
                                                     TGetSupports(&device, &TDevice::Supports));
        const std::uint64_t result =
            settings->LoadFromIFFStream(iff, item, TSettingMask::FromBits(asked)).Bits();
        if (asked != 0 && !rightSize) {
            if (result != ~std::uint64_t{0} || device.Values != std::array<std::int64_t, 64>{}) {
                Finding("a chunk of the wrong size was taken");
            }
        }
        if (rightSize) {
            std::size_t offset = 32;
            for (int i = 2; i < 64; ++i) {
                const std::uint64_t bit = std::uint64_t{1} << i;
                if (!(mask & bit)) {
                    if (result & bit) {
                        Finding("a bit reported for an index not in the chunk");
                    }
                    continue;
                }
                std::int64_t stored = 0;
                std::memcpy(&stored, payload.data() + offset, 8);
                offset += 8;
                if ((asked & bit) && !(result & bit) && device.Values[static_cast<std::size_t>(i)] != stored) {
                    Finding("a value reported as restored differs");
                }
            }
        }
    }
    {
        auto loose = CreateOwned<TInstrumentSettingsVirtual>();
        (void)loose->LoadInstrumentSettings(iff, item);
        (void)loose->GetMeasurementTimeMin();
        (void)loose->GetMeasurementTimeMax();
        (void)loose->GetSampleFrequency();
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
