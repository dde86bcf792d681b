/*
 * Keeps the index of the measurement templates and, per instrument, a copy reduced to those that
 * fit. GetTemplateIndex builds the full tree on first use, with SortTemplateEntries ordering the
 * names and AttachTemplateInfo filling each node's data. GetCompatibleTemplateIndex filters that
 * tree against a clone and keeps the result until the instrument closes.
 * RegisterMeasurementTemplates installs the handler that drops such results;
 * FreeMeasurementTemplates removes it and empties both caches.
 */
#include "files/ui/MeasurementTemplates.h"

#include "chunkfiles/ui/IJXFileInfo.h"
#include "chunkfiles/ui/SetFileRoutines.h"
#include "common/FileSystemRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/progress/ProgressRoutines.h"
#include "files/templates/JXFileIndex.h"
#include "files/templates/TemplateCompatibility.h"
#include "files/ui/TemplateBrowserRules.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kelvara {

namespace {

constexpr std::uint32_t TemplateExtensionTextID = 0x100353;

// The key is a counted reference, so an entry holds on to its instrument until it is removed. A
// nil Value is a result too: no template fits.
struct TKeyValue
{
    TComPtr<IInterface> Key;
    TComPtr<IJXFileIndexItem> Value;
};

TComPtr<IJXFileIndexItem> GTemplateIndex;
std::vector<TKeyValue> GCompatibleIndices;

// By the COM identity rule this query gives the same pointer whichever interface of the object it
// starts from, so keys can be compared as pointers.
TComPtr<IInterface> IdentityOf(IInterface *object)
{
    return Query<IInterface>(object);
}

bool IsFolder(const WideString &path)
{
    std::error_code error;
    return std::filesystem::is_directory(WideToUtf8(path), error);
}

// Removes the cache entry of an instrument that closes; the last entry takes its place.
class TDeviceListEventHelper final : public TObject
{
public:
    void DeviceClosing(TObject *, TCustomDeviceListItem *aDeviceItem)
    {
        if (!aDeviceItem || !aDeviceItem->GetDevice()) {
            return;
        }
        const TComPtr<IInterface> key = IdentityOf(aDeviceItem->GetDevice());
        auto it = std::find_if(GCompatibleIndices.begin(),
                               GCompatibleIndices.end(),
                               [&](const TKeyValue &entry) { return entry.Key == key; });
        if (it != GCompatibleIndices.end()) {
            *it = std::move(GCompatibleIndices.back());
            GCompatibleIndices.pop_back();
        }
    }
};

TDeviceListEventHelper *GHelper = nullptr;

} // namespace

void SortTemplateEntries(TJXFileIndexItem &AItem, std::vector<WideString> &wsarItems)
{
    // The direction belongs to the containing folder and holds for its subfolders and its files
    // alike.
    if (GetDirectoryNumbersHighToLow(AItem.Filename())) {
        SortNamesNaturalDescending(wsarItems);
    } else {
        SortNamesNaturalAscending(wsarItems);
    }
}

void AttachTemplateInfo(TJXFileIndexItem &AItem)
{
    const WideString path = AItem.Filename();
    if (!IsFolder(path)) {
        // A file without info keeps an empty data slot, and FilterTemplateIndex leaves it out
        // later.
        if (const TComPtr<IJXSetFileInfo> info = GetSetFileInfo(path)) {
            AItem.SetData(Variant(TComPtr<IInterface>(info.Get())));
        }
        return;
    }
    if (const TComPtr<IJXDirectoryInfo> info = GetDirectoryInfo(path)) {
        AItem.SetData(Variant(TComPtr<IInterface>(info.Get())));
    }
    std::vector<WideString> order;
    try {
        order = GetDirectoryOrder(path);
    } catch (...) {
        // An unreadable order list leaves the sorted order.
    }
    // `next` is the first place not yet taken by a listed name, and the search starts there, so
    // placed children stay put. With a, b, c, d and the list c, x, a the result is c, a, b, d: the
    // unknown x is skipped and unlisted names follow in sorted order.
    std::int32_t next = 0;
    for (const WideString &name : order) {
        for (std::int32_t i = next; i < AItem.GetChildCount(); ++i) {
            if (AItem.GetChild(i)->Basename() == name) {
                AItem.MoveChild(i, next++);
                break;
            }
        }
    }
}

TComPtr<IJXFileIndexItem> GetTemplateIndex()
{
    // Only a tree that was built is kept; after a nil result the next call tries again.
    if (GTemplateIndex) {
        return GTemplateIndex;
    }
    TBuildIndexOptions options;
    options.wsFileFilter = u"*." + UITexts.GetItem(TemplateExtensionTextID);
    options.OnDirectorySort = &SortTemplateEntries;
    options.OnFileSort = &SortTemplateEntries;
    options.OnItemAdded = &AttachTemplateInfo;
    TUsageStatistics &statistics = GlobalUsageStatistics();
    statistics.TraceTimeStart();
    GTemplateIndex = BuildFileIndexFromPath(GetAppFolders().MeasurementTemplates(), options);
    statistics.TraceTimeEnd(u"QuickSetupIndex.Build.Duration");
    return GTemplateIndex;
}

