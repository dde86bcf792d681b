#pragma once

#include "platform/rtl/Variant.h"
#include "signals/TCustomWorkerMISO.h"

#include <array>
#include <cstdint>

namespace kelvara {

class TWorkerSPI;

// Marks an SPI decoder block.
class IIOSPI : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{BBED083A-0591-4D01-8613-D6F992736DA9}");

protected:
    ~IIOSPI() = default;
};

// The SPI decoder block: source 0 is the clock line, source 1 the data line; its output holds
// one TSPIMessage record per word over the words' sample ranges, decoded by its TWorkerSPI.
// The user sets the mode ("Mode", 0 … 3), the bit order ("BitOrder"), the word size
// ("WordSize", 2 … 32 bit) and the switching levels of both lines ("SignalLevel", a range from
// the low to the high level, in volt), and swaps the two lines' roles ("SwapInputs", offered
// while two sources are connected). A change decodes the current blocks again.
//
// The settings are kept in "SPIS" (28 bytes, little-endian: mode u32, high level f64, low level
// f64, bit order u32, word size i32); a missing or short chunk gives the defaults 0, 2.0, 0.8,
// MSB first, 8 for the fields it lacks, and stored values that the settings refuse (a mode above
// 3, a word size outside 2 … 32, a level that is no finite number) leave the value as it is or
// the default level. Saved in a desktop while a source is connected, the block stores no
// output data. Main thread only.
class TIOSPI : public TInterfaced<TCustomWorkerMISO, IIOSPI>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{2C4EFE5F-80E4-4454-AC4B-7C17F6F0BFF2}")

    explicit TIOSPI(IInterface *controller = nullptr);

    // A range from the decoder's low to its high level.
    Variant GetSignalLevel() const;
    // Anything that converts to a range; sets the low, then the high level, the item
    // "SignalLevel" announced once.
    void SetSignalLevel(const Variant &value);
    // With two sources: clock and data line change places, the worker starts afresh and the
    // new clock reports a changed name. No data is decoded again by it.
    void SwapInputs();

    TWorkerSPI *WorkerSPI() const noexcept { return FWorkerSPI; }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    void SourceConnected() override;
    void SourceDisconnected() override;
    void WorkerPropertyChanged(TObject *sender, std::string_view sName) override;

private:
    TWorkerSPI *FWorkerSPI;
};

} // namespace kelvara
