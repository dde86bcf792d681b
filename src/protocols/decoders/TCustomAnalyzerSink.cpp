/*
 * Ties the life of a bus analyser to that of its window. While FForm holds a window, that window
 * supplies the bounds and the on-top switch; FBounds and FAlwaysOnTop take over once it is gone.
 * Closing the window disconnects the sources and takes the analyser out of the setup, and
 * FDestroying blocks that path when the analyser itself is ending.
 */
#include "protocols/decoders/TCustomAnalyzerSink.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/RectRoutines.h"
#include "foundation/IJXObject.h"
#include "common/SampleRoutines.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

namespace kelvara {
namespace {

constexpr TFourChars ChunkBounds = TFourChars::FromText("RECT");
constexpr TFourChars ChunkAlwaysOnTop = TFourChars::FromText("ATOP");
constexpr std::uint64_t NameOptions = 3;

} // namespace

TCustomAnalyzerSink::TCustomAnalyzerSink(IInterface *controller)
    : TCustomSink(controller)
{}

TCustomAnalyzerSink::~TCustomAnalyzerSink()
{
    // Set again here for an object that ends without passing through BeforeDestruction; a second
    // reset of an empty FForm does nothing.
    FDestroying = true;
    FForm.reset();
}

void TCustomAnalyzerSink::BeforeDestruction() noexcept
{
    // The flag goes up before the window is deleted: should the window report its end from its
    // destructor, WindowDestroyed then skips the disconnecting and HideNotify.
    FDestroying = true;
    FForm.reset();
    TCustomSink::BeforeDestruction();
}

void TCustomAnalyzerSink::SetUpAnalyzer(std::uint32_t nameID,
                                        std::uint32_t descriptionID,
                                        std::int32_t helpContext,
                                        std::int32_t imageIndex,
                                        std::int32_t maxSources)
{
    EventSink().SetWaitOnAll(true);
    FImageIndex = imageIndex;
    SetSupportedDataTypesSI(dtFloat64);
    SetNameID(nameID);
    SetDescriptionID(descriptionID);
    SetHelpContext(helpContext);
    SetMaxSourceCount(maxSources);
}

bool TCustomAnalyzerSink::Compatible(ISource *aSource)
{
    // The null test comes first because the domain is asked of the source itself.
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime
           && TCustomSink::Compatible(aSource);
}

void TCustomAnalyzerSink::Changed(std::uint32_t dwChanges)
{
    // Keeps the caption in step with the analyser's name; the base still receives the complete set
    // of changes.
    if ((dwChanges & ChangeName) != 0 && FForm) {
        FForm->SetCaption(WindowCaption());
    }
    TCustomSink::Changed(dwChanges);
}

WideString TCustomAnalyzerSink::SourceDisplayName(ISource *aSource)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(aSource);
    return named ? named->GetName(0, TNameFlags::FromBits(NameOptions)) : WideString();
}

WideString TCustomAnalyzerSink::WindowCaption() const
{
    return GetName(0, TNameFlags::FromBits(NameOptions));
}

void TCustomAnalyzerSink::SetView(std::unique_ptr<TAnalyzerView> view)
{
    FForm = std::move(view);
    if (FForm) {
        FForm->SetCaption(WindowCaption());
        FForm->Show();
    }
}

void TCustomAnalyzerSink::DecodeSourceAgain(ISource *aSource)
{
    // Every change but the one of a block that continues a stream.
    constexpr std::uint32_t ChangeAllButContinued = 0xBFFFFFFF;
    // 0xBFFFFFFF has every bit set but bit 30, the one of a continued block.
    EventSink().PretendChanges(aSource, ChangeAllButContinued);
}

void TCustomAnalyzerSink::PassDone()
{
    if (FAutoScroll && FForm) {
        FForm->ScrollToEnd();
    }
}

void TCustomAnalyzerSink::WindowDestroyed()
{
    if (FForm) {
        // Last chance to ask the window: SaveWindowPlace falls back on these two fields once FForm
        // is empty.
        FBounds = FForm->Bounds();
        FAlwaysOnTop = FForm->AlwaysOnTop();
    }
    FForm.reset();
    if (!FDestroying) {
        // Disconnecting or HideNotify may release the last outside reference, so this one keeps
        // the object alive until the block is left.
        const TComPtr<IInterface> keepAlive(Self());
        (void)DisconnectSources();
        HideNotify();
    }
}

void TCustomAnalyzerSink::SaveWindowPlace(TIFFStream *aIFF, PChunkItem aChunk)
{
    TIFFHelper helper(aIFF, aChunk);
    const TRect bounds = FForm ? FForm->Bounds() : FBounds;
    // The record is four 32-bit integers, 16 bytes in the order left, top, right, bottom;
    // LoadWindowPlace relies on both size and order.
    const std::int32_t rect[4] = {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
    (void)helper.Write(ChunkBounds, rect, sizeof rect, true);
    const bool onTop = FForm ? FForm->AlwaysOnTop() : FAlwaysOnTop;
    (void)helper.WriteLongIntDef(ChunkAlwaysOnTop, onTop ? 1 : 0, -1);
}

void TCustomAnalyzerSink::LoadWindowPlace(TIFFStream *aIFF, PChunkItem aChunk)
{
    TIFFHelper helper(aIFF, aChunk);
    std::int32_t rect[4] = {};
    // Accepts a record of exactly 16 bytes: a larger one fails the first test, a shorter one the
    // second, and the present bounds then stay.
    if (helper.GetSize(ChunkBounds) <= sizeof rect
        && helper.ReadRecord(ChunkBounds, rect, sizeof rect, sizeof rect) == sizeof rect) {
        TRect bounds{rect[0], rect[1], rect[2], rect[3]};
        // Adjusted before it is stored, so that FBounds and an open window receive the same
        // rectangle.
        EnsureRectOnDesktop(bounds);
        FBounds = bounds;
        if (FForm) {
            FForm->SetBounds(bounds);
        }
    }
    // Any value but 0 counts as on, the fallback -1 included.
    FAlwaysOnTop = helper.ReadLongInt(ChunkAlwaysOnTop, -1) != 0;
    if (FForm) {
        FForm->SetAlwaysOnTop(FAlwaysOnTop);
    }
}

} // namespace kelvara
