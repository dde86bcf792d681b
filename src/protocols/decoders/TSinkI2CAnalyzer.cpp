/*
 * Decodes the two lines of an I2C bus from sampled voltages into a text log. New data reaches
 * SourcesChanged, which runs Decode; Decode checks both sources, prepares a TPass and gives the
 * samples to Scan, and Scan passes the ninth clock of each byte to AcknowledgeClock, which writes
 * the address and data lines. The decoder state is kept in the object so that a transfer can run
 * on into the next block of a stream, while a TPass is made anew for each block. AddLine and
 * ExtendLine keep FCurrentLine on the line being built.
 */
#include "protocols/decoders/TSinkI2CAnalyzer.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/vector/SkipAheadSearch.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <span>

namespace kelvara {
namespace {

constexpr TFourChars ChunkVoltage = TFourChars::FromText("VOLT");

constexpr std::uint32_t I2CTextName = 0x10018F;
constexpr std::uint32_t I2CTextDescription = 0x1003FA;
constexpr std::uint32_t TextVoltage = 0x100129;
constexpr std::uint32_t TextSwapInputs = 0x100137;
constexpr std::uint32_t TextVoltUnit = 0x1000A4;
constexpr std::uint32_t TextStart = 0x1000E6;
constexpr std::uint32_t TextRepeatedStart = 0x10016A;
constexpr std::uint32_t TextStop = 0x1000E7;
constexpr std::uint32_t TextAddress = 0x10012B;
constexpr std::uint32_t TextGeneralCall = 0x100169;
constexpr std::uint32_t TextRead = 0x100163;
constexpr std::uint32_t TextWrite = 0x100164;
constexpr std::uint32_t TextNotAcknowledged = 0x10016B;
constexpr std::int32_t I2CHelpContext = 679;
constexpr std::int32_t I2CImageIndex = 47;
constexpr std::int32_t I2CMaxSources = 2;
constexpr std::int32_t ItemCategory = 5500;
constexpr double AllowedVoltages[] = {3.3, 5.0};

TI2CAnalyzerWindowFactory &I2CWindowFactory()
{
    // Constructed on first use, so a factory can be installed during static initialisation,
    // whatever the order of the source files.
    static TI2CAnalyzerWindowFactory factory;
    return factory;
}

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

// Writes at least `digits` upper-case digits: 0x50 with 3 gives 050, 0x12345 with 4 gives 12345.
// The limit of 8 digits keeps the shift below the 32 bits of the value.
void AppendHex(WideString &text, std::uint32_t value, int digits)
{
    // More digits when the value needs them.
    while (digits < 8 && (value >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        text += HexDigits[(value >> shift) & 15];
    }
}

} // namespace

// What one decoding pass knows besides the decoder state: the thresholds, the texts, and the
// flags that do not outlive the pass.
struct TSinkI2CAnalyzer::TPass
{
    // At 3.3 V the two thresholds are 0.99 and 2.31, so a sample of 1.5 V is neither low nor high.
    double Low = 0;
    double High = 0;
    // Set by a general call and cleared by the next start or stop; while it is set, no address
    // line is written.
    bool Suppress = false;
    bool PreviousAck = false;
    // Spaces that put a byte without acknowledge in the column it would have had on the line
    // above.
    WideString Indent;
    WideString Start, RepeatedStart, Stop, Address, GeneralCall, Read, Write, HexPrefix, Nack;
};

void SetI2CAnalyzerWindowFactory(TI2CAnalyzerWindowFactory factory)
{
    I2CWindowFactory() = std::move(factory);
}

constexpr TPublishedProperty I2CAnalyzerProperties[] = {
    PublishedProperty<&TSinkI2CAnalyzer::GetVoltage, &TSinkI2CAnalyzer::SetVoltage>(
        "Voltage", TypeInfoDouble)};
constexpr TPublishedMethod I2CAnalyzerMethods[] = {
    PublishedMethod<&TSinkI2CAnalyzer::SwapInputs>("SwapInputs")};
constinit const TPublishedClass TSinkI2CAnalyzer::Published{
    &TCustomSink::Published, I2CAnalyzerProperties, I2CAnalyzerMethods};

TSinkI2CAnalyzer::TSinkI2CAnalyzer(IInterface *controller)
    : TCustomAnalyzerSink(controller)
{}

TSinkI2CAnalyzer::~TSinkI2CAnalyzer() = default;

TCustomSignal *TSinkI2CAnalyzer::NewInstance() const
{
    return CreateObject<TSinkI2CAnalyzer>();
}

void TSinkI2CAnalyzer::CreateSubObjects()
{
    TCustomAnalyzerSink::CreateSubObjects();
    SetUpAnalyzer(I2CTextName, I2CTextDescription, I2CHelpContext, I2CImageIndex, I2CMaxSources);
    FStatus = 0;
    FVoltage = DefaultVoltage;
    auto &items = InterfaceItems();
    if (auto *voltage = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "Voltage", TextVoltage, ItemCategory))) {
        voltage->AddAttributeAllowedSet(std::span<const double>(AllowedVoltages));
        voltage->AddAttributeJxUnit(UITexts.GetItem(TextVoltUnit), true);
    }
    items.RegisterInterfaceItem(this, "SwapInputs", TextSwapInputs, ItemCategory);
    // Swapping needs both lines; SourceConnected and SourceDisconnected switch the item from here
    // on.
    items.SetEnabled("SwapInputs", false);
    if (const TI2CAnalyzerWindowFactory &factory = I2CWindowFactory()) {
        SetView(factory(*this));
    }
}

