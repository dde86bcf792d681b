/*
 * Saves catalogue objects to an in-memory IFF stream, damages one stored field and loads the
 * object again through the registry. Both tests are driven by tables: a case names the class, the
 * field to damage, a function that sets a value and one that reads it back or tests for it. The
 * first test shortens settings records, the second replaces single values inside them. Each load
 * is judged by two things together, the note left on the stream and the value of the loaded
 * object. The catalogue must stay registered throughout, since both making and loading go through
 * it.
 */
#include "app/registrations/ProgramCatalogueScope.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "files/FilesRegistration.h"
#include "files/TBINStreamFormat.h"
#include "files/TCSVStreamFormat.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWAVStreamFormat.h"
#include "foundation/TOwned.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIODutyCycle.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIORPM.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"
#include "protocols/decoders/TIOCrankshaftAngle.h"
#include "protocols/decoders/TIOPulseDecoder.h"
#include "protocols/decoders/TIOSPI.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"
#include "protocols/decoders/TWorkerPulseDecoder.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomSignal.h"
#include "support/TemporaryFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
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
        // Has to be false for an object with default settings, otherwise a record that was not
        // read would look as if it had been.
        std::function<bool(ISignal *)> HasValue;
    };
    // These helpers fit only objects of their own class, so a case's ClassID must match the helper
    // it uses. The ones for crank, spi and pulses use the result of the cast at once to reach the
    // worker.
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
    // The number in each row is the length in bytes that must still load. For the first row the
    // record is cut to 23 bytes, which must be noted, and to 24, which must not.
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
        // A stream for each case, so no record of an earlier case can be found. It outlives the
        // IFF stream built on it, which is freed at the end of the loop body.
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        const TComPtr<ISignal> made = GetAvailableSignals().CreateSignal(c.ClassID);
        ASSERT_TRUE(made);
        // The value is set before saving, so that the saved record differs from the defaults that
        // a rejected record leaves behind.
        c.Set(made.Get());
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)dynamic_cast<TCustomSignal *>(made.Get())->SaveToIFFStream(iff, chunk, parent, 0);
        TIFFHelper fields(iff, chunk);
        // The buffer has the size of the whole saved record, but only the first Minimum bytes are
        // read into it, since no cut needs more. The size check comes first because a shorter
        // record could not supply them.
        std::vector<std::uint8_t> record(fields.GetSize(c.Record));
        ASSERT_GE(record.size(), c.Minimum);
        ASSERT_TRUE(fields.Read(c.Record, record.data(), c.Minimum));

        // Both cuts are copied from the front of the intact buffer, so the second one restores the
        // byte that the first left out.
        for (const std::uint32_t cut : {c.Minimum - 1, c.Minimum}) {
            SCOPED_TRACE(cut);
            (void)fields.Write(c.Record, record.data(), cut, /*replaceIfPresent=*/true);
            (void)iff->TakeShortRecordNote();
            const TComPtr<ISignal> loaded =
                GetAvailableSignals().CreateSignalFromIFFStream(iff, chunk, 0);
            ASSERT_TRUE(loaded);
            // Taken once into a variable because the value is needed twice. Any earlier note was
            // taken just before the load, so this one comes from this load.
            const bool noted = iff->TakeShortRecordNote();
            EXPECT_EQ(noted, cut < c.Minimum);
            // Note and value exclude each other. With a saved gain of 3, the cut to 23 bytes must
            // give a note and a gain other than 3, and the cut to 24 no note and a gain of 3.
            EXPECT_EQ(c.HasValue(loaded.Get()), !noted);
        }
        iff->Free();
    }
}

