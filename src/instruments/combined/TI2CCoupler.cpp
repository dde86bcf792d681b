/*
 * Controls a coupling board through an I2C chip with two eight-bit ports: LEDs, pull-ups, clock
 * output and bus resistor on port 0, detect and extension lines on port 1. FOutValue and
 * FInputMask mirror the output and direction registers, port 0 in the low byte, so one bit can be
 * changed without reading the chip back; input levels are read from the bus. The constructor
 * throws unless the board identifies itself, and Teardown returns it to rest. The object deletes
 * itself when its pipe ends, so it must be created with new.
 */
#include "instruments/combined/TI2CCoupler.h"

#include "common/FieldReplace.h"
#include "foundation/TObjectRef.h"
#include "instruments/combined/TI2CPipeManager.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

namespace {

// The register number is the first byte of each transfer. An even number addresses port 0, or both
// ports when a word follows; the odd number after it addresses port 1 alone.
constexpr std::uint8_t CmdInputs = 0;
constexpr std::uint8_t CmdInputPort1 = 1;
constexpr std::uint8_t CmdOutputs = 2;
constexpr std::uint8_t CmdOutputPort1 = 3;
constexpr std::uint8_t CmdPolarity = 4;
constexpr std::uint8_t CmdDirections = 6;
constexpr std::uint8_t CmdDirectionPort1 = 7;
// All LEDs off, pull-ups disabled, clock output and bus resistor off, detect lines low.
constexpr std::uint16_t RestingOutputs = 0x0020;
// Port 0 all outputs, port 1 all inputs.
constexpr std::uint16_t RestingDirections = 0xFF00;
// The input word arrives high byte first and port 0 comes first, so its low byte is port 1. This
// mask therefore tests the upper four lines of port 1: a reading of 0x12F3 passes, 0x1273 does
// not.
constexpr std::uint8_t BoardIdentification = 0xF0;
// This bit works inverted: 1 switches the pull-ups off, which is why the resting value has it set.
constexpr int PullUpsDisabledBit = 5;
constexpr int ClockOutputBit = 6;
constexpr int BusResistorBit = 7;

// A register pair travels port 0 first: the word with its low byte (port 0) sent first.
std::uint16_t PortsOnTheWire(std::uint16_t value) noexcept
{
    // The pipe sends the high byte first, so the swap puts port 0 there: 0x0020 becomes 0x2000 and
    // travels as 0x20, then 0x00.
    return static_cast<std::uint16_t>(value << 8 | value >> 8);
}

const char *const NotFound = "Coupling PCB not found!";

} // namespace

TI2CCoupler::TI2CCoupler(II2CHost *aI2CHost)
{
    FI2CPipe = CreateI2CPipe(aI2CHost, Address);
    if (!FI2CPipe) {
        throw Exception(NotFound);
    }
    FI2CPipeRef = new TObjectRef(FI2CPipe.Get(), /*keepAlive=*/true);
    FI2CPipeRef->OnObjectHiding = TNotifyEvent(this, &TI2CCoupler::PipeHiding);
    std::uint16_t inputs = 0;
    // The chain stops at the first failed transfer. All lines are made inputs before the read, so
    // the identification is not taken from levels the chip drives itself.
    const bool detected = FI2CPipe->WriteByteWord(CmdPolarity, 0x0000) == 0
                          && FI2CPipe->WriteByteWord(CmdDirections, 0xFFFF) == 0
                          && FI2CPipe->WriteByteReadWord(CmdInputs, inputs) == 0
                          && (inputs & BoardIdentification) == BoardIdentification;
    (void)WriteDirections(FInputMask);
    if (!detected) {
        // A throwing constructor does not run the destructor, so the pipe and its reference have
        // to be released by hand.
        Teardown();
        throw Exception(NotFound);
    }
    (void)WriteOutputs(RestingOutputs);
}

TI2CCoupler::~TI2CCoupler()
{
    Teardown();
}

