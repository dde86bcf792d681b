/*
 * Loads a file into the main window by trying the possible kinds in a fixed order: chunk file,
 * Dorvik settings, series index, damaged chunk file, unknown. The top form of a chunk file is
 * dispatched by its type and the load switch to the desktop, the active signals or the open
 * devices, and the result comes back as bits that are turned into messages. FFormLoaded links
 * these steps: it is cleared before the dispatch, set where a form finds a taker, and read
 * afterwards for the recent files. Dropped files take the same path one by one and share one
 * closing notice about protected data.
 */
#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopLoad.h"
#include "app/desktop/DesktopRecords.h"
#include "app/desktop/FileLoadRules.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/startup/CommandLineSwitches.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFPathSelect.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/ProtectedSamples.h"
#include "chunkfiles/TKeyCipherInfo.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "files/import/DorvikSetFile.h"
#include "files/import/setup/ImportDorvikSetFile.h"
#include "files/objects/ObjectFiles.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/InterfaceRoutines.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/AppStatus.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TObjectSelectFrm.h"

#include <algorithm>
#include <optional>

namespace kelvara {
namespace {

constexpr std::uint32_t SelectInstrumentTextID = 0x1000E4;
constexpr std::uint32_t SelectGeneratorTextID = 0x100253;
// Either of these two goes first in the notice; the texts for the failed kinds follow it.
constexpr std::uint32_t ProtectedAfterLoadTextID = 0x1002CB;
constexpr std::uint32_t ProtectedAfterSaveTextID = 0x1002CC;

// Folds only A to Z, so the result does not depend on a locale and a letter such as Ä stays as it
// is. The switch tests below compare against lower case and rely on this: "SA" becomes "sa".
WideString Lower(const WideString &text)
{
    WideString lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char16_t c) {
        // 32 is the distance between the two cases in ASCII: 'G' is 71, 'g' is 103.
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    });
    return lower;
}

// The extension with its dot, empty if there is none. Only the last dot counts, and only if it
// follows the last slash: "/a/b.tar.gz" gives ".gz", while "/v1.2/setup" gives nothing because its
// dot belongs to a folder.
WideString ExtensionOf(const WideString &fileName)
{
    const std::size_t dot = fileName.find_last_of(u'.');
    const std::size_t slash = fileName.find_last_of(u'/');
    if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
        return {};
    }
    return fileName.substr(dot);
}

WideString BareName(const WideString &fileName)
{
    const std::size_t slash = fileName.find_last_of(u'/');
    return slash == WideString::npos ? fileName : fileName.substr(slash + 1);
}

// Lets the user pick among the devices: the identities of the ticked ones, in list order;
// nothing on Cancel.
template <class I>
std::optional<std::vector<IInterface *>> SelectDevices(const std::vector<TComPtr<I>> &aDevices,
                                                       std::uint32_t aCaptionID)
{
    TObjectSelectFrm form;
    form.Caption = UITexts.GetItem(aCaptionID);
    for (const TComPtr<I> &device : aDevices) {
        // A device that does not offer IJXObject is not listed, so it cannot be picked either.
        if (const TComPtr<IJXObject> object = Query<IJXObject>(device.Get())) {
            form.Add(object.Get());
        }
    }
    // Cancel gives no value, while OK with nothing ticked gives an empty list.
    // SelectInstrumentForImport treats the two differently, so they must stay distinct.
    if (Dialogs().ShowObjectSelect(form) != mrOk) {
        return std::nullopt;
    }
    return form.CheckedObjects();
}

// One object can have a different pointer for each of its interfaces, so the device is reduced to
// its identity before it is compared with the picked ones.
template <class I>
bool IsPicked(const std::vector<IInterface *> &aPicked, I *aDevice)
{
    return std::find(aPicked.begin(), aPicked.end(), Identity(aDevice).Get()) != aPicked.end();
}

// Whether a template's top form holds generator settings among its direct children.
bool HasGeneratorForm(PChunkItem aForm)
{
    // pDeeper leads to the first child and pLower to the next sibling, so forms nested further
    // down are not seen.
    for (PChunkItem child = aForm->pDeeper; child != nullptr; child = child->pLower) {
        if (child->sID == TFourChars::FromText("RIFF")
            && child->sTypeID == DeviceKinds[DeviceKindGenerator].FormType) {
            return true;
        }
    }
    return false;
}

} // namespace

