/*
 * Gives tests special-function settings, and a plain object, a channel and an instrument that
 * carry them, with answers taken from public tables the test fills in directly. Each carrier hands
 * out one settings object as both the current and the next special settings, so a write through
 * one is seen through the other. A channel may have no settings, and then it also denies the
 * special-function interface when queried. Other members mostly answer with fixed neutral values
 * or do nothing. The tables are not checked against each other, so the test must keep them
 * consistent.
 */
#pragma once

#include "foundation/TOwnInterfacedObject.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/ISpecialHW.h"

#include <map>
#include <vector>

namespace kelvara::test {

// Special-function settings from a table: the offered functions in order, and per function
// the kinds of its settings. Records the function chosen through SetSpecialID.
class TFakeSpecialSettings : public TInterfaced<TOwnInterfacedObject, ISpecialSettings>
{
public:
    // SetSpecialID leaves this as it is; a test that wants the chosen function to become current
    // assigns it here.
    std::uint16_t Current = 0;
    std::vector<std::uint16_t> Offered;
    std::map<std::uint16_t, std::vector<std::int32_t>> Kinds;
    // Ids in call order, repeats included. SetHEXFunction appends here too, so an entry does not
    // tell which of the two calls made it.
    std::vector<std::uint16_t> Chosen;
    // The segment settings: their masks per kind and the values of the indices they name.
    std::map<std::int32_t, std::uint64_t> SegmentMasks;
    // Keyed by the setting index cast to int. An index must have an entry here before Put or Get
    // accepts it.
    std::map<int, std::int64_t> Values;

    std::uint16_t GetSpecialID() override { return Current; }
    void SetSpecialID(std::uint16_t id) override { Chosen.push_back(id); }
    std::uint16_t GetSpecialIDAt(std::int32_t index) override
    {
        // An index past the end throws std::out_of_range; a negative one turns into a huge size_t
        // and throws as well.
        return Offered.at(static_cast<std::size_t>(index));
    }
    std::int32_t GetSpecialIDCount() override { return static_cast<std::int32_t>(Offered.size()); }
    std::int32_t GetSpecialSettingKind(std::int32_t index, std::uint16_t id) override
    {
        // Throws for an unknown function as well as for a bad index, so callers stay below
        // GetSpecialSettingCount. With Kinds {5: {10, 20}}, index 1 of function 5 gives 20 and
        // index 2 throws.
        return Kinds.at(id).at(static_cast<std::size_t>(index));
    }
    std::int32_t GetSpecialSettingCount(std::uint16_t id) override
    {
        // Looked up with find, as operator[] would add an empty entry for each function asked
        // about. An unknown function counts as having no settings.
        const auto it = Kinds.find(id);
        return it == Kinds.end() ? 0 : static_cast<std::int32_t>(it->second.size());
    }
    WideString GetSpecialName(std::uint16_t id) override
    {
        // Only the last decimal digit is used: 3 gives "F3" and so does 13. Tests that tell
        // functions apart by name need ids with different last digits.
        return u"F" + WideString(1, static_cast<char16_t>(u'0' + id % 10));
    }
    void SetHEXFunction(std::uint16_t id) override { Chosen.push_back(id); }
    TSettingMask GetSegmentSettingMask(std::int32_t kind) override
    {
        const auto it = SegmentMasks.find(kind);
        return TSettingMask::FromBits(it == SegmentMasks.end() ? 0 : it->second);
    }

    // Handlers are dropped, so no change made to these settings is ever reported.
    void AddChangeHandler(const TSettingsChangeHandler &) override {}
    void RemoveChangeHandler(const TSettingsChangeHandler &) override {}
    void HoldChanges() override {}
    void ReleaseChanges() override {}
    TComPtr<IInterface> GetController() noexcept override { return {}; }
    // The four masks do not follow Values, so they do not show which indices Put and Get accept.
    TSettingMask GetSupportsGet() override { return {}; }
    TSettingMask GetSupportsSet() override { return {}; }
    TSettingMask GetNativeSupportsGet() override { return {}; }
    TSettingMask GetNativeSupportsSet() override { return {}; }
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        // Overwrites existing entries only. With Values {7: 1}, putting 5 at index 7 stores it and
        // returns S_OK, while index 8 returns E_NOTIMPL and adds nothing.
        const auto it = Values.find(static_cast<int>(setting));
        if (it == Values.end()) {
            return E_NOTIMPL;
        }
        it->second = value;
        return S_OK;
    }
    [[nodiscard]] HRESULT Get(TSettingIndex setting, std::int64_t &value) override
    {
        const auto it = Values.find(static_cast<int>(setting));
        if (it == Values.end()) {
            // The caller's value is left untouched on this path.
            return E_NOTIMPL;
        }
        value = it->second;
        return S_OK;
    }
};

// A special-function object that is no instrument.
class TFakeSpecialHW : public TInterfaced<TOwnInterfacedObject, ISpecialHW>
{
public:
    TComPtr<TFakeSpecialSettings> Settings{CreateObject<TFakeSpecialSettings>()};

