#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "instruments/combined/II2CPipe.h"

#include <cstdint>

namespace kelvara {

class TObjectRef;

// The coupling board on an instrument's extension connector: a 16-bit port chip at I2C
// address 0x27 with LEDs, device-detect lines, extension-connected inputs and switches for
// the clock output, the bus pull-ups and the bus resistor. It caches the outputs and the
// pin directions it sent and writes only changes. Owned by the combined instrument, except
// that it deletes itself when its pipe hides (the instrument went away), telling its owner
// through OnDestroy first. Main thread.
class TI2CCoupler : public TObject
{
public:
    static constexpr std::uint32_t Address = 0x27;

    // Raises Exception "Coupling PCB not found!" when no board answers or another board
    // object holds the address on that host.
    explicit TI2CCoupler(II2CHost *aI2CHost);
    ~TI2CCoupler() override;
    TI2CCoupler(const TI2CCoupler &) = delete;
    TI2CCoupler &operator=(const TI2CCoupler &) = delete;

    // A pipe to the address was given and the polarity register could be written; false
    // while a board object holds the address.
    static bool Present(II2CHost *aI2CHost);

    // Port 0 all outputs, port 1 all inputs, outputs 0x0020.
    void Reset();

    bool GetLED(std::int32_t nIndex) const noexcept;
    void SetLED(std::int32_t nIndex, bool value);
    std::int32_t GetLEDCount() const noexcept { return FLEDCount; }
    bool GetClockOutputEnabled() const noexcept;
    void SetClockOutputEnabled(bool value);
    bool GetBusResistorEnabled() const noexcept;
    void SetBusResistorEnabled(bool value);
    bool GetPullUpsEnabled() const noexcept;
    void SetPullUpsEnabled(bool value);
    // Reads input port 1; false when the read fails.
    bool GetDeviceDetect(std::int32_t nIndex);
    void SetDeviceDetect(std::int32_t nIndex, bool value);
    bool GetDeviceDetectIsOutput(std::int32_t nIndex) const noexcept;
    void SetDeviceDetectIsOutput(std::int32_t nIndex, bool value);
    // A neighbour pulls extension line nIndex low; false when the read fails.
    bool GetExtensionConnected(std::int32_t nIndex);

    TNotifyEvent OnDestroy;

private:
    void Teardown() noexcept;
    void PipeHiding(TObject *sender);
    bool ReadInputPort1(std::uint8_t &value);
    // Each writes only when the value differs from the cache, updating the cache first;
    // true when nothing had to be written or the write succeeded.
    bool WriteOutputs(std::uint16_t value);
    bool WritePort0(std::uint8_t value);
    bool WritePort1(std::uint8_t value);
    void SetPort0Bit(int bit, bool value);
    // The direction word from mask (port 0 byte first) to the direction registers.
    std::int32_t WriteDirections(std::uint16_t mask);

    std::int32_t FLEDCount = 5;
    TObjectRef *FI2CPipeRef = nullptr;
    TComPtr<II2CPipe> FI2CPipe;
    std::uint16_t FOutValue = 0xFFFF;
    std::uint16_t FInputMask = 0xFF00;
};

} // namespace kelvara
