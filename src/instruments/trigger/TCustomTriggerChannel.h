#pragma once

#include "instruments/hw/TCustomChannel.h"
#include "instruments/trigger/TChannelTrigger.h"
#include "instruments/trigger/TriggerItems.h"

#include <memory>

namespace kelvara {

class TCustomTriggerHW;

// A channel with its own trigger (kind, levels, hystereses, condition), routed to the
// instrument's indexed trigger operations with the channel's number. Its trigger items
// live in its own list with categories from the instrument's counter; the level items show
// percent in relative level mode and values of the channel's range otherwise. Its
// pre-trigger sample count follows the ratio the instrument keeps for it. Answers ITrigger
// and IChannelTrigger. Main thread only.
class TCustomTriggerChannel : public TCustomChannel
{
public:
    KELVARA_CLASS_GUID("{A4A6E83E-E65A-4437-B865-4D2BDCE3497F}")

    TCustomTriggerChannel(TCustomTriggerHW *parentHW, std::int32_t channelNr);
    ~TCustomTriggerChannel() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    [[nodiscard]] HRESULT PutTriggerCurrent(TSettingIndex setting, std::int64_t value);
    [[nodiscard]] HRESULT GetTriggerCurrent(TSettingIndex setting, std::int64_t &value);
    [[nodiscard]] HRESULT PutTriggerNext(TSettingIndex setting, std::int64_t value);
    [[nodiscard]] HRESULT GetTriggerNext(TSettingIndex setting, std::int64_t &value);

    // round(DataSize x the pre-trigger ratio of the current channel trigger settings).
    std::int64_t GetPreSamples() override;
    void Changed(std::uint32_t dwChanges) override;
    void HoldAllChanges(bool bFireChanging) override;
    void ReleaseAllChanges() override;
    TChannelTrigger *Trigger() const noexcept { return FTrig.get(); }

protected:
    void CreateSubObjects() override;
    void InitSubObjects() override;
    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    void NextSettingsChanged(TSettingMask changes) override;
    virtual void CurrentTriggerChanged(TSettingMask changes);

private:
    TCustomTriggerHW *TriggerHW() const noexcept;
    void CurrentTriggerChangedCalled(TObject *sender, TSettingMask changes);
    void NextTriggerChanged(TSettingMask changes);
    // The display of the level items for the next level mode, then their ranges.
    void SetLevelAttributes();
    void SetLevelRanges();

    TOwned<TChannelTrigger> FTrig;
    std::unique_ptr<TTriggerItems> FTriggerItems;
};

// Copies (or with `move` moves) the next trigger settings of one channel to another:
// kind, levels, hystereses, condition, conditions and the first condition time, and the
// channel's bits of the instruments' OR and AND source masks. Each object involved reports
// its changes once.
void CopyChannelTriggerSettings(IChannelTrigger *source, IChannelTrigger *destination, bool move);

} // namespace kelvara
