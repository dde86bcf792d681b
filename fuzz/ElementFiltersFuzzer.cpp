// libFuzzer target: data blocks and selections built from the input (element type, values,
// first index, flags, an index or section base with arbitrary entries and length, ranged or
// not, a gain/offset view, selection positions of any width in any order) through the CAN
// identifier-type and in-range filters, the selector, the selection extractor and the data
// filter; the same blocks through the value extractor with arbitrary field descriptions and
// through the histogram with arbitrary settings, block after block of a stream; CAN frames
// with arbitrary identifiers, flags and data through the J1939 chain with arbitrary
// parameters. Any sanitizer report, a hang, an exception outside the data model's family or
// a broken invariant (selections not ascending, repeated or beyond the block; an extraction
// of another length than the selection asks; a whole block that is not passed on itself; a
// field value other than the field's bits; more counted values than seen) is a finding.
// Built and run by KELVARA_FUZZER=ElementFiltersFuzzer scripts/fuzz-chunks; not part of the
// tests.
#include "FuzzElementTypes.h"
#include "FuzzInput.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/Exception.h"
#include "protocols/elements/TElementFilterCANIDE.h"
#include "protocols/elements/TElementFilterInRange.h"
#include "protocols/elements/TWorkerDataFilter.h"
#include "protocols/elements/TWorkerHistogram.h"
#include "protocols/elements/TWorkerJ1939.h"
#include "protocols/elements/TWorkerJ1939Ex.h"
#include "protocols/elements/TWorkerSelectionExtractor.h"
#include "protocols/elements/TWorkerSelector.h"
#include "protocols/elements/TWorkerValueExtractor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelvara {
namespace {

using TReader = fuzz::TInputReader;
using fuzz::Fail;

// The record, bool16 and section64 entries added here are the ones RandomBlock keeps away from the
// gain/offset view, so a type added to this list needs a decision there too.
constexpr auto Types = fuzz::NumberTypesAnd({vtRecord, vtBool16, vtSection64});
// vtUndefined is no array type here: it makes RandomBlock attach a base object that holds no
// array.
constexpr TJXVarType BaseTypes[] = {
    vtIndex32, vtIndex64, vtSection32, vtSection64, vtSectionFloat64, vtFloat64, vtUndefined};
// vtInt32 is included although CheckSelection does not check it, so the filters also meet a
// selection type that receives no positions.
constexpr TJXVarType SelectionTypes[] = {vtUInt8, vtUInt16, vtUInt32, vtInt32};

// Builds an array of n elements whose contents come straight from the input bytes, so
// floating-point values may be NaN or infinite and section bounds may run backwards. Records need
// CreateEx because their layout has to be passed along with the type.
TComPtr<IArrayNew> RandomArray(TReader &in, TJXVarType type, std::int32_t n, std::int64_t low)
{
    const TComPtr<IArrayNew> array =
        type == vtRecord
            ? TJXArray::CreateEx(
                  vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>), n, low)
            : TJXArray::Create(type, n, low);
    if (n > 0) {
        const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
        in.Fill(accessor->GetDataPointer(),
                static_cast<std::size_t>(n) * static_cast<std::size_t>(array->GetElementSize()));
    }
    return array;
}

// Reads one block from the input in a fixed order: type, length, first index, contents, options,
// then what the options ask for. The length is 0 to 699, and RunHistogram's limit for the counted
// values depends on that bound.
TComPtr<IJXData> RandomBlock(TReader &in)
{
    const TJXVarType type = fuzz::PickType(in, Types);
    const std::int32_t n = in.Take<std::uint16_t>() % 700;
    // 200 of the 256 byte values give the usual first index 0; the others give any signed 32-bit
    // index, including ones near the ends of the range.
    const std::int64_t low = in.Take<std::uint8_t>() < 200 ? 0 : in.Take<std::int32_t>();
    TComPtr<IArrayNew> array = RandomArray(in, type, n, low);
    const auto options = in.Take<std::uint8_t>();
    // Bit 0 asks for a gain/offset view, which is tried only on plain number types. Bit 1 below
    // makes the data ranged and bit 2 attaches a base.
    if ((options & 1) && type != vtRecord && type != vtBool16 && type != vtSection64) {
        const double gain = in.Number();
        const double offset = in.Number();
        try {
            array = CreateArrayGainOffset(array.Get(), gain, offset, false);
        } catch (const Exception &) {
            // A scaling that single precision cannot hold; the block stays plain.
        }
    }
    TComPtr<TJXCustomData> data;
    if (options & 2) {
        data = CreateRangedData(vtFloat64, in.Number(), in.Number(), u"V", 0);
    } else {
        data = CreateCustomData(vtUndefined, 0);
    }
    data->SetArray(array);
    // Three random flag bits, so consecutive blocks may carry flag combinations that no orderly
    // stream would produce.
    data->SetFlags(in.Take<std::uint8_t>() & 7);
    // This byte is consumed even when no base is attached, so the option bit does not shift the
    // meaning of the bytes directly after the flags.
    const TJXVarType baseType = BaseTypes[in.Take<std::uint8_t>() % std::size(BaseTypes)];
    if (options & 4) {
        const TComPtr<TJXCustomData> base = CreateCustomData(vtUndefined, 0);
        if (baseType != vtUndefined) {
            // Any length: shorter, as long as or longer than the block.
            const std::int32_t baseLength = std::max(0, n + in.Take<std::int8_t>() % 8);
            // The base starts 0 to 3 indices before the block, so its entries need not line up
            // with the elements they belong to.
            base->SetArray(RandomArray(in, baseType, baseLength, low - in.Take<std::uint8_t>() % 4));
        }
        data->SetBase(base);
    }
    return data;
}

