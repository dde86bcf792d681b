/*
 * Decides whether a template fits an instrument by trying it on a clone. CheckTemplateCompatible
 * opens the file as a chunk tree; CheckOpenTemplate tests the demands on the whole instrument and
 * reads the wanted settings into a TTemplate that is tied to no instrument. LoadIntoClone then
 * applies the same section to the clone, and the match functions compare what the clone made of it
 * with what was wanted. The wanted values have to be read first, because LoadIntoClone takes the
 * enabling of the channels from them.
 */
#include "files/templates/TemplateCompatibility.h"

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/IniRoutines.h"
#include "common/StringConversionRoutines.h"
#include "foundation/TOwned.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/devices/TCustomDevice.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/TChannelSettings.h"
#include "instruments/settings/TInstrumentSettings.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TTrigger.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace kelvara {

namespace {

constexpr TFourChars InstrumentForm = TFourChars::FromText("INST");
constexpr TFourChars SourceForm = TFourChars::FromText("SRC ");
constexpr TFourChars ChunkDifferential = TFourChars::FromText("DIRQ");
constexpr TFourChars ChunkIni = TFourChars::FromText("TINI");
constexpr TFourChars ChunkSettings = TFourChars::FromText("SANE");
// Bit 24 of the CanRead value; only when it is set does InstrumentMatches compare the fixed base.
constexpr std::uint64_t FixedBaseReadable = std::uint64_t{1} << 24;
// The one fixed base value for which sample frequency and record length are compared instead of
// the measurement time.
constexpr std::int64_t BothFixed = 3;
// Absorbs rounding in the floating-point times: a difference of 4e-12 still matches, one of 6e-12
// does not.
constexpr double MeasurementTimeTolerance = 5e-12;

// What the template asks of one channel.
struct TTemplateChannel
{
    TOwned<TChannelSettingsVirtual> Settings;
    TOwned<TChannelTriggerSettingsVirtual> Trigger;
};

// The wanted state as read from the file. An empty Trigger, or an empty pointer in a channel
// entry, means that the file has no such chunk, and that comparison is skipped.
struct TTemplate
{
    TOwned<TInstrumentSettingsVirtual> Settings;
    TOwned<TInstrumentTriggerSettingsVirtual> Trigger;
    // One entry per channel of the instrument.
    std::vector<TTemplateChannel> Channels;
    bool AllowDCVFallbackFromACV = false;
};

// The caller owns the stream and has to Free it. Nil when the file size cannot be determined.
TIFFStream *OpenTemplate(const WideString &fileName)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(WideToUtf8(fileName), error);
    if (error) {
        return nullptr;
    }
    // The limit is 10485760 bytes; a file of exactly that size is still read into memory.
    if (static_cast<std::int64_t>(size) > TemplateInMemoryLimit) {
        return OpenIFFFile(fileName, fmOpenRead | fmShareDenyWrite, TPasswordPrompt::Never);
    }
    return OpenIFFFileInMemory(fileName, {}, {});
}

bool AllChannelsDifferential(IInstrument &clone)
{
    // An instrument without channels passes, while a channel that cannot be fetched counts as not
    // differential.
    for (std::int32_t i = 0; i < clone.GetChannelCount(); ++i) {
        const TComPtr<IChannel> channel = clone.GetChannel(i);
        if (!channel || !channel->GetIsDifferential()) {
            return false;
        }
    }
    return true;
}

bool IsEMIDemonstration(IInstrument &clone)
{
    const TComPtr<IDemoInstrument> demo = Query<IDemoInstrument>(&clone);
    return demo && demo->GetScopeType() == TScopeType::stCS41D;
}

// Reads the channel forms; false when the template enables a channel the instrument lacks.
bool ReadChannels(TIFFStream &iff, PChunkItem inst, std::int32_t channelCount, TTemplate &t)
{
    // Entry i stands for channel number i + 1. Channels that the file does not mention keep an
    // empty entry and so demand nothing.
    t.Channels.resize(static_cast<std::size_t>(channelCount));
    // Walks the direct children of the instrument form: pDeeper leads to the first, pLower to the
    // next one.
    for (PChunkItem form = inst->pDeeper; form; form = form->pLower) {
        if (form->sID != kIFFRiffID || form->sTypeID != SourceForm) {
            continue;
        }
        std::uint32_t number = 0;
        // Channel numbers start at 1. A form without a readable number, or with 0, is passed over
        // and does not make the template unfit.
        if (!TIFFHelper(&iff, form).Read(DeviceChunkNumber, &number, sizeof number) || number < 1) {
            continue;
        }
        PChunkItem settings = iff.FindChunkIn(form, ChunkSettings, 0);
        PChunkItem trigger = iff.FindChunkIn(form, TriggerNextChunkID, 0);
        // Loaded before the number is compared with the channel count, because the enabled state
        // decides what a surplus channel means.
        auto channelSettings = settings ? CreateOwned<TChannelSettingsVirtual>() : nullptr;
        if (channelSettings) {
            (void)channelSettings->LoadFromIFFStream(&iff, settings, TSettingMask::All());
        }
        // A template with four channels fits a two-channel instrument as long as channels 3 and 4
        // are disabled in it.
        if (number > static_cast<std::uint32_t>(channelCount)) {
            // A channel the instrument lacks: only its being enabled matters.
            if (channelSettings && channelSettings->GetEnabled()) {
                return false;
            }
            continue;
        }
        // The number now lies between 1 and channelCount, so the index is in range. A second form
        // with the same number replaces only the parts that it brings itself.
        TTemplateChannel &channel = t.Channels[number - 1];
        if (channelSettings) {
            channel.Settings = std::move(channelSettings);
        }
        if (trigger) {
            channel.Trigger = CreateOwned<TChannelTriggerSettingsVirtual>();
            (void)channel.Trigger->LoadFromIFFStream(&iff, trigger, TSettingMask::All());
        }
    }
    return true;
}

