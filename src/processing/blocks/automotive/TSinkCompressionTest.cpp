/*
 * Turns one time signal into three rows of relative values per cylinder. SourceChanged passes new
 * data to Evaluate, which filters it twice, collects its peaks and valleys and hands the results
 * to ShowRows; that keeps them in FRows and passes them to the window. The window is optional and
 * comes from a factory that has to be installed before a sink creates its sub-objects. FEmptyData
 * stands in for a row without a result, so it is rebuilt whenever FCylinderCount changes.
 */
#include "processing/blocks/automotive/TSinkCompressionTest.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/SampleRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/blocks/automotive/RelativeCompression.h"
#include "processing/blocks/filters/TFilterDesigns.h"
#include "processing/workers/MeasureRoutines.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TSourceDataBaseCache.h"

#include <algorithm>
#include <cmath>

namespace kelvara {
namespace {

// These tags identify the stored values; with a changed tag, LoadData no longer finds what was
// saved under the old one.
constexpr TFourChars ChunkCylinderCount = TFourChars::FromText("CPTS");
// The window's always-on-top switch, left out while off.
constexpr TFourChars ChunkAlwaysOnTop = TFourChars::FromText("ATOP");
constexpr std::string_view ItemAlwaysOnTop = "AlwaysOnTop";
constexpr std::uint32_t TextName = 0x1002AC;
constexpr std::uint32_t TextDescription = 0x1003F6;
constexpr std::uint32_t TextCylinderCount = 0x1002AB;
constexpr std::int32_t HelpContext = 725;
constexpr std::int32_t ImageIndex = 88;
constexpr std::uint64_t WindowNameOptions = 3;
// Every change but the one of a block that continues a stream.
constexpr std::uint32_t ChangeAllButContinued = 0xBFFFFFFF;
// What a new cylinder count recomputes.
constexpr std::uint32_t ChangeRecompute = 0x980000FF;
constexpr double FilterCutoff = 15;
// Seconds. StartTime opens the stretch that sets the hysteresis and is also the time from which
// swings count; StretchEnd limits only the former.
constexpr double StartTime = 1.0;
constexpr double StretchEnd = 2.0;
constexpr double HysteresisPart = 0.05;

// A function-local static is built on first use, so installing a factory does not depend on the
// order of static initialisation. Until then the function is empty and tests as false.
TCompressionTestWindowFactory &Factory()
{
    static TCompressionTestWindowFactory factory;
    return factory;
}

// Each call makes a separate worker with its own design, so the two stages of the cascade share
// nothing.
TComPtr<TWorkerFilter> LowPass()
{
    TComPtr<TFCLowPassRC> design(new TFCLowPassRC);
    design->SetCutoffFrequency(FilterCutoff);
    TComPtr<TWorkerFilter> worker = NewWorker<TWorkerFilter>();
    worker->SetFilterCoefficients(design.Get());
    return worker;
}

// The first value of numeric data; 0 without one.
double FirstValue(IJXData *data)
{
    const TComPtr<IJXData> held(data);
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(held);
    const TComPtr<IArrayNew> array = data ? data->GetArray() : TComPtr<IArrayNew>();
    if (!numeric || !array || array->GetLength() < 1) {
        return 0;
    }
    // The first element sits at the array's low index, which is not assumed to be 0.
    return numeric->GetValue(array->GetLow());
}

} // namespace

void SetCompressionTestWindowFactory(TCompressionTestWindowFactory factory)
{
    // Only later sinks are affected, because the factory is asked once, in CreateSubObjects. An
    // empty function uninstalls it.
    Factory() = std::move(factory);
}

TSinkCompressionTest::TSinkCompressionTest(IInterface *controller)
    : TCustomSink(controller)
    , FWorkAroundCache(std::make_unique<TSourceDataBaseCache>())
{}

TSinkCompressionTest::~TSinkCompressionTest()
{
    // Set before the window goes, so that a WindowDestroyed call arriving during the reset does
    // not reach HideNotify.
    FDestroying = true;
    FForm.reset();
    // The filters are made in CreateSubObjects and are null if that never ran.
    if (FFilter1st) {
        FFilter1st->Free();
    }
    if (FFilter2nd) {
        FFilter2nd->Free();
    }
}

TCustomSignal *TSinkCompressionTest::NewInstance() const
{
    return CreateObject<TSinkCompressionTest>();
}

void TSinkCompressionTest::CreateSubObjects()
{
    TCustomSink::CreateSubObjects();
    SetCatalogueEntry(TextName, TextDescription, HelpContext, ImageIndex);
    SetMaxSourceCount(1);
    EventSink().SetWaitOnAll(false);
    SetSupportedDataTypesSI(dtFloat64);
    FFilter1st = LowPass();
    FFilter2nd = LowPass();
    if (const TCompressionTestWindowFactory &factory = Factory()) {
        FForm = factory(*this);
        if (FForm) {
            FForm->SetCaption(WindowCaption());
        }
    }
    // If the item is not a property object, the sink works on without these limits;
    // SetCylinderCount clamps by itself.
    if (auto *count = dynamic_cast<TJxPropertyObject *>(InterfaceItems().RegisterInterfaceItem(
            this, "CylinderCount", TextCylinderCount, 5500))) {
        count->AddAttributeIntMin(2);
        count->AddAttributeIntMax(24);
        static constexpr std::int32_t Allowed[] = {1, 2, 3, 4, 5, 6, 8, 12};
        count->AddAttributeAllowedSet(std::span<const std::int32_t>(Allowed));
    }
    // FCylinderCount starts at 0, so this call always passes the equality test and builds the
    // first FEmptyData and rows. It follows the window's creation so that the window receives them
    // too.
    SetCylinderCount(DefaultCylinderCount);
}

void TSinkCompressionTest::BeforeDestruction() noexcept
{
    // Closes the window before the base class begins its own teardown. The destructor repeats both
    // steps, which does no harm on an already empty pointer.
    FDestroying = true;
    FForm.reset();
    TCustomSink::BeforeDestruction();
}

bool TSinkCompressionTest::Compatible(ISource *aSource)
{
    // The null test has to come first, since GetDomain is called on the source.
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime
           && TCustomSink::Compatible(aSource);
}

void TSinkCompressionTest::SetCylinderCount(std::uint32_t value)
{
    // Clamping precedes the comparison, so a request for 30 while the count is 24 changes nothing.
    value = std::clamp<std::uint32_t>(value, 2, 24);
    if (value == FCylinderCount) {
        return;
    }
    FCylinderCount = value;
    // Must be replaced before the evaluation below, which fills missing rows from it; otherwise
    // those rows would still have the old number of bars.
    FEmptyData = EmptyCylinderData(static_cast<std::int32_t>(value));
    ShowRows({FEmptyData, FEmptyData, FEmptyData});
    // Takes the same path as a change reported by the source, so the present measurement is used
    // again.
    if (GetSourceCount() > 0) {
        SourceChanged(GetSource(0).Get(), ChangeRecompute);
    }
    InterfaceItems().Changed("CylinderCount");
}

TComPtr<IJXData> TSinkCompressionTest::GetRowData(std::int32_t row) const
{
    if (row < 0 || row >= static_cast<std::int32_t>(FRows.size())) {
        return nullptr;
    }
    return FRows[static_cast<std::size_t>(row)];
}

WideString TSinkCompressionTest::WindowCaption() const
{
    return GetName(0, TNameFlags::FromBits(WindowNameOptions));
}

void TSinkCompressionTest::WindowDestroyed()
{
    // The view goes with its window.
    FForm.reset();
    // When the user closes the window the sink leaves the setup, and HideNotify may drop the last
    // outside reference; keepAlive holds the sink until the call has returned.
    if (!FDestroying) {
        const TComPtr<IInterface> keepAlive(Self());
        HideNotify();
    }
}

void TSinkCompressionTest::Changed(std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeName) != 0 && FForm) {
        FForm->SetCaption(WindowCaption());
    }
    TCustomSink::Changed(dwChanges);
}