// Checks that the positions rise strictly and stay within 0 to n - 1. It reads the stored integers
// directly, so the caller must pass the plain array and not a scaled view of it.
void CheckSelection(IArrayNew *selection, std::int32_t n)
{
    const std::int32_t count = selection->GetLength();
    if (count > n) {
        Fail("a selection longer than its block");
    }
    const TJXVarType type = selection->GetElementType();
    // Selections of other types receive no positions and are left as they were made.
    if (count == 0 || (type != vtUInt8 && type != vtUInt16 && type != vtUInt32)) {
        return;
    }
    const TComPtr<IArrayNewAccessor> accessor = selection->GetAccessor();
    const void *p = accessor->GetDataPointer();
    // Starting at -1 lets position 0 pass as the first entry.
    std::int64_t last = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        // The 64-bit value keeps large vtUInt32 positions positive, so they are caught by the
        // comparison with n instead of turning negative.
        std::int64_t v = 0;
        switch (selection->GetElementType()) {
        case vtUInt8:
            v = static_cast<const std::uint8_t *>(p)[i];
            break;
        case vtUInt16:
            v = static_cast<const std::uint16_t *>(p)[i];
            break;
        case vtUInt32:
            v = static_cast<const std::uint32_t *>(p)[i];
            break;
        default:
            break;
        }
        // One comparison covers both order and repetition: for n = 4 the positions 0, 2, 2 fail at
        // the third entry because 2 <= 2, and a position 4 fails against n.
        if (v <= last || v >= n) {
            Fail("selection positions out of order or beyond the block");
        }
        last = v;
    }
}

// Runs one filter directly, without a worker around it, and checks the selection only when the
// filter returns true. Errors of the EJXData family are accepted outcomes; any other exception
// leaves the fuzz target and counts as a finding.
void RunFilter(IElementFilter &filter, IJXData *block, TJXVarType selectionType)
{
    const TComPtr<IArrayNew> array = GetUnscaledData(block)->GetArray();
    const std::int32_t n = array ? array->GetLength() : 0;
    // Callers make selections whose positions fit every element of the block.
    if ((selectionType == vtUInt8 && n > 0xFF) || (selectionType == vtUInt16 && n > 0xFFFF)) {
        selectionType = vtUInt32;
    }
    // The selection is created with n elements, enough for the case that every element matches.
    // The filter gets the address of this pointer, so the check after the call reads whatever
    // array the pointer holds by then.
    TComPtr<IArrayNew> selection = TJXArray::Create(selectionType, n, 0);
    const PIJXArray pointer = &selection;
    try {
        if (filter.Filter(block, std::span<const PIJXArray>(&pointer, 1))) {
            CheckSelection(selection.Get(), n);
        }
    } catch (const EJXData &) {
    }
}

