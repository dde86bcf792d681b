// libFuzzer target for loading a saved instrument: the input is the body of an "INST" form
// (the instrument's fields, settings chunks, channel forms with "OUT#", trigger chunks and
// "TINP"/"TOUT" containers), loaded into a two-channel trigger instrument with a trigger
// input and output over value tables, with and without the settings-only option, and into
// a plain trigger, two trigger inputs and two trigger outputs, and into a combination of two
// demonstration CS31 oscilloscopes (its wrapper channels hand the demonstration-signal chunks
// to the members). Any crash or sanitizer report is a finding, and so is a load that leaves
// a settings object held or a channel renumbered, or a combination that loses a member or a
// channel.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=InstrumentFormFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/trigger/TCustomGetSetTrigger.h"
#include "instruments/trigger/TCustomTriggerChannel.h"
#include "instruments/trigger/TCustomTriggerHW.h"
#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "platform/system/IKeepAwakeService.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

// Every part keeps 64 values per group; writes of indices 0 and 1 are refused.
class TTableInstrument : public TCustomTriggerHW
{
public:
    // Builds the fixed shape that LoadInstrument checks afterwards: channels 0 and 1, one trigger
    // input and one trigger output. Input and output carry the same ID, 0x300100.
    TTableInstrument()
    {
        for (std::int32_t i = 0; i < 2; ++i) {
            CreateObject<TCustomTriggerChannel>(this, i);
        }
        CreateTriggerInputs(1);
        TriggerInputs()->GetInputObject(0)->SetID(0x300100);
        CreateTriggerOutputs(1, &CreateTriggerOutput<TTriggerOutputDummy>);
        TriggerOutputs()->GetOutputObject(0)->SetID(0x300100);
    }
    // Claims every setting for any part and group, so support is no reason for this class to turn
    // a loaded value away.
    TSettingMask GetNativeSupports(std::uint32_t, TSettingsGroup) override
    {
        return TSettingMask::All();
    }
    // The base class call is an argument, so it runs before Put does. Only its E_NOTIMPL lets the
    // value into the table; any other result, success or failure, goes back to the caller
    // unchanged.
    HRESULT PutCurrentSetting(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(Current, s, part, v, TCustomHW::PutCurrentSetting(s, part, v));
    }
    HRESULT PutNextSetting(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(Next, s, part, v, TCustomHW::PutNextSetting(s, part, v));
    }
    // The base class may fill v itself. The table is read only after E_NOTIMPL, so a value or an
    // error from the base class is not overwritten.
    HRESULT GetCurrentSetting(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        const HRESULT check = TCustomHW::GetCurrentSetting(s, part, v);
        return check == E_NOTIMPL ? Get(Current, s, part, v) : check;
    }
    HRESULT GetNextSetting(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        const HRESULT check = TCustomHW::GetNextSetting(s, part, v);
        return check == E_NOTIMPL ? Get(Next, s, part, v) : check;
    }
    // Trigger settings have tables of their own, because their part numbers may equal those used
    // by the plain settings: part 0 here and part 0 in Current are separate rows.
    HRESULT PutTriggerIndexCurrent(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(
            TriggerCurrent, s, part, v, TCustomTriggerHW::PutTriggerIndexCurrent(s, part, v));
    }
    HRESULT PutTriggerIndexNext(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(TriggerNext, s, part, v, TCustomTriggerHW::PutTriggerIndexNext(s, part, v));
    }
    HRESULT GetTriggerIndexCurrent(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        const HRESULT check = TCustomTriggerHW::GetTriggerIndexCurrent(s, part, v);
        return check == E_NOTIMPL ? Get(TriggerCurrent, s, part, v) : check;
    }
    HRESULT GetTriggerIndexNext(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        const HRESULT check = TCustomTriggerHW::GetTriggerIndexNext(s, part, v);
        return check == E_NOTIMPL ? Get(TriggerNext, s, part, v) : check;
    }

private:
    using TTable = std::map<std::int32_t, std::array<std::int64_t, 64>>;
    // Gives the row of a part, creating it on first use, so even a read adds one. A new row reads
    // -1 at indices 0 and 1 and 0 elsewhere; after a put of 7 at index 2, that index reads 7.
    // References stay valid when other parts are added, since a std::map does not move its nodes.
    static std::array<std::int64_t, 64> &Part(TTable &table, std::int32_t part)
    {
        auto [it, fresh] = table.try_emplace(part);
        if (fresh) {
            it->second.fill(0);
            it->second[0] = -1;
            it->second[1] = -1;
        }
        return it->second;
    }
    // Here check is what the base class answered for the same write. It is tested first, so the
    // refusal of indices 0 and 1 applies only to writes the base class left open.
    HRESULT Put(TTable &table, TSettingIndex s, std::int32_t part, std::int64_t v, HRESULT check)
    {
        if (check != E_NOTIMPL) {
            return check;
        }
        // Refusing these two keeps the -1 that Part put there, so a later Get still reads -1
        // whatever the input tried to store.
        if (static_cast<int>(s) <= 1) {
            return E_NOTIMPL;
        }
        // The setting number is used as the subscript without a range check, so the array width of
        // 64 has to cover every setting number in use.
        Part(table, part)[static_cast<std::size_t>(s)] = v;
        return S_OK;
    }
    HRESULT Get(TTable &table, TSettingIndex s, std::int32_t part, std::int64_t &v)
    {
        v = Part(table, part)[static_cast<std::size_t>(s)];
        return S_OK;
    }

