/*
 * A signal block around a clipping worker that owns the two bounds; the block keeps no copy and
 * reads them back from the worker. The single setters, the published Limits range and loading from
 * a chunk all pass through SetClipBounds, which checks the pair, stores it and announces the
 * change. The bounds are saved as two raw doubles, minimum first.
 */
#include "processing/workers/TIOClipper2.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/workers/TWorkerClipper.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <array>
#include <bit>

namespace kelvara {
namespace {

// Loading and saving share this tag, so changing it would leave bounds in existing files unread.
constexpr TFourChars ChunkClipBounds = TFourChars::FromText("BNDS");

// The field holds the two doubles as they lie in memory on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

} // namespace

// LimitsUnit has no setter and is therefore read-only; its value comes from the output.
constexpr TPublishedProperty IOClipper2Properties[] = {
    PublishedProperty<&TIOClipper2::GetLimits, &TIOClipper2::SetLimits>("Limits", TypeInfoVariant),
    PublishedProperty<&TIOClipper2::GetLimitsUnit>("LimitsUnit", TypeInfoWideString),
};
constinit const TPublishedClass TIOClipper2::Published{
    &TCustomMIMO::Published, IOClipper2Properties, {}};

// The base constructor gets the factory for TWorkerClipper and runs before the member is
// initialised, so FWorker is set and the static cast matches its type.
TIOClipper2::TIOClipper2(IInterface *controller)
    : TInterfaced(&NewWorker<TWorkerClipper, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerClipper(static_cast<TWorkerClipper *>(FWorker.Get()))
{}

TCustomSignal *TIOClipper2::NewInstance() const
{
    return CreateObject<TIOClipper2>();
}

void TIOClipper2::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    SetCatalogueEntry(0x10020B, 0x1003EA, 664, 53);
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->InterfaceItems().SetVisible({"OutputRange", "OutputRangeFixed"}, true);
        output->SetOutputRangeSnapToStd(true);
    }
    InterfaceItems().RegisterInterfaceItem(this, "Limits", 0x10037F, 5500);
}

double TIOClipper2::GetMinLimit()
{
    return FWorkerClipper->GetClipMin();
}

// The new value is paired with the current maximum, so a minimum at or above it is ignored. Moving
// from 0..1 to 2..3 by minimum first fails at 2 < 1; set the maximum first or both together.
void TIOClipper2::SetMinLimit(double value)
{
    SetClipBounds(value, GetMaxLimit());
}

double TIOClipper2::GetMaxLimit()
{
    return FWorkerClipper->GetClipMax();
}

void TIOClipper2::SetMaxLimit(double value)
{
    SetClipBounds(GetMinLimit(), value);
}

void TIOClipper2::SetClipBounds(double min, double max)
{
    // The negated comparison also rejects NaN, which min >= max would let through. Equal bounds
    // are refused, and an unchanged pair returns without notifying anyone.
    if (!(min < max) || (min == GetMinLimit() && max == GetMaxLimit())) {
        return;
    }
    FWorkerClipper->SetClipMin(min);
    FWorkerClipper->SetClipMax(max);
    InterfaceItems().Changed("Limits");
    SettingsChanged(this);
}

Variant TIOClipper2::GetLimits() const
{
    return VarRangeCreate(FWorkerClipper->GetClipMin(), FWorkerClipper->GetClipMax());
}

void TIOClipper2::SetLimits(const Variant &value)
{
    const Variant range = VarAsRange(value);
    SetClipBounds(VarRangeLow(range), VarRangeHigh(range));
}

WideString TIOClipper2::GetLimitsUnit() const
{
    TCustomBaseOutput *output = GetOutputObj(0);
    return output ? output->GetUnit() : WideString();
}

void TIOClipper2::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TInterfaced::SourceChanged(aSource, dwChanges);
    // The limits are shown in the output's unit, so a unit change refreshes that attribute
    // although the numbers stay the same.
    if ((dwChanges & ChangeUnit) != 0) {
        InterfaceItems().AttributeChanged("Limits", "Unit");
    }
}

std::uint32_t TIOClipper2::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    std::array<double, 2> bounds{};
    // Only a full 16-byte record is applied; otherwise the worker keeps its present bounds. A
    // stored pair still has to pass the check in SetClipBounds.
    if (TIFFHelper(aIFF, aChunk)
            .ReadRecord(ChunkClipBounds, bounds.data(), sizeof bounds, sizeof bounds)
        == sizeof bounds) {
        SetClipBounds(bounds[0], bounds[1]);
    }
    return result;
}

std::uint32_t TIOClipper2::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    // The order must match LoadData, which takes element 0 as the minimum. Replacing an existing
    // record keeps repeated saves from adding a second one.
    const std::array<double, 2> bounds{GetMinLimit(), GetMaxLimit()};
    TIFFHelper(aIFF, aChunk)
        .Write(ChunkClipBounds, bounds.data(), sizeof bounds, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