// Feeds the extractor a block and a separate selection of 0 to 39 positions that may repeat, run
// backwards or lie beyond the block. It then checks the result by length and identity alone, not
// by the extracted values.
void RunExtractor(TReader &in, IJXData *block)
{
    const TJXVarType type = SelectionTypes[in.Take<std::uint8_t>() % std::size(SelectionTypes)];
    const std::int32_t nSel = in.Take<std::uint8_t>() % 40;
    const std::int64_t low = in.Take<std::uint8_t>() < 128 ? 0 : in.Take<std::int16_t>();
    TComPtr<IArrayNew> positions = RandomArray(in, type, nSel, 0);
    // The offset read above takes effect only if this bit is set; otherwise the positions stay a
    // plain array.
    if (in.Take<std::uint8_t>() & 1) {
        positions = CreateArrayGainOffset(positions.Get(), 1, static_cast<double>(low), false);
    }
    const TComPtr<TJXCustomData> selection = CreateCustomData(vtUndefined, 0);
    selection->SetArray(positions);
    selection->SetFlags(in.Take<std::uint8_t>() & 7);
    const TComPtr<TWorkerSelectionExtractor> extractor = NewWorker<TWorkerSelectionExtractor>();
    // Declared after the extractor pointer, so it is destroyed first, also on the early return
    // below when Process throws.
    const TFreeWorkerOnExit freeExtractor(extractor.Get());
    extractor->SetInvertSelection(in.Take<std::uint8_t>() & 1);
    // The order matters: the data block comes first and the selection second.
    const std::array<TComPtr<IJXData>, 2> inputs{TComPtr<IJXData>(block), selection};
    TComPtr<IJXData> result;
    try {
        extractor->Process(result, inputs);
    } catch (const EJXData &) {
        return;
    }
    const std::int32_t nData = block->GetArray() ? block->GetArray()->GetLength() : 0;
    // The expected length follows from the counts alone: with 100 elements and 30 positions it is
    // 30, or 70 when inverted. More positions than elements make the inverted count negative,
    // which the branch for empty extractions covers.
    const std::int32_t nOut = extractor->GetInvertSelection() ? nData - nSel : nSel;
    // This case must be tested before the empty one: an empty block with an empty selection gives
    // 0 == 0 and has to come back as the block itself, not as null. The comparison is by pointer,
    // so an equal copy fails.
    if (nOut == nData) {
        if (result.Get() != block) {
            Fail("a whole block was not passed on itself");
        }
    } else if (nOut <= 0) {
        if (result) {
            Fail("an empty extraction gave data");
        }
    } else if (!result || !result->GetArray() || result->GetArray()->GetLength() != nOut) {
        Fail("an extraction of another length");
    }
}

// Bit k of the field as it lies in an element of nSize bytes: 0 beyond the element.
bool FieldBit(const std::uint8_t *element, std::int32_t nSize, std::int32_t nBit)
{
    // Bits count from the lowest bit of the first byte, so bit 10 is bit 2 of byte 1. The range
    // test comes first and keeps the index from reading past the element.
    return nBit < nSize * 8 && ((element[nBit / 8] >> (nBit % 8)) & 1) != 0;
}

