/*
 * Turns trigger bits, source masks and packed identifiers into display texts. The kind, condition
 * and source routines map one bit to a table entry and fall back to the unknown text with False.
 * TriggerSourcesText drops meaningless bits and then builds a bracketed expression, taking each
 * source's text from TriggerSourceText through AppendSources. The two name routines unpack an
 * identifier with trigger_id, choose the text table by language and let WithDevicePrefix add the
 * device part.
 */
#include "instruments/trigger/TriggerTexts.h"

#include "common/TextTable.h"
#include "instruments/hw/InstrumentShared_p.h"
#include "instruments/trigger/TriggerTypes.h"
#include "platform/rtl/NumberFormat.h"

#include <bit>

namespace kelvara {

namespace {

constexpr std::uint32_t UnknownTextID = 0x100036;
constexpr std::uint32_t NoKindTextID = 0x10007E;
constexpr std::uint32_t ExternalAnalogTextID = 0x10008E;
constexpr std::uint32_t GeneratorStartTextID = 0x100090;
constexpr std::uint32_t GeneratorNewPeriodTextID = 0x100091;
constexpr std::uint32_t GeneratorStopTextID = 0x100092;
constexpr std::uint32_t AndTextID = 0x100098;
constexpr std::uint32_t OrTextID = 0x100099;
constexpr std::uint32_t ConnectorTextID = 0x100267;
// The kinds that TriggerKindText knows.
constexpr unsigned KnownKindCount = 9;

// Returns False so that a caller can fill the text and fail in one return statement.
bool Unknown(WideString &text)
{
    text = UITexts.GetItem(UnknownTextID);
    return false;
}

// Appends the sources of `mask` in increasing bit order, joined by the word of `joinTextID`.
void AppendSources(WideString &text, std::uint64_t mask, std::uint32_t joinTextID)
{
    bool first = true;
    for (unsigned bit = 0; bit < 64; ++bit) {
        if ((mask & (std::uint64_t{1} << bit)) == 0) {
            continue;
        }
        if (!first) {
            text += u' ' + UITexts.GetItem(joinTextID) + u' ';
        }
        // The source's own result is not checked, so a meaningless bit would add the unknown text;
        // TriggerSourcesText masks such bits out beforehand.
        first = false;
        WideString sourceText;
        TriggerSourceText(static_cast<std::int32_t>(bit), sourceText);
        text += sourceText;
    }
}

WideString WithDevicePrefix(std::uint32_t id,
                            std::span<const WideString> subDeviceNames,
                            const WideString &name)
{
    // Device 0 leaves here, which keeps device - 1 below from wrapping round.
    if (id <= 0xFFFFFF) {
        return name;
    }
    const std::uint32_t device = trigger_id::Device(id);
    // Device numbers count from 1. For id 0x02100300 (device 2), two names give the prefix
    // subDeviceNames[1], while a single name falls through to "Device2.", which is the same in
    // both languages.
    if (subDeviceNames.size() >= device) {
        return subDeviceNames[device - 1] + u'.' + name;
    }
    return u"Device" + IntToStr(device) + u'.' + name;
}

} // namespace

bool TriggerKindText(std::uint32_t kindBit, WideString &text)
{
    // Zero has no single bit set, so it must be answered before the test below would call it
    // unknown.
    if (kindBit == 0) {
        text = UITexts.GetItem(NoKindTextID);
        return true;
    }
    if (!std::has_single_bit(kindBit) || std::countr_zero(kindBit) >= int{KnownKindCount}) {
        return Unknown(text);
    }
    // The bit position is the table index: 0x10 has four trailing zeros and picks entry 4, the
    // text of tkAnyEdge.
    text = UITexts.GetItem(TriggerKindTextIDs[static_cast<unsigned>(std::countr_zero(kindBit))]);
    return true;
}

bool TriggerConditionText(std::uint32_t conditionBit, WideString &text)
{
    // Unlike a kind, 0 is unknown here, because tcNone is itself a bit (mask 1). Mask 4 gives
    // index 2, tcLongerThan.
    if (!std::has_single_bit(conditionBit)
        || std::countr_zero(conditionBit) >= int{TriggerConditionTextIDs.size()}) {
        return Unknown(text);
    }
    text = UITexts.GetItem(
        TriggerConditionTextIDs[static_cast<unsigned>(std::countr_zero(conditionBit))]);
    return true;
}

bool TriggerSourceText(std::int32_t bit, WideString &text)
{
    struct TSourceText
    {
        std::uint32_t TextID;
        const char16_t *Suffix;
    };
    // Bits 57 to 63.
    static constexpr TSourceText OtherSources[] = {{ExternalTextID, u"3"},
                                                   {GeneratorStopTextID, u""},
                                                   {GeneratorNewPeriodTextID, u""},
                                                   {GeneratorStartTextID, u""},
                                                   {ExternalTextID, u"2"},
                                                   {ExternalAnalogTextID, u""},
                                                   {ExternalTextID, u""}};
    // Bit 0 is channel 1, hence the + 1.
    if (bit >= 0 && bit < std::int32_t{trigger_source::ChannelBitCount}) {
        text = UITexts.GetItem(ChannelTextID) + IntToStr(bit + 1);
        return true;
    }
    // Catches negative values as well as the unused bits 32 to 56, so the index below stays within
    // 0 to 6; bit 58, for example, gives entry 1, the generator stop.
    if (bit < std::int32_t{trigger_source::External3} || bit > 63) {
        return Unknown(text);
    }
    const TSourceText &source = OtherSources[bit - std::int32_t{trigger_source::External3}];
    text = UITexts.GetItem(source.TextID) + source.Suffix;
    return true;
}

WideString TriggerSourcesText(std::int64_t sourceOR, std::int64_t sourceAND)
{
    const std::uint64_t orMask = static_cast<std::uint64_t>(sourceOR) & trigger_source::ValidMask;
    std::uint64_t andMask = static_cast<std::uint64_t>(sourceAND) & trigger_source::ValidMask;
    // With every AND source also an OR source, the AND term can add nothing: OR 0b011 with AND
    // 0b010 shows channels 1 and 2 only. If even one AND source is missing from the OR mask, the
    // whole AND group stays. An empty AND mask passes through here unchanged.
    if ((andMask & ~orMask) == 0) {
        andMask = 0;
    }
    const int andCount = std::popcount(andMask);
    const int orCount = std::popcount(orMask);
    // Inner brackets are needed only when several AND sources stand beside an OR part. OR 0b001
    // with AND 0b110 reads ((channel 2 and channel 3) or channel 1); two empty masks give "()".
    const bool andGroup = andCount > 1 && orCount > 0;
    WideString text = u"(";
    if (andGroup) {
        text += u'(';
    }
    AppendSources(text, andMask, AndTextID);
    if (andGroup) {
        text += u')';
    }
    if (andCount > 0 && orCount > 0) {
        text += u' ' + UITexts.GetItem(OrTextID) + u' ';
    }
    AppendSources(text, orMask, OrTextID);
    text += u')';
    return text;
}

WideString
TriggerInputName(std::uint32_t id, std::span<const WideString> subDeviceNames, bool english)
{
    const TJXIDWideStrings &texts = english ? EnglishTexts : UITexts;
    const std::uint32_t sub = trigger_id::SubKind(id);
    WideString name;
    // For example, 0x100300 is kind 1, number 3, sub-kind 0 and names channel 3, while 0x200002 is
    // kind 2, sub-kind 2 and names the generator's new period. An unknown name still gets its
    // device prefix.
    switch (trigger_id::Kind(id)) {
    case trigger_id::KindChannel:
        name = sub == 0 ? texts.GetItem(ChannelTextID) + IntToStr(trigger_id::Number(id))
                        : texts.GetItem(UnknownTextID);
        break;
    case trigger_id::KindGenerator:
        name = sub == 0   ? texts.GetItem(GeneratorStartTextID)
               : sub == 1 ? texts.GetItem(GeneratorStopTextID)
               : sub == 2 ? texts.GetItem(GeneratorNewPeriodTextID)
                          : texts.GetItem(UnknownTextID);
        break;
    case trigger_id::KindExternal:
        name = sub == 0 ? texts.GetItem(ConnectorTextID) + IntToStr(trigger_id::Number(id))
                        : texts.GetItem(UnknownTextID);
        break;
    default:
        name = texts.GetItem(UnknownTextID);
        break;
    }
    return WithDevicePrefix(id, subDeviceNames, name);
}

WideString
TriggerOutputName(std::uint32_t id, std::span<const WideString> subDeviceNames, bool english)
{
    const TJXIDWideStrings &texts = english ? EnglishTexts : UITexts;
    // The sub-kind is not looked at here, whereas an external input must have sub-kind 0 to get
    // its name.
    const WideString name = trigger_id::Kind(id) == trigger_id::KindExternal
                                ? texts.GetItem(ConnectorTextID) + IntToStr(trigger_id::Number(id))
                                : texts.GetItem(UnknownTextID);
    return WithDevicePrefix(id, subDeviceNames, name);
}

} // namespace kelvara
