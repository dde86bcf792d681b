#include "protocols/decoders/TWorkerCANDecoder.h"

#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/TWorkerDecodeBitsCAN.h"
#include "protocols/decoders/TWorkerDestuffBits.h"
#include "protocols/decoders/TWorkerDetectLevels.h"
#include "protocols/decoders/TWorkerSectionToBits.h"
#include "protocols/decoders/TWorkerSplitSections.h"

#include <cmath>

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
    FWorkerDetectLevels->SetActiveLevel(0.7);
    FWorkerDetectLevels->SetInactiveLevel(0.7);
    FWorkerDetectLevels->FOnPropertyChanged =
        TOnPropertyChanged(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
    FWorkerSplitSections = NewWorker<TWorkerSplitSections>();
    FWorkerSectionToBits = NewWorker<TWorkerSectionToBitsReSync>();
    FWorkerSectionToBits->SetInvert(true);
    FWorkerDestuffBits = NewWorker<TWorkerDestuffBits>();
    FWorkerDestuffBits->SetMaxConsecutiveBitCount(5);
    FWorkerDestuffBits->SetStrict(false);
    FWorkerDecodeBitsCAN = NewWorker<TWorkerDecodeBitsCAN>();
    SetBitRate(250000);
}

TWorkerCANDecoder::~TWorkerCANDecoder()
{
    FWorkerDetectLevels->FOnPropertyChanged = {};
    FWorkerDetectLevels->Free();
    FWorkerSplitSections->Free();
    FWorkerSectionToBits->Free();
    FWorkerDestuffBits->Free();
    FWorkerDecodeBitsCAN->Free();
}

void TWorkerCANDecoder::SetBitRate(double value)
{
    if (!(value >= 0.001) || value == FBitRate) {
        return;
    }
    FBitRate = value;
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

void TWorkerCANDecoder::DoWork()
{
    TComPtr<IJXData> sections;
    TComPtr<IJXData> groups;
    TComPtr<IJXData> bits;
    TComPtr<IJXData> destuffed;
    TComPtr<IJXData> data;
    FWorkerDetectLevels->Process(sections, GetInput(0).Get());
    FWorkerSplitSections->Process(groups, sections.Get());
    FWorkerSectionToBits->Process(bits, groups.Get());
    FWorkerDestuffBits->Process(destuffed, bits.Get());
    FWorkerDecodeBitsCAN->Process(data, destuffed.Get());
    // The frame groups are slices of the section array: they go first, so that the array
    // need not hand its storage over to each of them when it goes.
    destuffed = nullptr;
    bits = nullptr;
    groups = nullptr;
    sections = nullptr;
    if (data && !data->GetBase() && data->GetArray() && data->GetArray()->GetLength() == 0) {
        // A block without a complete frame: no records, over no frame sections, so that
        // every result is frame data of the same kind.
        const TComPtr<IJXDataFactory> factory = CreateDataFactory(data.Get());
        factory->SetBase(CreateCustomData(vtSection32, 0));
        data = factory->Build();
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = data;
    }
}

} // namespace kelvara