// The clone is loaded with the template's instrument section; its channels are enabled as
// the template's are.
void LoadIntoClone(TIFFStream &iff, PChunkItem inst, IInstrument &clone, const TTemplate &t)
{
    // Switching everything off first keeps the clone's earlier enabling from carrying over into
    // the load; one clone may serve many templates in a row.
    for (std::int32_t i = 0; i < clone.GetChannelCount(); ++i) {
        if (const TComPtr<IChannel> channel = clone.GetChannel(i)) {
            channel->GetNextChannelSettings()->SetEnabled(false);
        }
    }
    if (const TComPtr<IIFFLoadSave> loader = Query<IIFFLoadSave>(&clone)) {
        (void)loader->LoadFromIFFStream(&iff, inst, LoadSaveSettingsOnly);
    }
    // The enabling is set again after the load, from the values that ReadChannels took from the
    // file. ChannelMatches later checks whether the clone accepted it.
    for (std::size_t i = 0; i < t.Channels.size(); ++i) {
        const TComPtr<IChannel> channel = clone.GetChannel(static_cast<std::int32_t>(i));
        if (channel && t.Channels[i].Settings) {
            channel->GetNextChannelSettings()->SetEnabled(t.Channels[i].Settings->GetEnabled());
        }
    }
}

bool InstrumentMatches(IInstrument &clone, TInstrumentSettingsVirtual &wanted)
{
    const TComPtr<IInstrumentSettings> next = clone.GetNextInstrumentSettings();
    if (!next || next->GetMode() != wanted.GetMode()) {
        return false;
    }
    std::int64_t readable = 0;
    (void)wanted.Get(instrument_index::CanRead, readable);
    std::int64_t fixedBase = 0;
    const bool hasFixedBase = (static_cast<std::uint64_t>(readable) & FixedBaseReadable) != 0;
    // Without the bit the fixed base is not compared at all, and frequency and record length
    // decide below.
    if (hasFixedBase) {
        (void)wanted.Get(instrument_index::FixedBaseSettings, fixedBase);
        std::int64_t cloneFixedBase = 0;
        (void)next->Get(instrument_index::FixedBaseSettings, cloneFixedBase);
        if (cloneFixedBase != fixedBase) {
            return false;
        }
        // Here the measurement time alone decides; sample frequency and record length are not
        // looked at.
        if (fixedBase != BothFixed) {
            return std::fabs(next->GetMeasurementTime() - wanted.GetMeasurementTime())
                   <= MeasurementTimeTolerance;
        }
    }
    // These are lower bounds: a clone that ends up at 10 MHz fits a template asking for 5 MHz, but
    // not the other way round.
    return next->GetSampleFrequency() >= wanted.GetSampleFrequency()
           && next->GetDataSize() >= wanted.GetDataSize();
}

bool TriggerMatches(IInstrument &clone, TInstrumentTriggerSettingsVirtual &wanted)
{
    // Called only when the template has an instrument trigger chunk, so a clone without the
    // trigger interface does not match. The values must be equal, with no tolerance.
    const TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(&clone);
    const TComPtr<IInstrumentTriggerSettings> next =
        trigger ? trigger->GetNextTriggerSettings() : nullptr;
    return next && next->GetPreSamples() == wanted.GetPreSamples()
           && next->GetDelay() == wanted.GetDelay() && next->GetTimeOut() == wanted.GetTimeOut()
           && next->GetSourceOR() == wanted.GetSourceOR()
           && next->GetSourceAND() == wanted.GetSourceAND();
}