// Returns 0 on every path, so the return value does not tell whether anything was loaded; the
// outcome reaches the user through ShowLoadError and the log through LogLine.
std::int32_t TKLVMainForm::LoadFile(const WideString &fileName,
                                    const WideString &loadSwitch,
                                    std::int32_t hidden)
{
    // Cleared before any early return, because the file info is read anew only for a desktop form;
    // on the other paths the flag of the previous file would remain.
    FDesktopFileInfoEx->bAskLoadIDX = false;
    RestoreTemplateView();
    TTracePrefixScope loadPrefix(u"LoadFile");
    const bool isTemplate = IsMeasurementTemplateName(fileName);
    // A template is recorded by its name without the folder. For any other file only the extension
    // is recorded, so this value carries neither the user's file name nor the path.
    if (isTemplate) {
        GlobalUsageStatistics().TraceValue(u"Filename", std::u16string_view(BareName(fileName)));
    } else {
        GlobalUsageStatistics().TraceValue(u"FileExtension",
                                           std::u16string_view(ExtensionOf(fileName)));
    }
    const bool isHidden = IsHiddenLoad(hidden, isTemplate);
    const std::string logName = WideToUtf8(fileName) + " switch " + WideToUtf8(loadSwitch);

    // A folder, or a file the system does not let us read, is named as such, not as a file
    // of a kind the program does not know.
    if (const WideString unreadable = UnreadableFileMessage(fileName); !unreadable.empty()) {
        LogLine("files", logName + ": cannot be read");
        ShowLoadError(unreadable);
        return 0;
    }
    // Once the file opens as a chunk file, every path in this block returns; the other kinds are
    // tried only when no stream comes back.
    if (const TOwned<TIFFStream> iff = OpenIFFFileToRead(fileName)) {
        // Declared outside the inner block because the signal is moved after that block, when the
        // loading status and the trace prefix have ended.
        bool noGenerator = false;
        {
            TTracePrefixScope iffPrefix(u"IFF");
            TLoadingStatusScope status;
            PChunkItem first = iff->Root()->pDeeper;
            if (first == nullptr) {
                LogLine("files", logName + ": chunk file without content");
                return 0;
            }
            // No password was known or given: nothing of it loads, and the user is told.
            if (IsLockedForm(first)) {
                LogLine("files", logName + ": stays locked");
                ShowLoadError(LockedFileMessage(fileName));
                return 0;
            }
            // Must be worked out while first is still the top form; the device switch below may
            // point it at a form further inside.
            noGenerator = isTemplate && !HasGeneratorForm(first);
            const WideString lowerSwitch = Lower(loadSwitch);
            // The emptiness test has to come before front(), which is undefined on an empty
            // string. A file whose top form is not a desktop is passed on unchanged.
            if (first->sTypeID == kDesktopFormID && !lowerSwitch.empty()
                && (lowerSwitch.front() == u's' || lowerSwitch.front() == u'g')) {
                // A device switch takes the first setting form of its kind out of the desktop.
                const std::int32_t kind = FirstDeviceKindIn(lowerSwitch);
                if (kind >= 0) {
                    const TFourChars type = DeviceKinds[static_cast<std::size_t>(kind)].FormType;
                    // The four characters are copied with an explicit length, so no terminating
                    // null is needed. A form type ABCD would give "//RIFFABCD[1]".
                    const std::string path = "//RIFF" + std::string(type.Chars.data(), 4) + "[1]";
                    const PChunkItem root = iff->Root();
                    const std::vector<PChunkItem> found =
                        IFFPathSelect(iff.get(), std::span<const PChunkItem>(&root, 1), path);
                    // If the desktop has no such form, first stays the desktop itself, and
                    // LoadFormChunk decides what the device switch means for it.
                    if (found.size() == 1) {
                        first = found.front();
                    }
                }
            }
            // Cleared right before the dispatch, so that a true value afterwards can only come
            // from this form and not from an earlier file.
            FFormLoaded = false;
            const std::int32_t result =
                LoadFormChunk(iff.get(), first, LoadOptionsForFile(fileName), loadSwitch);
            LogLine("files",
                    logName + ": chunk form " + std::string(first->sTypeID.Chars.data(), 4)
                        + ", result " + std::to_string(result));
            // These two answers are compared as whole values, not as bits. A result that combines
            // several left-out bits therefore goes on to the branches for a loaded form.
            if (result == FormLoadMismatch) {
                ShowLoadError(FormMismatchMessage(loadSwitch, fileName));
            } else if (result == FormLoadDamaged) {
                // Nothing loaded: the setup stays as it is, the template's signal included.
                noGenerator = false;
                ShowLoadError(DamagedFileMessage(fileName));
            } else if (first->sTypeID != kDesktopFormID) {
                // Only a form that went into something makes the file a recent one.
                if (FFormLoaded) {
                    AddRecentFile(fileName);
                }
            } else {
                const TDesktopFields fields = ReadDesktopFields(iff.get(), first);
                UpdateDesktopCaption(fileName, fields.Description, fields.SaveOptions, isHidden);
                if (!fields.TemplateIni.empty()) {
                    ApplyTemplateView(fields.TemplateIni);
                }
                ReadDesktopFileInfo(iff.get(), first, *FDesktopFileInfoEx);
            }
            // Runs after each of the branches above, so a file that loaded in part gets its recent
            // entry or caption and is still checked for what was left out.
            ShowLoadError(LeftOutMessage(result, fileName));
        }
        // Comes after the load because it works on the oscilloscope and generator that are open by
        // then.
        if (noGenerator) {
            MoveDemoSignalToGenerator();
        }
        return 0;
    }
    if (IsDorvikSettingsFile(fileName)) {
        LogLine("files", logName + ": Dorvik settings");
        TTracePrefixScope dorvikPrefix(u"Dorvik");
        LoadDorvikFile(fileName, loadSwitch);
        return 0;
    }
    if (IsSeriesIndexFile(fileName)) {
        LogLine("files", logName + ": series index");
        LoadSeriesIndex(fileName);
        return 0;
    }
    // A file cut short is named as such, not as one of a kind the program does not know.
    if (IsDamagedChunkFile(fileName)) {
        LogLine("files", logName + ": damaged chunk file");
        ShowLoadError(DamagedFileMessage(fileName));
        return 0;
    }
    LogLine("files", logName + ": unknown kind");
    ShowLoadError(UnknownFileMessage(fileName));
    return 0;
}