// Sends up to two blocks through the same extractor, with a new field description for each, and
// compares every raw output with a slow bit-by-bit reading of the field.
void RunValueExtractor(TReader &in)
{
    const TComPtr<TWorkerValueExtractor> extractor = NewWorker<TWorkerValueExtractor>();
    const TFreeWorkerOnExit freeExtractor(extractor.Get());
    // A byte of 0xFF ends the blocks early. Because of the short circuit, no byte is consumed for
    // this test once the block limit is reached.
    for (int block = 0; block < 2 && in.Take<std::uint8_t>() != 0xFF; ++block) {
        TFieldInfo info;
        // Offset and size are in bits. Offsets up to 319 and sizes up to 159 allow fields that
        // start behind a small element, straddle its end or exceed 64 bits.
        info.wOffset = in.Take<std::uint16_t>() % 320;
        info.wSize = in.Take<std::uint16_t>() % 160;
        info.DataType = static_cast<TJXVarType>(in.Take<std::uint8_t>() % JXVarTypeCount);
        // One byte value in eight forces a gain of exactly 0, which random numbers would seldom
        // hit.
        info.dGain = in.Take<std::uint8_t>() < 32 ? 0 : in.Number();
        info.dOffset = in.Number();
        if (in.Take<std::uint8_t>() & 1) {
            info.dMin = in.Number();
            info.dMax = in.Number();
        }
        info.Unit_ = u"V";
        extractor->SetFieldInfo(info);
        extractor->SetAddOutputContinuousFlag(in.Take<std::uint8_t>() & 1);
        const TComPtr<IJXData> input = RandomBlock(in);
        TComPtr<IJXData> result;
        try {
            extractor->Process(result, input.Get());
            extractor->GetEmptyResult();
        } catch (const EJXData &) {
            continue;
        } catch (const EMathError &) {
            // A gain or offset that the view of a narrow type cannot hold in single precision.
            continue;
        }
        const std::int32_t width = JXVarTypeSize(info.DataType);
        // The comparison gathers bits in a 64-bit integer, so wider output types and those from
        // vtIJXData upwards are only run, not compared.
        if (!result || width > 8 || info.DataType >= vtIJXData) {
            continue;
        }
        // The raw values against the field's bits, read one by one.
        const TComPtr<IArrayNew> source = input->GetArray();
        const TComPtr<IArrayNew> values = GetUnscaledData(result.Get())->GetArray();
        if (!values || values->GetLength() != source->GetLength()
            || values->GetElementType() != info.DataType) {
            Fail("field values of another length or type");
        }
        const std::int32_t n = source->GetLength();
        if (n == 0) {
            continue;
        }
        const std::int32_t size = source->GetElementSize();
        const TComPtr<IArrayNewAccessor> from = source->GetAccessor();
        const TComPtr<IArrayNewAccessor> to = values->GetAccessor();
        const auto *raw = static_cast<const std::uint8_t *>(from->GetDataPointer());
        const auto *out = static_cast<const std::uint8_t *>(to->GetDataPointer());
        // For 8-byte outputs the field must fit into 64 bits counted from the byte it starts in,
        // otherwise the expected value is 0. Offset 13 with size 60 gives 60 + 5 = 65 and is
        // beyond; offset 8 with size 64 gives exactly 64 and is compared in full.
        const bool beyondWord = width == 8 && info.wSize + info.wOffset % 8 > 64;
        // A field wider than the output keeps its low bits: 12 bits into a one-byte type compare
        // only 8. A narrower field expects zeros above it, with no sign extension, also for signed
        // types.
        const std::int32_t bits = std::min<std::int32_t>(info.wSize, width * 8);
        for (std::int32_t i = 0; i < n; ++i) {
            std::uint64_t expected = 0;
            for (std::int32_t k = 0; k < bits && !beyondWord; ++k) {
                if (FieldBit(raw + std::size_t(i) * std::size_t(size), size, info.wOffset + k)) {
                    expected |= std::uint64_t(1) << k;
                }
            }
            // Must start at zero because only width bytes are copied over it. Copying them to the
            // start of the integer makes them its low bytes on a little-endian host, which this
            // comparison relies on.
            std::uint64_t actual = 0;
            std::memcpy(&actual, out + std::size_t(i) * std::size_t(width), std::size_t(width));
            if (actual != expected) {
                Fail("a field value other than the field's bits");
            }
        }
    }
}

// Applies the settings once and then sends up to four blocks through the same histogram, so counts
// can build up across blocks whose type, flags and length change in between.
void RunHistogram(TReader &in)
{
    const TComPtr<TWorkerHistogram> histogram = NewWorker<TWorkerHistogram>();
    const TFreeWorkerOnExit freeHistogram(histogram.Get());
    const auto settings = in.Take<std::uint8_t>();
    histogram->SetAutoDataSize(settings & 1);
    histogram->SetAutoBinWidth(settings & 2);
    histogram->SetAutoRangeMin(settings & 4);
    histogram->SetAutoRangeMax(settings & 8);
    histogram->SetNormalize(settings & 16);
    // Mostly a size of up to 65535, otherwise any signed 32-bit number, so zero, negative and huge
    // sizes occur as well.
    histogram->SetDataSize(in.Take<std::uint8_t>() < 200 ? in.Take<std::uint16_t>()
                                                         : in.Take<std::int32_t>());
    histogram->SetBinWidth(in.Number());
    histogram->SetRangeMin(in.Number());
    histogram->SetRangeMax(in.Number());
    for (int block = 0; block < 4 && in.Take<std::uint8_t>() != 0xFF; ++block) {
        const TComPtr<IJXData> input = RandomBlock(in);
        TComPtr<IJXData> result;
        try {
            histogram->Process(result, input.Get());
        } catch (const EJXData &) {
            continue;
        }
        histogram->GetEmptyResult();
        if (!result) {
            continue;
        }
        const TComPtr<IArrayNew> counts = GetUnscaledData(result.Get())->GetArray();
        if (!counts || counts->GetLength() > TWorkerHistogram::MaxDataSize) {
            Fail("a count array beyond the largest window");
        }
        // The result may outlive the stream's counts (a stream that ended).
        if (counts->GetLength() > 0 && counts->GetElementType() != vtInt64) {
            std::int64_t sum = 0;
            const TComPtr<IArrayNewAccessor> access = counts->GetAccessor();
            const void *p = access->GetDataPointer();
            for (std::int32_t i = 0; i < counts->GetLength(); ++i) {
                switch (counts->GetElementType()) {
                case vtUInt8:
                    sum += static_cast<const std::uint8_t *>(p)[i];
                    break;
                case vtUInt16:
                    sum += static_cast<const std::uint16_t *>(p)[i];
                    break;
                case vtUInt32:
                    sum += static_cast<const std::uint32_t *>(p)[i];
                    break;
                default:
                    Fail("counts of another type");
                }
            }
            // Four blocks of at most 699 elements can give 2796 counts, just under this limit of
            // 2800. It has to follow if the number of blocks here or the largest length in
            // RandomBlock changes.
            if (sum > 4 * 700) {
                Fail("more counted values than seen");
            }
        }
    }
}