void TSinkI2CAnalyzer::AddressNamesChanged()
{
    if (TI2CAnalyzerView *view = Window()) {
        view->AddressNamesChanged();
    }
}

// FCurrentLine is an index into the log's lines, so it has to go back to 0 together with them.
void TSinkI2CAnalyzer::ClearLog()
{
    FLog.Clear();
    FCurrentLine = 0;
}

// One request through source 0 is enough, because Decode reads both lines whichever of them
// reported the data.
void TSinkI2CAnalyzer::DecodeAgain()
{
    if (GetSourceCount() == I2CMaxSources) {
        DecodeSourceAgain(GetSource(0).Get());
    }
}

void TSinkI2CAnalyzer::SetVoltage(double value)
{
    // An unchanged value ends here, without a new decoding pass or a change notice.
    if (!Replace(FVoltage, value)) {
        return;
    }
    DecodeAgain();
    InterfaceItems().Changed("Voltage");
}

void TSinkI2CAnalyzer::SwapInputs()
{
    if (GetSourceCount() != I2CMaxSources) {
        return;
    }
    // The position in the source list makes a source the clock (0) or the data line (1), so
    // exchanging positions swaps the roles.
    ExchangeSources(0, 1);
    DecodeAgain();
}

void TSinkI2CAnalyzer::SourceConnected()
{
    const std::int32_t count = GetSourceCount();
    if (count == 1 || count == 2) {
        // The newest source is the last of the list.
        const TComPtr<ISource> source = GetSource(count - 1);
        AddLine(WideString(count == 1 ? u"SCL" : u"SDA") + u" = "
                + SourceDisplayName(source.Get()));
        InterfaceItems().SetEnabled("SwapInputs", count == I2CMaxSources);
        DecodeSourceAgain(source.Get());
    }
    TCustomAnalyzerSink::SourceConnected();
}

void TSinkI2CAnalyzer::SourceDisconnected()
{
    InterfaceItems().SetEnabled("SwapInputs", GetSourceCount() == I2CMaxSources);
    TCustomAnalyzerSink::SourceDisconnected();
}

void TSinkI2CAnalyzer::SourcesChanged(TObject *sender)
{
    TSourceEventsMultiSink &events = EventSink();
    const std::uint32_t all = events.GetORedChanges();
    Changed(all & ChangeName);
    if ((all & ChangeNewData) != 0) {
        events.ClearChanges();
        // BeginUpdate needs its EndUpdate on both ways out, hence the catch that ends the update
        // and throws on. FSeparatorDue is cleared on both ways too: left set by a block without
        // lines, it would put a separator above the next line that SourceConnected logs.
        FLog.BeginUpdate();
        try {
            if (GetSourceCount() == I2CMaxSources) {
                Decode((all & ChangeStreamContinues) != 0);
            }
        } catch (...) {
            FSeparatorDue = false;
            FLog.EndUpdate();
            throw;
        }
        FSeparatorDue = false;
        FLog.EndUpdate();
        PassDone();
    }
    TCustomAnalyzerSink::SourcesChanged(sender);
}

void TSinkI2CAnalyzer::WriteDueSeparator()
{
    if (FSeparatorDue) {
        FSeparatorDue = false;
        FLog.Add(u"==========");
        // The separator becomes the current line, so a byte that continues a transfer from the
        // last block is appended here and not to a line of that block.
        FCurrentLine = static_cast<std::uint32_t>(FLog.Count() - 1);
    }
}

void TSinkI2CAnalyzer::AddLine(WideString line)
{
    WriteDueSeparator();
    FLog.Add(std::move(line));
    // Taken from the count after adding, because a full log drops its oldest lines and the indices
    // shift.
    FCurrentLine = static_cast<std::uint32_t>(FLog.Count() - 1);
}