// Zero means that there is nothing to report, which includes the case where the switch leaves
// nothing to load. FFormLoaded tells a form that went in from one that did not.
std::int32_t TKLVMainForm::LoadFormChunk(TIFFStream *aIFF,
                                         PChunkItem aForm,
                                         std::uint32_t dwOptions,
                                         const WideString &loadSwitch)
{
    TLoadingStatusScope status;
    const TFormLoadDecision decision = DecideFormLoad(aForm->sTypeID, loadSwitch);
    (void)aIFF->TakeShortRecordNote();
    // What a load of one object, group or device form left out of the file: its own answer
    // and the settings records too short to be read.
    const auto leftOut = [aIFF](std::int32_t result) {
        return aIFF->TakeShortRecordNote() ? result | FormLoadRecordsLeftOut : result;
    };
    switch (decision.Target) {
    case TFormLoadTarget::fltMismatch:
        return FormLoadMismatch;
    case TFormLoadTarget::fltNothing:
        return 0;
    case TFormLoadTarget::fltDesktop:
        // Set before the load, so for a desktop it does not stand for success. LoadFile reads the
        // flag only for other form types.
        FFormLoaded = true;
        return LoadDesktopFromIFF(aIFF, aForm, dwOptions);
    case TFormLoadTarget::fltObjectGroup: {
        std::vector<TComPtr<ISignal>> objects;
        const std::int32_t result = LoadObjectGroupFromIFF(objects, aIFF, aForm, dwOptions);
        // The objects that could be read are kept even when the result says that others were left
        // out.
        AddToActiveSignals(objects);
        return leftOut(result);
    }
    case TFormLoadTarget::fltSingleObject: {
        const TComPtr<ISignal> signal =
            GetAvailableSignals().CreateSignalFromIFFStream(aIFF, aForm, 0);
        // FFormLoaded stays false here, so a file whose only object cannot be created does not
        // become a recent one.
        if (!signal) {
            return leftOut(FormLoadObjectsLeftOut);
        }
        AddToActiveSignals({signal});
        return leftOut(0);
    }
    case TFormLoadTarget::fltDeviceForm:
        // The device answers are first translated into the left-out bits that LoadFile reports,
        // then the note about short records is added.
        return leftOut(LeftOutOfDeviceLoad(static_cast<std::uint32_t>(
            LoadDeviceForm(decision.DeviceKind, decision.DeviceIndex, aIFF, aForm, dwOptions))));
    }
    return 0;
}