    TTable Current;
    TTable Next;
    TTable TriggerCurrent;
    TTable TriggerNext;
};

// A single row of values behind the trigger and the trigger inputs of LoadTriggers. There is no
// split by part or by current and next group, so what one of them writes the others read back.
struct TTriggerDevice
{
    std::array<std::int64_t, 64> Values{};
    TSettingMask Supports(std::uint32_t) { return TSettingMask::All(); }
    HRESULT Put(TSettingIndex s, std::int64_t v)
    {
        Values[static_cast<std::size_t>(s)] = v;
        return S_OK;
    }
    // Indices 0 and 1 read as -1 even after a put. Unlike the table instrument, Put accepts them
    // with S_OK and the stored value simply stays hidden.
    HRESULT Get(TSettingIndex s, std::int64_t &v)
    {
        v = static_cast<std::size_t>(s) <= 1 ? -1 : Values[static_cast<std::size_t>(s)];
        return S_OK;
    }
    // The part number is dropped, so both trigger inputs share the same values: a put of 5 through
    // input 0 is read as 5 through input 1.
    HRESULT PutIndex(TSettingIndex s, std::int32_t, std::int64_t v) { return Put(s, v); }
    HRESULT GetIndex(TSettingIndex s, std::int32_t, std::int64_t &v) { return Get(s, v); }
};

// Loads the form into a new instrument on each call, so nothing from a load with other options
// carries over. The checks after the load also run when it threw, because a failed load must
// release its settings too.
void LoadInstrument(TIFFStream *iff, PChunkItem form, std::uint32_t options)
{
    TTableInstrument *instrument = CreateObject<TTableInstrument>();
    // Keeps the instrument alive through the load and the checks; the raw pointer is used right up
    // to the end of the function.
    const TComPtr<IInterface> hold(instrument->Self());
    try {
        (void)instrument->LoadFromIFFStream(iff, form, options);
    } catch (const Exception &) {
        // A documented failure.
    }
    // A hold count other than 0 means that a hold taken during the load had no matching release.
    // Both groups are checked, for the instrument and for each of its two channels.
    for (auto group : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
        if (instrument->InstrumentSettingsObject(group)->HoldCount() != 0) {
            Finding("instrument settings left held");
        }
        for (std::int32_t i = 0; i < 2; ++i) {
            if (instrument->ChannelObject(i)->ChannelSettingsObject(group)->HoldCount() != 0) {
                Finding("channel settings left held");
            }
        }
    }
    for (auto group : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
        if (instrument->Trigger()->SettingsObject(group)->HoldCount() != 0
            || instrument->TriggerInputs()->GetInputObject(0)->SettingsObject(group)->HoldCount()
                   != 0) {
            Finding("trigger settings left held");
        }
    }
    // The channel number has to stay equal to the index given at construction, whatever the
    // channel forms in the input say.
    for (std::int32_t i = 0; i < 2; ++i) {
        if (instrument->ChannelObject(i)->GetChannelNr() != i) {
            Finding("a channel renumbered");
        }
    }
}