// Sets up 0 to 7 output parameters, perhaps removes some, and then sends up to three blocks of CAN
// frames through the chain. No result is inspected; crashes, sanitizer reports and unexpected
// exceptions are the findings.
void RunJ1939Chain(TReader &in)
{
    const TComPtr<TWorkerJ1939Ex> chain = NewWorker<TWorkerJ1939Ex>();
    const TFreeWorkerOnExit freeChain(chain.Get());
    const std::int32_t parameters = in.Take<std::uint8_t>() % 8;
    for (std::int32_t i = 0; i < parameters; ++i) {
        // A quarter of the parameters get any 18-bit PGN, the rest one of 0xF000 to 0xF003, so
        // that several parameters often share a PGN.
        const std::uint32_t pgn = in.Take<std::uint8_t>() % 4 == 0
                                      ? in.Take<std::uint32_t>() & 0x3FFFF
                                      : 0xF000 + in.Take<std::uint8_t>() % 4;
        // Start bits up to 79 and lengths up to 64 let a field begin or end behind the 64 data
        // bits of a classic CAN frame.
        const auto startBit = static_cast<std::uint16_t>(in.Take<std::uint8_t>() % 80);
        const auto bits = static_cast<std::uint16_t>(1 + in.Take<std::uint8_t>() % 64);
        const double gain = in.Number();
        const double offset = in.Number();
        const double min = in.Number();
        const double max = in.Number();
        const TFieldInfo info = J1939FieldInfo(startBit, bits, gain, offset, min, max, u"");
        chain->AddOutputValue(pgn, in.Take<std::uint8_t>() % 8, info);
    }
    if (in.Take<std::uint8_t>() & 1) {
        // The pair may never have been added, so removing an unknown parameter is exercised too.
        chain->RemoveOutputValue(0xF000, in.Take<std::uint8_t>() % 8);
    }
    // Read after the removal, because Process gets one slot for each parameter that is left.
    const auto outputs = static_cast<std::size_t>(chain->GetOutputValueCount());
    for (int block = 0; block < 3 && in.Take<std::uint8_t>() != 0xFF; ++block) {
        const std::int32_t n = in.Take<std::uint8_t>() % 64;
        std::vector<TCANMessage> frames(static_cast<std::size_t>(n));
        for (TCANMessage &frame : frames) {
            in.Fill(&frame, sizeof(frame));
            if (in.Take<std::uint8_t>() & 1) {
                // Clears bits 8 to 15 and sets bits 20 to 23 of the identifier: 0x18A51234 becomes
                // 0x18F50034, whose bits 8 to 25, the place of the PGN, read 0xF500. This raises
                // the chance that a frame hits a parameter with PGN 0xF000.
                frame.dwID = (frame.dwID & 0xFFFF00FF) | 0x00F00000;
            }
        }
        const TComPtr<IArrayNew> array = TJXArray::CreateEx(
            vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>), n, 0);
        if (n > 0) {
            const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
            std::memcpy(
                accessor->GetDataPointer(), frames.data(), frames.size() * sizeof(TCANMessage));
        }
        const TComPtr<TJXCustomData> input = CreateCustomData(vtUndefined, 0);
        input->SetArray(array);
        input->SetFlags(in.Take<std::uint8_t>() & 7);
        std::vector<TComPtr<IJXData>> results(outputs);
        std::vector<PIJXData> slots;
        for (TComPtr<IJXData> &result : results) {
            // The slots point into the results vector, which must therefore not grow after this
            // loop.
            slots.push_back(&result);
        }
        try {
            chain->Process(input.Get(), slots);
            for (std::size_t i = 0; i < outputs; ++i) {
                chain->GetEmptyResult(static_cast<std::int32_t>(i));
            }
        } catch (const EJXData &) {
        } catch (const EMathError &) {
            // A parameter scaling that single precision cannot hold.
        }
    }
}

} // namespace
} // namespace kelvara

