/*
 * Turns a sampled bus signal into CAN message records by chaining five workers, with a shortcut
 * that does the work of the last three on plain buffers. DoWork runs level detection and then the
 * splitter, which can call back into DecodeGroups while its Process is still running. That call
 * leaves its result in FFramesResult; if nothing is left there, DoWork sends the splitter's output
 * through sampler, destuffer and frame decoder instead. The shortcut reads its settings from those
 * same stages, so both routes follow one configuration.
 */
#include "protocols/decoders/TWorkerCANDecoder.h"

#include "common/FieldReplace.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/TWorkerDecodeBitsCAN.h"
#include "protocols/decoders/TWorkerDestuffBits.h"
#include "protocols/decoders/TWorkerDetectLevels.h"
#include "protocols/decoders/TWorkerSectionToBits.h"
#include "protocols/decoders/TWorkerSplitSections.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXSectionData.h"
#include "protocols/decoders/SectionRecords.h"
#include "platform/com/IRecordInfo.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvara {

constexpr TPublishedProperty WorkerCANDecoderProperties[] = {
    PublishedProperty<&TWorkerCANDecoder::GetBitRate, &TWorkerCANDecoder::SetBitRate>("BitRate",
                                                                                      TypeInfoDouble),
    PublishedProperty<&TWorkerCANDecoder::GetHighLevel, &TWorkerCANDecoder::SetHighLevel>(
        "HighLevel", TypeInfoDouble),
    PublishedProperty<&TWorkerCANDecoder::GetLowLevel, &TWorkerCANDecoder::SetLowLevel>(
        "LowLevel", TypeInfoDouble),
};
constinit const TPublishedClass TWorkerCANDecoder::Published{
    &TJXDataWorkerSISO::Published, WorkerCANDecoderProperties, {}};