// Loads the same form three times, as a trigger, as inputs and as outputs. There is no try block
// here or in the caller, so an exception leaving one of these loads ends the run as a crash.
void LoadTriggers(TIFFStream *iff, PChunkItem form)
{
    // Declared first and so destroyed last: the function objects below point to it and must not
    // outlive it.
    TTriggerDevice device;
    const TComPtr<IInterface> owner(new TInterfacedObject<IInterface>());
    // Both put and get pairs lead to the same device functions, so a value written through one
    // pair is visible through the other.
    auto trigger = CreateOwned<TStdGetSetTrigger>(owner.Get(),
                                                  TGetSupports(&device, &TTriggerDevice::Supports),
                                                  TGetSupports(&device, &TTriggerDevice::Supports),
                                                  TPutFunction(&device, &TTriggerDevice::Put),
                                                  TGetFunction(&device, &TTriggerDevice::Get),
                                                  TPutFunction(&device, &TTriggerDevice::Put),
                                                  TGetFunction(&device, &TTriggerDevice::Get));
    (void)trigger->LoadFromIFFStream(iff, form, 0);
    const TTriggerInputFunctions functions{TGetSupports(&device, &TTriggerDevice::Supports),
                                           TGetSupports(&device, &TTriggerDevice::Supports),
                                           TPutFunctionIndex(&device, &TTriggerDevice::PutIndex),
                                           TGetFunctionIndex(&device, &TTriggerDevice::GetIndex),
                                           TPutFunctionIndex(&device, &TTriggerDevice::PutIndex),
                                           TGetFunctionIndex(&device, &TTriggerDevice::GetIndex)};
    auto inputs = CreateOwned<TCustomTriggerInputs>(owner.Get(), functions);
    inputs->SetCount(2);
    // The two inputs need different IDs to be told apart; the first has the ID that the table
    // instrument gives its input.
    inputs->GetInputObject(0)->SetID(0x300100);
    inputs->GetInputObject(1)->SetID(0x1100200);
    (void)inputs->LoadFromIFFStream(iff, form, 0);
    auto outputs = CreateOwned<TCustomTriggerOutputs>(owner.Get());
    outputs->SetCount(2);
    outputs->GetOutputObject(0)->SetID(0x300100);
    outputs->GetOutputObject(1)->SetID(0x300200);
    (void)outputs->LoadFromIFFStream(iff, form, 0);
    // The event is compared as a plain integer, so a number taken over from the input without a
    // range check shows up: 4 passes, 5 or -1 is a finding.
    const auto event = static_cast<int>(outputs->GetOutput(0)->GetEvent());
    if (event < 0 || event > 4) {
        Finding("an output event out of range");
    }
}

// Grants each request and does nothing, so a fuzzing run leaves the power state of the machine
// alone.
class TQuietKeepAwake final : public IKeepAwakeService
{
public:
    bool RequestAwake(bool) override { return true; }
    void ReleaseAwake() override {}
};

// The instrument libraries on a manual loop, set up once for the whole run.
TManualMessageLoop &Loop()
{
    // The initializer of a static local runs once, on the first call, so registration is not
    // repeated for later inputs. The loop is not deleted, which keeps the pointers handed out as
    // message loop and program clock valid until the process ends.
    static TManualMessageLoop *loop = [] {
        auto *made = new TManualMessageLoop();
        SetCurrentMessageLoop(made);
        SetProgramClock(made);
        RegisterInstruments(std::make_unique<TQuietKeepAwake>());
        RegisterInstrumentsDemo();
        return made;
    }();
    return *loop;
}

// A null settings object passes, so callers can hand over the result of a lookup without testing
// it first.
void CheckReleased(TCachedSettings *settings, const char *what)
{
    if (settings && settings->HoldCount() != 0) {
        Finding(what);
    }
}

