/*
 * Decodes a clock and a data line into message records in three steps: the synchronous decoder
 * samples the bits at the clock edge the mode asks for, a second worker groups them into words,
 * and each word is paired with the word size in a TSPIMessage. State between calls lives in the
 * two inner workers, so a reset has to reach both. A call that yields no word leaves the output
 * slot as it was.
 */
#include "protocols/decoders/TWorkerSPI.h"

#include "common/FieldReplace.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerSynchronousDataDecoder.h"

namespace kelvara {
namespace {

// W must match the array's real element type, since it sets the stride of the read. Words 0x41 and
// 0x42 at size 8 become {0x41, 8} and {0x42, 8}.
template <class W>
void ToMessages(const void *words, std::int32_t count, std::uint8_t size, TSPIMessage *messages)
{
    const auto *values = static_cast<const W *>(words);
    for (std::int32_t i = 0; i < count; ++i) {
        messages[i] = {values[i], size};
    }
}

} // namespace

constexpr TPublishedProperty WorkerSPIProperties[] = {
    PublishedProperty<&TWorkerSPI::GetMode, &TWorkerSPI::SetMode>("Mode", TypeInfoByte),
};
constinit const TPublishedClass TWorkerSPI::Published{&TJXDataWorkerMISO::Published, WorkerSPIProperties, {}};

TWorkerSPI::TWorkerSPI()
    : FWorkerSynchronousDataDecoder(NewWorker<TWorkerSynchronousDataDecoder>())
    , FWorkerBitsToWord(NewWorker<TWorkerBitsToWord>())
{
    const TOnPropertyChanged announce(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
    FWorkerSynchronousDataDecoder->FOnPropertyChanged = announce;
    FWorkerBitsToWord->FOnPropertyChanged = announce;
    SetMode(0);
}

TWorkerSPI::~TWorkerSPI()
{
    // The handlers go before the workers are freed, so that neither can announce into this object
    // while it is being destroyed.
    FWorkerSynchronousDataDecoder->FOnPropertyChanged = {};
    FWorkerBitsToWord->FOnPropertyChanged = {};
    FWorkerBitsToWord->Free();
    FWorkerSynchronousDataDecoder->Free();
}

void TWorkerSPI::SetMode(std::uint8_t value)
{
    // A value above 3 is dropped without an error or an announcement.
    if (value > 3 || !Replace(FMode, value)) {
        return;
    }
    // Modes 0 and 3 sample on the rising edge, 1 and 2 on the falling one. Going from 0 to 3 thus
    // asks for the same edge again, yet is still announced as a new mode.
    FWorkerSynchronousDataDecoder->SetClockEdge(value == 1 || value == 2 ? TEdgesToBooleanClockEdge::ceFalling
                                                                         : TEdgesToBooleanClockEdge::ceRising);
    PropertyChanged("Mode");
}

void TWorkerSPI::InvalidateCache()
{
    TJXDataWorkerMISO::InvalidateCache();
    FWorkerSynchronousDataDecoder->InvalidateCache();
    FWorkerBitsToWord->InvalidateCache();
}

TComPtr<IJXData> TWorkerSPI::GetEmptyResult()
{
    TComPtr<TJXCustomData> sections = CreateCustomData(vtUndefined, 0);
    sections->SetArray(TJXArraySection32::Create(0, 0));
    sections->SetFlags(0);
    TComPtr<TJXCustomData> result = CreateCustomData(vtUndefined, 0);
    result->SetArray(TJXArraySPIMessage::Create(0, 0));
    result->SetBase(sections);
    return result;
}

void TWorkerSPI::DoWork()
{
    const std::array<TComPtr<IJXData>, 2> lines{GetInput(0), FInputCount == 2 ? GetInput(1) : nullptr};
    TComPtr<IJXData> bits;
    const std::array<PIJXData, 1> slots{&bits};
    FWorkerSynchronousDataDecoder->Process(lines, slots);
    if (FInputCount < 2) {
        // A lone line is never decoded: what the decoder would keep of it for the other line
        // must not pile up while a stream runs.
        FWorkerSynchronousDataDecoder->InvalidateCache();
    }
    TComPtr<IJXData> words;
    FWorkerBitsToWord->Process(words, bits.Get());
    const TComPtr<IArrayNew> wordArray = words ? words->GetArray() : nullptr;
    if (!wordArray || wordArray->GetLength() == 0) {
        return;
    }
    const std::int32_t count = wordArray->GetLength();
    const auto size = static_cast<std::uint8_t>(FWorkerBitsToWord->GetWordSize());
    // The words' low bound is kept, so a message has the same index as the word it came from.
    const TComPtr<IArrayNew> messages = TJXArraySPIMessage::Create(count, wordArray->GetLow());
    {
        const TComPtr<IArrayNewAccessor> source = wordArray->GetAccessor();
        const TComPtr<IArrayNewAccessor> target = messages->GetAccessor();
        auto *records = static_cast<TSPIMessage *>(target->GetDataPointer());
        switch (wordArray->GetElementType()) {
        case vtUInt8:
            ToMessages<std::uint8_t>(source->GetDataPointer(), count, size, records);
            break;
        case vtUInt16:
            ToMessages<std::uint16_t>(source->GetDataPointer(), count, size, records);
            break;
        // Whatever is neither vtUInt8 nor vtUInt16 is read as 32-bit elements.
        default:
            ToMessages<std::uint32_t>(source->GetDataPointer(), count, size, records);
            break;
        }
    }
    const TComPtr<IJXDataFactory> factory = CreateDataFactory(words.Get());
    factory->SetArray(messages);
    // The array now holds records instead of plain numbers, so the numeric and ranged marks are
    // turned off.
    factory->SetNumeric(false);
    factory->SetRanged(false);
    if (const PIJXData slot = GetOutput(0)) {
        *slot = factory->Build();
    }
}

} // namespace kelvara
