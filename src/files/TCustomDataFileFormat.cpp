/*
 * Supplies the default behaviour of a savable file format and the helpers that turn a list of
 * objects into sources. The options panel is made on demand: SaveOptionsFrame calls
 * CreateSaveOptionsFrame, which asks the one factory shared by all formats. That factory has to be
 * installed before a panel is first wanted; until then the answer is nullptr and the next call
 * tries again.
 */
#include "files/TCustomDataFileFormat.h"

#include "foundation/InterfaceRoutines.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <utility>

namespace kelvara {

namespace {

TSaveOptionsFrameFactory gFrameFactory = nullptr;

} // namespace

TCustomSaveOptionsFrame::~TCustomSaveOptionsFrame() = default;

std::vector<TComPtr<ISource>> ExpandedSourcesOf(const std::vector<TComPtr<IInterface>> &objects)
{
    TInterfaceList expanded;
    ExpandSources(objects, expanded);
    std::vector<TComPtr<ISource>> sources;
    for (const auto &item : expanded) {
        // Items that do not offer ISource are skipped without notice.
        if (TComPtr<ISource> source = Query<ISource>(item)) {
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

// Takes all or nothing: three sources with maxSources 2 give an empty list, not the first two.
std::vector<TComPtr<ISource>> EqualTimingSourcesOf(const std::vector<TComPtr<IInterface>> &objects,
                                                   std::size_t maxSources)
{
    // Has to look at the objects themselves, since the expansion below drops what is not a source.
    if (!AreAllSourcesOrSourceContainers(objects)) {
        return {};
    }
    std::vector<TComPtr<ISource>> sources = ExpandedSourcesOf(objects);
    if (sources.empty() || sources.size() > maxSources || sources[0]->GetDataSize() <= 0
        || !SourceListHasEqualTiming(sources)) {
        return {};
    }
    return sources;
}

void SetSaveOptionsFrameFactory(TSaveOptionsFrameFactory factory) noexcept
{
    gFrameFactory = factory;
}

std::unique_ptr<TCustomSaveOptionsFrame>
CreateSaveOptionsFrameOfClass(const std::string &frameClass)
{
    return gFrameFactory != nullptr && !frameClass.empty() ? gFrameFactory(frameClass) : nullptr;
}

TCustomDataFileFormat::TCustomDataFileFormat(WideString description,
                                             WideString extension,
                                             std::uint32_t fileTypeID)
    : FDescription(std::move(description))
    , FExtension(std::move(extension))
    , FFileTypeID(fileTypeID)
{}

TCustomDataFileFormat::~TCustomDataFileFormat() = default;

// The extension is held without its dot: "Text" and "txt" give "Text (*.txt)|*.txt".
WideString TCustomDataFileFormat::Filter() const
{
    return FDescription + u" (*." + FExtension + u")|*." + FExtension;
}

TCustomSaveOptionsFrame *TCustomDataFileFormat::SaveOptionsFrame()
{
    return FSaveOptionsFrame ? FSaveOptionsFrame.get() : CreateSaveOptionsFrame();
}

// A second direct call replaces the panel and destroys the earlier one, so pointers to that one
// become invalid. SaveOptionsFrame avoids this by returning a panel that exists.
TCustomSaveOptionsFrame *TCustomDataFileFormat::CreateSaveOptionsFrame()
{
    if (!FSaveOptionsFrameClass.empty()) {
        FSaveOptionsFrame = CreateSaveOptionsFrameOfClass(FSaveOptionsFrameClass);
    }
    return FSaveOptionsFrame.get();
}

void TCustomDataFileFormat::LoadSaveOptions(TMemIniFile * /*options*/) {}

void TCustomDataFileFormat::StoreSaveOptions(TMemIniFile * /*options*/) {}

// Formats with the same description share one section unless they override this.
WideString TCustomDataFileFormat::GetOptionsSection() const
{
    return FDescription;
}

bool TCustomDataFileFormat::CanSaveObjectData(const std::vector<TComPtr<IInterface>> &)
{
    return true;
}

bool TCustomDataFileFormat::SaveObjectData(const std::vector<TComPtr<IInterface>> &,
                                           const WideString &,
                                           TMemIniFile *)
{
    return true;
}

void TCustomDataFileFormat::InitSaveOptionsFrame(const std::vector<TComPtr<IInterface>> &) {}

} // namespace kelvara
