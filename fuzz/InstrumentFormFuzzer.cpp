// libFuzzer target for loading a saved instrument: the input is the body of an "INST" form
// (the instrument's fields, settings chunks, channel forms with "OUT#", trigger chunks and
// "TINP"/"TOUT" containers), loaded into a two-channel instrument over a value table, with
// and without the settings-only option, and into a trigger, two trigger inputs and two
// trigger outputs. Any crash or sanitizer report is a finding, and so is a load that leaves
// a settings object held or a channel renumbered.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=InstrumentFormFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "instruments/hw/TCustomChannel.h"
#include "instruments/hw/TCustomHW.h"
#include "instruments/trigger/TCustomGetSetTrigger.h"
#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace kelvara {
namespace {

using fuzz::Finding;

// Every part keeps 64 values per group; writes of indices 0 and 1 are refused.
class TTableInstrument : public TCustomHW
{
public:
    TTableInstrument()
    {
        for (std::int32_t i = 0; i < 2; ++i) {
            CreateObject<TCustomChannel>(this, i);
        }
    }
    TSettingMask GetNativeSupports(std::uint32_t, TSettingsGroup) override
    {
        return TSettingMask::All();
    }
    HRESULT PutCurrentSetting(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(Current, s, part, v, TCustomHW::PutCurrentSetting(s, part, v));
    }
    HRESULT PutNextSetting(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(Next, s, part, v, TCustomHW::PutNextSetting(s, part, v));
    }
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

private:
    using TTable = std::map<std::int32_t, std::array<std::int64_t, 64>>;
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
    HRESULT Put(TTable &table, TSettingIndex s, std::int32_t part, std::int64_t v, HRESULT check)
    {
        if (check != E_NOTIMPL) {
            return check;
        }
        if (static_cast<int>(s) <= 1) {
            return E_NOTIMPL;
        }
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
};

struct TTriggerDevice
{
    std::array<std::int64_t, 64> Values{};
    TSettingMask Supports(std::uint32_t) { return TSettingMask::All(); }
    HRESULT Put(TSettingIndex s, std::int64_t v)
    {
        Values[static_cast<std::size_t>(s)] = v;
        return S_OK;
    }
    HRESULT Get(TSettingIndex s, std::int64_t &v)
    {
        v = static_cast<std::size_t>(s) <= 1 ? -1 : Values[static_cast<std::size_t>(s)];
        return S_OK;
    }
    HRESULT PutIndex(TSettingIndex s, std::int32_t, std::int64_t v) { return Put(s, v); }
    HRESULT GetIndex(TSettingIndex s, std::int32_t, std::int64_t &v) { return Get(s, v); }
};

void LoadInstrument(TIFFStream *iff, PChunkItem form, std::uint32_t options)
{
    TTableInstrument *instrument = CreateObject<TTableInstrument>();
    const TComPtr<IInterface> hold(instrument->Self());
    try {
        (void)instrument->LoadFromIFFStream(iff, form, options);
    } catch (const Exception &) {
        // A documented failure.
    }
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
    for (std::int32_t i = 0; i < 2; ++i) {
        if (instrument->ChannelObject(i)->GetChannelNr() != i) {
            Finding("a channel renumbered");
        }
    }
}

void LoadTriggers(TIFFStream *iff, PChunkItem form)
{
    TTriggerDevice device;
    const TComPtr<IInterface> owner(new TInterfacedObject<IInterface>());
    auto trigger = CreateOwned<TStdGetSetTrigger>(owner.Get(),
                                                  TGetSupports(&device, &TTriggerDevice::Supports),
                                                  TGetSupports(&device, &TTriggerDevice::Supports),
                                                  TPutFunction(&device, &TTriggerDevice::Put),
                                                  TGetFunction(&device, &TTriggerDevice::Get),
                                                  TPutFunction(&device, &TTriggerDevice::Put),
                                                  TGetFunction(&device, &TTriggerDevice::Get));
    (void)trigger->LoadFromIFFStream(iff, form, 0);
    auto inputs = CreateOwned<TCustomTriggerInputs>(owner.Get(),
                                                    TGetSupports(&device, &TTriggerDevice::Supports),
                                                    TGetSupports(&device, &TTriggerDevice::Supports),
                                                    TPutFunctionIndex(&device, &TTriggerDevice::PutIndex),
                                                    TGetFunctionIndex(&device, &TTriggerDevice::GetIndex),
                                                    TPutFunctionIndex(&device, &TTriggerDevice::PutIndex),
                                                    TGetFunctionIndex(&device, &TTriggerDevice::GetIndex));
    inputs->SetCount(2);
    inputs->GetInputObject(0)->SetID(0x300100);
    inputs->GetInputObject(1)->SetID(0x1100200);
    (void)inputs->LoadFromIFFStream(iff, form, 0);
    auto outputs = CreateOwned<TCustomTriggerOutputs>(owner.Get());
    outputs->SetCount(2);
    outputs->GetOutputObject(0)->SetID(0x300100);
    outputs->GetOutputObject(1)->SetID(0x300200);
    (void)outputs->LoadFromIFFStream(iff, form, 0);
    const auto event = static_cast<int>(outputs->GetOutput(0)->GetEvent());
    if (event < 0 || event > 4) {
        Finding("an output event out of range");
    }
}

void Check(const std::uint8_t *data, std::size_t size)
{
    RegisterRangeVariantType();
    const std::string body(reinterpret_cast<const char *>(data), size);
    const std::string file = fuzz::Chunk("RIFF", "INST" + body);
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    stream.SetPosition(0);
    TIFFStream *iff = nullptr;
    try {
        iff = CreateObject<TIFFStream>(&stream, false, false);
    } catch (const Exception &) {
        return;
    }
    PChunkItem form = iff->Root()->pDeeper;
    if (form) {
        LoadInstrument(iff, form, 0);
        LoadInstrument(iff, form, instrument_load::SettingsOnly);
        LoadTriggers(iff, form);
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