TWorkerCANDecoder::TWorkerCANDecoder()
    : FWorkerDetectLevels(NewWorker<TWorkerDetectLevels>())
{
    // Both thresholds start equal, so there is no hysteresis band until one of them is changed.
    // They are set before the hook below is attached, so these defaults are not announced.
    FWorkerDetectLevels->SetActiveLevel(0.7);
    FWorkerDetectLevels->SetInactiveLevel(0.7);
    FWorkerDetectLevels->FOnPropertyChanged =
        TOnPropertyChanged(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
    FWorkerSplitSections = NewWorker<TWorkerSplitSections>();
    FWorkerSectionToBits = NewWorker<TWorkerSectionToBitsReSync>();
    // The dominant level, which is high in this signal, stands for a logical 0 in CAN, so the
    // sampled levels are inverted.
    FWorkerSectionToBits->SetInvert(true);
    FWorkerDestuffBits = NewWorker<TWorkerDestuffBits>();
    // A CAN sender inserts an opposite bit after five equal ones; the limit has to match that, or
    // payload bits would be removed.
    FWorkerDestuffBits->SetMaxConsecutiveBitCount(5);
    FWorkerDestuffBits->SetStrict(false);
    FWorkerDecodeBitsCAN = NewWorker<TWorkerDecodeBitsCAN>();
    FWorkerSplitSections->FOnGroups = [this](const TSectionGroups &groups) { return DecodeGroups(groups); };
    // Goes through the setter so that the splitter and the sampler get their times too, which is
    // why it follows their creation. FBitRate is still 0 and so differs: 250000 gives a gap of 32
    // µs and a bit of 4 µs.
    SetBitRate(250000);
}

TWorkerCANDecoder::~TWorkerCANDecoder()
{
    // Both callbacks hold a pointer to this object, so they are cut before the stages are
    // released; a late call would otherwise reach a destroyed decoder.
    FWorkerSplitSections->FOnGroups = nullptr;
    FWorkerDetectLevels->FOnPropertyChanged = {};
    FWorkerDetectLevels->Free();
    FWorkerSplitSections->Free();
    FWorkerSectionToBits->Free();
    FWorkerDestuffBits->Free();
    FWorkerDecodeBitsCAN->Free();
}

void TWorkerCANDecoder::SetBitRate(double value)
{
    // Written as a negated comparison because NaN compares false with everything and is turned
    // away along with values that are too small.
    if (!(value >= 0.001) || !Replace(FBitRate, value)) {
        return;
    }
    // Stuffing keeps equal runs to five bits in the stuffed part of a frame, so a gap of eight bit
    // times does not occur there. At 500000 this is 16 µs, with 2 µs per bit.
    FWorkerSplitSections->SetMinDistance(8 / value);
    FWorkerSectionToBits->SetBitDuration(1 / value);
    PropertyChanged("BitRate");
}

double TWorkerCANDecoder::GetHighLevel() const noexcept
{
    return FWorkerDetectLevels->GetActiveLevel();
}

double TWorkerCANDecoder::GetLowLevel() const noexcept
{
    return FWorkerDetectLevels->GetInactiveLevel();
}

// The level is kept in the detector alone; its announcement comes back through DoPropertyChanged
// and is renamed there.
void TWorkerCANDecoder::SetHighLevel(double value)
{
    FWorkerDetectLevels->SetActiveLevel(value);
}

void TWorkerCANDecoder::SetLowLevel(double value)
{
    FWorkerDetectLevels->SetInactiveLevel(value);
}

void TWorkerCANDecoder::DoPropertyChanged(TObject *, std::string_view sName)
{
    if (sName == "ActiveLevel") {
        PropertyChanged("HighLevel");
    } else if (sName == "InactiveLevel") {
        PropertyChanged("LowLevel");
    }
}

TComPtr<IJXData> TWorkerCANDecoder::GetEmptyResult()
{
    return FWorkerDecodeBitsCAN->GetEmptyResult();
}

// Runs inside the splitter's Process call. All frames are checked first, then decoded, then
// packed; a false return comes before FFramesResult is touched, so DoWork can still take the
// stages. At least one group is required, since the first is read unconditionally.
bool TWorkerCANDecoder::DecodeGroups(const TSectionGroups &groups)
{
    // The sampler's bit duration in samples and its frame bounds, as it checks them per frame;
    // frame sections of both widths in one block are left to the stages as well.
    const TWorkerSectionToBitsReSync &sampler = *FWorkerSectionToBits;
    // Converts seconds to samples: a 4 µs bit at a step of 1 µs is 4 samples. A step of zero gives
    // infinity and a negative one a negative duration, and both are refused below.
    const double dur = sampler.GetBitDuration() / groups.dDelta;
    if (!(dur > 0) || !std::isfinite(dur)) {
        return false;
    }
    // Tells whether a frame's bounds fit a TSection32.
    const auto fits32 = [](const TSectionGroup &g) {
        return g.nFirst >= std::numeric_limits<std::int32_t>::min() && g.nLast <= std::numeric_limits<std::int32_t>::max();
    };
    // The room the sampler makes for a frame's bits; -1 where it samples none.
    const auto roomOf = [dur](const TSectionGroup &g) -> std::int64_t {
        // The bounds become doubles before they are subtracted, so that distant 64-bit positions
        // cannot overflow. The limit is tested before rounding, which keeps the conversion to an
        // integer in range.
        const double span = (static_cast<double>(g.nLast) - static_cast<double>(g.nFirst)) / dur;
        if (!(std::fabs(span) < static_cast<double>(TCustomWorkerSectionToBits::MaxBits))) {
            return -1;
        }
        // One extra place per section allows for re-synchronisation, and nTo is inclusive. A frame
        // from 0 to 400 at 4 samples per bit with 12 sections gets 100 + 12 + 1 = 113 places.
        const std::int64_t length = Round(span) + static_cast<std::int64_t>(g.nTo - g.nFrom + 1) + 1;
        return length > TCustomWorkerSectionToBits::MaxBits ? -1 : length;
    };
    // The first frame sets the width for the block; a frame of the other width makes the loop
    // below give up.
    const bool b32 = fits32(groups.Groups.front());
    std::size_t room = 0;
    for (const TSectionGroup &g : groups.Groups) {
        const std::int64_t length = roomOf(g);
        if (fits32(g) != b32 || length < 0) {
            return false;
        }
        room = std::max(room, static_cast<std::size_t>(length));
    }

    // Each frame sampled on a grid started afresh at its begin, destuffed and decoded.
    if (FBits.size() < room) {
        // Both buffers grow together and do not shrink here, so later blocks with shorter frames
        // need no new memory.
        FBits.resize(room);
        FDestuffed.resize(room);
    }
    // Sized to exactly one message per frame, because the copy into the record array below takes
    // its byte count from this size.
    FMessages.resize(groups.Groups.size());
    const std::int32_t maxRun = FWorkerDestuffBits->GetMaxConsecutiveBitCount();
    const bool bStrict = FWorkerDestuffBits->GetStrict();
    for (std::size_t k = 0; k < groups.Groups.size(); ++k) {
        const TSectionGroup &g = groups.Groups[k];
        const std::int64_t length = roomOf(g);
        // Position and offset are made anew for each frame, so no phase carries over from the one
        // before. A sample position of 0.5 at 4 samples per bit starts at 2.
        double position = sampler.GetSamplePosition() * dur;
        std::int64_t offset = g.nFirst;
        const std::int64_t sampled = TWorkerSectionToBitsReSync::SampleFrame(groups.Sections.subspan(g.nFrom, g.nTo - g.nFrom + 1),
                                                                             g.nLast,
                                                                             dur,
                                                                             sampler.GetSamplePosition(),
                                                                             sampler.GetInvert(),
                                                                             position,
                                                                             offset,
                                                                             {FBits.data(), static_cast<std::size_t>(length)});
        // A negative count becomes 0 and a larger one is cut to the room, so the spans below stay
        // within the buffers.
        const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(sampled, 0, length));
        // Destuffing only takes bits away, so an output as long as the input is enough.
        const std::size_t kept = TWorkerDestuffBits::Destuff({FBits.data(), n}, {FDestuffed.data(), n}, maxRun, bStrict);
        FMessages[k] = TWorkerDecodeBitsCAN::DecodeFrame({FDestuffed.data(), kept});
    }

    // The first frame's result as the stages make it: one record over its frame section.
    const TComPtr<IJXData> base = groups.Joined->GetBase();
    const TSectionGroup &front = groups.Groups.front();
    const TComPtr<IJXData> firstBase = SubDataSection(base.Get(), front.nFirst, front.nLast);
    const TComPtr<IArrayNew> firstRecord = CreateCanMessageArray(1, 0);
    {
        const TComPtr<IArrayNewAccessor> access = firstRecord->GetAccessor();
        // Copies the first message only; this single record serves as the pattern for the packed
        // result.
        std::memcpy(access->GetDataPointer(), FMessages.data(), sizeof(TCANMessage));
    }
    TComPtr<TJXCustomData> frame = CreateCustomData(vtUndefined, 0);
    // The pattern is built without the continuation flag; a packed result gets the block's own
    // flags further down.
    frame->SetFlags(groups.nGroupFlags & ~DataFlagContinues);
    frame->SetTimeStamp(groups.Joined->GetTimeStamp());
    frame->SetBase(firstBase);
    const TComPtr<IJXDataFactory> frameFactory = CreateDataFactory(frame.Get());
    frameFactory->SetArray(firstRecord);
    const TComPtr<IJXData> first = BuildFrameResult(*frameFactory, false);
    const std::int64_t low = groups.nLow;
    const auto count = static_cast<std::int32_t>(groups.Groups.size());
    // A lone frame numbered 0 is already the finished result. A lone frame with number 5 still has
    // to be packed, since its number lies in the array's lower bound.
    if (count == 1 && low == 0) {
        FFramesResult = first;
        return true;
    }

    // The frames packed as the nested results are: the records in one array numbered from the
    // block's first frame, over one section per frame.
    const TCreateAsOptions packing{caoMakeExplicit, caoRemoveGainOffset};
    const TComPtr<IJXDataFactory> factory = CreateDataFactory(first.Get());
    factory->SetFlags(groups.nFlags);
    // The base copied from the pattern covers one frame only, so it is dropped until the sections
    // of all frames are ready.
    factory->SetBase(nullptr);
    // Three frames with a lower bound of 7 are numbered 7, 8 and 9; the section array below uses
    // the same count and bound so that records and sections pair up.
    const TComPtr<IArrayNew> records = TJXArray::CreateAs(firstRecord.Get(), count, low, packing);
    {
        const TComPtr<IArrayNewAccessor> access = records->GetAccessor();
        std::memcpy(access->GetDataPointer(), FMessages.data(), FMessages.size() * sizeof(TCANMessage));
    }
    factory->SetArray(records);
    const TComPtr<IArrayNew> firstSection = firstBase->GetArray();
    const TComPtr<IArrayNew> sections =
        firstSection->GetRecordInfo() ? TJXArray::CreateAs(firstSection.Get(), count, low, packing)
                                      : TJXArray::Create(firstSection->GetElementType(), count, low);
    {
        const TComPtr<IArrayNewAccessor> access = sections->GetAccessor();
        for (std::size_t k = 0; k < groups.Groups.size(); ++k) {
            const TSectionGroup &g = groups.Groups[k];
            // The width check above holds for every group, so narrowing loses nothing. The type
            // written here must match the element type of the section array, which comes from the
            // first frame.
            if (b32) {
                static_cast<TSection32 *>(access->GetDataPointer())[k] =
                    TSection32{static_cast<std::int32_t>(g.nFirst), static_cast<std::int32_t>(g.nLast)};
            } else {
                static_cast<TSection64 *>(access->GetDataPointer())[k] = TSection64{g.nFirst, g.nLast};
            }
        }
    }
    const TComPtr<IJXDataFactory> baseFactory = CreateDataFactory(firstBase.Get());
    baseFactory->SetBase(firstBase->GetBase());
    baseFactory->SetArray(sections);
    factory->SetBase(baseFactory->Build());
    FFramesResult = factory->Build();
    return true;
}

