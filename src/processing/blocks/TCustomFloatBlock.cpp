#include "processing/blocks/TCustomFloatBlock.h"

#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/Exception.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "common/SampleRoutines.h"

#include <algorithm>

namespace kelvara {

namespace {

// Every flag but "stream continues": what a newly connected input is taken to report.
constexpr std::uint32_t ConnectFlags = 0xBFFFFFFFU;

} // namespace

TCustomFloatBlock::TOutputChangeHold::TOutputChangeHold(TCustomFloatBlock &block)
    : FOutput(block.Output())
{
    if (FOutput != nullptr) {
        FKeep = TComPtr<IInterface>(FOutput->Self());
        FOutput->HoldChanges(false);
    }
}

TCustomFloatBlock::TOutputChangeHold::~TOutputChangeHold()
{
    if (FOutput != nullptr) {
        FOutput->ReleaseChanges();
    }
}

TCustomFloatBlock::TCustomFloatBlock(IInterface *controller)
    : TCustomMIMO(controller)
{
    FSupportedDataTypesSI = dtFloat64;
}

TCustomFloatBlock::~TCustomFloatBlock() = default;

void TCustomFloatBlock::CreateSubObjects()
{
    TCustomMIMO::CreateSubObjects();
    FOutput = AddOutput(dtFloat64, nullptr, -1);
    FOutput->SetOutputRangeSnapToStd(FSnapRangeToStd);
    auto &items = FOutput->InterfaceItems();
    items.SetVisible({"OutputRange", "OutputRangeFixed", "OutputRangeSnapToStd"}, true);
    items.SetVisible("UnitUI", FShowUnitItem);
}

TCustomOutput *TCustomFloatBlock::Output() const noexcept
{
    return FOutput;
}

std::int64_t TCustomFloatBlock::GetOutputDataSize(TObject * /*sender*/)
{
    return static_cast<std::int64_t>(FData.size());
}

bool TCustomFloatBlock::SetOutputDataSize(TObject * /*sender*/, std::int64_t nDataSize)
{
    if (ResizeData(nDataSize)) {
        if (FOutput != nullptr) {
            FOutput->Changed(ChangeDataSize);
        }
        Changed(ChangeDataSize);
    }
    return true;
}

void *TCustomFloatBlock::GetOutputDataPointer(TObject * /*sender*/)
{
    return FData.empty() ? nullptr : FData.data();
}

bool TCustomFloatBlock::ResizeData(std::int64_t length)
{
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(length, 0));
    if (wanted == FData.size()) {
        return false;
    }
    FData.resize(wanted, 0.0);
    return true;
}

void TCustomFloatBlock::ZeroData() noexcept
{
    std::fill(FData.begin(), FData.end(), 0.0);
}

std::span<const double> TCustomFloatBlock::InputSamples(ISource *aSource) const
{
    if (aSource == nullptr || aSource->GetDataTypeSI() != dtFloat64) {
        return {};
    }
    const auto *samples = static_cast<const double *>(aSource->GetDataPointer());
    const std::int64_t size = aSource->GetDataSize();
    if (samples == nullptr || size <= 0) {
        return {};
    }
    const auto n = std::min(FData.size(), static_cast<std::size_t>(size));
    return {samples, n};
}

void TCustomFloatBlock::SourceConnected()
{
    const std::int32_t count = GetSourceCount();
    if (count > 0) {
        const TComPtr<ISource> input = GetSource(count - 1);
        if (FTakeInputDomain && count == 1 && FOutput != nullptr) {
            FOutput->SetDomain(input->GetDomain());
        }
        PretendInputChanges(ConnectFlags, input.Get());
    }
    TCustomMIMO::SourceConnected();
}

void TCustomFloatBlock::SourceChangedEvent(TObject *sender,
                                           IInterface *aSource,
                                           std::uint32_t dwChanges)
{
    try {
        TCustomMIMO::SourceChangedEvent(sender, aSource, dwChanges);
    } catch (const EMathError &) {
        // A floating-point fault ends this block's handling only (held changes released).
    }
}

void TCustomFloatBlock::PretendInputChanges(std::uint32_t changes, ISource *source)
{
    TComPtr<ISource> input(source);
    if (!input) {
        input = GetSource(0);
    }
    if (!input) {
        return;
    }
    try {
        EventSink().PretendChanges(input.Get(), changes);
    } catch (const EMathError &) {
        // As for a reported change: the fault ends the recomputation only.
    }
}

} // namespace kelvara