void TSinkI2CAnalyzer::ExtendLine(std::u16string_view text)
{
    WriteDueSeparator();
    // The line written to can differ from the one asked for: after ClearLog the text starts a new
    // line.
    FCurrentLine = static_cast<std::uint32_t>(FLog.Extend(FCurrentLine, text));
}

void TSinkI2CAnalyzer::Decode(bool bContinues)
{
    // A block that does not continue the last one drops a half-read byte and waits for a start.
    // FDataBytesCount needs no reset here, since each start clears it.
    if (!bContinues) {
        FStatus = 0;
        FTemp = 0;
        FBitCount = 0;
    }
    // The block's lines stand under a separator, written with the first of them: a block
    // that decodes nothing leaves the log as it is.
    FSeparatorDue = true;
    // The sources stay referenced for the pass.
    const TComPtr<ISource> clock = GetSource(0);
    const TComPtr<ISource> data = GetSource(1);
    if (!clock || !data || (clock->GetDataTypeSI() & dtFloat64) == 0
        || (data->GetDataTypeSI() & dtFloat64) == 0) {
        return;
    }
    const auto *scl = static_cast<const double *>(clock->GetDataPointer());
    const auto *sda = static_cast<const double *>(data->GetDataPointer());
    // The two lines are compared sample by sample at the same index, so the shorter block sets the
    // range.
    const std::int64_t size = std::min(clock->GetDataSize(), data->GetDataSize());
    if (scl == nullptr || sda == nullptr || size < 2) {
        return;
    }
    TPass pass;
    pass.Low = 0.3 * FVoltage;
    pass.High = 0.7 * FVoltage;
    pass.Start = UITexts.GetItem(TextStart);
    pass.RepeatedStart = UITexts.GetItem(TextRepeatedStart);
    pass.Stop = UITexts.GetItem(TextStop);
    pass.Address = UITexts.GetItem(TextAddress);
    pass.GeneralCall = UITexts.GetItem(TextGeneralCall);
    pass.Read = UITexts.GetItem(TextRead);
    pass.Write = UITexts.GetItem(TextWrite);
    pass.HexPrefix = UITexts.GetItem(HexPrefixTextID);
    pass.Nack = UITexts.GetItem(TextNotAcknowledged);
    // The last sample of a block is not examined.
    Scan(scl, sda, static_cast<std::size_t>(size - 1), pass);
}

// Each round of the loop looks for a start while idle, handles a start or stop inside a transfer,
// or takes one bit. Where the samples run out it returns and leaves the state in the members for
// the next block.
void TSinkI2CAnalyzer::Scan(const double *scl, const double *sda, std::size_t end, TPass &pass)
{
    const double low = pass.Low;
    const double high = pass.High;
    std::size_t p = 0;
    while (p < end) {
        if (FStatus == 0) {
            // Idle: a start is SCL high while SDA is low; only the low SDA samples need a look.
            const std::size_t found = p + FindFirstBelow(sda + p, end - p, low);
            if (found >= end) {
                return;
            }
            // The next round begins behind this sample, start or not; otherwise the same low
            // sample would be found again without end.
            p = found + 1;
            if (scl[found] > high) {
                FStatus = StatusTransfer;
                FTemp = 0;
                FBitCount = 0;
                FDataBytesCount = 0;
                pass.Suppress = false;
                AddLine(pass.Start);
            }
            continue;
        }
        // In a transfer: SDA changing while SCL is not low is a bus condition.
        const bool r = sda[p] > high;
        while (p < end && !(scl[p] < low)) {
            if ((sda[p] > high) != r) {
                break;
            }
            ++p;
        }
        if (p >= end) {
            return;
        }
        // SCL has not gone low, so the walk ended because SDA changed: a fall from high is a
        // repeated start, a rise to high a stop.
        if (!(scl[p] < low)) {
            if (r) {
                AddLine(pass.RepeatedStart);
                FStatus = StatusTransfer;
                FTemp = 0;
                FBitCount = 0;
                FDataBytesCount = 0;
            } else {
                FStatus = 0;
                AddLine(pass.Stop);
            }
            pass.Suppress = false;
            ++p;
            continue;
        }
        // SCL low: the bit is taken where the clock is high again.
        const std::size_t q = p + FindFirstAbove(scl + p, end - p, high);
        if (q >= end) {
            return;
        }
        // Only a voltage below the low threshold is a 0; one between the thresholds is read as 1.
        const bool sdaLow = sda[q] < low;
        if (FBitCount < 8) {
            // The most significant bit comes first: 1, 0, 1, 0, 0, 0, 0, 1 builds 0xA1.
            FTemp = static_cast<std::uint8_t>(FTemp * 2 + (sdaLow ? 0 : 1));
            ++FBitCount;
        } else {
            // The ninth clock carries the acknowledge, SDA held low. FTemp still has the finished
            // byte here, so it is cleared after the call.
            AcknowledgeClock(sdaLow, pass);
            FTemp = 0;
            FBitCount = 0;
            pass.PreviousAck = sdaLow;
        }
        p = q + 1;
    }
}

