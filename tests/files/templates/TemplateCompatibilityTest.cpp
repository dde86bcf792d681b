/*
 * Checks whether a template file is judged usable for a given instrument. Each test writes a
 * template from a demo instrument's settings, alters or extends its chunks where needed, and asks
 * CheckTemplateCompatible about a clone, which is another demo instrument built from a short ini
 * text. Templates and clones differ in one respect at a time, such as channel count, coupling or
 * measurement time, so the answer can be put down to it.
 */
#include "files/templates/TemplateCompatibility.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/StringConversionRoutines.h"
#include "common/TJxFileStream.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

constexpr TFourChars Id(const char *text)
{
    return TFourChars::FromText(text);
}

// Template writes the file, Demo builds instruments, Enable sets which channels are saved, and
// WriteIni adds the ini text some rules are read from. Settings are saved as they stand when
// Template is called, so Enable has to come first.
struct TemplateCompatibilityTest : test::DemoScopeFixture
{
    TTemporaryFolder Folder;

    // A template holding `source`'s settings (no measured data) below a top-level form,
    // which `extra` may add to (or, without `source`, holds nothing else).
    WideString Template(const std::string &name,
                        IInterface *source,
                        const std::function<void(TIFFStream &, PChunkItem top)> &extra = {})
    {
        const WideString file = Utf8ToWide((Folder / name).string());
        TIFFStream *iff = CreateObject<TIFFStream>(new TJxFileStream(file, fmCreate), true, true);
        PChunkItem top = iff->AddStdChunkIn(iff->Root(), Id("RIFF"), Id("DESK"));
        if (source) {
            // A copy, because the save changes its argument: top must still name the outer form
            // when extra is called.
            PChunkItem form = top;
            bool parent = true;
            (void)Query<IIFFLoadSave>(source)->SaveToIFFStream(iff, form, parent, 0x1000);
        }
        // Runs after the instrument has been written, so that it can find and alter those chunks
        // as well as add new ones.
        if (extra) {
            extra(*iff, top);
        }
        // The file is closed before its name is handed out, so the check reads a finished
        // template.
        iff->Free();
        return file;
    }
    static TComPtr<IInstrument> Demo(const WideString &description)
    {
        return Query<IInstrument>(CreateObject<TDemoHW>(description)->Self());
    }
    // Sets the channels by place from the first on. Channels beyond the list keep their state.
    static void Enable(IInstrument &scope, std::initializer_list<bool> channels)
    {
        std::int32_t i = 0;
        for (bool on : channels) {
            scope.GetChannel(i++)->GetNextChannelSettings()->SetEnabled(on);
        }
    }
    static void WriteIni(TIFFStream &iff, PChunkItem top, const std::string &text)
    {
        TIFFHelper(&iff, top).WriteAnsiString(Id("TINI"), text, true);
    }
};

// Covers the answers that need no comparison of settings: a template with no instrument suits any,
// while an unreadable file or a null instrument suits none.
TEST_F(TemplateCompatibilityTest, TemplatesWithoutInstrumentOrUnreadableAreDecidedAtOnce)
{
    const TComPtr<IInstrument> clone = Demo(u"CS31");
    const WideString plain = Template("plain.jxs", nullptr, [](TIFFStream &iff, PChunkItem top) {
        TIFFHelper(&iff, top).WriteWordBool(Id("DIRQ"), true, true);
    });
    EXPECT_TRUE(CheckTemplateCompatible(plain, clone.Get()))
        << "no instrument section: every instrument, differential inputs asked or not";
    TTemporaryFolder::WriteFile(Folder / "junk.jxs", "LIST\x04junk and more junk");
    // Four bytes only: a chunk id with no size after it.
    TTemporaryFolder::WriteFile(Folder / "short.jxs", "RIFF");
    EXPECT_FALSE(CheckTemplateCompatible(Utf8ToWide((Folder / "junk.jxs").string()), clone.Get()));
    EXPECT_FALSE(CheckTemplateCompatible(Utf8ToWide((Folder / "short.jxs").string()), clone.Get()));
    // This file was never written, and the check answers false for it without raising.
    EXPECT_FALSE(CheckTemplateCompatible(Utf8ToWide((Folder / "none.jxs").string()), clone.Get()));
    // The same template passed above, so the null instrument alone decides.
    EXPECT_FALSE(CheckTemplateCompatible(plain, nullptr));
}

