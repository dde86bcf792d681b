// libFuzzer target for the protocol decoder blocks loaded from chunks from outside: the input
// is a chunk stream whose first container is loaded into a CAN decoder block, an SPI decoder
// block ("SPIS"), a pulse decoder block ("PLSD") and a section-to-index block ("INI "), with
// and without sample data, and each is saved and loaded again. Any crash or sanitizer report
// is a finding, and so is
//  - a load raising anything but the program's own exceptions;
//  - a loaded block that is left holding its changes;
//  - a loaded bit rate below 0.001 or a level that is no finite number (CAN decoder), a
//    position outside 0 … 1 (section to index), an SPI mode above 3, bit order outside the
//    enumeration or word size outside 2 … 32;
//  - settings that do not save and load back to the same values, or a saved "CAND" or
//    "PLSD" that is not 24 bytes or "SPIS" that is not 28.
// A crankshaft-angle block ("ANGL") must hold a finite, positive pulses-per-revolution value,
// no negative gap count and a hysteresis of at least 0, and save a 48-byte "ANGL".
// A J1939 decoder block ("INI ") must hold only parameters whose field lies inside the eight
// data bytes, one output each, and save definitions that load back to the same text.
// The later decoder blocks add their runs here. Built by scripts/fuzz-chunks with
// KELVARA_FUZZER=ProtocolBlockChunksFuzzer, not part of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "protocols/decoders/TIOBaseSectionToIndex.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TIOCrankshaftAngle.h"
#include "protocols/decoders/TIOJ1939.h"
#include "protocols/decoders/TIOPulseDecoder.h"
#include "protocols/decoders/TIOSPI.h"
#include "protocols/decoders/TWorkerBaseSectionToIndex.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"
#include "protocols/decoders/TWorkerPulseDecoder.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "protocols/decoders/TWorkerSynchronousDataDecoder.h"
#include "protocols/elements/TWorkerJ1939.h"
#include "protocols/elements/TWorkerJ1939Ex.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kelvara {
namespace {

using fuzz::Finding;

bool Same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void RunCanDecoder(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOCANDecoder>()));
    auto *block = static_cast<TIOCANDecoder *>(ref.Get());
    (void)fuzz::LoadSignal(*block, iff, chunk, options);
    const TWorkerCANDecoder &worker = *block->WorkerCANDecoder();
    if (!(worker.GetBitRate() >= 0.001) || !std::isfinite(worker.GetHighLevel())
        || !std::isfinite(worker.GetLowLevel())) {
        Finding("CAN decoder settings out of range after a load");
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOCANDecoder>()));
    auto *copy = static_cast<TIOCANDecoder *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *block,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            if (TIFFHelper(saved, savedChunk).GetSize(TFourChars::FromText("CAND")) != 24) {
                Finding("a saved CAN decoder holds no 24-byte CAND");
            }
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options);
        },
        "a loaded CAN decoder does not save");
    const TWorkerCANDecoder &loaded = *copy->WorkerCANDecoder();
    if (!Same(loaded.GetBitRate(), worker.GetBitRate()) || !Same(loaded.GetHighLevel(), worker.GetHighLevel())
        || !Same(loaded.GetLowLevel(), worker.GetLowLevel())) {
        Finding("CAN decoder settings do not load back equal");
    }
}

void RunPulseDecoder(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOPulseDecoder>()));
    auto *block = static_cast<TIOPulseDecoder *>(ref.Get());
    (void)fuzz::LoadSignal(*block, iff, chunk, options);
    const TWorkerPulseDecoder &worker = *block->WorkerPulseDecoder();
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOPulseDecoder>()));
    auto *copy = static_cast<TIOPulseDecoder *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *block,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            if (TIFFHelper(saved, savedChunk).GetSize(TFourChars::FromText("PLSD")) != 24) {
                Finding("a saved pulse decoder holds no 24-byte PLSD");
            }
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options);
        },
        "a loaded pulse decoder does not save");
    const TWorkerPulseDecoder &loaded = *copy->WorkerPulseDecoder();
    if (!Same(loaded.GetHighLevel(), worker.GetHighLevel()) || !Same(loaded.GetLowLevel(), worker.GetLowLevel())) {
        Finding("pulse decoder levels do not load back equal");
    }
}

void RunSectionToIndex(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOBaseSectionToIndex>()));
    auto *block = static_cast<TIOBaseSectionToIndex *>(ref.Get());
    (void)fuzz::LoadSignal(*block, iff, chunk, options);
    const TWorkerBaseSectionToIndex &worker = *block->WorkerBaseSectionToIndex();
    if (!(worker.GetPosition() >= 0 && worker.GetPosition() <= 1)) {
        Finding("section-to-index position outside 0 .. 1 after a load");
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOBaseSectionToIndex>()));
    auto *copy = static_cast<TIOBaseSectionToIndex *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *block,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) { (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options); },
        "a loaded section-to-index block does not save");
    const TWorkerBaseSectionToIndex &loaded = *copy->WorkerBaseSectionToIndex();
    if (!Same(loaded.GetPosition(), worker.GetPosition()) || loaded.GetContinuous() != worker.GetContinuous()) {
        Finding("section-to-index settings do not load back equal");
    }
}

