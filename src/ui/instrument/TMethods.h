#pragma once

namespace kelvara {

class TJxMenuItemEx;

// The click handlers of the bound entries of the setting menus (TIMenuItem): each turns a
// click into a write of the bound object's next settings, by the entry's Tag; the entries
// that stand for "Custom value..." open a value dialog first, and a dialog left with Cancel
// writes nothing. A handler raises EInvalidCast for an entry that is not a TIMenuItem and
// writes nothing when the bound object lacks the interface of its family. The results of
// the writes are not checked: the settings adjust what they cannot take. Main thread.
class TMethods
{
public:
    TMethods() = delete;

    // Instrument: channel count, measure mode, clock source, resolution mode, resolution,
    // sample frequency (list index; -1 the dialog), record length (samples; -1 the dialog),
    // measurement time and time per division (mantissa shl 16 or exponent; -1 the dialog).
    static void ChannelCountChange(TJxMenuItemEx &sender);
    static void ModeChange(TJxMenuItemEx &sender);
    static void ClockChange(TJxMenuItemEx &sender);
    static void ResolutionModeChange(TJxMenuItemEx &sender);
    static void ResolutionChange(TJxMenuItemEx &sender);
    static void SampleFreqChange(TJxMenuItemEx &sender);
    static void DataSizeChange(TJxMenuItemEx &sender);
    static void MeasurementTimeChange(TJxMenuItemEx &sender);
    static void TimePerDivChange(TJxMenuItemEx &sender);

    // Channel: coupling ordinal; range list index + 1, 0 switching automatic ranging.
    static void CouplingChange(TJxMenuItemEx &sender);
    static void RangeChange(TJxMenuItemEx &sender);

    // Trigger: pre-trigger percent, hold-off (0 off, -2 hold-off -1), time-out in ms (-1000
    // waits without limit; below -1000 the dialog), levels and hystereses in per mille of
    // the range (group 9 or 10 the first, otherwise the second), delay and condition time in
    // microseconds, kind and condition ordinals; -1 the dialog where there is one.
    static void PreSamplesChange(TJxMenuItemEx &sender);
    static void HoldOffChange(TJxMenuItemEx &sender);
    static void TimeOutChange(TJxMenuItemEx &sender);
    static void TriggerLevelChange(TJxMenuItemEx &sender);
    static void TriggerHystChange(TJxMenuItemEx &sender);
    static void TriggerDelayChange(TJxMenuItemEx &sender);
    static void TriggerConditionTimeChange(TJxMenuItemEx &sender);
    static void TriggerKindChange(TJxMenuItemEx &sender);
    static void TriggerConditionChange(TJxMenuItemEx &sender);
    // Source bit 0..63, 100 none, 101..104 the combinations, 200 + n trigger input n; -1
    // opens the trigger source window. The trigger's next settings are held for the whole
    // write.
    static void TriggerSourceChange(TJxMenuItemEx &sender);

    // The parent of setting values (a bound entry, or a plain entry whose entries are bound)
    // is about to open: checks, family by family, the entry that matches the current
    // settings of the bound objects, or the family's dialog entry when none does. A setting
    // that cannot be read leaves the family's marks as they are; the measurement-time and
    // time-per-division entries are checked only when built.
    static void ParentMenuClick(TJxMenuItemEx &sender);

    // The bound object announces its end.
    static void CloseInstrument(TJxMenuItemEx &sender);
    // Takes the instruments the user picks out of a combined instrument and enters each in
    // the device list; a combined instrument left empty announces its end.
    static void ExtractInstrument(TJxMenuItemEx &sender);
    // Special hardware functions of an instrument driver: the function, the segment count
    // and the segment size.
    static void InstrumentSetHEX(TJxMenuItemEx &sender);
    static void InstrumentSegmentCount(TJxMenuItemEx &sender);
    static void InstrumentSegmentSize(TJxMenuItemEx &sender);
};

} // namespace kelvara
