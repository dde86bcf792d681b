// The main window's combined instruments and instrument information: the combination and
// information commands, the combinations made at start-up and by the desktop loader, and the
// tree's information command.

#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/logic/CombiInstrumentRules.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "app/mainwindow/logic/ObjectCommandRules.h"
#include "app/mainwindow/logic/TObjectCommands.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "foundation/IHide.h"
#include "instruments/combi/CoupledInstruments.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devices/IJXDevice.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TInfoForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TObjectSelectTreeFrm.h"
#include "ui/settings/SettingsReaders.h"

#include <QPushButton>

namespace kelvara {

namespace {

using main_form::ShortNameNoNumber;

constexpr std::uint32_t CombiCaptionID = 0x10002B;
constexpr std::uint32_t OKTextID = 0x10001C;
constexpr std::uint32_t CancelTextID = 0x10001D;
// The demonstration model that completes a two-channel instrument to four channels.
constexpr std::int32_t CombiDemoModelTag = 12;

// Joins the short names with commas for the log and the usage trace. Items that do not offer
// IInstrument are left out, and an empty group gives an empty string.
WideString GroupNames(const std::vector<TComPtr<IInterface>> &group)
{
    WideString names;
    for (const TComPtr<IInterface> &item : group) {
        if (const TComPtr<IInstrument> instrument = Query<IInstrument>(item.Get())) {
            // Testing the text gathered so far, not the item's position, avoids a leading comma
            // when the first items were skipped.
            if (!names.empty()) {
                names += u",";
            }
            names += instrument->GetName(0, ShortNameNoNumber);
        }
    }
    return names;
}

// The selection window's items: one group's instruments, or the groups.
std::vector<TSelectTreeNode> SelectionItems(const std::vector<TInstrumentGroup> &groups)
{
    const auto objects = [](const TInstrumentGroup &group) {
        std::vector<TSelectTreeNode> nodes;
        for (const TComPtr<IInterface> &item : group) {
            nodes.push_back({item, false, {}});
        }
        return nodes;
    };
    // A single group is shown flat: {A, B} gives two top-level nodes. Two groups {A, B} and {C, D}
    // give two parent nodes with two leaves each.
    if (groups.size() == 1) {
        return objects(groups.front());
    }
    std::vector<TSelectTreeNode> lists;
    for (const TInstrumentGroup &group : groups) {
        // A parent node carries a null object, as it stands for a group and not for an instrument.
        lists.push_back({nullptr, false, objects(group)});
    }
    return lists;
}

} // namespace

void TKLVMainForm::CreateCombiActions()
{
    // This command and the next share one handler, which chooses its path by the sender's Tag, so
    // the sender has to be passed on.
    FActions->Create("FAcCreateCombiDirect", -1,
                     [this](TJXAction &sender) { CreateCombiExecute(sender); });
    FActions->Create("FAcCreateCombiDialog", -1,
                     [this](TJXAction &sender) { CreateCombiExecute(sender); });
    FActions->Create("FAcInstrumentsInfo", -1, [this](TJXAction &) { InstrumentsInfoExecute(); });
}

void TKLVMainForm::UpdateCombiActionsEnabled()
{
    TJXAction *direct = FActions->Find("FAcCreateCombiDirect");
    TJXAction *dialog = FActions->Find("FAcCreateCombiDialog");
    // The direct command depends on coupled boards alone, while the dialog accepts every coupled
    // kind. The wider search further down runs only when no boards were found.
    const bool coupled = !DiscoverCoupledInstruments(coupled_kinds::Boards).empty();
    if (direct != nullptr) {
        direct->SetEnabled(coupled, "no coupled instruments are connected");
    }
    if (dialog != nullptr) {
        dialog->SetEnabled(coupled || !DiscoverCoupledInstruments(coupled_kinds::All).empty(),
                           "no instruments that can be combined are connected");
    }
}

// Handles each group on its own: check, hide, sort, combine, then register in the device list. A
// group that fails is skipped, so the result can be shorter than the input and its positions need
// not match those of the groups.
std::vector<TComPtr<IInterface>>
TKLVMainForm::CreateCombiInstrument(const std::vector<std::vector<TComPtr<IInterface>>> &groups)
{
    std::vector<TComPtr<IInterface>> made;
    TUsageStatistics &statistics = GlobalUsageStatistics();
    // The group is taken by value because sorting reorders it while the caller's list is const.
    for (TInstrumentGroup group : groups) {
        // Hidden instruments have no holder left but the group, so a group that would be
        // refused is left as it is.
        if (!FormsOneCombination(group, coupled_kinds::All)) {
            LogLine("devices", "no combined instrument of " + WideToUtf8(GroupNames(group))
                                   + ": the instruments do not form one group");
            continue;
        }
        for (const TComPtr<IInterface> &item : group) {
            if (const TComPtr<IHideNotify> hide = Query<IHideNotify>(item.Get())) {
                hide->HideNotify();
            }
        }
        // Tracing comes before the sort, so the names appear in the order the caller gave.
        if (!statistics.IsNull()) {
            statistics.Trace(u"CreateCombiInstrument(" + GroupNames(group) + u")");
        }
        // Sorting has to precede AddMultiple, so that serial numbers and not the order of
        // discovery or selection decide the order in which instruments are added.
        SortGroupBySerialNumber(group);
        TCombiHW *combi = CreateObject<TCombiHW>();
        // Holds a reference while the raw pointer is in use. When the group is skipped below,
        // leaving the scope gives that reference up.
        const TComPtr<IInterface> hold(combi->Self());
        // A combination without a single channel counts as failed, and is neither listed nor
        // returned.
        if (!combi->AddMultiple(group) || combi->GetChannelCount() < 1) {
            continue;
        }
        GetDeviceList().Add(std::make_unique<TDeviceListItemUnknownOrigin>(hold.Get(), nullptr));
        made.push_back(hold);
    }
    return made;
}

void TKLVMainForm::CreateCombiExecute(const TJXAction &sender)
{
    // The prefix object lives until the handler returns, so it has to be created before the first
    // trace.
    TTracePrefixScope prefix(u"MainMenu.Instruments.CreateCombiDialog");
    GlobalUsageStatistics().Trace(u"Open");
    // Tag 0 combines the coupled boards at once, without a window; other values let the user
    // choose.
    if (sender.Tag == 0) {
        (void)CreateCombiInstrument(DiscoverCoupledInstruments(coupled_kinds::Boards));
        return;
    }
    const std::vector<TInstrumentGroup> groups = DiscoverCoupledInstruments(coupled_kinds::All);
    if (groups.empty()) {
        return;
    }
    TObjectSelectTreeFrm form(this);
    form.setWindowTitle(ToQString(UITexts.GetItem(CombiCaptionID)));
    form.btOK->setText(ToQString(UITexts.GetItem(OKTextID)));
    form.btCancel->setText(ToQString(UITexts.GetItem(CancelTextID)));
    form.SetItems(SelectionItems(groups));
    form.UpdateTree();
    // Set before the initial checking below, so the handler is already in place when the check
    // marks are first set.
    form.OnChecked = [](TObjectSelectTreeFrm &window) {
        window.btOK->setEnabled(
            CombiSelectionAcceptable(SelectedGroups(window.CheckStates())));
    };
    form.SetAllChecked(true);
    if (Dialogs().ShowObjectSelectTree(form) != mrOk) {
        return;
    }
    // The choice is read again after the window closes and tested once more, so combining does not
    // rest on the button's state alone.
    const std::vector<TInstrumentGroup> selected = SelectedGroups(form.CheckStates());
    if (CombiSelectionAcceptable(selected)) {
        (void)CreateCombiInstrument(selected);
    }
}

void TKLVMainForm::InstrumentsInfoExecute()
{
    // The row is dereferenced without a test, so the action table must keep an entry for this name
    // and index.
    GlobalUsageStatistics().Trace(FindMainActionRow("FAcInstrumentsInfo", -1)->Trace);
    ShowInformationText(
        this, DevicesInformationText(GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})));
}