    TComPtr<ISpecialSettings> GetNextSpecialSettings() override { return Special(); }
    TComPtr<ISpecialSettings> GetSpecialSettings() override { return Special(); }
    TComPtr<ISettings> GetCurrent() override { return {}; }
    TComPtr<ISettings> GetNext() override { return {}; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return {}; }

private:
    TComPtr<ISpecialSettings> Special()
    {
        return TComPtr<ISpecialSettings>(static_cast<ISpecialSettings *>(Settings.Get()));
    }
};

// A channel; with special settings when Settings is set.
class TFakeSpecialChannel : public TInterfaced<TOwnInterfacedObject, IChannel, ISpecialHW>
{
public:
    // Null until assigned, which makes a plain channel.
    TComPtr<TFakeSpecialSettings> Settings;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        // The class implements ISpecialHW either way, so without this check a query would succeed
        // on a plain channel too. The answer follows Settings at the time of the call.
        if (iid == ISpecialHW::IID && !Settings) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return TInterfaced::QueryInterface(iid, obj);
    }

    TComPtr<ISpecialSettings> GetNextSpecialSettings() override { return GetSpecialSettings(); }
    TComPtr<ISpecialSettings> GetSpecialSettings() override
    {
        // The cast keeps a null pointer null, so a plain channel reached directly answers with
        // empty settings.
        return TComPtr<ISpecialSettings>(static_cast<ISpecialSettings *>(Settings.Get()));
    }
    TComPtr<ISettings> GetCurrent() override { return {}; }
    TComPtr<ISettings> GetNext() override { return {}; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return {}; }
    TComPtr<IChannelSettings> GetCurrentChannelSettings() override { return {}; }
    TComPtr<IChannelSettings> GetNextChannelSettings() override { return {}; }
    TComPtr<IChannelSettings> GetChannelSettings(TSettingsGroup) override { return {}; }
    // Stays empty even for a channel added to an instrument; there is no link back to the owner.
    TComPtr<IInstrument> GetInstrument() override { return {}; }
    // The same for every channel, whatever its position in the instrument's list.
    std::int32_t GetChannelNr() override { return 0; }
    double GetProbeGain() override { return 1; }
    void SetProbeGain(double) override {}
    TConnectorKind GetConnectorKind() override { return TConnectorKind::ckBNC; }
    bool GetIsDifferential() override { return false; }
};

// An instrument with special functions and the given channels.
class TFakeSpecialInstrument : public TInterfaced<TOwnInterfacedObject, IInstrument, ISpecialHW>
{
public:
    TComPtr<TFakeSpecialSettings> Settings{CreateObject<TFakeSpecialSettings>()};
    std::vector<TComPtr<TFakeSpecialChannel>> Channels;

    TComPtr<ISpecialSettings> GetNextSpecialSettings() override { return GetSpecialSettings(); }
    TComPtr<ISpecialSettings> GetSpecialSettings() override
    {
        return TComPtr<ISpecialSettings>(static_cast<ISpecialSettings *>(Settings.Get()));
    }
    TComPtr<ISettings> GetCurrent() override { return {}; }
    TComPtr<ISettings> GetNext() override { return {}; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return {}; }
    std::uint32_t GetProductID() override { return 0; }
    std::uint32_t GetSubID() override { return 0; }
    WideString GetName(std::int32_t, TNameFlags) const override { return u"Special"; }
    std::uint32_t GetSerialNumber() override { return 0; }
    double GetCalDate() override { return 0; }
    TVersionNumber GetDriverVersion() override { return {}; }
    TVersionNumber GetFirmwareVersion() override { return {}; }
    TComPtr<IChannel> GetChannel(std::int32_t index) override
    {
        // Checked before the cast to size_t and the unchecked operator[]. With two channels, 0 and
        // 1 are valid, while -1 and 2 give an empty pointer.
        if (index < 0 || index >= GetChannelCount()) {
            return {};
        }
        return TComPtr<IChannel>(
            static_cast<IChannel *>(Channels[static_cast<std::size_t>(index)].Get()));
    }
    std::int32_t GetChannelCount() override { return static_cast<std::int32_t>(Channels.size()); }
    std::int32_t GetChannelCountNative() override { return GetChannelCount(); }
    TComPtr<IInstrumentSettings> GetCurrentInstrumentSettings() override { return {}; }
    TComPtr<IInstrumentSettings> GetNextInstrumentSettings() override { return {}; }
    TComPtr<IInstrumentSettings> GetInstrumentSettings(TSettingsGroup) override { return {}; }
    void SetMeasureCount(std::int64_t) override {}
    void SetRemainingMeasureCount(std::int64_t) override {}
    TComPtr<IInstrument> Clone() override { return {}; }

    // Appends a channel; with special settings of `kinds` (function to setting kinds) unless
    // `special` is false.
    void AddChannel(bool special, std::map<std::uint16_t, std::vector<std::int32_t>> kinds = {})
    {
        // Starts without settings, so when `special` is false `kinds` is ignored. Otherwise only
        // Kinds is filled: Offered stays empty, and a test that lists the functions adds them
        // through Channels.
        auto channel = TComPtr<TFakeSpecialChannel>(CreateObject<TFakeSpecialChannel>());
        if (special) {
            channel->Settings = TComPtr<TFakeSpecialSettings>(CreateObject<TFakeSpecialSettings>());
            channel->Settings->Kinds = std::move(kinds);
        }
        Channels.push_back(channel);
    }
};

} // namespace kelvara::test