// With an empty list FFormLoaded keeps its value, so a group that yields no objects does not make
// its file a recent one.
void TKLVMainForm::AddToActiveSignals(const std::vector<TComPtr<ISignal>> &objects)
{
    TActiveSignals *active = FindActiveSignals();
    for (const TComPtr<ISignal> &object : objects) {
        if (active != nullptr) {
            active->Add(object.Get());
        }
        FFormLoaded = true;
    }
}

// Any kind other than the oscilloscope is handled as a generator. The index is a device number,
// DeviceIndexAll or DeviceIndexAsk. Without a target the result is 0 and FFormLoaded stays
// untouched.
std::int32_t TKLVMainForm::LoadDeviceForm(std::int32_t kind,
                                          std::int32_t index,
                                          TIFFStream *aIFF,
                                          PChunkItem aForm,
                                          std::uint32_t dwOptions)
{
    // The open devices of one kind that the form loads into, after making the demonstration
    // device that the form asks for.
    const auto targetsOf = [&](auto openDevices, auto createDemo, std::uint32_t captionID) {
        // The list is passed in as a function because it may be needed twice; the auto parameters
        // let one body serve both device types.
        auto open = openDevices();
        if (DeviceFormMakesDemo(index, static_cast<std::int32_t>(open.size()))) {
            TDemoDeviceChunkInfo info;
            (void)ReadDemoDeviceChunkInfo(aIFF, aForm, info);
            (void)createDemo(info);
            // The list taken earlier is a copy without the new device, so it is fetched again
            // before the index is resolved against its size.
            open = openDevices();
        }
        decltype(open) targets;
        for (const std::int32_t i :
             DeviceFormTargets(index, static_cast<std::int32_t>(open.size()))) {
            // Devices that cannot load chunks are dropped before the user is asked. The generator
            // loop below relies on this when it uses the queried interface without testing it.
            if (Query<IIFFLoadSave>(open[static_cast<std::size_t>(i)].Get())) {
                targets.push_back(open[static_cast<std::size_t>(i)]);
            }
        }
        // A single candidate is taken without a question.
        if (index == DeviceIndexAsk && targets.size() > 1) {
            const auto picked = SelectDevices(targets, captionID);
            // Cancel and an empty choice both remove every target, so the form then loads into
            // nothing.
            std::erase_if(targets, [&](const auto &device) {
                return !picked || !IsPicked(*picked, device.Get());
            });
        }
        return targets;
    };
    TLoadingStatusScope status;
    std::int32_t result = 0;
    if (kind == DeviceKindOscilloscope) {
        for (const TComPtr<IInstrument> &scope : targetsOf(
                 &GetOpenOscilloscopes, &CreateDemoInstrumentFromInfo, SelectInstrumentTextID)) {
            FFormLoaded = true;
            // The bits of all targets are merged: if one device answers 0 and the next 4, the
            // result is 4, and a problem in one is not hidden by success in another.
            result |= static_cast<std::int32_t>(
                LoadInstrumentSettings(scope.Get(), aIFF, aForm, dwOptions));
        }
    } else {
        for (const TComPtr<IFunctionGenerator> &generator :
             targetsOf(&GetOpenGenerators, &CreateDemoGeneratorFromInfo, SelectGeneratorTextID)) {
            FFormLoaded = true;
            result |= static_cast<std::int32_t>(LoadObjectFromChunk(
                Query<IIFFLoadSave>(generator.Get()).Get(), aIFF, aForm, dwOptions));
        }
    }
    return result;
}

