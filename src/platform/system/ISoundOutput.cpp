/*
 * Keeps the installed sound output in one global pointer and helps callers pick a playable format
 * and shorten a device name. SoundOutput falls back to a null device while nothing is installed,
 * so its callers need no null check.
 */
#include "platform/system/ISoundOutput.h"

#include "platform/system/TSoundOutputDevices.h"

#include <array>

namespace kelvara {

namespace {

struct TStandardFormat
{
    std::uint32_t Rate;
    std::uint16_t Bits;
    std::uint32_t Mono;
    std::uint32_t Stereo;
};

// The order is the preference, since ChooseSoundFormat takes the first row whose bit is set. Rate
// outranks sample width: a mono mask of 0x140 gives 44100 Hz at 8 bits, not 22050 Hz at 16.
constexpr std::array<TStandardFormat, 6> StandardFormats{{
    {44100, 16, SoundFormat4M16, SoundFormat4S16},
    {44100, 8, SoundFormat4M08, SoundFormat4S08},
    {22050, 16, SoundFormat2M16, SoundFormat2S16},
    {22050, 8, SoundFormat2M08, SoundFormat2S08},
    {11025, 16, SoundFormat1M16, SoundFormat1S16},
    {11025, 8, SoundFormat1M08, SoundFormat1S08},
}};

ISoundOutput *gOutput = nullptr;

ISoundOutput &NullOutput()
{
    static TNullSoundOutput output;
    return output;
}

} // namespace

bool ChooseSoundFormat(std::uint32_t formats, std::uint16_t channels, TSoundFormat &format) noexcept
{
    if (channels != 1 && channels != 2) {
        return false;
    }
    for (const TStandardFormat &row : StandardFormats) {
        if ((formats & (channels == 1 ? row.Mono : row.Stereo)) != 0) {
            format = {row.Rate, channels, row.Bits};
            return true;
        }
    }
    return false;
}

WideString SoundDeviceName(const std::string &name)
{
    WideString text = Utf8ToWide(name);
    // Cut after the conversion, so the limit counts UTF-16 units and not UTF-8 bytes.
    if (text.size() > SoundDeviceNameLength) {
        text.resize(SoundDeviceNameLength);
    }
    return text;
}

ISoundOutput *SetSoundOutput(ISoundOutput *output) noexcept
{
    ISoundOutput *const previous = gOutput;
    gOutput = output;
    return previous;
}

ISoundOutput &SoundOutput() noexcept
{
    return gOutput != nullptr ? *gOutput : NullOutput();
}

} // namespace kelvara