// May run more than once: each part clears its field, so a second call finds nothing left to do.
void TI2CCoupler::Teardown() noexcept
{
    if (OnDestroy) {
        // The handler is copied and cleared before the call, so a Teardown started from inside it
        // cannot send the notice again.
        const TNotifyEvent onDestroy = OnDestroy;
        OnDestroy = {};
        try {
            onDestroy(this);
        } catch (...) {
            // The board goes whatever its owner does with the notice.
        }
    }
    if (FI2CPipe) {
        (void)WriteDirections(RestingDirections);
        (void)WriteOutputs(RestingOutputs);
        // Dropped only after the resting values are written, since both writes need the pipe.
        FI2CPipe = nullptr;
    }
    if (FI2CPipeRef) {
        FI2CPipeRef->Free();
        FI2CPipeRef = nullptr;
    }
}

void TI2CCoupler::PipeHiding(TObject *)
{
    // The pipe is ending with its host: nothing more is sent.
    FI2CPipe = nullptr;
    // The destructor still notifies the owner through Teardown but, with the pipe cleared, sends
    // nothing. No member may be touched after this line.
    delete this;
}

// A lighter probe than the constructor's: an acknowledged write is enough and the identification
// lines are not read, so construction can still throw after a true answer.
bool TI2CCoupler::Present(II2CHost *aI2CHost)
{
    TComPtr<II2CPipe> pipe = CreateI2CPipe(aI2CHost, Address);
    return pipe && pipe->WriteByteWord(CmdPolarity, 0x0000) == 0;
}

void TI2CCoupler::Reset()
{
    // Makes both detect lines inputs again. The directions are then sent in any case, the outputs
    // only if they differ from the mirror.
    FInputMask = RestingDirections;
    (void)WriteDirections(FInputMask);
    (void)WriteOutputs(RestingOutputs);
}

std::int32_t TI2CCoupler::WriteDirections(std::uint16_t mask)
{
    // E_ACCESSDENIED is non-zero, so a missing pipe reads as a failed transfer.
    return FI2CPipe ? FI2CPipe->WriteByteWord(CmdDirections, PortsOnTheWire(mask)) : E_ACCESSDENIED;
}

bool TI2CCoupler::WriteOutputs(std::uint16_t value)
{
    // An unchanged value costs no bus transfer and counts as success.
    if (!Replace(FOutValue, value)) {
        return true;
    }
    return FI2CPipe && FI2CPipe->WriteByteWord(CmdOutputs, PortsOnTheWire(value)) == 0;
}

bool TI2CCoupler::WritePort0(std::uint8_t value)
{
    if (value == (FOutValue & 0xFF)) {
        return true;
    }
    // Only the low byte is replaced: 0x0120 with value 0x60 becomes 0x0160, and port 1 keeps its
    // 0x01.
    FOutValue = static_cast<std::uint16_t>((FOutValue & 0xFF00) | value);
    return FI2CPipe && FI2CPipe->WriteByteByte(CmdOutputs, value) == 0;
}

bool TI2CCoupler::WritePort1(std::uint8_t value)
{
    if (value == FOutValue >> 8) {
        return true;
    }
    FOutValue = static_cast<std::uint16_t>((FOutValue & 0x00FF) | value << 8);
    return FI2CPipe && FI2CPipe->WriteByteByte(CmdOutputPort1, value) == 0;
}

void TI2CCoupler::SetPort0Bit(int bit, bool value)
{
    // Bit 6 gives mask 0x40, so a port at 0x20 becomes 0x60 when set, and the neighbouring
    // functions keep their state.
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    const auto port0 = static_cast<std::uint8_t>(FOutValue & 0xFF);
    (void)WritePort0(value ? static_cast<std::uint8_t>(port0 | mask)
                           : static_cast<std::uint8_t>(port0 & ~mask));
}

