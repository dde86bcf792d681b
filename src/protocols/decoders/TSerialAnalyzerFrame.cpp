/*
 * Converts serial line settings to and from their stored bytes, keeps them within range, and holds
 * and checks the bits of one received frame. Settings read from bytes pass through
 * SanitizeSettings, which ends in UpdateFrameLength, so Length always follows from the other
 * fields there. A frame is filled by AddBit in the order received; GetBit, GetData and CheckFrame
 * then address its bits by position, with the start bit at 0 and the data from 1.
 */
#include "protocols/decoders/TSerialAnalyzerFrame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelvara {
namespace {

constexpr std::int32_t MaxBitRate = 1000000000;

} // namespace

// Shifts fix the byte order whatever the machine's own is: 9600 is 0x2580 and is stored as 80 25
// 00 00, and -1 as four FF bytes.
TSerialAnalyzerSettingsBytes SettingsToBytes(const TSerialAnalyzerSettings1 &config) noexcept
{
    TSerialAnalyzerSettingsBytes bytes{};
    const auto rate = static_cast<std::uint32_t>(config.BitRate);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(rate >> (8 * i));
    }
    bytes[4] = config.DataBits;
    bytes[5] = config.Parity;
    bytes[6] = config.StopBits;
    bytes[7] = static_cast<std::uint8_t>(config.Length);
    bytes[8] = config.SignalType;
    const auto level = std::bit_cast<std::uint64_t>(config.MidLevel);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[9 + i] = static_cast<std::uint8_t>(level >> (8 * i));
    }
    bytes[17] = config.AutoMidLevel ? 1 : 0;
    return bytes;
}

void SettingsFromBytes(TSerialAnalyzerSettings1 &config,
                       const std::uint8_t *bytes,
                       std::size_t size) noexcept
{
    // The current settings serve as the base, so a short input overwrites only its leading bytes:
    // with a size of 5, BitRate and DataBits are replaced and the rest survives. Bytes beyond 18
    // are ignored.
    TSerialAnalyzerSettingsBytes all = SettingsToBytes(config);
    if (bytes != nullptr && size > 0) {
        std::memcpy(all.data(), bytes, std::min(size, all.size()));
    }
    std::uint32_t rate = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        rate |= static_cast<std::uint32_t>(all[i]) << (8 * i);
    }
    config.BitRate = static_cast<std::int32_t>(rate);
    config.DataBits = all[4];
    config.Parity = all[5];
    config.StopBits = all[6];
    config.Length = static_cast<std::int8_t>(all[7]);
    std::uint64_t level = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        level |= static_cast<std::uint64_t>(all[9 + i]) << (8 * i);
    }
    config.MidLevel = std::bit_cast<double>(level);
    // A bool cannot show that its byte was neither 0 nor 1, so SanitizeSettings could not notice
    // it; the fact is kept here and the default applied at the end.
    const bool autoValid = all[17] <= 1;
    config.AutoMidLevel = all[17] == 1;
    const std::uint8_t type = all[8];
    config.SignalType =
        type <= stInverted ? static_cast<TSerialAnalyzerSignalType>(type) : stNormal;
    SanitizeSettings(config);
    if (!autoValid) {
        config.AutoMidLevel = TSerialAnalyzerSettings1{}.AutoMidLevel;
    }
}

void SanitizeSettings(TSerialAnalyzerSettings1 &config) noexcept
{
    const TSerialAnalyzerSettings1 defaults;
    // -1 is let through on its own because it lies outside the numeric range; 0 or -5 falls back
    // to the default.
    if (config.BitRate != -1 && (config.BitRate < 1 || config.BitRate > MaxBitRate)) {
        config.BitRate = defaults.BitRate;
    }
    if (config.DataBits < 5 || config.DataBits > 8) {
        config.DataBits = defaults.DataBits;
    }
    if (config.Parity > 4) {
        config.Parity = defaults.Parity;
    }
    if (config.StopBits < 1 || config.StopBits > 2) {
        config.StopBits = defaults.StopBits;
    }
    if (config.SignalType > stInverted) {
        config.SignalType = defaults.SignalType;
    }
    if (!std::isfinite(config.MidLevel)) {
        config.MidLevel = defaults.MidLevel;
    }
    UpdateFrameLength(config);
}