TEST_F(TemplateCompatibilityTest, TheCloneMustTakeTheTemplatesSettings)
{
    const TComPtr<IInstrument> four = Demo(u"[Scope]\r\nChannelCount=4\r\n");
    // Channels 3 and 4 only, so a clone with two channels lacks both.
    Enable(*four, {false, false, true, true});
    const WideString upper = Template("upper.jxs", four.Get());
    // The file written above keeps its channels. From here on the same source is saved with
    // channel 1 only.
    Enable(*four, {true, false, false, false});
    const WideString first = Template("first.jxs", four.Get());
    // The same flag as in the plain template of the test before, but here beside an instrument
    // section, where it counts.
    const WideString differential = Template("dirq.jxs", four.Get(), [](TIFFStream &iff, PChunkItem top) {
        TIFFHelper(&iff, top).WriteWordBool(Id("DIRQ"), true, true);
    });
    const WideString emi = Template("emi.jxs", four.Get(), [](TIFFStream &iff, PChunkItem top) {
        WriteIni(iff, top, "[Instrument]\r\nEMI=1\r\n");
    });
    // Clone is the ini text from which each case builds its own instrument, so no settings carry
    // over from one case to the next.
    struct TCase
    {
        const char *Name;
        WideString File;
        const char16_t *Clone;
        bool Compatible;
    };
    const TCase cases[] = {
        {"channels 3 and 4 on four channels", upper, u"[Scope]\r\nChannelCount=4\r\n", true},
        {"channels 3 and 4 on two channels", upper, u"[Scope]\r\nChannelCount=2\r\n", false},
        {"channel 1 on two channels", first, u"[Scope]\r\nChannelCount=2\r\n", true},
        {"differential asked of single-ended inputs", differential, u"[Scope]\r\nChannelCount=4\r\n", false},
        {"EMI model asked of another", emi, u"[Scope]\r\nChannelCount=4\r\n", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<IInstrument> clone = Demo(c.Clone);
        EXPECT_EQ(CheckTemplateCompatible(c.File, clone.Get()), c.Compatible);
    }
}

TEST_F(TemplateCompatibilityTest, ACVoltsFallBackToDCOnlyWhenTheTemplateAllowsIt)
{
    const TComPtr<IInstrument> source = Demo(u"[Scope]\r\nChannelCount=2\r\n");
    Enable(*source, {true, false});
    source->GetChannel(0)->GetNextChannelSettings()->SetCoupling(TCoupling::clACV);
    // If the source had refused AC, the strict template would ask for DC and the checks below
    // would prove nothing.
    ASSERT_EQ(source->GetChannel(0)->GetNextChannelSettings()->GetCoupling(), TCoupling::clACV);
    const WideString strict = Template("strict.jxs", source.Get());
    // Differs from the strict template in this entry alone.
    const WideString lenient = Template("lenient.jxs", source.Get(), [](TIFFStream &iff, PChunkItem top) {
        WriteIni(iff, top, "[Channels]\r\nAllowDCVFallbackFromACV=1\r\n");
    });
    const char16_t *dcOnly = u"[Scope]\r\nChannelCount=2\r\n[ChDefault]\r\nCouplings=DCV\r\n";
    const TComPtr<IInstrument> withAC = Demo(u"[Scope]\r\nChannelCount=2\r\n");
    // A clone with AC takes even the strict template. The one limited to DCV refuses it and takes
    // only the lenient one.
    EXPECT_TRUE(CheckTemplateCompatible(strict, withAC.Get()));
    EXPECT_FALSE(CheckTemplateCompatible(strict, Demo(dcOnly).Get()));
    EXPECT_TRUE(CheckTemplateCompatible(lenient, Demo(dcOnly).Get()));
}

TEST_F(TemplateCompatibilityTest, AFixedBaseMeasurementTimeMayDifferByFivePicoseconds)
{
    const TComPtr<IInstrument> source = Demo(u"[Scope]\r\nChannelCount=2\r\n");
    // The template asks for the saved measurement time plus `units` steps of 2^-40 s; its
    // fixed base (0) is readable and other than 3, so the times are compared.
    const auto shifted = [](std::int64_t units) {
        // The number is captured by copy, as this inner function runs inside Template after the
        // outer one has returned.
        return [units](TIFFStream &iff, PChunkItem top) {
            const TFourChars ids[] = {Id("RIFF"), Id("INST")};
            PChunkItem inst = iff.FindStdChunkIn(top, ids, -1);
            auto wanted = CreateOwned<TInstrumentSettingsVirtual>();
            (void)wanted->LoadFromIFFStream(
                &iff, iff.FindChunkIn(inst, Id("SANE"), 0), TSettingMask::All());
            std::int64_t readable = 0;
            std::int64_t time = 0;
            (void)wanted->Get(instrument_index::CanRead, readable);
            // The comparison of times rests on this bit. A failed assertion leaves only this
            // function, so the template would then be written with its time unchanged.
            ASSERT_NE(readable & (std::int64_t{1} << 24), 0);
            (void)wanted->Get(instrument_index::MeasurementTime, time);
            (void)wanted->Put(instrument_index::MeasurementTime, time + units);
            // Goes back under the id it was read from, below the same instrument form.
            wanted->SaveToIFFStream(&iff, inst, true, Id("SANE"));
        };
    };
    // A step of 2^-40 s is about 0.91 ps, so the limit of 5 ps lies between five and six steps,
    // and 4 and 7 fall clearly on either side.
    const WideString near = Template("near.jxs", source.Get(), shifted(4)); // 3.6e-12 s
    const WideString far = Template("far.jxs", source.Get(), shifted(7));   // 6.4e-12 s
    EXPECT_TRUE(CheckTemplateCompatible(near, Demo(u"[Scope]\r\nChannelCount=2\r\n").Get()));
    EXPECT_FALSE(CheckTemplateCompatible(far, Demo(u"[Scope]\r\nChannelCount=2\r\n").Get()));
}

TEST_F(TemplateCompatibilityTest, ChannelNumbersBeyondTheInstrumentSizeNothing)
{
    const TComPtr<IInstrument> source = Demo(u"[Scope]\r\nChannelCount=2\r\n");
    // The saved channel 1 suits every clone used here, which leaves the answer to the added form.
    Enable(*source, {true, false});
    // A channel form numbered 2^31, enabled or not, beside the saved ones.
    const auto withHugeChannel = [](bool enabled) {
        return [enabled](TIFFStream &iff, PChunkItem top) {
            const TFourChars ids[] = {Id("RIFF"), Id("INST")};
            PChunkItem inst = iff.FindStdChunkIn(top, ids, -1);
            PChunkItem form = iff.AddStdChunkIn(inst, Id("RIFF"), Id("SRC "));
            // Read as a signed 32-bit number this is -2147483648, which would pass a mere test for
            // being below the channel count. Taken as a size, it would ask for an enormous list.
            TIFFHelper(&iff, form).WriteDWORD(Id("NUM "), 0x80000000u, true);
            auto settings = CreateOwned<TChannelSettingsVirtual>();
            (void)settings->Put(TSettingIndex::si0, -1); // every value readable
            settings->SetEnabled(enabled);
            settings->SaveToIFFStream(&iff, form, true, Id("SANE"));
        };
    };
    const WideString disabled = Template("off.jxs", source.Get(), withHugeChannel(false));
    const WideString enabled = Template("on.jxs", source.Get(), withHugeChannel(true));
    // Switched off, the channel asks nothing of the clone and its number does not matter. Switched
    // on, it needs a channel that a clone with two does not have.
    EXPECT_TRUE(CheckTemplateCompatible(disabled, Demo(u"[Scope]\r\nChannelCount=2\r\n").Get()));
    EXPECT_FALSE(CheckTemplateCompatible(enabled, Demo(u"[Scope]\r\nChannelCount=2\r\n").Get()));
}

} // namespace
} // namespace kelvara
