#pragma once

#include "protocols/decoders/TCustomAnalyzerSink.h"
#include "protocols/decoders/TI2CAddressNames.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

class TSinkI2CAnalyzer;

// The I2C analyser's window as the sink sees it (see TAnalyzerView); it shows the address
// names as well.
class TI2CAnalyzerView : public TAnalyzerView
{
public:
    // The entries of the address-name list changed.
    virtual void AddressNamesChanged() = 0;
};

// Makes the window of an I2C analyser. Installed by the window code at start-up; without one
// (tests, command-line runs) the analyser decodes into its log and shows nothing.
using TI2CAnalyzerWindowFactory =
    std::function<std::unique_ptr<TI2CAnalyzerView>(TSinkI2CAnalyzer &sink)>;
void SetI2CAnalyzerWindowFactory(TI2CAnalyzerWindowFactory factory);

// The I2C analyser: two time-domain sources of 64-bit float samples, the clock line SCL
// (connected first) and the data line SDA, read against the thresholds 0.3 and 0.7 times the
// bus voltage (between them a line is neither low nor high). Each block that both lines
// bring is scanned sample by sample for start, repeated start and stop conditions, the
// address byte or bytes (7-bit, 10-bit, general call) with read or write, the data bytes and
// their acknowledges, and written to the log under a "==========" line: one line per
// condition and address, the data bytes eight to a line after their index, a byte that is
// not acknowledged on a line of its own. A block that decodes nothing writes no separator.
// A transfer that continues over the blocks of a stream is decoded as one. Named addresses
// show their names. The log keeps its newest TSerialAnalyzerLog::MaxLines lines. The setup
// stores the window's place, its always-on-top switch and a bus voltage other than 3.3 V.
// Main thread only.
class TSinkI2CAnalyzer : public TCustomAnalyzerSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{CB87096E-FCEA-4E5C-9A06-28753B68D122}")

    static constexpr double DefaultVoltage = 3.3;
    // Flags of Status().
    static constexpr std::uint32_t StatusTransfer = 1;
    static constexpr std::uint32_t StatusData = 2;
    static constexpr std::uint32_t StatusTenBit = 4;
    static constexpr std::uint32_t StatusRead = 8;

    explicit TSinkI2CAnalyzer(IInterface *controller = nullptr);
    ~TSinkI2CAnalyzer() override;


    double GetVoltage() const noexcept { return FVoltage; }
    // With both lines connected the present block is decoded again.
    void SetVoltage(double value);
    // Clock and data lines change places; the present block is decoded again.
    void SwapInputs();
    // Empties the log; the next line that would extend one starts a new one.
    void ClearLog();

    TI2CAddressNames &AddressNames() noexcept { return FAddressNames; }
    // The list changed through the window or a file: the window shows it again.
    void AddressNamesChanged();

    TI2CAnalyzerView *Window() const noexcept { return static_cast<TI2CAnalyzerView *>(View()); }

    // The decoder's state, for tests.
    std::uint32_t Status() const noexcept { return FStatus; }
    std::uint16_t Address() const noexcept { return FAddress; }
    std::uint32_t CurrentLine() const noexcept { return FCurrentLine; }

protected:
    void CreateSubObjects() override;
    TCustomSignal *NewInstance() const override;
    void SourceConnected() override;
    void SourceDisconnected() override;
    void SourcesChanged(TObject *sender) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    struct TPass;

    void Decode(bool bContinues);
    void Scan(const double *scl, const double *sda, std::size_t end, TPass &pass);
    void AcknowledgeClock(bool ack, TPass &pass);
    // Both write the block's separator first when it is still due.
    void AddLine(WideString line);
    void ExtendLine(std::u16string_view text);
    void WriteDueSeparator();
    void DecodeAgain();

    std::uint32_t FStatus = 0;
    std::uint16_t FAddress = 0;
    double FVoltage = DefaultVoltage;
    std::uint8_t FTemp = 0;
    std::uint8_t FBitCount = 0;
    std::uint32_t FCurrentLine = 0;
    std::uint32_t FDataBytesCount = 0;
    // Set for each decoding pass until the pass writes its first line.
    bool FSeparatorDue = false;
    TI2CAddressNames FAddressNames;
};

} // namespace kelvara
