/*
 * Checks the I2C pipes and the coupling board against a fake host that keeps eight registers and
 * logs each transfer as text. A test sets registers on the fake, acts through a pipe or a board,
 * and compares the log, which fixes both the bytes and the order of the transfers. Pipes are
 * registered with one shared manager, so the fixture drops its host and frees that manager after
 * each test. The dummy coupling at the end needs no host.
 */
#include "foundation/TObjectRef.h"
#include "instruments/combined/TCustomClassicCoupling.h"
#include "instruments/combined/TI2CCoupler.h"
#include "instruments/combined/TI2CPipe.h"
#include "instruments/combined/TI2CPipeManager.h"
#include "platform/rtl/Exception.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

// An I2C host with one scripted 16-bit port chip at 0x27: a write's first byte selects a
// register and further bytes fill it and the next one; reads come from the selected input
// pair. Every transfer is logged as "W 27: 04 00 00." or "R 27: 2." (the dot: stop).
class TFakeI2CHost : public TInterfaced<TInterfacedHideObject, II2CHost>
{
public:
    // Tests clear the log before a step, so that the next comparison covers that step alone.
    std::vector<std::string> Log;
    // Registers 0 and 1 are the inputs, which Write skips. A test that needs input bits has to set
    // them here directly.
    std::array<std::uint8_t, 8> Registers{};
    // A non-zero value makes Write fail with that value and leaves the registers and the pointer
    // as they were.
    std::int32_t WriteResult = 0;

    std::int32_t
    Read(std::uint32_t dwAddress, void *pBuf, std::uint32_t dwSize, bool bStop) override
    {
        Log.push_back(Line('R', dwAddress, std::to_string(dwSize), bStop));
        auto *bytes = static_cast<std::uint8_t *>(pBuf);
        for (std::uint32_t i = 0; i < dwSize; ++i) {
            // Reading wraps after register 7 and does not move the pointer, so a second read
            // without a new select gives the same bytes.
            bytes[i] = Registers[(FPointer + i) % 8];
        }
        return 0;
    }
    std::int32_t
    Write(std::uint32_t dwAddress, const void *pBuf, std::uint32_t dwSize, bool bStop) override
    {
        const auto *bytes = static_cast<const std::uint8_t *>(pBuf);
        std::string text;
        for (std::uint32_t i = 0; i < dwSize; ++i) {
            // Four characters just hold a space, two hex digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", bytes[i]);
            text += hex;
        }
        // The log entry comes before the failure check, so a refused write is visible in the log
        // too.
        Log.push_back(Line('W', dwAddress, text, bStop));
        if (WriteResult != 0) {
            return WriteResult;
        }
        // The first byte is read without a size check, so a write must have at least one byte.
        FPointer = bytes[0] % 8;
        // Byte i goes to register pointer + i - 1: "06 00 FF" puts 00 in register 6 and FF in
        // register 7.
        for (std::uint32_t i = 1; i < dwSize; ++i) {
            // The input registers are read-only.
            if ((FPointer + i - 1) % 8 >= 2) {
                Registers[(FPointer + i - 1) % 8] = bytes[i];
            }
        }
        return 0;
    }

private:
    static std::string Line(char kind, std::uint32_t address, const std::string &text, bool stop)
    {
        char head[16];
        std::snprintf(head, sizeof head, "%c %02X: ", kind, address);
        return head + text + (stop ? "." : "");
    }
    std::uint32_t FPointer = 0;
};

struct I2CTest : ::testing::Test
{
    // The raw pointer gives access to the fake's own fields, while HostRef keeps the object alive.
    // HostRef is initialised from Host and therefore has to stay below it.
    TFakeI2CHost *Host = CreateObject<TFakeI2CHost>();
    TComPtr<II2CHost> HostRef{Host};

    ~I2CTest() override
    {
        HostRef = nullptr;
        FreeI2CPipeManager();
    }
};

TEST_F(I2CTest, OnePipePerHostAndAddress)
{
    TComPtr<II2CPipe> first = CreateI2CPipe(Host, 0x27);
    ASSERT_TRUE(first);
    // As long as the first pipe is held, a second one for the same host and address is refused
    // with null. Another address on the same host is independent.
    EXPECT_FALSE(CreateI2CPipe(Host, 0x27));
    TComPtr<II2CPipe> other = CreateI2CPipe(Host, 0x50);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetI2CHost(), HostRef);
    first = nullptr;
    // The count is of hosts, not of pipes: the pipe at 0x50 still keeps the host listed. It drops
    // to 0 when the last pipe goes.
    EXPECT_EQ(GetI2CPipeManager().HostCount(), 1u);
    first = CreateI2CPipe(Host, 0x27);
    EXPECT_TRUE(first);
    first = nullptr;
    other = nullptr;
    EXPECT_EQ(GetI2CPipeManager().HostCount(), 0u);
    EXPECT_FALSE(CreateI2CPipe(nullptr, 0x27));
}

