/*
 * Supplies the names and the built-in description text of each scope type. Two name tables are
 * indexed by the ordinal of the type, and ScopeTypeFromDescription searches the short names to get
 * from a text back to a type. ScopeTypeTemplate picks the ini text for a type: a whole template,
 * or fragments that Merged combines so that related models share their common lines. All data is
 * constant, so the functions can be called in any order.
 */
#include "common/IniRoutines.h"
#include "instruments/valid/InstrumentDescription.h"

#include <array>

namespace kelvara {

namespace {

// Row order must equal the order of TScopeType, since the ordinal is the index here and in
// DisplayNames, and ScopeTypeFromDescription casts an index back to the type. A row left out
// shifts the later names and leaves an empty one at the end, without a compile error.
constexpr std::array<std::u16string_view, ScopeTypeCount> ShortNames{
    u"",
    u"CS11",
    u"AL100",
    u"Zentrix1",
    u"CS21",
    u"AL200",
    u"CS21D",
    u"AL200D",
    u"CS51",
    u"Tarvex7",
    u"CP11",
    u"CS61",
    u"CS31",
    u"CS41",
    u"AL300",
    u"CS41D",
    u"AL300D",
};

// The names a user reads: the maker's series name before the model, " DIFF" for the models
// with differential inputs.
constexpr std::array<std::u16string_view, ScopeTypeCount> DisplayNames{
    u"",
    u"Corvascope CS11",
    u"AL100",
    u"Zentrix1",
    u"Corvascope CS21",
    u"AL200",
    u"Corvascope CS21 DIFF",
    u"AL200 DIFF",
    u"Corvascope CS51",
    u"Tarvex7",
    u"Corvaprobe CP11",
    u"Corvascope CS61",
    u"Corvascope CS31",
    u"Corvascope CS41",
    u"AL300",
    u"Corvascope CS41 DIFF",
    u"AL300 DIFF",
};

// Adjacent literals join into one text, so each ini line needs its own "\n"; the exceptions value
// runs over two literals and has it only after the second. Lists separated by ";" line up by
// position: the third maximum, 50M/16, goes with scaler shift 4 (2^4 = 16), the fourth, 50M/256,
// with shift 8. TriggerInputCount goes with the numbered sections below. Inputs 2 to 4 name no
// trigger kinds, and no default section here supplies them.
constexpr std::u16string_view TemplateA = u"[Scope]\n"
                                          u"SampleFrequencyMaxBlock=100M;50M;50M/16;50M/256\n"
                                          u"MainSampleClockFrequency=50M\n"
                                          u"SampleClockDividerMin=4\n"
                                          u"SampleFrequencyExceptions=50M/2,50M,100M;50M/2,50M;"
                                          u"50M/2/16,50M/16;50M/2/256,50M/256\n"
                                          u"SampleFrequencyScalerShifts=0;0;4;8\n"
                                          u"DataSizeMaxBlock=131067\n"
                                          u"DataSizeMaxStream=131067\n"
                                          u"ResolutionModes=FIXED;AUTONATIVE;AUTOALL\n"
                                          u"TriggerSourcesBlock=ALLCH;EXT;GENSTART;GENNEW;GENSTOP\n"
                                          u"ClockSources=INTERNAL;EXTERNAL\n"
                                          u"ClockSourceFrequenciesEXTERNAL=50M\n"
                                          u"ClockOutputs=SAMPLE\n"
                                          u"TriggerInputCount=4\n"
                                          u"[TriggerInput1]\n"
                                          u"ID=$300100\n"
                                          u"TriggerKindsBlock=RISING;FALLING\n"
                                          u"[TriggerInput2]\n"
                                          u"ID=$200000\n"
                                          u"[TriggerInput3]\n"
                                          u"ID=$200001\n"
                                          u"[TriggerInput4]\n"
                                          u"ID=$200002\n";

// Three resolutions, hence three entries in the lists that go with them: 16 is third, with
// 50M/256, shift 8 and the enhanced flag 1. Adding a resolution means extending these lists at the
// same position. There is no channel section here; the differential models gain one through the
// fragments below.
constexpr std::u16string_view TemplateB = u"[Scope]\n"
                                          u"ChannelCount=4\n"
                                          u"SampleFrequencyMaxBlock=50M;50M/16;50M/256\n"
                                          u"SampleFrequencyMaxStream=500k\n"
                                          u"MainSampleClockFrequency=50M\n"
                                          u"SampleFrequencyScalerShifts=0;4;8\n"
                                          u"DataSizeMaxStream=16*1024*1024\n"
                                          u"Resolutions=12;14;16\n"
                                          u"EnhancedResolutions=0;1;1\n"
                                          u"ResolutionModes=FIXED;AUTONATIVE;AUTOALL\n"
                                          u"TriggerHoldOffCountMaxBlock=1024*1024\n"
                                          u"TriggerSourcesBlock=ALLCH;EXT\n"
                                          u"TriggerANDPossible=0\n"
                                          u"ClockSources=INTERNAL;EXTERNAL\n"
                                          u"ClockSourceFrequenciesEXTERNAL=100M\n";

// A fragment to merge onto a template. Placed in the shared channel section, the key reaches each
// channel whose own section does not set it.
constexpr std::u16string_view Differential = u"[ChDefault]\nInputDifferential=1\n";
// Adds resistance measurement: the Ohm coupling together with its ranges, so the two keys belong
// together. It does not mark the inputs as differential; another fragment has to do that.
constexpr std::u16string_view DifferentialOhm = u"[ChDefault]\n"
                                                u"Couplings=DCV;ACV;Ohm\n"
                                                u"RangesOhm=100;200;1k;2k;10k;20k;100k;200k;1M\n";

// The lines of template E that template F shares.
constexpr std::u16string_view TemplateEScope = u"[Scope]\n"
                                               u"DualRate=1\n"
                                               u"SampleFrequencyMaxBlock=500M\n"
                                               u"SampleFrequencyMaxStream=50k/2\n"
                                               u"Resolutions=8\n"
                                               u"EnhancedResolutions=0\n"
                                               u"DataSizeMaxBlock=32*1024*1024\n"
                                               u"DataSizeMaxStream=32*1024*1024\n"
                                               u"MainSampleClockFrequency=500M\n"
                                               u"SampleClockDividerMax=4*1024*1024*1024\n"
                                               u"SampleFrequencyExceptions=1G\n"
                                               u"ClockSources=INTERNAL;EXTERNAL\n";

// Starts without a section header because its first line still belongs to [Scope]. It must be
// appended directly to TemplateEScope, before any merging.
constexpr std::u16string_view TemplateETail = u"TriggerSourcesBlock=ALLCH\n"
                                              u"[ChDefault]\n"
                                              u"TriggerKindsBlock=RISING;FALLING\n";

// The lines before [ChDefault] continue the [Scope] section of TemplateEScope. [Ch3] is the
// channel with index 2: it has its own couplings and connector, but names no trigger kinds and so
// takes RISING;FALLING from [ChDefault].
constexpr std::u16string_view TemplateFTail = u"ChannelCount=3\n"
                                              u"SharedHW=2,3\n"
                                              u"TriggerSourcesBlock=ALLCH;EXTANALOG\n"
                                              u"[ChDefault]\n"
                                              u"TriggerKindsBlock=RISING;FALLING\n"
                                              u"[Ch3]\n"
                                              u"Couplings=DCV;ACV;DCA;ACA;Ohm\n"
                                              u"ConnectorType=BAN\n"
                                              u"InputDifferential=1\n";

// A single resolution, so the resolution lists have one entry. The case of a suffix matters:
// "200m" in the ranges is a thousandth-based value below 2, while "10M" in the frequency is in
// millions.
constexpr std::u16string_view TemplateG = u"[Scope]\n"
                                          u"ChannelCount=1\n"
                                          u"DataSizeMaxBlock=1024*1024\n"
                                          u"DataSizeMaxStream=16*1024*1024\n"
                                          u"SampleFrequencyMaxStream=10M\n"
                                          u"Resolutions=10\n"
                                          u"EnhancedResolutions=0\n"
                                          u"TriggerHoldOffCountMaxBlock=1024*1024\n"
                                          u"[ChDefault]\n"
                                          u"RangesV=200m;400m;800m;2;4;8;20;40;80;200;400;800\n"
                                          u"ConnectorType=BAN\n"
                                          u"InputDifferential=1\n";

// The groups of TriggerConditionsBlock match TriggerKindsBlock by position. The two leading
// semicolons are the empty groups of RISING and FALLING; NONE,LONGER then falls to INWINDOW and
// OUTWINDOW. Dropping a semicolon would move the conditions to the wrong kinds.
constexpr std::u16string_view TemplateH = u"[Scope]\n"
                                          u"ChannelCount=1\n"
                                          u"DataSizeMaxBlock=1024*1024\n"
                                          u"DataSizeMaxStream=1024*1024\n"
                                          u"SampleFrequencyMaxBlock=250k\n"
                                          u"SampleFrequencyMaxStream=250k\n"
                                          u"Resolutions=16\n"
                                          u"EnhancedResolutions=0\n"
                                          u"TriggerSourcesBlock=ALLCH\n"
                                          u"[ChDefault]\n"
                                          u"ConnectorType=BAN\n"
                                          u"InputDifferential=1\n"
                                          u"Couplings=DCV\n"
                                          u"RangesV=2;4;8;20;40;80;200;400;450\n"
                                          u"TriggerKindsBlock=RISING;FALLING;INWINDOW;OUTWINDOW\n"
                                          u"TriggerConditionsBlock=;;NONE,LONGER;NONE,LONGER\n";

// The channel trigger lines that templates I and J share.
constexpr std::u16string_view ChannelKindsIJ =
    u"[ChDefault]\n"
    u"TriggerKindsBlock=RISING;FALLING;INWINDOW;OUTWINDOW;EDGE;ENTERWINDOW;EXITWINDOW;"
    u"PULSEPOSITIVE;PULSENEGATIVE\n"
    u"TriggerConditionsBlock=;;NONE,LONGER;NONE,LONGER;;NONE,SHORTER,LONGER;"
    u"NONE,SHORTER,LONGER;SHORTER,LONGER;SHORTER,LONGER\n";

// Four resolutions set the length of the parallel lists, and empty entries hold their place:
// "1;1;;" is four fields, the last two empty. The 16-bit entry pairs 100M/16 with scaler shift 4.
// The divider limit is 2^32 and the delay count also exceeds the signed 32-bit range, so both need
// 64-bit reading. The three trigger outputs carry only an ID and take their events from
// [TriggerOutputDefault]. The channel trigger kinds are left to ChannelKindsIJ.
constexpr std::u16string_view TemplateI =
    u"[Scope]\n"
    u"DualRateBlock=1;1;;\n"
    u"DualRateStream=1;1;1;\n"
    u"SampleFrequencyMaxBlock=200M;200M;100M;100M/16\n"
    u"SampleFrequencyMaxStream=20M;20M/2;20M/2;100M/16\n"
    u"Resolutions=8;12;14;16\n"
    u"EnhancedResolutions=0;0;0;1\n"
    u"ResolutionModes=FIXED;AUTONATIVE;AUTOALL\n"
    u"DataSizeMaxBlock=32*1024*1024\n"
    u"DataSizeMaxStream=20*1024*1024\n"
    u"SampleClockDividerMin=4\n"
    u"SampleClockDividerMax=4*1024*1024*1024\n"
    u"SampleFrequencyExceptions=40M,50M,100M,200M,500M;50M,100M,200M,500M;50M,100M;"
    u"50M/16,100M/16\n"
    u"SampleFrequencyScalerShifts=0;0;0;4\n"
    u"TriggerInputCount=6\n"
    u"TriggerSourcesBlock=ALLCH;EXT;EXT2;EXT3;GENSTART;GENNEW;GENSTOP\n"
    u"TriggerANDPossible=0\n"
    u"TriggerHoldOffCountMaxBlock=64*1024*1024\n"
    u"TriggerDelaySampleCountMaxBlock=4227858432\n"
    u"TriggerOutputCount=3\n"
    u"ClockSources=INTERNAL;EXTERNAL\n"
    u"ClockSourceFrequenciesEXTERNAL=10M;16.369M\n"
    u"ClockOutputs=DISABLED;FIXED\n"
    u"ClockOutputFrequenciesFIXED=10M;16.369M\n"
    u"HasConnectionTest=1\n"
    u"[TriggerInput1]\n"
    u"ID=$300100\n"
    u"TriggerKindsBlock=RISING;FALLING\n"
    u"[TriggerInput2]\n"
    u"ID=$300200\n"
    u"TriggerKindsBlock=RISING;FALLING\n"
    u"[TriggerInput3]\n"
    u"ID=$300300\n"
    u"TriggerKindsBlock=RISING;FALLING\n"
    u"[TriggerInput4]\n"
    u"ID=$200000\n"
    u"[TriggerInput5]\n"
    u"ID=$200001\n"
    u"[TriggerInput6]\n"
    u"ID=$200002\n"
    u"[TriggerOutputDefault]\n"
    u"TriggerEvents=OSCILLOSCOPE_RUNNING;OSCILLOSCOPE_TRIGGERED\n"
    u"[TriggerOutput1]\n"
    u"ID=$300100\n"
    u"[TriggerOutput2]\n"
    u"ID=$300200\n"
    u"[TriggerOutput3]\n"
    u"ID=$300300\n";

constexpr std::u16string_view TemplateJ =
    u"[Scope]\n"
    u"ChannelCount=4\n"
    u"DualRateAnyChannelBlock=1;1;0;0\n"
    u"QuadRateAnyChannelBlock=1;1;0;0\n"
    u"SampleFrequencyMaxBlock=200M;100M;100M;100M/16\n"
    u"SampleFrequencyMaxStream=20M;20M/2;20M/2;100M/16\n"
    u"Resolutions=8;12;14;16\n"
    u"EnhancedResolutions=0;0;0;1\n"
    u"ResolutionModes=FIXED;AUTONATIVE;AUTOALL\n"
    u"DataSizeMaxBlock=32*1024*1024\n"
    u"DataSizeMaxStream=20*1024*1024\n"
    u"SampleClockDividerMin=4\n"
    u"SampleClockDividerMax=4*1024*1024*1024\n"
    u"SampleFrequencyExceptions=50M,100M,200M,500M,1G;50M,100M,200M,500M;50M,100M;"
    u"50M/16,100M/16\n"
    u"SampleFrequencyScalerShifts=0;0;0;4\n"
    u"TriggerInputCount=3\n"
    u"TriggerSourcesBlock=ALLCH;EXT;EXT2\n"
    u"TriggerANDPossible=0\n"
    u"TriggerHoldOffCountMaxBlock=64*1024*1024\n"
    u"TriggerDelaySampleCountMaxBlock=4227858432\n"
    u"ClockSources=INTERNAL;EXTERNAL\n"
    u"ClockSourceFrequenciesEXTERNAL=10M;16.369M\n"
    u"ClockOutputs=DISABLED;FIXED\n"
    u"ClockOutputFrequenciesFIXED=16.369M\n"
    u"[ChDefault]\n"
    u"Bandwidths=50M;100M;150M;250M\n"
    u"[TriggerInput1]\n"
    u"ID=$300100\n"
    u"TriggerKindsBlock=RISING;FALLING\n"
    u"[TriggerInput2]\n"
    u"ID=$300200\n"
    u"TriggerKindsBlock=RISING;FALLING\n";

// Sets InputDifferential itself, so a type that merges this fragment does not need Differential as
// well.
constexpr std::u16string_view SafeGround = u"[ChDefault]\n"
                                           u"InputDifferential=1\n"
                                           u"HasSafeGround=1\n";

// Folds the parts from left to right, beginning with an empty text. In the combinations used below
// no two parts set the same key, so the result does not hinge on which part would win; keep that
// in mind when adding a fragment. Even a single part goes through MergeIniTexts once.
WideString Merged(std::initializer_list<std::u16string_view> parts)
{
    WideString text;
    for (std::u16string_view part : parts) {
        text = MergeIniTexts(text, part);
    }
    return text;
}

} // namespace

// The ordinal is used as an index without a check, so the value must be a real enumerator. The
// view points at a literal and stays valid for the whole run.
std::u16string_view ScopeTypeShortName(TScopeType scopeType) noexcept
{
    return ShortNames[static_cast<std::size_t>(scopeType)];
}

// Meant for display, not for finding the type again: "Corvascope CS21" begins with no short name
// and would be read as stNone, and "AL200 DIFF" would be read as AL200.
std::u16string_view ScopeTypeDisplayName(TScopeType scopeType) noexcept
{
    return DisplayNames[static_cast<std::size_t>(scopeType)];
}

// Finds the type whose short name the text begins with, respecting case; whatever follows the name
// is ignored. Without a match the result is stNone.
TScopeType ScopeTypeFromDescription(std::u16string_view text) noexcept
{
    TScopeType found = TScopeType::stNone;
    std::size_t longest = 0;
    // Starts at 1 to pass over the empty name, which is a prefix of any text.
    for (std::size_t i = 1; i < ShortNames.size(); ++i) {
        // The longest match must win because some names begin with another: "CS21D" first matches
        // CS21 with 4 characters, then CS21D with 5, and the latter is kept. This makes the result
        // independent of the order of the rows.
        if (ShortNames[i].size() > longest && text.starts_with(ShortNames[i])) {
            found = static_cast<TScopeType>(i);
            longest = ShortNames[i].size();
        }
    }
    return found;
}

WideString ScopeTypeTemplate(TScopeType scopeType)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a new type that has no template yet.
    switch (scopeType) {
    case TScopeType::stNone:
        return {};
    // These three types get identical text; a change to template A affects them all.
    case TScopeType::stCS11:
    case TScopeType::stAL100:
    case TScopeType::stZentrix1:
        return WideString(TemplateA);
    case TScopeType::stCS21:
    case TScopeType::stAL200:
        return WideString(TemplateB);
    case TScopeType::stCS21D:
        // Template B has no [ChDefault] section, so the fragment brings the whole section.
        return Merged({TemplateB, Differential});
    case TScopeType::stAL200D:
        // Both fragments write to [ChDefault] but with different keys, so the merged section holds
        // the differential flag, the couplings and the resistance ranges.
        return Merged({TemplateB, Differential, DifferentialOhm});
    case TScopeType::stCS51:
        // The two halves are joined as plain text first; passed as separate parts, the tail's
        // first line would stand outside any section. The joined string is a temporary that lives
        // until the full expression ends, so the view Merged receives stays valid during the call.
        return Merged({WideString(TemplateEScope) + WideString(TemplateETail)});
    case TScopeType::stTarvex7:
        return Merged({WideString(TemplateEScope) + WideString(TemplateFTail)});
    case TScopeType::stCP11:
        return WideString(TemplateG);
    case TScopeType::stCS61:
        return WideString(TemplateH);
    case TScopeType::stCS31:
        return Merged({TemplateI, ChannelKindsIJ});
    case TScopeType::stCS41:
    case TScopeType::stAL300:
        return Merged({TemplateJ, ChannelKindsIJ});
    case TScopeType::stCS41D:
        return Merged({TemplateJ, ChannelKindsIJ, SafeGround});
    case TScopeType::stAL300D:
        // The only combination of four parts: the safe-ground fragment supplies the differential
        // flag, and the last part adds Ohm to the couplings.
        return Merged({TemplateJ, ChannelKindsIJ, SafeGround, DifferentialOhm});
    }
    // Reached only with a value that no case names. The empty text is the same as for stNone, so a
    // caller cannot tell the two apart by the result.
    return {};
}

} // namespace kelvara