// The start bit takes index 0, so the sum of the other bits is the index of the last: 8N1 gives 8
// + 1 = 9, and 8E2 gives 8 + 2 + 1 = 11.
void UpdateFrameLength(TSerialAnalyzerSettings1 &config) noexcept
{
    config.Length =
        static_cast<std::int8_t>(config.DataBits + config.StopBits + (config.Parity != 0 ? 1 : 0));
}

WideString ConfigText(const TSerialAnalyzerSettings1 &config)
{
    static constexpr char16_t Letters[] = u"NOEMS";
    const char16_t letter = config.Parity <= 4 ? Letters[config.Parity] : u'x';
    WideString text = Utf8ToWide(std::to_string(config.DataBits));
    text += letter;
    text += Utf8ToWide(std::to_string(config.StopBits));
    return text;
}

// Fills from the top down: the start bit goes to bit 15 of FData, the first data bit to bit 14.
void TSerialAnalyzerFrame::AddBit(bool b) noexcept
{
    if (FBitCount >= 16) {
        return;
    }
    if (b) {
        FData = static_cast<std::uint16_t>(FData | (1u << (15 - FBitCount)));
    }
    ++FBitCount;
}

void TSerialAnalyzerFrame::Clear() noexcept
{
    FData = 0;
    FBitCount = 0;
}

std::uint8_t TSerialAnalyzerFrame::GetBit(std::int32_t pos) const noexcept
{
    if (pos < 0 || pos >= 16) {
        return 0;
    }
    return static_cast<std::uint8_t>((FData >> (15 - pos)) & 1u);
}

// Serial data arrives least significant bit first, so frame bit 1 becomes bit 0 of the result.
// Data bits received as 1, 0, 1 and then zeros give 5.
std::uint8_t TSerialAnalyzerFrame::GetData(std::int32_t len) const noexcept
{
    if (len < 1 || len > 8) {
        return 0;
    }
    std::uint32_t word = 0;
    for (std::int32_t k = 0; k < len; ++k) {
        word |= static_cast<std::uint32_t>(GetBit(k + 1)) << k;
    }
    return static_cast<std::uint8_t>(word);
}

// Expects all the frame's bits to be present: bits not yet added read as 0, so a frame cut short
// before its stop bit is reported as a stop bit error. The first failure found decides the result.
TSerialFrameCheck CheckFrame(const TSerialAnalyzerSettings1 &config,
                             const TSerialAnalyzerFrame &frame) noexcept
{
    // Index of the first stop bit: 9 for 8N1, and also 9 for 7E2, whose second one is at 10.
    const std::int32_t stop = config.DataBits + (config.Parity == 0 ? 1 : 2);
    if (frame.GetBit(0) == 1) {
        return sfcStartBitError;
    }
    if (config.StopBits == 1 && frame.GetBit(stop) == 0) {
        return sfcStopBitError;
    }
    if (config.StopBits == 2 && frame.GetBit(stop) == 0 && frame.GetBit(stop + 1) == 0) {
        return sfcStopBitError;
    }
    switch (config.Parity) {
    case 0:
        return sfcOK;
    case 3:
        return frame.GetBit(config.DataBits + 1) == 0 ? sfcParityError : sfcOK;
    case 4:
        return frame.GetBit(config.DataBits + 1) == 1 ? sfcParityError : sfcOK;
    case 1:
    // The parity bit is counted with the data, and the total must be odd for 1 and even for 2.
    // Data 0x41 has two ones, so under even parity a parity bit of 0 passes and 1 is an error.
    case 2: {
        std::int32_t ones = 0;
        for (std::int32_t k = 1; k <= config.DataBits + 1; ++k) {
            ones += frame.GetBit(k);
        }
        const bool odd = (ones & 1) != 0;
        return (config.Parity == 1) != odd ? sfcParityError : sfcOK;
    }
    default:
        return sfcOK;
    }
}

} // namespace kelvara