// The switches "l" and "d" replace the desktop, those starting with s load into oscilloscopes
// already open, and those starting with g are refused with a message. Any other switch, the empty
// one included, does nothing.
void TKLVMainForm::LoadDorvikFile(const WideString &fileName, const WideString &loadSwitch)
{
    const WideString lower = Lower(loadSwitch);
    if (lower == u"l" || lower == u"d") {
        FDesktopLoadState->bLoadingDesktop = true;
        // The destructor resets the flag on each way out of this branch, the early returns and
        // exceptions included. It sets false rather than restoring an earlier value.
        struct TLoadingDesktop
        {
            TDesktopLoadState &State;
            ~TLoadingDesktop() { State.bLoadingDesktop = false; }
        } loading{*FDesktopLoadState};
        // The choice comes before ClearDesktop, so a user who cancels keeps the desktop as it was.
        const std::int32_t i = SelectInstrumentForImport(ProbeDorvikChannelCount(fileName));
        if (i < 0) {
            return;
        }
        ClearDesktop();
        // The index was chosen from the list as it stood before the clearing. The list is read
        // again and the index checked against it, since fewer devices may be open now.
        const auto scopes = GetOpenOscilloscopes();
        if (static_cast<std::size_t>(i) >= scopes.size()) {
            return;
        }
        TDXGraph *graph =
            FView != nullptr && FView->GraphCount() > 0 ? FView->GetGraph(0) : nullptr;
        (void)ImportDorvikSettingsInto(
            scopes[static_cast<std::size_t>(i)].Get(), fileName, nullptr, graph);
        UpdateDesktopCaption(fileName, u"", 0, false);
        ClearDesktopFileInfoEx();
        return;
    }
    if (!lower.empty() && lower.front() == u's') {
        const auto scopes = GetOpenOscilloscopes();
        const std::u16string_view rest = std::u16string_view(lower).substr(1);
        std::int32_t index = DeviceIndexAsk;
        if (rest == u"a") {
            index = DeviceIndexAll;
        } else {
            // Takes the device number by the same rules as a chunk form, so a switch means the
            // same for both kinds of file. An answer that is not a device form falls back to
            // asking.
            const TFormLoadDecision d = DecideFormLoad(DeviceKinds[0].FormType, lower);
            index = d.Target == TFormLoadTarget::fltDeviceForm ? d.DeviceIndex : DeviceIndexAsk;
        }
        if (index == DeviceIndexAsk) {
            return;
        }
        for (const std::int32_t n :
             DeviceFormTargets(index, static_cast<std::int32_t>(scopes.size()))) {
            (void)ImportDorvikSettingsInto(
                scopes[static_cast<std::size_t>(n)].Get(), fileName, nullptr, nullptr);
        }
        return;
    }
    // The message is built from "g" alone, whatever follows it in the switch.
    if (!lower.empty() && lower.front() == u'g') {
        ShowLoadError(FormMismatchMessage(u"g", fileName));
    }
}

// Stops the instrument, imports, and starts it again if the start setting, its earlier state and
// the state stored in the file call for it. Both messages and graph may be null.
std::int32_t TKLVMainForm::ImportDorvikSettingsInto(IInstrument *instrument,
                                                    const WideString &fileName,
                                                    std::vector<WideString> *messages,
                                                    TDXGraph *graph)
{
    const bool wasMeasuring = StopInstrumentForLoad(instrument);
    const std::uint32_t result = ImportDorvikSetFile(instrument, fileName, messages, graph);
    // The top bit marks a failed import, as in an HRESULT: 0x80004005 has it set, so no start
    // follows and the instrument stays as the stop left it. Cast to a signed value, such a result
    // is negative.
    if ((result & 0x80000000U) == 0
        && StartsAfterLoad(
            InstrumentStartAfterLoad(), wasMeasuring, (result & DorvikImportMeasuring) != 0)) {
        instrument->SetMeasureCount(-1);
    }
    return static_cast<std::int32_t>(result);
}