bool ChannelMatches(IChannel *channel, TChannelSettingsVirtual &wanted, bool allowDCVForACV)
{
    // A channel that the template leaves disabled demands nothing, so its coupling and range may
    // differ.
    if (!wanted.GetEnabled()) {
        return true;
    }
    const TComPtr<IChannelSettings> next = channel ? channel->GetNextChannelSettings() : nullptr;
    // LoadIntoClone has asked for this channel to be enabled; if it is still off, the clone did
    // not accept that.
    if (!next || !next->GetEnabled()) {
        return false;
    }
    const TCoupling coupling = next->GetCoupling();
    // The fallback works one way: DCV is accepted where ACV was wanted, never ACV where DCV was
    // wanted.
    const bool couplingFits =
        coupling == wanted.GetCoupling()
        || (allowDCVForACV && wanted.GetCoupling() == TCoupling::clACV
            && coupling == TCoupling::clDCV);
    // The range must be equal even when automatic ranging is on; a larger one does not count as a
    // match.
    return couplingFits && next->GetAutoRanging() == wanted.GetAutoRanging()
           && next->GetRange() == wanted.GetRange();
}

bool TriggerInputMatches(IChannel *channel, TChannelTriggerSettingsVirtual &wanted)
{
    const TComPtr<IChannelTrigger> trigger = Query<IChannelTrigger>(channel);
    // Tested before GetUsed on purpose: once the template has a trigger chunk for the channel, the
    // channel must offer a trigger, even if the template does not use it.
    if (!trigger) {
        return false;
    }
    if (!wanted.GetUsed()) {
        return true;
    }
    const TComPtr<IChannelTriggerSettings> next = trigger->GetNextTriggerSettings();
    return next && next->GetUsed() && next->GetKind() == wanted.GetKind();
}

bool CheckOpenTemplate(TIFFStream &iff, IInstrument &clone)
{
    const TFourChars instrumentForm[] = {kIFFRiffID, InstrumentForm};
    // Without an instrument section the answer is given here, before the differential and EMI
    // demands are read, so these do not count for such a file.
    PChunkItem inst = iff.FindStdChunkIn(iff.Root(), instrumentForm, -1);
    if (!inst) {
        return true;
    }
    TTemplate t;
    // These demands sit in the first chunk below the root. Each one that is absent reads as false
    // and asks for nothing.
    if (PChunkItem top = iff.GetChunk(iff.Root(), 0)) {
        TIFFHelper helper(&iff, top);
        if (helper.ReadWordBool(ChunkDifferential, false) && !AllChannelsDifferential(clone)) {
            return false;
        }
        if (helper.Contains(ChunkIni)) {
            TMemIniFile ini;
            MemIniFileSetText(ini, AnsiToWide(helper.ReadAnsiString(ChunkIni, AnsiString())));
            if (ini.ReadBool(u"Instrument", u"EMI", false) && !IsEMIDemonstration(clone)) {
                return false;
            }
            t.AllowDCVFallbackFromACV =
                ini.ReadBool(u"Channels", u"AllowDCVFallbackFromACV", false);
        }
    }
    PChunkItem settings = iff.FindChunkIn(inst, ChunkSettings, 0);
    // An instrument section without settings fits nothing, unlike a file that has no such section.
    if (!settings) {
        return false;
    }
    t.Settings = CreateOwned<TInstrumentSettingsVirtual>();
    (void)t.Settings->LoadFromIFFStream(&iff, settings, TSettingMask::All());
    if (PChunkItem trigger = iff.FindChunkIn(inst, TriggerNextChunkID, 0)) {
        t.Trigger = CreateOwned<TInstrumentTriggerSettingsVirtual>();
        (void)t.Trigger->LoadFromIFFStream(&iff, trigger, TSettingMask::All());
    }
    // A refusal up to this point leaves the clone unchanged; from LoadIntoClone on it carries the
    // template's settings.
    if (!ReadChannels(iff, inst, clone.GetChannelCount(), t)) {
        return false;
    }
    LoadIntoClone(iff, inst, clone, t);
    if (!InstrumentMatches(clone, *t.Settings) || (t.Trigger && !TriggerMatches(clone, *t.Trigger))) {
        return false;
    }
    for (std::size_t i = 0; i < t.Channels.size(); ++i) {
        const TComPtr<IChannel> channel = clone.GetChannel(static_cast<std::int32_t>(i));
        const TTemplateChannel &wanted = t.Channels[i];
        if (wanted.Settings
            && !ChannelMatches(channel.Get(), *wanted.Settings, t.AllowDCVFallbackFromACV)) {
            return false;
        }
        // Checked apart from the channel settings, so a used trigger counts even on a channel that
        // the template leaves disabled.
        if (wanted.Trigger && !TriggerInputMatches(channel.Get(), *wanted.Trigger)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckTemplateCompatible(const WideString &wsFileName, IInstrument *aClone)
{
    if (!aClone) {
        return false;
    }
    // Declared outside the try block so that the stream is also freed when the check throws. If
    // opening throws, it stays nil.
    TIFFStream *iff = nullptr;
    bool compatible = false;
    try {
        iff = OpenTemplate(wsFileName);
        // A file without any chunk is no template.
        compatible = iff && iff->Root()->pDeeper && CheckOpenTemplate(*iff, *aClone);
    } catch (...) {
        // An unreadable or malformed template fits no instrument.
        compatible = false;
    }
    if (iff) {
        iff->Free();
    }
    return compatible;
}

} // namespace kelvara