bool GetCachedTemplateIndex(TComPtr<IJXFileIndexItem> &index)
{
    // Reports what is there and does not start a build.
    index = GTemplateIndex;
    return GTemplateIndex != nullptr;
}

bool FindCompatibleTemplateIndex(IInstrument *aInstrument, TComPtr<IJXFileIndexItem> &index)
{
    index = nullptr;
    // True with a nil index means either no instrument or a known result without templates; false
    // means that the filtering has yet to be done.
    if (!aInstrument) {
        return true;
    }
    const TComPtr<IInterface> key = IdentityOf(aInstrument);
    for (const TKeyValue &entry : GCompatibleIndices) {
        if (entry.Key == key) {
            index = entry.Value;
            return true;
        }
    }
    return false;
}

bool FilterTemplateIndex(TJXFileIndexItem &target, IJXFileIndexItem *source, IInstrument *aClone)
{
    const std::int32_t count = source->GetChildCount();
    TComPtr<IProgress> progress;
    if (GetProgressStack() && BeginChildProgress(progress)) {
        SetProgressMax(progress.Get(), count);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<IJXFileIndexItem> child = source->GetChild(i);
        const TComPtr<IInterface> data = child->GetData().AsInterface();
        // The data is asked first, which saves a disk access for folders with info. A folder
        // without info is still recognised by the disk test.
        if (!Query<IJXDirectoryInfo>(data.Get()) && !IsFolder(child->Filename())) {
            if (Query<IJXSetFileInfo>(data.Get())
                && CheckTemplateCompatible(child->Filename(), aClone)) {
                // Template nodes are shared with the full tree. Folders get a node of their own
                // below, because their list of children may differ.
                target.AddChild(child.Get());
            }
        } else {
            TComPtr<TJXFileIndexItem> folder(new TJXFileIndexItem(child.Get(), {}));
            // A folder in which nothing fits is left out, at each depth.
            if (FilterTemplateIndex(*folder, child.Get(), aClone)) {
                target.AddChild(folder.Get());
            }
        }
        ProgressStepIt(progress.Get());
    }
    return target.GetChildCount() > 0;
}

TComPtr<IJXFileIndexItem> GetCompatibleTemplateIndex(IInstrument *aInstrument)
{
    TComPtr<IJXFileIndexItem> index;
    // This also returns for a nil instrument, so aInstrument can be used freely from here on.
    if (FindCompatibleTemplateIndex(aInstrument, index)) {
        return index;
    }
    const TComPtr<IJXFileIndexItem> full = GetTemplateIndex();
    // Nothing is stored in this case, so a later call can still succeed.
    if (!full) {
        return nullptr;
    }
    TUsageStatistics &statistics = GlobalUsageStatistics();
    const WideString name = aInstrument->GetName(0, {});
    statistics.TraceValue(u"QuickSetupIndex.Filter.Instrument", std::u16string_view(name));
    // The check loads each template into the instrument it is given, so one clone serves the whole
    // pass and the instrument in use keeps its settings.
    const TComPtr<IInstrument> clone = aInstrument->Clone();
    statistics.TraceTimeStart();
    TComPtr<TJXFileIndexItem> root(new TJXFileIndexItem(full.Get(), {}));
    if (clone && FilterTemplateIndex(*root, full.Get(), clone.Get())) {
        index = TComPtr<IJXFileIndexItem>(root.Get());
    }
    statistics.TraceTimeEnd(u"QuickSetupIndex.Filter.Duration");
    // Stored even when nil, so an instrument without a fitting template is not filtered again on
    // every call.
    GCompatibleIndices.push_back({IdentityOf(aInstrument), index});
    return index;
}

void RegisterMeasurementTemplates()
{
    // The guard keeps a second call from adding the handler twice.
    if (!GHelper) {
        GHelper = new TDeviceListEventHelper();
        GetDeviceList().OnDeviceClosing.Add({GHelper, &TDeviceListEventHelper::DeviceClosing});
    }
}

void FreeMeasurementTemplates() noexcept
{
    if (GHelper) {
        // The handler must be removed before the helper is deleted, or a closing device would call
        // into freed memory.
        GetDeviceList().OnDeviceClosing.Remove({GHelper, &TDeviceListEventHelper::DeviceClosing});
        delete GHelper;
        GHelper = nullptr;
    }
    // Releases the references to the instruments as well as the filtered trees.
    GCompatibleIndices.clear();
    GTemplateIndex = nullptr;
    ClearRememberedSelections();
}

} // namespace kelvara