// Combines two new oscilloscopes, loads the form into the combination and then checks the
// combination, its wrapper channels and the members themselves, since a load can reach all of
// them.
void LoadCombination(TIFFStream *iff, PChunkItem form, std::uint32_t options)
{
    // Called for its side effect: the instrument libraries must be registered before the first
    // oscilloscope is created.
    Loop();
    // These references keep both oscilloscopes alive to the end, so the raw pointers in scopes
    // stay valid even if the load drops a member from the combination.
    std::vector<TComPtr<IInterface>> members;
    std::vector<TDemoHW *> scopes;
    for (int i = 0; i < 2; ++i) {
        scopes.push_back(CreateObject<TDemoHW>(u"CS31"));
        members.push_back(scopes.back()->Self());
    }
    TCombiHW *combi = CreateObject<TCombiHW>();
    const TComPtr<IInterface> hold(combi->Self());
    // AddMultiple gets a copy, so members keeps its two references whatever happens to the list.
    std::vector<TComPtr<IInterface>> list = members;
    // Two channels from each of the two oscilloscopes make four. The same counts are tested again
    // after the load.
    if (!combi->AddMultiple(list) || combi->GetChannelCount() != 4) {
        Finding("two demonstration oscilloscopes do not combine");
    }
    try {
        (void)combi->LoadFromIFFStream(iff, form, options);
    } catch (const Exception &) {
        // A documented failure.
    }
    Loop().AdvanceTime(0);
    if (combi->GetInstrumentCount() != 2 || combi->GetChannelCount() != 4) {
        Finding("a load changed the members of a combination");
    }
    for (auto group : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
        CheckReleased(combi->InstrumentSettingsObject(group), "combination settings left held");
        CheckReleased(combi->Trigger()->SettingsObject(group), "combination trigger left held");
        for (TDemoHW *scope : scopes) {
            CheckReleased(scope->InstrumentSettingsObject(group), "member settings left held");
            CheckReleased(scope->Trigger()->SettingsObject(group), "member trigger left held");
        }
        for (std::int32_t c = 0; c < combi->GetChannelCount(); ++c) {
            CheckReleased(combi->ChannelObject(c)->ChannelSettingsObject(group),
                          "wrapper settings left held");
        }
    }
    // Wrapper channels are numbered across the members, 0 to 3, so the wrapper at index 2 must
    // still report 2 after the load.
    for (std::int32_t c = 0; c < combi->GetChannelCount(); ++c) {
        if (combi->ChannelObject(c)->GetChannelNr() != c) {
            Finding("a wrapper channel renumbered");
        }
    }
    // The loop outlives this combination and serves the next input too, so no measurements are
    // left to run when the references go.
    combi->SetRemainingMeasureCount(0);
}

// Wraps the input in a RIFF chunk of type INST, so the fuzzer need not find the outer header
// itself. An empty input still gives a form, one with nothing after its type.
void Check(const std::uint8_t *data, std::size_t size)
{
    // This runs for each input, so the registration has to stand being repeated.
    RegisterRangeVariantType();
    const std::string body(reinterpret_cast<const char *>(data), size);
    const std::string file = fuzz::Chunk("RIFF", "INST" + body);
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    // Writing leaves the position at the end; without the rewind the reader would start behind the
    // data.
    stream.SetPosition(0);
    TIFFStream *iff = nullptr;
    try {
        iff = CreateObject<TIFFStream>(&stream, false, false);
    } catch (const Exception &) {
        // The constructor threw, so iff is still null and there is nothing to free.
        return;
    }
    // The first child of the root is the INST form built above; it is null if the reader made no
    // item from the file.
    PChunkItem form = iff->Root()->pDeeper;
    if (form) {
        // All five loads read the same chunk tree, so a load must leave the tree usable for the
        // next one.
        LoadInstrument(iff, form, 0);
        LoadInstrument(iff, form, instrument_load::SettingsOnly);
        LoadTriggers(iff, form);
        LoadCombination(iff, form, 0);
        LoadCombination(iff, form, instrument_load::SettingsOnly);
    }
    // Freed while the memory stream it was created on still exists; that stream goes only when the
    // function returns.
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