// Returns a position in the list of open oscilloscopes, or -1 if the user cancels or none could be
// opened. The channel count matters only when a demonstration device has to be created.
std::int32_t TKLVMainForm::SelectInstrumentForImport(std::int32_t channelCount)
{
    if (GetOpenOscilloscopes().empty()) {
        (void)CreateDemoInstrumentWithChannels(channelCount);
    }
    // Fetched after the creation above, so that a new demonstration device is counted.
    const auto scopes = GetOpenOscilloscopes();
    if (scopes.size() <= 1) {
        return scopes.empty() ? -1 : 0;
    }
    const auto picked = SelectDevices(scopes, SelectInstrumentTextID);
    if (!picked) {
        return -1;
    }
    // Only one instrument can take the import, so the first ticked one in list order wins: with
    // the second and third ticked, the result is 1.
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        if (IsPicked(*picked, scopes[i].Get())) {
            return static_cast<std::int32_t>(i);
        }
    }
    // OK with nothing ticked means the first oscilloscope, unlike Cancel, which gives -1.
    return 0;
}

// Works in three stages: collect what is known about the devices, let CanMoveDemoSignal judge it,
// and only then change anything. A refusal therefore leaves both devices untouched.
void TKLVMainForm::MoveDemoSignalToGenerator()
{
    const auto scopes = GetOpenOscilloscopes();
    const auto generators = GetOpenGenerators();
    TComPtr<IJxInterfaceItemList> channelItems;
    if (scopes.size() == 1) {
        if (const TComPtr<IChannel> channel = scopes.front()->GetChannel(0)) {
            channelItems = Query<IJxInterfaceItemList>(channel.Get());
        }
    }
    // Gives null when there are no channel items, so each caller tests the pointer before reading
    // a value.
    const auto channelProperty = [&](std::string_view name) -> TComPtr<IJxProperty> {
        return channelItems ? Query<IJxProperty>(FindInterfaceItem(channelItems.Get(), name).Get())
                            : TComPtr<IJxProperty>();
    };
    const TComPtr<IJxProperty> amplitude = channelProperty(demo_signal_items::AmplitudeDemo);
    const TComPtr<IJxProperty> offset = channelProperty(demo_signal_items::OffsetDemo);
    // The cast goes through the implementing object and gives null for any generator that is not a
    // TDemoFG, which then counts as not being a demonstration device.
    TDemoFG *generator = generators.size() == 1
                             ? dynamic_cast<TDemoFG *>(InterfaceToObject(generators.front().Get()))
                             : nullptr;
    TComPtr<IFGSettings> settings;
    if (generator != nullptr) {
        generator->GetCurrent(settings);
    }
    TDemoSignalMove move;
    move.OpenOscilloscopes = static_cast<std::int32_t>(scopes.size());
    move.OpenGenerators = static_cast<std::int32_t>(generators.size());
    move.ChannelHasDemoSignal = amplitude && offset;
    move.GeneratorIsDemo = generator != nullptr && settings;
    // The values can be read only when both properties and the settings exist; otherwise these
    // pointers are null and the fields of move keep their initial values.
    if (move.ChannelHasDemoSignal && move.GeneratorIsDemo) {
        move.Amplitude = amplitude->GetValue().AsDouble();
        move.Offset = offset->GetValue().AsDouble();
        move.OutputMin = settings->GetOutputValueMin();
        move.OutputMax = settings->GetOutputValueMax();
    }
    // The code below uses settings, generators.front() and scopes.front() without further tests.
    // It relies on a yes being given only for one oscilloscope with a demonstration signal and one
    // demonstration generator.
    if (!CanMoveDemoSignal(move)) {
        LogLine("files", "the template's demonstration signal stays in the oscilloscope");
        return;
    }
    const auto channelValue = [&](std::string_view name) -> std::optional<double> {
        const TComPtr<IJxProperty> property = channelProperty(name);
        return property ? std::optional<double>(property->GetValue().AsDouble()) : std::nullopt;
    };
    {
        // Groups the settings that follow. The guard releases them at the end of the block, also
        // on an exception, and thus before the oscilloscope is connected to the generator.
        settings->HoldChanges();
        struct TRelease
        {
            IFGSettings &Settings;
            ~TRelease() { Settings.ReleaseChanges(); }
        } release{*settings};
        settings->SetBurstMode(TBurstMode::bmDisabled);
        // The sweep setting is looked up by name and is optional; a generator without it is simply
        // passed over.
        if (const auto generatorItems = Query<IJxInterfaceItemList>(generators.front().Get())) {
            if (const auto sweep = Query<IJxProperty>(
                    FindInterfaceItem(generatorItems.Get(), "SweepMode").Get())) {
                sweep->SetValue(Variant(std::int32_t{0}));
            }
        }
        if (const auto type = channelProperty(demo_signal_items::SignalTypeDemo)) {
            const std::int32_t kind = type->GetValue().AsInteger();
            // Sine, triangle and block are the generator's first three signal types.
            if (kind >= 0 && kind <= 2) {
                settings->SetSignalType(static_cast<TGeneratorSignalType>(kind));
            }
        }
        // Amplitude and offset share one output range, so the old offset is removed first. In a
        // range of -12 to 12, an old offset of 10 with a new amplitude of 8 would reach 18; from 0
        // the amplitude fits, and a new offset of 2 then reaches only 10.
        settings->SetOffset(0);
        settings->SetAmplitude(move.Amplitude);
        // A value that the channel does not offer is skipped, and the generator keeps its own; the
        // same goes for symmetry and phase.
        if (const auto frequency = channelValue(demo_signal_items::FrequencyDemo)) {
            settings->SetFrequency(*frequency);
        }
        settings->SetOffset(move.Offset);
        if (const auto symmetry = channelValue(demo_signal_items::SymmetryDemo)) {
            settings->SetSymmetry(*symmetry);
        }
        if (const auto phase = channelValue(demo_signal_items::PhaseDemo)) {
            settings->SetPhase(*phase);
        }
        // The output is switched on only after all values are set.
        settings->SetOutputOn(true);
        settings->StartCount(-1);
    }
    // A demonstration oscilloscope takes the generator's signal once it knows the generator.
    if (auto *scope = dynamic_cast<TDemoHW *>(InterfaceToObject(scopes.front().Get()))) {
        // A generator that the oscilloscope already knows is kept.
        if (!scope->GetDemoGenerator()) {
            scope->SetDemoGenerator(generators.front().Get());
        }
    }
    if (const auto source = channelProperty(demo_signal_items::DemoSignalSource)) {
        source->SetValue(Variant(std::int32_t{1}));
    }
    generators.front()->ShowControlForm();
    LogLine("files", "the template's demonstration signal moved to the generator");
}