// The first byte picks one of four targets, so each input exercises a single group of classes.
// Remainder 0 falls through to the filters, the selector, the data filter and the selection
// extractor below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    TReader in(data, size);
    switch (in.Take<std::uint8_t>() % 4) {
    case 1:
        RunValueExtractor(in);
        return 0;
    case 2:
        RunHistogram(in);
        return 0;
    case 3:
        RunJ1939Chain(in);
        return 0;
    default:
        break;
    }
    const auto settings = in.Take<std::uint8_t>();
    const TComPtr<TElementFilterCANIDE> canFilter(new TElementFilterCANIDE);
    canFilter->SetIDE(settings & 1);
    canFilter->SetInvert(settings & 2);
    canFilter->SetFullCheck(settings & 4);
    const TComPtr<TElementFilterInRange> rangeFilter(new TElementFilterInRange);
    rangeFilter->SetInvert(settings & 8);
    // With four selection types the remainder takes exactly bits 4 and 5. Settings of 0x50 give 5
    // % 4 = 1, so vtUInt16, while bit 6 separately picks the CAN filter for the workers. A fifth
    // type would mix bit 6 into this choice.
    const TJXVarType selectionType = SelectionTypes[(settings >> 4) % std::size(SelectionTypes)];

    const TComPtr<TWorkerSelector> selector = NewWorker<TWorkerSelector>();
    const TFreeWorkerOnExit freeSelector(selector.Get());
    const TComPtr<TWorkerDataFilter> dataFilter = NewWorker<TWorkerDataFilter>();
    const TFreeWorkerOnExit freeDataFilter(dataFilter.Get());
    // The output number runs from 0 to 3 although at most two outputs are requested below, so the
    // inversion may be set for an output nobody asks for.
    dataFilter->SetInvertOutputs(in.Take<std::uint8_t>() % 4, true);

    // Filters and workers live across all blocks, so whatever they keep from one block meets a
    // next one of another type, length or base.
    for (int block = 0; block < 3 && in.Take<std::uint8_t>() != 0xFF; ++block) {
        const TComPtr<IJXData> input = RandomBlock(in);
        RunFilter(*canFilter, input.Get(), selectionType);
        RunFilter(*rangeFilter, input.Get(), selectionType);

        // The cast gives both branches a common type. The filters stay owned by the pointers
        // above, which outlive this loop.
        IElementFilter *filter = (settings & 0x40) ? static_cast<IElementFilter *>(canFilter.Get())
                                                   : rangeFilter.Get();
        selector->SetElementFilter(TComPtr<IElementFilter>(filter));
        dataFilter->SetElementFilter(TComPtr<IElementFilter>(filter));
        const std::size_t outputs = 1 + in.Take<std::uint8_t>() % 2;
        std::array<TComPtr<IJXData>, 2> results;
        const std::array<PIJXData, 2> slots{&results[0], &results[1]};
        const std::span<const PIJXData> wanted(slots.data(), outputs);
        const TComPtr<IArrayNew> raw = GetUnscaledData(input.Get())->GetArray();
        const std::int32_t n = raw ? raw->GetLength() : 0;
        try {
            selector->Process(input.Get(), wanted);
            for (std::size_t i = 0; i < outputs; ++i) {
                TComPtr<IJXData> plain = results[i];
                double gain = 1;
                double offset = 0;
                // CheckSelection needs the bare integers, so the scaling around the data comes off
                // first and then a gain/offset view of the array itself. The work is done on a
                // copy of the pointer, which leaves the results as the selector made them.
                UnwrapScaling(plain, gain, offset);
                TComPtr<IArrayNew> positions = plain->GetArray();
                TComPtr<IArrayNewGainOffset> view;
                if (Supports<IArrayNewGainOffset>(positions.Get(), view)) {
                    positions = view->GetSource();
                }
                CheckSelection(positions.Get(), n);
            }
        } catch (const EJXData &) {
        }
        try {
            // Uses the same slots, which may still hold the selector's results, so the data filter
            // also runs with outputs that are not empty. Its results are not checked.
            dataFilter->Process(input.Get(), wanted);
        } catch (const EJXData &) {
        }
        // Runs last and takes its own bytes from the input, so the next block begins behind them.
        RunExtractor(in, input.Get());
    }
    return 0;
}