void TKLVMainForm::ExternalInstrumentInfo(TObject *sender)
{
    const std::vector<TComPtr<IInterface>> objects = ObjectsOfSender(sender);
    // Only the first object is described, even if the sender stands for several. The empty test
    // must come first, since front() needs an element.
    if (!objects.empty() && Supports<IJXDevice>(objects.front().Get())) {
        ShowInformationText(this, DevicesInformationText({objects.front()}));
    }
}

void TKLVMainForm::CreateCombiInstruments()
{
    // With the setting off, the instruments stay separate; CombineCoupledInstruments does the same
    // work without asking the setting.
    if (ReadAutoCreateCombiInstruments()) {
        (void)CreateCombiInstrument(DiscoverCoupledInstruments(coupled_kinds::Boards));
    }
}

void TKLVMainForm::CombineCoupledInstruments()
{
    (void)CreateCombiInstrument(DiscoverCoupledInstruments(coupled_kinds::Boards));
}

// Pairs an open instrument with a newly created demonstration device. Returns null if there is no
// instrument, no suitable model, or the pair could not be combined.
TComPtr<IInstrument> TKLVMainForm::CreateCombiWithDemo(IInstrument *aOpen)
{
    TDemoDeviceRequest request;
    // DemoDeviceOfTag fills the request, so Generator may be read only after it has succeeded.
    if (aOpen == nullptr || !DemoDeviceOfTag(CombiDemoModelTag, request) || request.Generator) {
        return nullptr;
    }
    const TComPtr<IInterface> demo(CreateObject<TDemoHW>(request.ShortName)->Self());
    // One group of two is passed, so at most one combination comes back and front() is the one
    // wanted.
    const std::vector<TComPtr<IInterface>> made =
        CreateCombiInstrument({{TComPtr<IInterface>(aOpen), demo}});
    return made.empty() ? nullptr : Query<IInstrument>(made.front().Get());
}

} // namespace kelvara