// The kinds are cleared once before the first file and reported once after the last, so the notice
// covers the whole drop and nothing from before it. Files that cannot be loaded are skipped
// without a message.
void TKLVMainForm::FilesDropped(const std::vector<WideString> &files)
{
    ClearFailedDataProtectionKinds();
    for (const WideString &file : files) {
        if (!IsDroppedFileLoadable(file)) {
            continue;
        }
        (void)LoadFile(file, u"l", 0);
        // Recorded for every file that was tried, whether or not it loaded, since the result of
        // LoadFile is not looked at.
        GlobalUsageStatistics().Trace(u"MainForm.DropFile(" + ExtensionOf(file) + u")");
    }
    ShowProtectedDataNotice(/*afterSave=*/false);
}

void TKLVMainForm::ShowProtectedDataNotice(bool afterSave)
{
    // A mask with one bit for each kind of protection that failed; zero means that there is
    // nothing to tell.
    const std::uint32_t mask = FailedDataProtectionKinds();
    if (mask == 0) {
        return;
    }
    // The opening text has to stay first, because the texts for the failed kinds are appended
    // below it: two such texts make a list of three IDs.
    std::vector<std::uint32_t> ids{afterSave ? ProtectedAfterSaveTextID : ProtectedAfterLoadTextID};
    for (const std::uint32_t id : KeyCipherInfo().GetInfoJXIDs(mask)) {
        ids.push_back(id);
    }
    (void)MessageDlgRemembered(ids,
                               TMsgDlgType::mtWarning,
                               {TMsgDlgBtn::mbOK},
                               0,
                               {},
                               /*permanent=*/true,
                               /*temporary=*/false,
                               u"\r\n");
}

} // namespace kelvara