void RunCrankshaftAngle(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOCrankshaftAngle>()));
    auto *block = static_cast<TIOCrankshaftAngle *>(ref.Get());
    (void)fuzz::LoadSignal(*block, iff, chunk, options);
    const TWorkerCrankshaftAngle &worker = *block->WorkerCrankshaftAngle();
    if (!std::isfinite(worker.GetPulsesPerRevolution()) || !(worker.GetPulsesPerRevolution() > 0)
        || worker.GetPulsesPerGap() < 0 || !(worker.GetHysteresis() >= 0)) {
        Finding("crankshaft-angle settings out of range after a load");
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOCrankshaftAngle>()));
    auto *copy = static_cast<TIOCrankshaftAngle *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *block,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            if (TIFFHelper(saved, savedChunk).GetSize(TFourChars::FromText("ANGL")) != 48) {
                Finding("a saved crankshaft-angle block holds no 48-byte ANGL");
            }
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options);
        },
        "a loaded crankshaft-angle block does not save");
    const TWorkerCrankshaftAngle &loaded = *copy->WorkerCrankshaftAngle();
    if (!Same(loaded.GetMidLevel(), worker.GetMidLevel()) || !Same(loaded.GetHysteresis(), worker.GetHysteresis())
        || !Same(loaded.GetPulsesPerRevolution(), worker.GetPulsesPerRevolution())
        || loaded.GetPulsesPerGap() != worker.GetPulsesPerGap() || !Same(loaded.GetTDCOffset(), worker.GetTDCOffset())
        || !Same(loaded.GetAngleModulo(), worker.GetAngleModulo()) || loaded.GetTDC() != worker.GetTDC()) {
        Finding("crankshaft-angle settings do not load back equal");
    }
}

void RunJ1939(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOJ1939>()));
    auto *block = static_cast<TIOJ1939 *>(ref.Get());
    (void)fuzz::LoadSignal(*block, iff, chunk, options);
    TWorkerJ1939 &worker = *block->WorkerJ1939Ex()->GetWorkerJ1939();
    if (block->GetOutputCount() != worker.GetOutputValueCount()) {
        Finding("a loaded J1939 decoder has not one output per parameter");
    }
    for (std::int32_t i = 0; i < worker.GetOutputValueCount(); ++i) {
        const TFieldInfo &info = worker.GetOutputExtractor(i)->GetFieldInfo();
        if (info.wOffset < 112 || info.wSize < 1 || info.wOffset + info.wSize > 176
            || info.DataType == vtUndefined || !std::isfinite(info.dGain) || info.dGain == 0
            || !(info.dMin <= info.dMax)) {
            Finding(
                "a loaded J1939 parameter reaches outside the data bytes or has no gain or range");
        }
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOJ1939>()));
    auto *copy = static_cast<TIOJ1939 *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *block,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            if (TIFFHelper(saved, savedChunk).Contains(TFourChars::FromText("INI "))
                != (block->GetOutputCount() > 0)) {
                Finding("a saved J1939 decoder holds INI without parameters or none with them");
            }
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options);
        },
        "a loaded J1939 decoder does not save");
    if (copy->GetOutputCount() != block->GetOutputCount()
        || copy->DefinitionText() != block->DefinitionText()) {
        Finding("J1939 definitions do not load back equal");
    }
}

struct TSpiSettingsSeen
{
    std::uint8_t mode;
    double high;
    double low;
    TWorkerBitsToWordBitOrder order;
    std::int32_t wordSize;
};

TSpiSettingsSeen SpiSettingsOf(TIOSPI &block)
{
    const TWorkerSPI &worker = *block.WorkerSPI();
    return {worker.GetMode(), worker.SynchronousDataDecoder()->GetHighLevel(),
            worker.SynchronousDataDecoder()->GetLowLevel(), worker.BitsToWord()->GetBitOrder(),
            worker.BitsToWord()->GetWordSize()};
}

void RunSpiDecoder(TIFFStream &iff, PChunkItem chunk, std::uint32_t options)
{
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOSPI>()));
    auto *block = static_cast<TIOSPI *>(ref.Get());
    (void)fuzz::LoadSignal(*block, iff, chunk, options);
    const TSpiSettingsSeen seen = SpiSettingsOf(*block);
    if (seen.mode > 3 || static_cast<std::uint8_t>(seen.order) > 1 || seen.wordSize < 2 || seen.wordSize > 32
        || !std::isfinite(seen.high) || !std::isfinite(seen.low)) {
        Finding("SPI decoder settings out of range after a load");
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOSPI>()));
    auto *copy = static_cast<TIOSPI *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *block,
        options,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            if (TIFFHelper(saved, savedChunk).GetSize(TFourChars::FromText("SPIS")) != 28) {
                Finding("a saved SPI decoder holds no 28-byte SPIS");
            }
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, options);
        },
        "a loaded SPI decoder does not save");
    const TSpiSettingsSeen loaded = SpiSettingsOf(*copy);
    if (loaded.mode != seen.mode || !Same(loaded.high, seen.high) || !Same(loaded.low, seen.low)
        || loaded.order != seen.order || loaded.wordSize != seen.wordSize) {
        Finding("SPI decoder settings do not load back equal");
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    for (const std::uint32_t options : {0U, LoadSaveWithoutData}) {
        RunCanDecoder(*iff, chunk, options);
        RunPulseDecoder(*iff, chunk, options);
        RunSectionToIndex(*iff, chunk, options);
        RunCrankshaftAngle(*iff, chunk, options);
        RunSpiDecoder(*iff, chunk, options);
        RunJ1939(*iff, chunk, options);
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::RegisterRangeVariantType();
    kelvara::Run(data, size);
    return 0;
}
