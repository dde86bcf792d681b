/*
 * Keeps the built-in item layouts of two toolbars as one compile-time table and carries out the
 * registrations that go with them. RegisterMainWindowUnit first hands the two root handlers to
 * TIFFStream, then walks the table from top to bottom and passes its rows to
 * RegisterToolbarLayout. BuiltInToolbarLayouts gives a read-only view of the same table, so what a
 * caller reads there is what gets registered. Scheme names repeat across toolbars ("Default"
 * stands under both "Instrument" and "Channel"), so a row is identified by toolbar and scheme
 * together.
 */
#include "app/registrations/MainWindowRegistrations.h"

#include "chunkfiles/TIFFStream.h"
#include "ui/schemes/ToolbarLayouts.h"

namespace kelvara {

namespace {

// The separator tokens are kept exactly, digits included.
constexpr TBuiltInToolbarLayout Layouts[] = {
    {u"Instrument",
     u"Default",
     u"TActionScopeStart,TActionScopeOneShot,CustomizerUniqueSeparator10199716178,"
     u"TActionScopeTimePerDivDown,TItemScopeLabelTimePerDiv,TActionScopeTimePerDivUp,"
     u"CustomizerUniqueSeparator1019971616,TItemScopeLabelSampleFrequency,"
     u"TItemScopeLabelDataSize,CustomizerUniqueSeparator1227649242,"
     u"TActionTriggerPreSamplesDown,TItemTriggerLabelPresamples,TActionTriggerPreSamplesUp,"
     u"CustomizerUniqueSeparator1227649218,TItemTriggerLabelSource,TActionTriggerProperties,"
     u"CustomizerUniqueSeparator1227649259,TActionInstrumentConnectionTestWindow"},
    {u"Instrument",
     u"Default 2",
     u"TActionScopeStart,TActionScopeOneShot,CustomizerUniqueSeparator1231770348,"
     u"TActionInstrumentConnectionTestWindow,CustomizerUniqueSeparator1019971616,"
     u"TItemScopeLabelSampleFrequency,TItemScopeLabelDataSize,TItemScopeLabelTimePerDiv,"
     u"TActionScopeTimePerDivDown,TActionScopeTimePerDivUp,CustomizerUniqueSeparator1227649242,"
     u"TItemTriggerLabelPresamples,TActionTriggerPreSamplesDown,TActionTriggerPreSamplesUp,"
     u"CustomizerUniqueSeparator1227649218,TItemTriggerLabelSource,TActionTriggerProperties"},
    {u"Instrument",
     u"Advanced",
     u"TActionScopeStart,TActionScopeOneShot,TActionScopeAutoSetup,TActionScopeMeasureMode,"
     u"TItemScopePanelNameSerial,CustomizerUniqueSeparator1019971617,"
     u"TItemScopePanelSizeFreqRes,CustomizerUniqueSeparator1019971616,"
     u"TItemTriggerPanelTimeOutSrc,TItemTriggerPreSamplesKnob,TActionTriggerProperties,"
     u"TActionInstrumentConnectionTestWindow"},
    {u"Instrument",
     u"Single",
     u"TActionScopeStart,TActionScopeOneShot,TActionScopeAutoSetup,TActionScopeMeasureMode,"
     u"TItemScopePanelSizeFreqRes,CustomizerUniqueSeparator1019971616,"
     u"TItemTriggerPanelTimeOutSrc,TItemTriggerPreSamplesKnob,TActionTriggerProperties,"
     u"TActionInstrumentConnectionTestWindow"},
    {u"Instrument",
     u"Classic",
     u"TActionScopeStart,TActionScopeOneShot,TActionScopeAutoSetup,TActionScopeMeasureMode,"
     u"CustomizerUniqueSeparator1029076358,TActionScopeTimePerDivDown,"
     u"TActionScopeTimePerDivUp,TActionScopeTimeResolutionDown,TActionScopeTimeResolutionUp,"
     u"TItemScopeLabelTimePerDiv,CustomizerUniqueSeparator1019971616,"
     u"TItemTriggerPreSamplesKnob,TActionTriggerProperties,"
     u"TActionInstrumentConnectionTestWindow"},
    {u"Channel",
     u"Default",
     u"TItemScopeName,ScopeCoupling,TActionScopeAutoRangingToggle,TActionScopeRangeDown,"
     u"TItemScopeLabelRange,TActionScopeRangeUp,TJxPropertyToolbarLabelItemBandwidth,"
     u"TActionScopeSafeGroundEnabledToggle,CustomizerUniqueSeparator1019971616,"
     u"TJxPropertyToolbarLabelItemProbeGain,TActionScopeProbeGainInvert,"
     u"CustomizerUniqueSeparator1019971652,"
     u"TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo"},
    {u"Channel",
     u"Default 2",
     u"TItemScopeName,TJxPropertyToolbarLabelItemProbeGain,TActionScopeProbeGainInvert,"
     u"CustomizerUniqueSeparator1231770360,ScopeCoupling,TActionScopeAutoRangingToggle,"
     u"TItemScopeLabelRange,TActionScopeRangeUp,TActionScopeRangeDown,"
     u"CustomizerUniqueSeparator1019971652,"
     u"TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo"},
    {u"Channel",
     u"Advanced",
     u"TItemScopeName,ScopeCoupling,TActionScopeAutoRangingToggle,TItemScopeRanges,"
     u"TItemScopeRangeUpDown,TJxPropertyToolbarLabelItemBandwidth,"
     u"TActionScopeSafeGroundEnabledToggle"},
    {u"Channel",
     u"Extra",
     u"TItemScopeName,ScopeCoupling,TActionScopeAutoRangingToggle,TItemScopeRanges,"
     u"TItemScopeRangeUpDown,TJxPropertyToolbarLabelItemBandwidth,"
     u"TActionScopeSafeGroundEnabledToggle,TActionScopeProbeGainInvert,"
     u"TActionTriggerProperties,TActionScopeDisconnectAll,TActionScopeCreateMeter"},
    {u"Channel",
     u"Classic",
     u"TItemScopeName,ScopeCoupling,TActionScopeAutoRangingToggle,TActionScopeRangeDown,"
     u"TActionScopeRangeUp,TItemScopeLabelUnitPerDiv,TJxPropertyToolbarLabelItemBandwidth,"
     u"TActionScopeSafeGroundEnabledToggle"},
};

} // namespace

// The view refers to a constant array with static storage, so it stays valid for the whole run and
// the caller owns nothing. Its length comes from the array itself: five instrument rows and five
// channel rows give a size of 10, and a new row needs no count changed anywhere.
std::span<const TBuiltInToolbarLayout> BuiltInToolbarLayouts() noexcept
{
    return Layouts;
}

// Keeps no record of having run, so a second call would hand over the handlers and all ten rows
// again.
void RegisterMainWindowUnit(TNotifyEvent newRootHandler, TNotifyEvent rootOpenedHandler)
{
    // A TNotifyEvent can be bound to an object and one of its methods, so an object behind either
    // handler has to live for as long as streams may still call it.
    TIFFStream::SetDefaultRootHandlers(newRootHandler, rootOpenedHandler);
    for (const TBuiltInToolbarLayout &layout : Layouts) {
        // Toolbar and scheme are passed as views of string literals, while the layout is first
        // copied into a temporary WideString. The layout text is one comma-separated string joined
        // by the compiler from adjacent literals, so each piece but the last must end in a comma;
        // without it the last item of one piece and the first of the next would fuse into one
        // name.
        RegisterToolbarLayout(layout.Toolbar, layout.Scheme, WideString(layout.Layout));
    }
}

} // namespace kelvara
