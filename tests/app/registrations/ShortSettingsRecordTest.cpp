#include "app/registrations/ProgramCatalogueScope.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIORPM.h"
#include "protocols/decoders/TIOCrankshaftAngle.h"
#include "protocols/decoders/TIOPulseDecoder.h"
#include "protocols/decoders/TIOSPI.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"
#include "protocols/decoders/TWorkerPulseDecoder.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomSignal.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara::test {
namespace {

// Objects of the add-object menus saved, their settings record cut and loaded again through
// the registry as a desktop load makes them: a record shorter than every version of it is
// noted on the stream and gives none of its values; one as long as the oldest version loads
// what it holds without a note.
TEST(ShortSettingsRecordTest, ARecordShorterThanItsOldestVersionIsNotedAndReadsNothing)
{
    const TProgramCatalogueScope catalogue;
    struct TCase
    {
        const char *Name;
        TGUID ClassID;
        TFourChars Record;
        // What every version of the record holds.
        std::uint32_t Minimum;
        // Gives a value that those first bytes hold, and tells whether a loaded object has it.
        std::function<void(ISignal *)> Set;
        std::function<bool(ISignal *)> HasValue;
    };
    const auto gainOffset = [](ISignal *s) { return dynamic_cast<TIOGainOffset *>(s); };
    const auto rpm = [](ISignal *s) { return dynamic_cast<TIORPM *>(s); };
    const auto crank = [](ISignal *s) {
        return dynamic_cast<TIOCrankshaftAngle *>(s)->WorkerCrankshaftAngle();
    };
    const auto spi = [](ISignal *s) { return dynamic_cast<TIOSPI *>(s)->WorkerSPI(); };
    const auto pulses = [](ISignal *s) {
        return dynamic_cast<TIOPulseDecoder *>(s)->WorkerPulseDecoder();
    };
    const auto minMax = [](ISignal *s) { return dynamic_cast<TIOMinimumMaximum *>(s); };
    const auto autoDisk = [](ISignal *s) { return dynamic_cast<TSinkAutoDisk *>(s); };
    const TFileNameOptions dated{TFileNameOption::fnoDateTime};
    const TCase cases[] = {
        // Older records end before the automatic gain.
        {"gain and offset",
         TIOGainOffset::ClassGUID(),
         TFourChars::FromText("GAOF"),
         24,
         [&](ISignal *s) { gainOffset(s)->SetGain(3); },
         [&](ISignal *s) { return gainOffset(s)->GetGain() == 3; }},
        // The oldest record holds the maximum and the integer pulses per revolution.
        {"revolutions",
         TIORPM::ClassGUID(),
         TFourChars::FromText("RPM "),
         16,
         [&](ISignal *s) { rpm(s)->SetMaxRPM(1234); },
         [&](ISignal *s) { return rpm(s)->GetMaxRPM() == 1234; }},
        // The older record ends before the top dead centre.
        {"crankshaft angle",
         TIOCrankshaftAngle::ClassGUID(),
         TFourChars::FromText("ANGL"),
         44,
         [&](ISignal *s) { crank(s)->SetMidLevel(1.5); },
         [&](ISignal *s) { return crank(s)->GetMidLevel() == 1.5; }},
        // Leading fields over the defaults: the mode is what every record holds.
        {"SPI decoder",
         TIOSPI::ClassGUID(),
         TFourChars::FromText("SPIS"),
         4,
         [&](ISignal *s) { spi(s)->SetMode(3); },
         [&](ISignal *s) { return spi(s)->GetMode() == 3; }},
        {"minimum and maximum",
         TIOMinimumMaximum::ClassGUID(),
         TFourChars::FromText("MIMA"),
         4,
         [&](ISignal *s) { minMax(s)->SetMode(TMinimumMaximum::mmMin); },
         [&](ISignal *s) { return minMax(s)->GetMode() == TMinimumMaximum::mmMin; }},
        // Records read whole or not at all.
        {"pulse decoder",
         TIOPulseDecoder::ClassGUID(),
         TFourChars::FromText("PLSD"),
         24,
         [&](ISignal *s) { pulses(s)->SetHighLevel(3.5); },
         [&](ISignal *s) { return pulses(s)->GetHighLevel() == 3.5; }},
        {"automatic disk writer",
         TSinkAutoDisk::ClassGUID(),
         TFourChars::FromText("AUDI"),
         4,
         [&](ISignal *s) { autoDisk(s)->SetFileNameOptions(dated); },
         [&](ISignal *s) { return autoDisk(s)->GetFileNameOptions() == dated; }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        const TComPtr<ISignal> made = GetAvailableSignals().CreateSignal(c.ClassID);
        ASSERT_TRUE(made);
        c.Set(made.Get());
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)dynamic_cast<TCustomSignal *>(made.Get())->SaveToIFFStream(iff, chunk, parent, 0);
        TIFFHelper fields(iff, chunk);
        std::vector<std::uint8_t> record(fields.GetSize(c.Record));
        ASSERT_GE(record.size(), c.Minimum);
        ASSERT_TRUE(fields.Read(c.Record, record.data(), c.Minimum));

        for (const std::uint32_t cut : {c.Minimum - 1, c.Minimum}) {
            SCOPED_TRACE(cut);
            (void)fields.Write(c.Record, record.data(), cut, /*replaceIfPresent=*/true);
            (void)iff->TakeShortRecordNote();
            const TComPtr<ISignal> loaded =
                GetAvailableSignals().CreateSignalFromIFFStream(iff, chunk, 0);
            ASSERT_TRUE(loaded);
            const bool noted = iff->TakeShortRecordNote();
            EXPECT_EQ(noted, cut < c.Minimum);
            EXPECT_EQ(c.HasValue(loaded.Get()), !noted);
        }
        iff->Free();
    }
}

} // namespace
} // namespace kelvara::test
