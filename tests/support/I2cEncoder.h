#pragma once

// The clock (SCL) and data (SDA) lines of an I2C bus, for the analyser's tests and
// benchmarks: a script of bus events (idle, start, repeated start, stop, bytes with the
// receiver's acknowledge, 7-bit, 10-bit and general-call addresses) turned into two sampled
// voltage lines. A bit period is a low half of SCL, during which SDA changes a quarter period
// in, and a high half, during which SDA holds. Clock stretching holds SCL low for extra
// samples before the acknowledge clock; slow edges ramp each line linearly from one level to
// the other over the given number of samples. Written from the bus rules, sharing no code
// with the decoder.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelvara::test {

struct TI2cSettings
{
    double dSampleRate = 10e6;
    double dBitRate = 100e3;
    double dLowVolts = 0;
    double dHighVolts = 3.3;
    // Samples over which a line moves between its levels (0 or 1: at once).
    std::int64_t nEdgeSamples = 0;
};

class TI2cEncoder
{
public:
    explicit TI2cEncoder(const TI2cSettings &s = {})
        : FSettings(s)
        , FHalf(std::max<std::int64_t>(
              2, static_cast<std::int64_t>(s.dSampleRate / s.dBitRate / 2 + 0.5)))
        , FScl{s.dHighVolts, s.dHighVolts, {}}
        , FSda{s.dHighVolts, s.dHighVolts, {}}
    {}

    // Both lines high (SCL is raised first when it is low, as after a stop).
    TI2cEncoder &Idle(std::int64_t samples)
    {
        Set(FScl, true);
        Set(FSda, true);
        Hold(samples);
        return *this;
    }
    // SDA falls while SCL is high; SCL then goes low.
    TI2cEncoder &Start()
    {
        Set(FSda, false);
        Hold(FHalf);
        Set(FScl, false);
        Hold(FHalf / 2);
        return *this;
    }
    // From the low clock after a byte: SDA up, SCL up, SDA down, SCL down.
    TI2cEncoder &RepeatedStart()
    {
        Hold(FHalf / 2);
        Set(FSda, true);
        Hold(FHalf - FHalf / 2);
        Set(FScl, true);
        Hold(FHalf);
        return Start();
    }
    // From the low clock: SDA low, SCL up, SDA up.
    TI2cEncoder &Stop()
    {
        Hold(FHalf / 2);
        Set(FSda, false);
        Hold(FHalf - FHalf / 2);
        Set(FScl, true);
        Hold(FHalf);
        Set(FSda, true);
        Hold(FHalf);
        return *this;
    }
    // Eight bits, most significant first, then the acknowledge bit (SDA low for ACK).
    TI2cEncoder &Byte(std::uint8_t value, bool ack = true, std::int64_t stretch = 0)
    {
        for (int k = 7; k >= 0; --k) {
            Bit(((value >> k) & 1) != 0);
        }
        Bit(!ack, stretch);
        return *this;
    }
    TI2cEncoder &Address7(std::uint8_t address, bool read, bool ack = true)
    {
        return Byte(static_cast<std::uint8_t>((address << 1) | (read ? 1 : 0)), ack);
    }
    // The first byte 11110 + address bits 9 and 8 + the read bit, then the low 8 bits.
    TI2cEncoder &Address10(std::uint16_t address, bool read, bool ack = true)
    {
        Byte(static_cast<std::uint8_t>(0xF0 | ((address >> 7) & 6) | (read ? 1 : 0)), ack);
        return Byte(static_cast<std::uint8_t>(address & 0xFF), ack);
    }
    TI2cEncoder &GeneralCall(bool ack = true) { return Byte(0, ack); }

    const std::vector<double> &Scl() const noexcept { return FScl.Samples; }
    const std::vector<double> &Sda() const noexcept { return FSda.Samples; }

private:
    struct TLine
    {
        double Value;
        double Target;
        std::vector<double> Samples;
    };

    void Bit(bool one, std::int64_t stretch = 0)
    {
        Hold(FHalf / 2);
        Set(FSda, one);
        Hold(FHalf - FHalf / 2 + stretch);
        Set(FScl, true);
        Hold(FHalf);
        Set(FScl, false);
    }
    void Set(TLine &line, bool high)
    {
        line.Target = high ? FSettings.dHighVolts : FSettings.dLowVolts;
    }
    void Hold(std::int64_t samples)
    {
        for (TLine *line : {&FScl, &FSda}) {
            const double swing = (FSettings.dHighVolts - FSettings.dLowVolts)
                                 / static_cast<double>(std::max<std::int64_t>(1, FSettings.nEdgeSamples));
            const double step = line->Target > line->Value ? swing : -swing;
            for (std::int64_t i = 0; i < samples; ++i) {
                if (line->Value != line->Target) {
                    const double next = line->Value + step;
                    line->Value = (step > 0 ? next >= line->Target : next <= line->Target)
                                      ? line->Target
                                      : next;
                }
                line->Samples.push_back(line->Value);
            }
        }
    }

    TI2cSettings FSettings;
    std::int64_t FHalf;
    TLine FScl;
    TLine FSda;
};

} // namespace kelvara::test