void TSinkI2CAnalyzer::AcknowledgeClock(bool ack, TPass &pass)
{
    if ((FStatus & StatusData) == 0) {
        const bool tenBitSecond = (FStatus & StatusTenBit) != 0;
        // The lowest bit of a first address byte is the direction: 0xA1 is a read at address 0x50.
        // In the second byte of a 10-bit address it belongs to the address.
        if (!tenBitSecond && (FTemp & 1) != 0) {
            FStatus |= StatusRead;
        }
        // The second byte of a 10-bit address may be 0: only a first byte is a general call.
        if (FTemp == 0 && !tenBitSecond) {
            AddLine(pass.Address + u" = " + pass.GeneralCall);
            pass.Suppress = true;
        } else if ((FTemp & 0xF8) == 0xF0 && !tenBitSecond) {
            // Bits 1 and 2 become address bits 8 and 9: 0xF2 gives 2 * 128 = 0x100, and a second
            // byte of 0x34 makes it 0x134.
            FAddress = static_cast<std::uint16_t>((FTemp & 6) * 128);
            FStatus |= StatusTenBit;
        } else if (tenBitSecond) {
            FAddress = static_cast<std::uint16_t>(FAddress + FTemp);
            FStatus |= StatusData;
        } else {
            FAddress = static_cast<std::uint16_t>(FTemp / 2);
            FStatus |= StatusData;
        }
        if ((FStatus & StatusData) != 0 && !pass.Suppress) {
            WideString line = (FStatus & StatusRead) != 0 ? pass.Read : pass.Write;
            WideString address = pass.HexPrefix;
            AppendHex(address, FAddress, 3);
            line += u" ";
            line += pass.Address;
            line += u": ";
            if (const WideString *name = FAddressNames.FindName(address)) {
                line += *name + u" (" + address + u")";
            } else {
                line += address;
            }
            AddLine(std::move(line));
        }
        if (!ack) {
            // The first byte of a 10-bit address writes no line of its own, so its missing
            // acknowledge goes on the line before.
            ExtendLine(u" " + pass.Nack);
        }
        return;
    }
    WideString byte;
    AppendHex(byte, FTemp, 2);
    // Bytes 0 to 7 follow index 0000, and the ninth byte opens a line with index 0008.
    if (FDataBytesCount % 8 == 0) {
        WideString line = pass.HexPrefix;
        AppendHex(line, FDataBytesCount, 4);
        line += u":";
        AddLine(std::move(line));
    } else if (!ack && !pass.PreviousAck) {
        AddLine(pass.Indent + u"  ");
    }
    if (ack) {
        ExtendLine(u" " + byte);
    } else {
        // The indentation is measured on the block's separator when it is the line being built.
        WriteDueSeparator();
        const std::deque<WideString> &lines = FLog.Lines();
        const std::size_t length =
            FCurrentLine < lines.size() ? lines[FCurrentLine].size() : 0;
        // ExtendLine would put a space and then the byte, so the byte's column is the length plus
        // one: a line of 13 characters gives 14 spaces.
        pass.Indent.assign(length + 1, u' ');
        AddLine(pass.Indent + byte + u" " + pass.Nack);
    }
    ++FDataBytesCount;
}

std::uint32_t
TSinkI2CAnalyzer::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomAnalyzerSink::SaveData(aIFF, aChunk, dwOptions);
    SaveWindowPlace(aIFF, aChunk);
    (void)TIFFHelper(aIFF, aChunk).WriteDoubleDef(ChunkVoltage, FVoltage, DefaultVoltage);
    return result;
}

std::uint32_t
TSinkI2CAnalyzer::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomAnalyzerSink::LoadData(aIFF, aChunk, dwOptions);
    LoadWindowPlace(aIFF, aChunk);
    // The default is the one that SaveData passes, so a setup without a stored voltage loads as
    // 3.3 V. SetVoltage also decodes again and reports the change when the value differs.
    SetVoltage(TIFFHelper(aIFF, aChunk).ReadDouble(ChunkVoltage, DefaultVoltage));
    return result;
}

} // namespace kelvara