void TSinkCompressionTest::SourceConnected()
{
    // Data the source already holds is evaluated on connection, without waiting for its next
    // change. The newest source is the last one.
    if (GetSourceCount() > 0) {
        SourceChanged(GetSource(GetSourceCount() - 1).Get(), ChangeAllButContinued);
    }
    TCustomSink::SourceConnected();
}

void TSinkCompressionTest::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomSink::SourceChanged(aSource, dwChanges);
    if ((dwChanges & ChangeNewData) != 0) {
        Evaluate(aSource);
    }
}

// Each failure ends in the same place: a row left nil is replaced by FEmptyData, so the window
// never keeps bars from an earlier measurement.
void TSinkCompressionTest::Evaluate(ISource *aSource)
{
    TComPtr<IJXData> data;
    TComPtr<IJXData> stretch;
    double hysteresis = 0;
    try {
        const TComPtr<IJXData> block =
            FWorkAroundCache->GetSourceData(aSource, false, true, nullptr, false);
        if (block) {
            TComPtr<IJXData> first;
            // The second stage filters the output of the first, so the order of these calls makes
            // the cascade.
            FFilter1st->Process(first, block.Get());
            FFilter2nd->Process(data, first.Get());
        }
        if (data) {
            stretch = SubDataByBaseValue(data.Get(), StartTime, StretchEnd);
            if (stretch) {
                // A swing of 8 between 1 s and 2 s gives a hysteresis of 0.4, so smaller reversals
                // do not count as extremes.
                hysteresis =
                    HysteresisPart * FirstValue(MeasureTopTop(stretch.Get(), nullptr).Get());
            }
        }
    } catch (...) {
        // A measurement that cannot be filtered or measured shows zeros.
        stretch = nullptr;
        hysteresis = 0;
    }
    std::array<TComPtr<IJXData>, 3> rows;
    // A non-null stretch also marks success: without a block, after an exception or with nothing
    // in the stretch, the rows stay nil.
    if (stretch) {
        // The search covers the whole filtered signal, not just the stretch. Both calls need the
        // same data and hysteresis, or peaks and valleys would no longer alternate.
        const TComPtr<IJXData> maxima =
            SplitDataAtExtremes(data.Get(), TExtremeKind::Maxima, hysteresis);
        const TComPtr<IJXData> minima =
            SplitDataAtExtremes(data.Get(), TExtremeKind::Minima, hysteresis);
        RelativeCompression(maxima.Get(),
                            minima.Get(),
                            rows[0],
                            rows[1],
                            rows[2],
                            static_cast<std::int32_t>(FCylinderCount),
                            StartTime);
    }
    // The window stays hidden until the first evaluation, and then appears even if that gave no
    // result.
    if (FForm && !FForm->IsShown()) {
        FForm->Show();
    }
    for (TComPtr<IJXData> &row : rows) {
        if (!row) {
            row = FEmptyData;
        }
    }
    ShowRows(rows);
    if (FForm) {
        // Comes after the new data, which can change the minimum sizes of the rows.
        FForm->Realign();
    }
}

