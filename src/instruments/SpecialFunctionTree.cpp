/*
 * Flattens the special functions of a device into a list of nodes in which a node's parent is the
 * nearest earlier one of a lower level. BuildSpecialFunctionTree walks the offered functions and,
 * for an instrument, the instrument's own settings and then its channels; AddSettings appends the
 * leaves. The order of the push_back calls is therefore the tree structure itself. The picture
 * numbers given to the nodes must stay below SpecialFunctionPictureCount.
 */
#include "instruments/SpecialFunctionTree.h"

#include "common/TextTable.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/ISpecialHW.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_SpecialStandardFunction = 0x10011C;
constexpr std::uint32_t JXID_SpecialInstrument = 0x100038;
constexpr std::uint32_t JXID_ChannelShort = 0x100060;
constexpr std::uint32_t JXID_SegmentCount = 0x100120;
constexpr std::uint32_t JXID_SegmentSize = 0x100121;

// A name "Count" with identifier 7 gives "Count (7 )", with a space before the closing bracket.
WideString FunctionCaption(const WideString &name, std::uint16_t id)
{
    return name + u" (" + IntToStr(static_cast<std::int32_t>(id)) + u" )";
}

WideString SettingCaption(std::int32_t kind)
{
    switch (kind) {
    case 1:
        return UITexts.GetItem(JXID_SegmentCount);
    case 2:
        return UITexts.GetItem(JXID_SegmentSize);
    default:
        // A kind without a text shows as its number, so the setting still appears in the tree.
        return IntToStr(kind);
    }
}

// Call it right after pushing the parent node, with the parent's level plus one; a node pushed in
// between would take the settings over. A count of zero adds nothing.
void AddSettings(std::vector<TSpecialFunctionNode> &nodes,
                 ISpecialSettings &settings,
                 std::uint16_t id,
                 std::int32_t level)
{
    const std::int32_t count = settings.GetSpecialSettingCount(id);
    for (std::int32_t j = 0; j < count; ++j) {
        nodes.push_back(
            {level, SettingCaption(settings.GetSpecialSettingKind(j, id)), 0, spfSetting, false});
    }
}

} // namespace

std::uint16_t CurrentSpecialFunction(ISpecialHW &special)
{
    const TComPtr<ISpecialSettings> settings = special.GetSpecialSettings();
    return settings ? settings->GetSpecialID() : 0;
}

std::int32_t SpecialFunctionPictureCount(ISpecialHW &special)
{
    const TComPtr<IInstrument> instrument = Query<IInstrument>(&special);
    // The enumerators double as counts: a plain device uses pictures 0 and 1, hence 2, and an
    // instrument with two channels uses 0 to 4, hence 3 + 2 = 5. A negative channel count is taken
    // as 0.
    return instrument ? spfChannel0 + std::max(instrument->GetChannelCount(), 0) : spfInstrument;
}

std::vector<TSpecialFunctionNode> BuildSpecialFunctionTree(ISpecialHW &special,
                                                           std::uint16_t selectedID)
{
    std::vector<TSpecialFunctionNode> nodes;
    nodes.push_back(
        {0,
         FunctionCaption(UITexts.GetItem(JXID_SpecialStandardFunction), SpecialFunctionStandard),
         SpecialFunctionStandard,
         spfFunction,
         selectedID == SpecialFunctionStandard});
    const TComPtr<ISpecialSettings> settings = special.GetSpecialSettings();
    if (!settings) {
        // Without special settings the tree is the standard function alone.
        return nodes;
    }
    const TComPtr<IInstrument> instrument = Query<IInstrument>(&special);
    const std::int32_t count = settings->GetSpecialIDCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t id = settings->GetSpecialIDAt(i);
        nodes.push_back({0,
                         FunctionCaption(settings->GetSpecialName(id), id),
                         id,
                         spfFunction,
                         id == selectedID});
        // Not an instrument: there is no level in between, so the settings hang directly under the
        // function.
        if (!instrument) {
            AddSettings(nodes, *settings, id, 1);
            continue;
        }
        // The instrument node is left out when it would have no children; the channels below
        // follow the same rule.
        if (settings->GetSpecialSettingCount(id) > 0) {
            nodes.push_back({1, UITexts.GetItem(JXID_SpecialInstrument), 0, spfInstrument, false});
            AddSettings(nodes, *settings, id, 2);
        }
        const std::int32_t channels = instrument->GetChannelCount();
        for (std::int32_t k = 0; k < channels; ++k) {
            const TComPtr<ISpecialHW> channel = Query<ISpecialHW>(instrument->GetChannel(k).Get());
            // A channel that doesn't offer ISpecialHW gives a null pointer here and is skipped
            // like one without settings.
            const TComPtr<ISpecialSettings> channelSettings =
                channel ? channel->GetSpecialSettings() : TComPtr<ISpecialSettings>();
            if (!channelSettings || channelSettings->GetSpecialSettingCount(id) <= 0) {
                continue;
            }
            // Number and picture follow the position, not the count of channels shown: if just the
            // third channel has settings, it is numbered 3 with picture 5.
            nodes.push_back({1,
                             UITexts.GetItem(JXID_ChannelShort) + IntToStr(k + 1),
                             0,
                             spfChannel0 + k,
                             false});
            AddSettings(nodes, *channelSettings, id, 2);
        }
    }
    return nodes;
}

} // namespace kelvara