void TWorkerCANDecoder::DoWork()
{
    TComPtr<IJXData> sections;
    TComPtr<IJXData> groups;
    TComPtr<IJXData> bits;
    TComPtr<IJXData> destuffed;
    TComPtr<IJXData> data;
    FWorkerDetectLevels->Process(sections, GetInput(0).Get());
    // Complete frames over a time axis come back through DecodeGroups; what the splitter
    // hands on goes through the stages.
    FFramesResult = nullptr;
    // FOnGroups may fire during this call, so FFramesResult has to be empty before it and is read
    // only afterwards.
    FWorkerSplitSections->Process(groups, sections.Get());
    data = std::move(FFramesResult);
    // The member serves just for the hand-over; the decoder holds no reference to a block's result
    // after this.
    FFramesResult = nullptr;
    if (!data) {
        // Reached when DecodeGroups refused the frames or was not called for this block.
        FWorkerSectionToBits->Process(bits, groups.Get());
        FWorkerDestuffBits->Process(destuffed, bits.Get());
        FWorkerDecodeBitsCAN->Process(data, destuffed.Get());
    }
    // The frame groups are slices of the section array: they go first, so that the array
    // need not hand its storage over to each of them when it goes.
    destuffed = nullptr;
    bits = nullptr;
    groups = nullptr;
    sections = nullptr;
    // A null result is left as it is; only an empty array without a base gets the empty section
    // base.
    if (data && !data->GetBase() && data->GetArray() && data->GetArray()->GetLength() == 0) {
        // A block without a complete frame: no records, over no frame sections, so that
        // every result is frame data of the same kind.
        const TComPtr<IJXDataFactory> factory = CreateDataFactory(data.Get());
        factory->SetBase(CreateCustomData(vtSection32, 0));
        data = factory->Build();
    }
    // The slot is written even when there is no result, so that the data of an earlier block does
    // not remain in the output.
    if (const PIJXData slot = GetOutput(0)) {
        *slot = data;
    }
}

} // namespace kelvara