void TSinkCompressionTest::ShowRows(const std::array<TComPtr<IJXData>, 3> &rows)
{
    // Kept even without a window, so GetRowData answers the same in both cases.
    FRows = rows;
    if (FForm) {
        for (std::size_t i = 0; i < FRows.size(); ++i) {
            FForm->SetRowData(static_cast<std::int32_t>(i), FRows[i].Get());
        }
    }
}

std::uint32_t
TSinkCompressionTest::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    std::int32_t count = static_cast<std::int32_t>(DefaultCylinderCount);
    // A failed or short read may have touched count, so the default is set again. Counts outside
    // the range are left to SetCylinderCount.
    if (helper.ReadRecord(ChunkCylinderCount, &count, sizeof count, sizeof count) != sizeof count) {
        count = static_cast<std::int32_t>(DefaultCylinderCount);
    }
    // A negative count is as far below the range as a count can be.
    SetCylinderCount(count < 0 ? 0 : static_cast<std::uint32_t>(count));
    // The switch belongs to the window, which lends its item to the sink; without a window
    // there is nothing to set.
    if (const TComPtr<IJxProperty> onTop =
            Query<IJxProperty>(InterfaceItems().InterfaceItemOf(ItemAlwaysOnTop).Get())) {
        onTop->SetValue(Variant(helper.ReadLongBool(ChunkAlwaysOnTop, false)));
    }
    return result;
}

std::uint32_t
TSinkCompressionTest::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    // The default is stored as an absent record, and Remove clears one from an earlier save. A
    // different DefaultCylinderCount would therefore change what such files load as.
    if (FCylinderCount != DefaultCylinderCount) {
        helper.WriteLongInt(ChunkCylinderCount, static_cast<std::int32_t>(FCylinderCount), true);
    } else {
        helper.Remove(ChunkCylinderCount);
    }
    const TComPtr<IJxProperty> onTop =
        Query<IJxProperty>(InterfaceItems().InterfaceItemOf(ItemAlwaysOnTop).Get());
    // Without a window there is no item, and the switch counts as off.
    helper.WriteLongBoolDef(ChunkAlwaysOnTop, onTop && onTop->GetValue().AsBoolean(), false);
    return result;
}

namespace {

constexpr TPublishedProperty CompressionTestProperties[] = {
    PublishedProperty<&TSinkCompressionTest::GetCylinderCount,
                      &TSinkCompressionTest::SetCylinderCount>("CylinderCount", TypeInfoCardinal),
};

} // namespace

constinit const TPublishedClass TSinkCompressionTest::Published{
    &TCustomSink::Published, CompressionTestProperties, {}};

} // namespace kelvara