bool TI2CCoupler::ReadInputPort1(std::uint8_t &value)
{
    return FI2CPipe && FI2CPipe->WriteByteReadByte(CmdInputPort1, value) == 0;
}

bool TI2CCoupler::GetLED(std::int32_t nIndex) const noexcept
{
    // Answered from the mirror without bus traffic; an index outside the LED range reads as off.
    return nIndex >= 0 && nIndex < FLEDCount && (FOutValue >> nIndex & 1) != 0;
}

void TI2CCoupler::SetLED(std::int32_t nIndex, bool value)
{
    if (nIndex >= 0 && nIndex < FLEDCount) {
        SetPort0Bit(nIndex, value);
    }
}

bool TI2CCoupler::GetClockOutputEnabled() const noexcept
{
    return (FOutValue >> ClockOutputBit & 1) != 0;
}

void TI2CCoupler::SetClockOutputEnabled(bool value)
{
    SetPort0Bit(ClockOutputBit, value);
}

bool TI2CCoupler::GetBusResistorEnabled() const noexcept
{
    return (FOutValue >> BusResistorBit & 1) != 0;
}

void TI2CCoupler::SetBusResistorEnabled(bool value)
{
    SetPort0Bit(BusResistorBit, value);
}

bool TI2CCoupler::GetPullUpsEnabled() const noexcept
{
    return (FOutValue >> PullUpsDisabledBit & 1) == 0;
}

void TI2CCoupler::SetPullUpsEnabled(bool value)
{
    // Negated because the bit disables: enabling the pull-ups clears it.
    SetPort0Bit(PullUpsDisabledBit, !value);
}

bool TI2CCoupler::GetDeviceDetect(std::int32_t nIndex)
{
    std::uint8_t port1 = 0;
    // Reads the actual line level, so a failed transfer or a bad index also answers false.
    return nIndex >= 0 && nIndex <= 1 && ReadInputPort1(port1) && (port1 >> nIndex & 1) != 0;
}

void TI2CCoupler::SetDeviceDetect(std::int32_t nIndex, bool value)
{
    if (nIndex < 0 || nIndex > 1) {
        return;
    }
    // Sets the output level only; whether the line is driven is decided by
    // SetDeviceDetectIsOutput.
    const auto mask = static_cast<std::uint8_t>(1u << nIndex);
    const auto port1 = static_cast<std::uint8_t>(FOutValue >> 8);
    (void)WritePort1(value ? static_cast<std::uint8_t>(port1 | mask)
                           : static_cast<std::uint8_t>(port1 & ~mask));
}

bool TI2CCoupler::GetDeviceDetectIsOutput(std::int32_t nIndex) const noexcept
{
    return nIndex >= 0 && nIndex <= 1 && (FInputMask >> (8 + nIndex) & 1) == 0;
}

void TI2CCoupler::SetDeviceDetectIsOutput(std::int32_t nIndex, bool value)
{
    if (nIndex < 0 || nIndex > 1) {
        return;
    }
    const auto bit = static_cast<std::uint16_t>(1u << (8 + nIndex));
    const auto mask = static_cast<std::uint16_t>(value ? FInputMask & ~bit : FInputMask | bit);
    if (Replace(FInputMask, mask)) {
        if (FI2CPipe) {
            (void)FI2CPipe->WriteByteByte(CmdDirectionPort1,
                                          static_cast<std::uint8_t>(FInputMask >> 8));
        }
    }
}

bool TI2CCoupler::GetExtensionConnected(std::int32_t nIndex)
{
    std::uint8_t port1 = 0;
    // Bits 2 and 3 are active low. A port reading of 0xF8 has bit 2 clear and bit 3 set, so
    // extension 0 is connected and extension 1 is not. A failed read counts as not connected.
    return nIndex >= 0 && nIndex <= 1 && ReadInputPort1(port1) && (port1 >> (2 + nIndex) & 1) == 0;
}

} // namespace kelvara