// Objects of the add-object menus saved with a setting other than its default, one stored
// code, kind or index replaced by one the object does not know (or a text cut inside a
// character) and loaded again through the registry: the value is noted on the stream as
// damaged, so that the load names it, and the object keeps its default for it. As saved, it
// loads without a note.
TEST(StoredValueTest, AValueTheObjectCannotTakeIsNotedAndKeepsItsDefault)
{
    // The disk writer's stream formats come from the files library, as in the program.
    RegisterFilesLibrary();
    const TProgramCatalogueScope catalogue;
    const testing::TTemporaryFolder folder;
    struct TCase
    {
        const char *Name;
        TGUID ClassID;
        // Gives the object a value other than its default, which the field then holds.
        std::function<void(ISignal *)> Set;
        // The field, and where in it the replaced value lies.
        TFourChars Field;
        // Counted in bytes from the start of the field's data.
        std::uint32_t Offset;
        // The little-endian bytes put there; with none, the field's last byte is cut off.
        std::string Bytes;
        // The setting as text.
        std::function<std::string(ISignal *)> Value;
        // What the damaged value loads as, where the object's own rule for it gives another
        // value than a new object has.
        const char *Kept = nullptr;
    };
    // Builds the bytes by shifting, lowest first, so the result does not depend on the byte order
    // of the machine. le(251, 4) gives FB 00 00 00, and le of -5 with size 8 gives FB followed by
    // seven FF bytes.
    const auto le = [](std::uint64_t value, std::size_t size) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        }
        return bytes;
    };
    // Turns enumerations and integers alike into decimal text, so that values of different types
    // can be compared as strings.
    const auto number = [](auto value) { return std::to_string(static_cast<std::int64_t>(value)); };
    const auto disk = [](ISignal *s) { return dynamic_cast<TSinkDiskWriter *>(s); };
    // Looks the format up by its type identifier, because its index depends on the order in which
    // the formats are listed. If none matches, the selected format stays as it was.
    const auto useFormat = [&](ISignal *s, std::int32_t typeID) {
        for (std::size_t i = 0; i < disk(s)->StreamFormats().size(); ++i) {
            if (disk(s)->StreamFormats()[i].GetFileTypeID() == typeID) {
                disk(s)->SetFormatIndex(static_cast<std::int32_t>(i));
            }
        }
    };
    // Null while a format of another class is selected. The same holds for wav and bin, which is
    // why the functions that read their values return "-" in that case.
    const auto csv = [&](ISignal *s) {
        return dynamic_cast<TCSVStreamFormat *>(disk(s)->StreamFormat());
    };
    const auto wav = [&](ISignal *s) {
        return dynamic_cast<TWAVStreamFormat *>(disk(s)->StreamFormat());
    };
    const auto bin = [&](ISignal *s) {
        return dynamic_cast<TBINStreamFormat *>(disk(s)->StreamFormat());
    };
    const auto fft = [](ISignal *s) { return dynamic_cast<TIOFFT *>(s); };
    const auto collector = [](ISignal *s) { return dynamic_cast<TIODataCollector *>(s); };
    const auto resample = [](ISignal *s) {
        return dynamic_cast<TIOResample *>(s)->WorkerResample();
    };
    const auto crank = [](ISignal *s) {
        return dynamic_cast<TIOCrankshaftAngle *>(s)->WorkerCrankshaftAngle();
    };
    const auto spi = [](ISignal *s) { return dynamic_cast<TIOSPI *>(s)->WorkerSPI(); };
    const auto meter = [](ISignal *s) { return dynamic_cast<TSinkMeter *>(s); };
    const auto field = TFourChars::FromText;
    const TFileNameOptions dated{TFileNameOption::fnoDateTime};
    // Kept is given where a new object cannot supply the expected result, for example where it may
    // have another stream format selected. In the other rows the damaged load must equal a newly
    // created object.
    const TCase cases[] = {
        {"disk writer format",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) { useFormat(s, TCSVStreamFormat::FileTypeID()); },
         field("SIWR"),
         0,
         le(251, 4),
         [&](ISignal *s) { return number(disk(s)->GetFormatIndex()); }},
        {"disk writer file size limit",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) { disk(s)->SetUserFileSizeLimit(10000000); },
         field("SIWR"),
         16,
         le(static_cast<std::uint64_t>(-5), 8),
         [&](ISignal *s) { return number(disk(s)->GetUserFileSizeLimit()); }},
        {"disk writer name options",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) { disk(s)->SetFileNameOptions(dated); },
         field("SIWR"),
         24,
         le(0x10, 4),
         [&](ISignal *s) { return number(disk(s)->GetFileNameOptions().Bits()); }},
        {"disk writer every nth block",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) { disk(s)->SetStoreOneOfN(5); },
         field("SONE"),
         0,
         le(0, 4),
         [&](ISignal *s) { return number(disk(s)->GetStoreOneOfN()); }},
        {"disk writer name cut inside a character",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) {
             // A failing ASSERT_TRUE leaves only this lambda, not the test. The name then keeps
             // its default, and the comparison of set and kept in the loop below stops the test.
             ASSERT_TRUE(
                 disk(s)->SetBaseFileNameCheck(Utf8ToWide((folder / "run").string()), false));
         },
         field("FINA"),
         0,
         "",
         [&](ISignal *s) { return WideToUtf8(disk(s)->GetBaseFileName()); }},
        {"CSV number format",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) {
             // The format has to be selected first, since csv(s) is null until then.
             useFormat(s, TCSVStreamFormat::FileTypeID());
             csv(s)->SetFloatFormat(TFloatTextFormat::Fixed, 6, 2);
         },
         field("WRCS"),
         12,
         le(7, 2),
         [&](ISignal *s) { return csv(s) ? number(csv(s)->Options().FloatFormat) : "-"; },
         "0"},
        {"WAV data type",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) {
             useFormat(s, TWAVStreamFormat::FileTypeID());
             wav(s)->SetOutputDataType(dtInt16);
         },
         field("WRWS"),
         0,
         le(0x7777, 4),
         [&](ISignal *s) { return wav(s) ? number(wav(s)->OutputDataType()) : "-"; },
         "0"},
        {"WAV resolution",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) {
             useFormat(s, TWAVStreamFormat::FileTypeID());
             // Saves 24, so the two loads can be told apart: the intact field gives 24, and the 99
             // written over it must end as the 16 given in Kept.
             wav(s)->SetMaxResolution(24);
         },
         field("WRWS"),
         4,
         le(99, 4),
         [&](ISignal *s) { return wav(s) ? number(wav(s)->MaxResolution()) : "-"; },
         "16"},
        {"binary data type",
         TSinkDiskWriter::ClassGUID(),
         [&](ISignal *s) {
             useFormat(s, TBINStreamFormat::FileTypeID());
             bin(s)->SetOutputDataType(dtInt16);
         },
         field("WRBS"),
         0,
         le(0x7777, 4),
         [&](ISignal *s) { return bin(s) ? number(bin(s)->OutputDataType()) : "-"; },
         "32768"},
        {"spectrum window",
         TIOFFT::ClassGUID(),
         [&](ISignal *s) { fft(s)->SetWindowType(TWindowType::wtHanning); },
         field("FWND"),
         0,
         le(0x7FFFFFFF, 4),
         [&](ISignal *s) { return number(fft(s)->WindowTypeValue()); }},
        {"spectrum range",
         TIOFFT::ClassGUID(),
         [&](ISignal *s) { fft(s)->SetMeasurementDataRange(TMeasurementDataRange::mdrAllSamples); },
         field("MDR "),
         0,
         le(0x7FFFFFFF, 4),
         [&](ISignal *s) { return number(fft(s)->GetMeasurementDataRange()); }},
        {"data collector fill mode",
         TIODataCollector::ClassGUID(),
         [&](ISignal *s) { collector(s)->SetFillMode(TDataCollectorFillMode::fmLeftToRight); },
         field("DCOO"),
         0,
         le(7, 4),
         [&](ISignal *s) { return number(collector(s)->GetFillMode()); },
         "1"},
        {"data collector full option",
         TIODataCollector::ClassGUID(),
         [&](ISignal *s) { collector(s)->SetFullOption(TDataCollectorFullOption::foFlush); },
         field("DCOO"),
         4,
         le(9, 4),
         [&](ISignal *s) { return number(collector(s)->GetFullOption()); },
         "0"},
        {"duty cycle type",
         TIODutyCycle::ClassGUID(),
         [](ISignal *s) { dynamic_cast<TIODutyCycle *>(s)->SetDutyType(TDutyType::dtInverted); },
         field("DUTY"),
         0,
         le(5, 4),
         [](ISignal *s) {
             return std::to_string(
                 static_cast<int>(dynamic_cast<TIODutyCycle *>(s)->GetDutyType()));
         }},
        {"minimum and maximum mode",
         TIOMinimumMaximum::ClassGUID(),
         [](ISignal *s) { dynamic_cast<TIOMinimumMaximum *>(s)->SetMode(TMinimumMaximum::mmMin); },
         field("MIMA"),
         0,
         le(7, 4),
         [](ISignal *s) {
             return std::to_string(
                 static_cast<int>(dynamic_cast<TIOMinimumMaximum *>(s)->GetMode()));
         }},
        {"gain and offset automatic gain",
         TIOGainOffset::ClassGUID(),
         [](ISignal *s) {
             // The value lies at byte 24, right behind the 24 bytes that the first test treats as
             // the shortest valid record. The crankshaft's top dead centre at byte 44 follows its
             // minimum of 44 in the same way.
             dynamic_cast<TIOGainOffset *>(s)->SetAutoGain(TAutoGainSetting::agSpec2Dens);
         },
         field("GAOF"),
         24,
         le(3, 4),
         [](ISignal *s) {
             return std::to_string(
                 static_cast<int>(dynamic_cast<TIOGainOffset *>(s)->GetAutoGain()));
         }},
        {"software source signal type",
         TSourceSignalGenerator::ClassGUID(),
         [](ISignal *s) {
             // The code is a single byte, so just one byte is replaced and the data after it stays
             // intact.
             dynamic_cast<TSourceSignalGenerator *>(s)->SetSignalType(TSignalTypeSoft::ssBlock);
         },
         field("SOGE"),
         0,
         le(9, 1),
         [](ISignal *s) {
             return std::to_string(
                 static_cast<int>(dynamic_cast<TSourceSignalGenerator *>(s)->SignalTypeValue()));
         }},
        {"resampling mode",
         TIOResample::ClassGUID(),
         [&](ISignal *s) { resample(s)->SetOutputSampleFrequency(500); },
         field("RSET"),
         0,
         le(7, 4),
         [&](ISignal *s) { return number(resample(s)->GetMode()); }},
        {"resampling method",
         TIOResample::ClassGUID(),
         [&](ISignal *s) {
             // The method is an object, not a number, so the case compares class identifiers as
             // text to see which method is in use.
             resample(s)->SetMethodUp(TWorkerResample::NewMethod(
                 ResamplingMethodClassOf<TWorkerResamplingMethodLinear>()));
         },
         field("RSET"),
         24,
         le(7, 4),
         [&](ISignal *s) { return resample(s)->GetMethodUp()->GetClassGUID().ToText(); }},
        {"crankshaft top dead centre",
         TIOCrankshaftAngle::ClassGUID(),
         [&](ISignal *s) { crank(s)->SetTDC(TTDC::BTDC); },
         field("ANGL"),
         44,
         le(5, 4),
         [&](ISignal *s) { return number(crank(s)->GetTDC()); },
         "0"},
        // The mode and the bit order are their fields' low bytes.
        {"SPI mode",
         TIOSPI::ClassGUID(),
         [&](ISignal *s) { spi(s)->SetMode(3); },
         field("SPIS"),
         0,
         le(0x101, 4),
         [&](ISignal *s) { return number(spi(s)->GetMode()); },
         "1"},
        {"SPI bit order",
         TIOSPI::ClassGUID(),
         [&](ISignal *s) {
             // Only the low byte counts for the result. The mode's 0x101 above is stored as 01 01
             // 00 00 and loads as 1, hence its Kept. Here 0x100 is stored as 00 01 00 00 with a
             // low byte of 0, and the outcome must equal a new object's bit order. The other set
             // byte is what makes both values invalid.
             spi(s)->BitsToWord()->SetBitOrder(TWorkerBitsToWordBitOrder::boLSBFirst);
         },
         field("SPIS"),
         20,
         le(0x100, 4),
         [&](ISignal *s) { return number(spi(s)->BitsToWord()->GetBitOrder()); }},
        {"SPI word size",
         TIOSPI::ClassGUID(),
         [&](ISignal *s) { spi(s)->BitsToWord()->SetWordSize(16); },
         field("SPIS"),
         24,
         le(99, 4),
         [&](ISignal *s) { return number(spi(s)->BitsToWord()->GetWordSize()); }},
        {"automatic disk writer name options",
         TSinkAutoDisk::ClassGUID(),
         [&](ISignal *s) { dynamic_cast<TSinkAutoDisk *>(s)->SetFileNameOptions(dated); },
         field("AUDI"),
         0,
         le(0x10, 4),
         [&](ISignal *s) {
             return number(dynamic_cast<TSinkAutoDisk *>(s)->GetFileNameOptions().Bits());
         }},
        {"meter domain",
         TSinkMeter::ClassGUID(),
         [&](ISignal *s) { meter(s)->SetDomain(TDomain::dmFrequency); },
         field("DOMN"),
         0,
         le(7, 4),
         [&](ISignal *s) { return number(meter(s)->Domain()); }},
        {"meter range",
         TSinkMeter::ClassGUID(),
         [&](ISignal *s) {
             meter(s)->SetMeasurementDataRange(TMeasurementDataRange::mdrAllSamples);
         },
         field("MDR "),
         0,
         le(9, 4),
         [&](ISignal *s) { return number(meter(s)->MeasurementDataRange()); }},
        // An unknown code in the list of measurements is left out, not taken as the mean: the
        // one measurement saved goes, and none is added.
        {"meter measurement code",
         TSinkMeter::ClassGUID(),
         [&](ISignal *s) {
             // One measurement is selected, so the first four bytes of the field hold its code.
             // Replacing them with 99 leaves no known code, and the loaded set must have no bits
             // at all.
             meter(s)->SetStdMeasurements(TStdMeasurements{TStdMeasurement::smMax});
         },
         field("DWAR"),
         0,
         le(99, 4),
         [&](ISignal *s) { return number(meter(s)->GetStdMeasurements().Bits()); },
         "0"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Left unchanged as the source of the default value, so the table need not repeat defaults
        // that belong to the classes.
        const TComPtr<ISignal> fresh = GetAvailableSignals().CreateSignal(c.ClassID);
        const TComPtr<ISignal> made = GetAvailableSignals().CreateSignal(c.ClassID);
        ASSERT_TRUE(made && fresh);
        c.Set(made.Get());
        const std::string set = c.Value(made.Get());
        const std::string kept = c.Kept != nullptr ? c.Kept : c.Value(fresh.Get());
        // If the value set equalled the one expected after damage, the test could not tell a value
        // that was loaded from one that was refused.
        ASSERT_NE(set, kept);
        TMemoryStream stream;
        // Declared after stream, so it is destroyed first, while the memory it works on still
        // exists. That also holds when an ASSERT leaves the test.
        const TOwned<TIFFStream> owned(CreateObject<TIFFStream>(&stream, false, false));
        TIFFStream *iff = owned.get();
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)dynamic_cast<TCustomSignal *>(made.Get())->SaveToIFFStream(iff, chunk, parent, 0);
        TIFFHelper fields(iff, chunk);
        // A string serves as the byte buffer here; its size comes from the field, so zero bytes in
        // the data do no harm.
        std::string stored(fields.GetSize(c.Field), '\0');
        // The bytes to replace must lie wholly inside the field: four bytes at offset 24 need a
        // size of at least 28. With no replacement bytes at least one must be there, because the
        // last one is removed below.
        ASSERT_GE(stored.size(), c.Offset + std::max<std::size_t>(c.Bytes.size(), 1));
        ASSERT_TRUE(fields.Read(c.Field, stored.data(), static_cast<std::uint32_t>(stored.size())));

        // The first pass writes the field back as saved and shows that the value survives an
        // undamaged round trip. Without it, a setting that is never loaded would look like a
        // refused one in the second pass.
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(damaged);
            // Each pass starts from a copy of the saved bytes, so stored itself is never changed.
            std::string bytes = stored;
            if (damaged && c.Bytes.empty()) {
                // The field becomes one byte shorter and is written back with that smaller size.
                bytes.pop_back();
            } else if (damaged) {
                // As many bytes go in as come out, so the field keeps its length and a note can
                // only be due to the value, not to a short record.
                bytes.replace(c.Offset, c.Bytes.size(), c.Bytes);
            }
            (void)fields.Write(
                c.Field, bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
            (void)iff->TakeShortRecordNote();
            const TComPtr<ISignal> loaded =
                GetAvailableSignals().CreateSignalFromIFFStream(iff, chunk, 0);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(iff->TakeShortRecordNote(), damaged);
            // For the case of every nth block the saved 5 must come back as 5, and the 0 written
            // over it must give what a new object has.
            EXPECT_EQ(c.Value(loaded.Get()), damaged ? kept : set);
        }
    }
}

} // namespace
} // namespace kelvara::test
