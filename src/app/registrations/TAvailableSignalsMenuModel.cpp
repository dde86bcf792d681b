/*
 * Keeps the add-signal menus as plain data, grouped by signal kind and in step with a
 * TAvailableSignals list. The constructor makes three fixed groups and fills them from the signals
 * already listed; later additions arrive through OnSignalAdded and take the same path,
 * AddSignalItem. Listeners hear of new groups and entries through OnGroupAdded and OnEntryAdded.
 * In the other direction, ItemClick turns a chosen GUID into a signal, traces its class name and
 * adds it to the active signals.
 */
#include "app/registrations/TAvailableSignalsMenuModel.h"

#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "foundation/TObject.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"

namespace kelvara {

namespace {

constexpr std::uint32_t AddSourceTextID = 0x100044;
constexpr std::uint32_t AddSinkTextID = 0x100045;
constexpr std::uint32_t AddMIMOTextID = 0x100046;
constexpr std::uint32_t AddTextID = 0x100043;
constexpr std::uint32_t OtherKindsTextID = 0x100036;

} // namespace

TAvailableSignalsMenuModel::TAvailableSignalsMenuModel(TAvailableSignals &aAvailableSignals)
    : FAvailableSignals(aAvailableSignals)
{
    FSourceItem = &AddGroup(UITexts.GetItem(AddSourceTextID), "AddSource", 10);
    FMIMOItem = &AddGroup(UITexts.GetItem(AddMIMOTextID), "AddMIMO", 7);
    FSinkItem = &AddGroup(UITexts.GetItem(AddSinkTextID), "AddSink", 9);
    for (std::int32_t i = 0; i < FAvailableSignals.Count(); ++i) {
        AddSignalItem(i);
    }
    FAvailableSignals.OnSignalAdded = TNotifyEvent(this, &TAvailableSignalsMenuModel::SignalAdded);
}

TAvailableSignalsMenuModel::~TAvailableSignalsMenuModel()
{
    // The event holds a pointer to this model, so it has to be cleared before the model goes away.
    FAvailableSignals.OnSignalAdded = {};
}

TAvailableSignalsMenuModel::TGroup &
TAvailableSignalsMenuModel::AddGroup(WideString caption, std::string name, std::int32_t imageIndex)
{
    auto group = std::make_unique<TGroup>();
    group->Caption = std::move(caption);
    group->Name = std::move(name);
    group->ImageIndex = imageIndex;
    // Groups are allocated one by one, so the references given out here and the F...Item pointers
    // stay valid when FGroups grows.
    return *FGroups.emplace_back(std::move(group));
}

TAvailableSignalsMenuModel::TGroup *
TAvailableSignalsMenuModel::GroupOfType(std::int32_t nType) const noexcept
{
    switch (nType) {
    case SignalTypeSource:
        return FSourceItem;
    case SignalTypeSink:
        return FSinkItem;
    case SignalTypeProcessing:
        return FMIMOItem;
    default:
        return FUnknownItem;
    }
}

void TAvailableSignalsMenuModel::SignalAdded(TObject * /*sender*/)
{
    // Takes the new signal to be the last in the list: with five signals, index 4 is added.
    AddSignalItem(FAvailableSignals.Count() - 1);
}

void TAvailableSignalsMenuModel::AddSignalItem(std::int32_t index)
{
    const TInternalSignalInfo info = FAvailableSignals.Signals(index);
    if (info.bCreatableOnly) {
        return;
    }
    TGroup *parent = GroupOfType(static_cast<std::int32_t>(info.dwType));
    // Only the group for other kinds can still be null here. It is made on first need and
    // announced before its first entry, so a listener knows the group by then.
    if (parent == nullptr) {
        WideString caption = UITexts.GetItem(AddTextID);
        caption += u' ';
        caption += UITexts.GetItem(OtherKindsTextID);
        FUnknownItem = &AddGroup(std::move(caption), {}, -1);
        parent = FUnknownItem;
        if (OnGroupAdded) {
            OnGroupAdded(*parent);
        }
    }
    const TGUIDMenuEntry &entry =
        parent->Entries.emplace_back(TGUIDMenuEntry{info.Name, info.ClassGUID, info.nImageIndex});
    if (OnEntryAdded) {
        OnEntryAdded(*parent, entry);
    }
}

std::vector<TGUIDMenuEntry> TAvailableSignalsMenuModel::DropDownEntries(std::int32_t nType) const
{
    const TGroup *group = GroupOfType(nType);
    return group != nullptr ? group->Entries : std::vector<TGUIDMenuEntry>{};
}

TComPtr<ISignal> TAvailableSignalsMenuModel::ItemClick(const TGUID &aGUID)
{
    const TComPtr<ISignal> signal = FAvailableSignals.CreateSignal(aGUID);
    if (!signal) {
        return nullptr;
    }
    // The class name of the object made, not of a second instance (which would open a
    // window of its own for a sink that has one).
    const auto *object = dynamic_cast<const TObject *>(signal.Get());
    const std::string className = object != nullptr ? object->ClassName() : std::string{};
    WideString trace(u"SignalsMenu.Create(");
    // Drops the first letter, so TIOFFT is traced as "SignalsMenu.Create(IOFFT)". The test for
    // empty is needed because substr(1) throws on an empty string.
    trace += AnsiToWide(className.empty() ? className : className.substr(1));
    trace += u')';
    GlobalUsageStatistics().Trace(trace);
    GetActiveSignals().Add(signal.Get());
    return signal;
}

} // namespace kelvara