TEST_F(I2CTest, TypedTransfersAreBigEndianAndEndWithStop)
{
    TComPtr<II2CPipe> pipe = CreateI2CPipe(Host, 0x27);
    EXPECT_EQ(pipe->WriteWord(0x1234), 0);
    EXPECT_EQ(pipe->WriteByte(0x02), 0);
    EXPECT_EQ(pipe->WriteByteByte(0x02, 0xAB), 0);
    EXPECT_EQ(pipe->WriteByteWord(0x02, 0xCDEF), 0);
    std::uint16_t word = 0;
    Host->Registers[0] = 0xAB;
    Host->Registers[1] = 0xCD;
    // The write that selects the register goes out without a stop and the read carries it, so the
    // log shows "W 27: 00" without a dot and then "R 27: 2.". The lower register holds the high
    // byte: AB and CD make 0xABCD.
    EXPECT_EQ(pipe->WriteByteReadWord(0, word), 0);
    EXPECT_EQ(word, 0xABCD);
    std::uint8_t byte = 0;
    EXPECT_EQ(pipe->WriteByteReadByte(1, byte), 0);
    EXPECT_EQ(byte, 0xCD);
    EXPECT_EQ(Host->Log,
              (std::vector<std::string>{"W 27: 12 34.",
                                        "W 27: 02.",
                                        "W 27: 02 AB.",
                                        "W 27: 02 CD EF.",
                                        "W 27: 00",
                                        "R 27: 2.",
                                        "W 27: 01",
                                        "R 27: 1."}));
    Host->Log.clear();
    Host->WriteResult = 5;
    // When selecting the register fails, the host's code is returned and no read follows, which
    // the log shows by having no "R" entry.
    EXPECT_EQ(pipe->WriteByteReadByte(1, byte), 5);
    EXPECT_EQ(pipe->WriteByteReadWord(0, word), 5);
    EXPECT_EQ(Host->Log, (std::vector<std::string>{"W 27: 01", "W 27: 00"}));
}

TEST_F(I2CTest, HidingHostEndsItsPipesAndTellsTheirHolders)
{
    TComPtr<II2CPipe> a = CreateI2CPipe(Host, 0x27);
    TComPtr<II2CPipe> b = CreateI2CPipe(Host, 0x50);
    TObjectRef watch(a.Get());
    Host->Hide();
    // The pipe announces its end although the test still holds a reference to it. The object stays
    // usable through that reference but no longer has a host.
    EXPECT_FALSE(watch.HasRef());
    EXPECT_EQ(GetI2CPipeManager().HostCount(), 0u);
    EXPECT_FALSE(a->GetI2CHost());
    a = nullptr;
    b = nullptr;
    // A new host at the same address is served.
    TFakeI2CHost *next = CreateObject<TFakeI2CHost>();
    TComPtr<II2CHost> nextRef(next);
    EXPECT_TRUE(CreateI2CPipe(next, 0x27));
}

std::string ReadMessage(II2CHost *host)
{
    try {
        // The board lives until the end of the try block, which frees the address for the next
        // call.
        TI2CCoupler coupler(host);
    } catch (const Exception &e) {
        return e.what();
    }
    return "created";
}

TEST_F(I2CTest, BoardIsDetectedByItsIdentificationBits)
{
    struct TCase
    {
        std::uint8_t Port1;
        const char *Result;
    };
    // All four upper bits must be set, and the lower four do not matter: 0xFC passes, while 0xE0
    // lacks bit 4, 0x70 lacks bit 7 and 0x0F lacks all four.
    const TCase cases[] = {
        {0xF0, "created"},
        {0xFC, "created"},
        {0xE0, "Coupling PCB not found!"},
        {0x70, "Coupling PCB not found!"},
        {0x0F, "Coupling PCB not found!"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Port1));
        Host->Registers[1] = c.Port1;
        EXPECT_EQ(ReadMessage(Host), c.Result);
    }
    Host->Registers[1] = 0xF0;
    // The identification is valid again here, so the message comes from the failing write alone.
    Host->WriteResult = 1;
    EXPECT_EQ(ReadMessage(Host), "Coupling PCB not found!");
}

TEST_F(I2CTest, BoardWritesOnlyChangesAndRestsWhenDestroyed)
{
    Host->Registers[1] = 0xF5; // extension 1 connected (bit 3 low), device detect 0 high
    auto coupler = std::make_unique<TI2CCoupler>(Host);
    EXPECT_EQ(Host->Log,
              (std::vector<std::string>{"W 27: 04 00 00.",
                                        "W 27: 06 FF FF.",
                                        "W 27: 00",
                                        "R 27: 2.",
                                        "W 27: 06 00 FF.",
                                        "W 27: 02 20 00."}));
    EXPECT_FALSE(coupler->GetPullUpsEnabled());
    // 0xF5 ends in 0101. Bit 3 low means extension 1 is connected and bit 2 high that extension 0
    // is not; bits 0 and 1 are the device detect lines. An index past them, such as 2, reads as
    // false.
    EXPECT_TRUE(coupler->GetExtensionConnected(1));
    EXPECT_FALSE(coupler->GetExtensionConnected(0));
    EXPECT_TRUE(coupler->GetDeviceDetect(0));
    EXPECT_FALSE(coupler->GetDeviceDetect(1));
    EXPECT_FALSE(coupler->GetDeviceDetect(2));
    // The open board occupies the address, so a probe finds nothing until the board is destroyed.
    EXPECT_FALSE(TI2CCoupler::Present(Host));

    Host->Log.clear();
    // Eight setter calls give five writes: repeating a state and naming LED 7 send nothing. LED 2
    // adds 04 to the resting 20, and enabling the pull-ups clears the 20, so that bit is active
    // low. A clear bit in register 7 makes its line an output.
    coupler->SetLED(2, true);
    coupler->SetLED(2, true);
    EXPECT_TRUE(coupler->GetLED(2));
    coupler->SetLED(2, false);
    coupler->SetLED(7, true);
    coupler->SetPullUpsEnabled(true);
    coupler->SetDeviceDetect(1, true);
    coupler->SetDeviceDetectIsOutput(0, true);
    coupler->SetDeviceDetectIsOutput(0, true);
    EXPECT_TRUE(coupler->GetDeviceDetectIsOutput(0));
    EXPECT_FALSE(coupler->GetDeviceDetectIsOutput(1));
    EXPECT_EQ(Host->Log,
              (std::vector<std::string>{
                  "W 27: 02 24.", "W 27: 02 20.", "W 27: 02 00.", "W 27: 03 02.", "W 27: 07 FE."}));

    Host->Log.clear();
    int destroyed = 0;
    struct TCounter
    {
        int *Count;
        void Destroyed(TObject *) { ++*Count; }
    } counter{&destroyed};
    coupler->OnDestroy = TNotifyEvent(&counter, &TCounter::Destroyed);
    coupler.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Host->Log, (std::vector<std::string>{"W 27: 06 00 FF.", "W 27: 02 20 00."}));
    EXPECT_TRUE(TI2CCoupler::Present(Host));
}

TEST_F(I2CTest, BoardEndsItselfWithItsHost)
{
    Host->Registers[1] = 0xF0;
    // Not held by a smart pointer, because the board deletes itself when its host hides and a
    // second delete would follow.
    auto *coupler = new TI2CCoupler(Host);
    // The first board holds the pipe at this address, so the constructor of a second one throws.
    EXPECT_THROW(TI2CCoupler second(Host), Exception);
    int destroyed = 0;
    struct TCounter
    {
        int *Count;
        void Destroyed(TObject *) { ++*Count; }
    } counter{&destroyed};
    coupler->OnDestroy = TNotifyEvent(&counter, &TCounter::Destroyed);
    Host->Log.clear();
    Host->Hide();
    EXPECT_EQ(destroyed, 1);
    // Unlike a normal destruction, this one writes no resting state, since the host is already
    // going away.
    EXPECT_TRUE(Host->Log.empty());
}

TEST(ClassicCouplingTest, DummyRemembersTheDataOKInput)
{
    auto *coupling = CreateObject<TDummyClassicCoupling>();
    TComPtr<ICoupling> intf(coupling);
    EXPECT_TRUE(intf->GetHasDataOKIn());
    EXPECT_FALSE(intf->GetUseDataOKIn());
    intf->SetUseDataOKIn(true);
    EXPECT_TRUE(intf->GetUseDataOKIn());
}

} // namespace
} // namespace kelvara::test
