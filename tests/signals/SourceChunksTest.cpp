/*
 * Checks how signals are written as chunks and read back, down to the stored bytes. A test usually
 * fills a source through NewSource, writes it with Save into a new container under the root,
 * inspects the raw fields with Field, Has and ChildIDs, and loads the container into the same or a
 * second source. Other tests change a saved container or build one by hand through TIFFHelper, to
 * feed the loader short, odd or missing fields. The expected bytes of numbers have the lowest byte
 * first.
 */
#include "SignalTestSupport.h"
#include "chunkfiles/ProtectedSamples.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TKeyCipherList.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace kelvara::signal_test {
namespace {

using TBytes = std::vector<std::uint8_t>;

// The only kind that this fixture registers a cipher for. The tests of failing ciphers use the
// bits 0x800 and 0x1000, which have none here.
constexpr std::uint32_t TestKind = 0x400;

// Appends "!" to the key; the kind the tests save protected data with.
class TBangKeyCipher final : public TCustomKeyCipher
{
public:
    bool Encrypt(AnsiString &sKey) override
    {
        sKey += '!';
        return true;
    }
    bool Decrypt(AnsiString &sKey) override
    {
        // A key without the mark is refused and left as it is; otherwise exactly the one added
        // character is taken off.
        if (sKey.empty() || sKey.back() != '!') {
            return false;
        }
        sKey.pop_back();
        return true;
    }
};

// A source whose output range is set outright, empty ones included.
class TRangeSource : public TBufferSource
{
public:
    // The getters answer these fields, so the range that NewSource sets through SetMinMaxVal does
    // not show. By default both ends are 5, a range of no width.
    double GetMinVal() override { return Low; }
    double GetMaxVal() override { return High; }
    double Low = 5;
    double High = 5;
};

// A signal of the base class itself.
class TPlainSignal : public TCustomSignal
{
public:
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("SIGN"); }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TPlainSignal>(); }
};

TBytes Doubles(std::initializer_list<double> values)
{
    // Copies the values as they lie in memory, eight bytes each, to compare with a whole stored
    // field.
    TBytes bytes(values.size() * sizeof(double));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

class SourceChunksTest : public ::testing::Test
{
protected:
    SourceChunksTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // The list is global and the fixture is constructed anew for every test, so this runs
        // before each of them.
        KeyCipherList().Add(TestKind, &NewKeyCipher<TBangKeyCipher>);
    }
    ~SourceChunksTest() override
    {
        // Freed by hand while Stream still exists, as members are destroyed only after this body.
        IFF->Free();
        EXPECT_EQ(gAlive, 0);
    }

    // A Float64 source of `samples` with output range low..high.
    template <class T = TBufferSource>
    TComPtr<ISource> NewSource(T *&source,
                               std::initializer_list<double> samples,
                               double low = -1,
                               double high = 1,
                               std::uint32_t dataType = dtFloat64)
    {
        auto ref = Make<T, ISource>(source);
        source->SetNumber(0);
        // The type has to come before the size, because TBufferSource takes the width of a sample
        // from it when the buffer is allotted. The samples follow last, since setting the size
        // zeroes the buffer.
        source->SetDataTypeSI(dataType);
        source->SetDataSize(static_cast<std::int64_t>(samples.size()));
        source->SetMinMaxVal(low, high, true);
        std::size_t i = 0;
        for (const double value : samples) {
            // The older Float64 code has the same layout in memory as the newer one. Any other
            // type is filled as 16-bit integers, so only types of that width may be passed.
            if (dataType == dtFloat64 || dataType == dtOldFloat64) {
                source->template Samples<double>()[i++] = value;
            } else {
                source->template Samples<std::int16_t>()[i++] = static_cast<std::int16_t>(value);
            }
        }
        return ref;
    }
    PChunkItem
    Save(TCustomSignal *signal, std::uint32_t options = 0, std::uint32_t *result = nullptr)
    {
        PChunkItem chunk = IFF->Root();
        // True means that chunk is still the parent, so each call adds a container of its own.
        // SaveToIFFStream puts that container into chunk.
        bool parent = true;
        const std::uint32_t answer = signal->SaveToIFFStream(IFF, chunk, parent, options);
        if (result != nullptr) {
            *result = answer;
        }
        return chunk;
    }
    TBytes Field(PChunkItem chunk, const char *id)
    {
        TIFFHelper fields(IFF, chunk);
        // Sized from the stored length, so a comparison also fails on missing or surplus bytes.
        TBytes bytes(fields.GetSize(TFourChars::FromText(id)));
        (void)fields.Read(
            TFourChars::FromText(id), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    }
    bool Has(PChunkItem chunk, const char *id)
    {
        return TIFFHelper(IFF, chunk).Contains(TFourChars::FromText(id));
    }
    static std::vector<std::string> ChildIDs(PChunkItem chunk)
    {
        std::vector<std::string> ids;
        // pDeeper leads to the first child and pLower to the next one beside it, so the names come
        // in stored order.
        for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
            // The length is given because the four characters have no terminator, and the blank in
            // names such as "NUM " has to stay.
            ids.emplace_back(child->sID.Chars.data(), 4);
        }
        return ids;
    }

    // Has to stay before IFF, which is created with its address.
    TMemoryStream Stream;
    TIFFStream *IFF;
};

TEST_F(SourceChunksTest, TheFieldsAreWrittenInOrderWithTheirDefaultsLeftOut)
{
    TBufferSource *source = nullptr;
    const auto ref = NewSource(source, {0.25, -0.5}, -1, 1);
    // Setting the unit this way also locks it, which is why ULCK is expected below.
    source->SetUnitUI(u"A");
    source->SetOutputRangeFixed(true);
    source->SetDataDistribution(2);
    source->SetPreSamples(1);
    // Keeps the samples as doubles. At 12 bits these two values would fit 16-bit codes and DATA
    // would look different.
    source->SetResolution(64);
    source->SetColorAndColorMode(0x112233);
    source->SetDateTime(45000.25);
    const PChunkItem chunk = Save(source);
    EXPECT_EQ(ChildIDs(chunk),
              (std::vector<std::string>{"CLID",
                                        "NUM ",
                                        "UNIT",
                                        "ULCK",
                                        "BNDS",
                                        "FIXR",
                                        "DATY",
                                        "DOMN",
                                        "DADI",
                                        "DASI",
                                        "PRSA",
                                        "SAFR",
                                        "COLR",
                                        "COLM",
                                        "RESO",
                                        "FMT ",
                                        "DATA",
                                        "TIME"}));
    EXPECT_EQ(Field(chunk, "UNIT"), (TBytes{'A', 0}));
    // The lock is stored as four bytes with all bits set, while the fixed range below is stored as
    // the number 1.
    EXPECT_EQ(Field(chunk, "ULCK"), (TBytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Field(chunk, "BNDS"), Doubles({-1, 1}));
    EXPECT_EQ(Field(chunk, "FIXR"), (TBytes{1, 0, 0, 0}));
    // The type code 0x2005, low byte first.
    EXPECT_EQ(Field(chunk, "DATY"), (TBytes{0x05, 0x20}));
    EXPECT_EQ(Field(chunk, "DOMN"), (TBytes{0, 0, 0, 0}));
    EXPECT_EQ(Field(chunk, "DADI"), (TBytes{2, 0, 0, 0}));
    EXPECT_EQ(Field(chunk, "DASI"), (TBytes{2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Field(chunk, "PRSA"), (TBytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Field(chunk, "SAFR"), Doubles({10000}));
    // The colour 0x112233 is stored from its lowest byte up, and its mode goes into a field of its
    // own.
    EXPECT_EQ(Field(chunk, "COLR"), (TBytes{0x33, 0x22, 0x11, 0}));
    EXPECT_EQ(Field(chunk, "COLM"), (TBytes{2, 0, 0, 0}));
    EXPECT_EQ(Field(chunk, "RESO"), (TBytes{64, 0, 0, 0}));
    // Twelve bytes: the type code 0x2005 stands at offset 4 and the data distribution of 2 at
    // offset 8. Sources that leave the distribution alone store 0 there, as the narrowing test
    // expects.
    EXPECT_EQ(Field(chunk, "FMT "), (TBytes{0, 0, 0, 0, 0x05, 0x20, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(Field(chunk, "DATA"), Doubles({0.25, -0.5}));
    EXPECT_EQ(Field(chunk, "TIME"), Doubles({45000.25}));

    TBufferSource *copy = nullptr;
    // Starts without samples, so whatever the buffer holds afterwards has come from the container.
    const auto copyRef = NewSource(copy, {});
    EXPECT_EQ(copy->LoadFromIFFStream(IFF, chunk, 0), 0u);
    EXPECT_EQ(copy->GetUnit(), u"A");
    EXPECT_TRUE(copy->GetUnitLocked());
    EXPECT_TRUE(copy->GetOutputRangeFixed());
    EXPECT_EQ(copy->GetDataDistribution(), 2u);
    EXPECT_EQ(copy->GetPreSamples(), 1);
    EXPECT_EQ(copy->GetColorAndColorMode(), 0x112233);
    EXPECT_EQ(copy->GetDateTime(), 45000.25);
    EXPECT_EQ(copy->Buffer, source->Buffer);
}

TEST_F(SourceChunksTest, ClassIdentifiersAreWrittenOnlyForOtherClasses)
{
    TTestSink *sink = nullptr;
    const auto sinkRef = Make<TTestSink, ISink>(sink);
    // TTestSink has no GUID of its own, so the 16 bytes are those of the class it derives from.
    EXPECT_EQ(Field(Save(sink), "CLID"),
              (TBytes{0x34,
                      0x0c,
                      0xd1,
                      0x9f,
                      0x1a,
                      0x8c,
                      0xcb,
                      0x46,
                      0xa7,
                      0x9d,
                      0x44,
                      0x0f,
                      0x2f,
                      0xcb,
                      0xa6,
                      0x4b}));
    const TComPtr<ISignal> plain(CreateObject<TPlainSignal>());
    // Here the chunk has to be absent altogether, not just empty.
    EXPECT_FALSE(Has(Save(static_cast<TPlainSignal *>(plain.Get())), "CLID"));
}

TEST_F(SourceChunksTest, SamplesAreStoredInTheNarrowestTypeThatKeepsThem)
{
    // One step of a 12-bit grid over the range -1 to 1, which is 2 wide.
    const double step = 2.0 / 4096;
    const struct
    {
        const char *Name;
        std::uint32_t DataType;
        std::int32_t Resolution;
        std::initializer_list<double> Samples;
        std::uint16_t StoredVarType;
        // The 12-bit codes sit in the upper bits of 16. With -1 as code 0, one step is 1 * 16 =
        // 0x0010, the value 0 is 2048 * 16 = 0x8000 and 0.5 is 3072 * 16 = 0xC000. By contrast 0.1
        // lies 2252.8 steps above -1, so no code can keep it.
        TBytes Data;
    } cases[] = {
        {"12-bit steps as 16-bit codes",
         dtFloat64,
         12,
         {-1, -1 + step, 0, 0.5},
         0x2012,
         {0x00, 0x00, 0x10, 0x00, 0x00, 0x80, 0x00, 0xC0}},
        {"off the grid as singles", dtFloat64, 12, {0.1, -0.5}, 0x2004, {}},
        {"outside the range as singles", dtFloat64, 16, {-0.5, 3}, 0x2004, {}},
        {"16-bit integers unchanged", dtInt16, 16, {-3, 7}, 0x2002, {0xFD, 0xFF, 0x07, 0x00}},
        {"an older code like its flag code",
         dtOldFloat64,
         12,
         {-1, 0.5},
         0x2012,
         {0x00, 0x00, 0x00, 0xC0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TBufferSource *source = nullptr;
        const auto ref = NewSource(source, c.Samples, -1, 1, c.DataType);
        source->SetResolution(c.Resolution);
        const PChunkItem chunk = Save(source);
        EXPECT_EQ(Field(chunk, "FMT "),
                  (TBytes{0,
                          0,
                          0,
                          0,
                          static_cast<std::uint8_t>(c.StoredVarType),
                          static_cast<std::uint8_t>(c.StoredVarType >> 8),
                          0,
                          0,
                          0,
                          0,
                          0,
                          0}));
        // The cases stored as singles give no bytes here and are checked by the values read back.
        if (!c.Data.empty()) {
            EXPECT_EQ(Field(chunk, "DATA"), c.Data);
        }
        TBufferSource *copy = nullptr;
        const auto copyRef = NewSource(copy, {});
        (void)copy->LoadFromIFFStream(IFF, chunk, 0);
        if (c.StoredVarType == 0x2004) {
            for (std::size_t i = 0; i < c.Samples.size(); ++i) {
                // A single cannot hold 0.1 as exactly as a double, so the expected value takes the
                // same way through float.
                EXPECT_EQ(copy->Samples<double>()[i],
                          static_cast<double>(static_cast<float>(std::data(c.Samples)[i])));
            }
        } else {
            EXPECT_EQ(copy->Buffer, source->Buffer);
        }
        // Without samples the buffer is silent, whichever code names its type.
        EXPECT_EQ(source->LoadFromIFFStream(IFF, chunk, LoadSaveWithoutData), LoadSaveResultNoData);
        // Compared with zeros of its own length, so this checks the contents and not the size.
        EXPECT_EQ(source->Buffer, TBytes(source->Buffer.size()));
        // The removal gets a copy, as chunk is constant. It keeps the containers of earlier cases
        // from piling up under the root.
        PChunkItem item = chunk;
        IFF->RemoveChunk(item);
    }
}

TEST_F(SourceChunksTest, AnEmptyRangeKeepsTheSamples)
{
    TRangeSource *source = nullptr;
    const auto ref = NewSource(source, {5, 5, 5});
    const PChunkItem chunk = Save(source);
    // Offset 4 holds the low byte of the type code, 0x04 for singles. Codes are scaled over the
    // width of the range, and this one has no width.
    EXPECT_EQ(Field(chunk, "FMT ")[4], 0x04);
    // Wiped so that the 5 checked below can only have come from the container.
    std::fill(source->Buffer.begin(), source->Buffer.end(), 0);
    EXPECT_EQ(source->LoadFromIFFStream(IFF, chunk, 0), 0u);
    EXPECT_EQ(source->Samples<double>()[2], 5);
}

TEST_F(SourceChunksTest, ProtectedSamplesReplacePlainOnesAndBack)
{
    TBufferSource *source = nullptr;
    const auto ref = NewSource(source, {0.25, 0.5});
    // Keeps the two samples as doubles, so the protected data should have 16 bytes like the plain
    // data.
    source->SetResolution(64);
    source->SetDataProtectionKind(TestKind);
    PChunkItem chunk = Save(source);
    EXPECT_FALSE(Has(chunk, "DATA"));
    EXPECT_EQ(Field(chunk, "CDAT").size(), 16u);
    EXPECT_NE(Field(chunk, "CDAT"), Doubles({0.25, 0.5}));
    const TBytes key = Field(chunk, "KEY ");
    // Eight characters of key and the "!" that the cipher appended, which shows that the key was
    // stored enciphered.
    ASSERT_EQ(key.size(), 9u);
    EXPECT_EQ(key.back(), '!');
    EXPECT_EQ(Field(chunk, "DAPK"), (TBytes{0x00, 0x04, 0, 0}));

    TBufferSource *copy = nullptr;
    const auto copyRef = NewSource(copy, {});
    // The copy was told nothing of the protection; it has to find the kind and the key in the
    // container.
    EXPECT_EQ(copy->LoadFromIFFStream(IFF, chunk, 0), 0u);
    EXPECT_EQ(copy->Buffer, source->Buffer);
    EXPECT_EQ(copy->GetDataProtectionKind(), TestKind);

    // Saved plainly into the same container, the protected chunks go.
    source->SetDataProtectionKind(0);
    // False states that chunk is already the container to write to, so its fields are replaced and
    // no second container is made.
    bool newContainer = false;
    (void)source->SaveToIFFStream(IFF, chunk, newContainer, 0);
    EXPECT_EQ(Field(chunk, "DATA"), Doubles({0.25, 0.5}));
    EXPECT_FALSE(Has(chunk, "CDAT"));
    EXPECT_FALSE(Has(chunk, "DAPK"));
}

TEST_F(SourceChunksTest, AFailedKeyCipherSavesAndLoadsNoSamples)
{
    TBufferSource *source = nullptr;
    const auto ref = NewSource(source, {0.25, 0.5});
    source->SetDateTime(45000);
    // No cipher is registered for this kind, so the key cannot be enciphered.
    source->SetDataProtectionKind(0x800);
    std::uint32_t result = 0;
    const PChunkItem chunk = Save(source, 0, &result);
    EXPECT_EQ(result & LoadSaveResultNoData, LoadSaveResultNoData);
    // Only the one bit is tested, as the set may hold kinds that failed elsewhere.
    EXPECT_NE(FailedDataProtectionKinds() & 0x800, 0u);
    // All the chunks that go with samples stay out, the date among them, and not just the data
    // itself.
    for (const char *id : {"FMT ", "DATA", "CDAT", "DAPK", "TIME"}) {
        EXPECT_FALSE(Has(chunk, id)) << id;
    }

    // A stored key that the kind cannot decipher loads as silence.
    TIFFHelper fields(IFF, chunk);
    // A valid format for doubles, so that the load fails on the key and not for want of a
    // description of the samples.
    const TBytes format{0, 0, 0, 0, 0x05, 0x20, 0, 0, 0, 0, 0, 0};
    fields.Write(TFourChars::FromText("FMT "), format.data(), 12, true);
    fields.Write(TFourChars::FromText("CDAT"), Doubles({1, 1}).data(), 16, true);
    fields.WriteAnsiString(TFourChars::FromText("KEY "), "abcdefgh", true);
    // A second kind without a cipher, distinct from the one above so that its failure shows as a
    // bit of its own.
    fields.WriteDWORD(TFourChars::FromText("DAPK"), 0x1000, true);
    fields.WriteDouble(TFourChars::FromText("TIME"), 45000, true);
    EXPECT_EQ(source->LoadFromIFFStream(IFF, chunk, 0), LoadSaveResultNoData);
    // The buffer held 0.25 before the load, so the old samples were replaced and not left
    // standing.
    EXPECT_EQ(source->Samples<double>()[0], 0);
    // TIME is in the container, but a load that ends without samples does not take it over.
    EXPECT_EQ(source->GetDateTime(), 0);
    EXPECT_NE(FailedDataProtectionKinds() & 0x1000, 0u);
}

TEST_F(SourceChunksTest, MissingShortAndOddFieldsLoadAsDefaults)
{
    TBufferSource *source = nullptr;
    const auto ref = NewSource(source, {0.25, 0.5, 0.75});
    source->SetResolution(64);
    source->SetDateTime(45000);
    const PChunkItem chunk = Save(source);
    TIFFHelper fields(IFF, chunk);
    // Too short for both fields: BNDS needs 16 bytes for two doubles and gets 8, DASI needs 8 and
    // gets 4.
    const std::uint8_t shortBounds[8] = {};
    fields.Write(TFourChars::FromText("BNDS"), shortBounds, 8, true);
    fields.Write(TFourChars::FromText("DASI"), shortBounds, 4, true);
    fields.WriteDWORD(TFourChars::FromText("COLM"), 5, true);
    fields.WriteLongInt(TFourChars::FromText("COLR"), 0x0000FF, true);
    // TDateTime counts days, so this lies nearly 11,000 years after its start and beyond the year
    // 9999. It is expected to load as 0.
    fields.WriteDouble(TFourChars::FromText("TIME"), 4000000, true);
    fields.Remove(TFourChars::FromText("RESO"));
    // Fewer samples stored than the size: the rest is silent.
    fields.Write(TFourChars::FromText("DATA"), Doubles({0.5}).data(), 8, true);

    TBufferSource *copy = nullptr;
    // Range, samples and resolution all differ from the saved source, so each check shows whether
    // a value came from the container or stayed.
    const auto copyRef = NewSource(copy, {9, 9, 9}, -7, 7);
    copy->SetResolution(12);
    EXPECT_EQ(copy->LoadFromIFFStream(IFF, chunk, 0), 0u);
    EXPECT_EQ(copy->GetMinVal(), -7);
    EXPECT_EQ(copy->GetDataSize(), 3);
    EXPECT_EQ(copy->GetResolution(), 12);
    // The stored mode 5 is not accepted, but a colour is stored, and the mode becomes the user's.
    EXPECT_EQ(copy->GetColorMode(), TColorMode::cmUser);
    EXPECT_EQ(copy->GetColor(), 0x0000FF);
    EXPECT_EQ(copy->GetDateTime(), 0);
    EXPECT_EQ(copy->Samples<double>()[0], 0.5);
    // This would still be 9 if the part after the one stored sample were left alone.
    EXPECT_EQ(copy->Samples<double>()[1], 0);

    // An empty container gives the defaults and no samples.
    const PChunkItem empty =
        IFF->AddStdChunkIn(IFF->Root(), TFourChars::FromText("RIFF"), TFourChars::FromText("SRC "));
    EXPECT_EQ(copy->LoadFromIFFStream(IFF, empty, 0), LoadSaveResultNoData);
    // The mode was cmUser a moment ago, so a missing field resets it, whereas the missing
    // resolution above kept its old value.
    EXPECT_EQ(copy->GetColorMode(), TColorMode::cmAuto);
    EXPECT_EQ(copy->Samples<double>()[0], 0);
}

TEST_F(SourceChunksTest, OptionsLeaveOutSamplesOrTheWholeDescription)
{
    TBufferSource *source = nullptr;
    const auto ref = NewSource(source, {0.25, 0.5});
    source->SetResolution(64);
    source->SetDateTime(45000);
    std::uint32_t result = 0;
    PChunkItem chunk = Save(source, LoadSaveWithoutDescription, &result);
    EXPECT_EQ(result, LoadSaveResultNoData);
    EXPECT_EQ(ChildIDs(chunk), (std::vector<std::string>{"CLID", "NUM "}));
    TLog heard;
    {
        // Confined to this block so that the listener is disconnected before the later loads,
        // which do change the source.
        const TChangeLog listener(ref.Get(), heard);
        EXPECT_EQ(source->LoadFromIFFStream(IFF, chunk, LoadSaveWithoutDescription),
                  LoadSaveResultNoData);
    }
    EXPECT_EQ(heard, TLog{});
    // Without the description a load leaves the samples alone, although its result reports that
    // there were none.
    EXPECT_EQ(source->Samples<double>()[1], 0.5);

    chunk = Save(source);
    // Differs from the Float64 in the container on purpose. A load without samples has to keep the
    // type of the source and only silence its buffer.
    source->SetDataTypeSI(dtFloat32);
    EXPECT_EQ(source->LoadFromIFFStream(IFF, chunk, LoadSaveWithoutData), LoadSaveResultNoData);
    EXPECT_EQ(source->GetDataTypeSI(), dtFloat32);
    EXPECT_EQ(source->GetDateTime(), 0);
    EXPECT_EQ(source->Samples<float>()[1], 0);

    // The last load left silence in another type, so type, size and then the sample are set again
    // before copying.
    source->SetDataTypeSI(dtFloat64);
    source->SetDataSize(2);
    source->Samples<double>()[0] = 0.25;
    for (const bool withData : {false, true}) {
        const TComPtr<ISignal> copy = source->Clone(withData);
        auto *copySource = dynamic_cast<TBufferSource *>(copy.Get());
        ASSERT_NE(copySource, nullptr);
        // Without samples the copy keeps the data type of a new object, which has none.
        EXPECT_EQ(copySource->Buffer.empty(), !withData);
        if (withData) {
            EXPECT_EQ(copySource->Samples<double>()[0], 0.25);
        }
    }
}

TEST_F(SourceChunksTest, ALoadLeavesABufferOfTheLoadedTypeAndSizeWithNoOldSamples)
{
    // Two 16-bit samples, 0x1234 and 0x5678, low byte first.
    const TBytes twoWords{0x34, 0x12, 0x78, 0x56};
    struct TCase
    {
        const char *Name;
        // Without a value the field is not written at all, which is a different case from a stored
        // zero.
        std::optional<std::uint16_t> StoredType;
        std::optional<std::int64_t> StoredSize;
        // Samples in the type the file names; none when empty.
        TBytes Samples;
        std::uint32_t Options;
        std::uint32_t Type;
        std::int64_t Size;
    };
    const std::uint16_t uint8 = DataTypeToVarType(dtUInt8);
    const std::uint16_t uint16 = DataTypeToVarType(dtUInt16);
    const std::uint16_t float32 = DataTypeToVarType(dtFloat32);
    // Negative sizes load as 0. Without samples the stored type is ignored but the size is not.
    // With no size stored, the source keeps its four samples. The last case names five samples and
    // stores two, which leaves three to be silenced.
    const TCase cases[] = {
        {"another type and a negative size", VT_I4, -5, {}, 0, dtOldInt32, 0},
        {"another type and a negative size, loaded without samples",
         VT_I2,
         -1,
         {},
         LoadSaveWithoutData,
         dtFloat64,
         0},
        {"another type of the same size", uint8, 4, {}, 0, dtUInt8, 4},
        {"another type, the size left out", float32, std::nullopt, {}, 0, dtFloat32, 4},
        {"fewer samples stored than the size", uint16, 5, twoWords, 0, dtUInt16, 5},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const PChunkItem chunk = IFF->AddStdChunkIn(
            IFF->Root(), TFourChars::FromText("RIFF"), TFourChars::FromText("SRC "));
        TIFFHelper fields(IFF, chunk);
        if (c.StoredType) {
            fields.WriteWord(TFourChars::FromText("DATY"), *c.StoredType, true);
        }
        if (c.StoredSize) {
            fields.WriteInt64(TFourChars::FromText("DASI"), *c.StoredSize, true);
        }
        if (!c.Samples.empty()) {
            // Only the type code at offsets 4 and 5 is filled in. A case that has samples must
            // therefore also have a stored type, which is read here without a check.
            TBytes format{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            format[4] = static_cast<std::uint8_t>(*c.StoredType);
            format[5] = static_cast<std::uint8_t>(*c.StoredType >> 8);
            fields.Write(TFourChars::FromText("FMT "), format.data(), 12, true);
            fields.Write(TFourChars::FromText("DATA"),
                         c.Samples.data(),
                         static_cast<std::uint32_t>(c.Samples.size()),
                         true);
        }

        TBufferSource *source = nullptr;
        // Four samples that are not silent, so any remnant of them shows up in the comparison.
        const auto ref = NewSource(source, {0.75, 0.75, 0.75, 0.75});
        const std::uint32_t result = source->LoadFromIFFStream(IFF, chunk, c.Options);
        EXPECT_EQ(result, c.Samples.empty() ? LoadSaveResultNoData : 0u);
        EXPECT_EQ(source->GetDataTypeSI(), c.Type);
        EXPECT_EQ(source->GetDataSize(), c.Size);
        // The samples read, and silence of the loaded type after them.
        const std::uint32_t flagType = StrToDataType(DataTypeToStr(c.Type));
        // Going through the name turns an older code such as dtOldInt32 into its flag code, and
        // the size and the silence are worked out from that.
        TBytes expected(static_cast<std::size_t>(c.Size * DataTypeSize(flagType)));
        if (!expected.empty()) {
            // Silence depends on the type, so the expected bytes are not simply taken to be zeros.
            FillSilence(expected.data(), flagType, static_cast<std::uint32_t>(c.Size));
        }
        // Lays the stored samples over the start: in the last case 4 of the 10 bytes, with silence
        // in the other 6.
        std::copy(c.Samples.begin(), c.Samples.end(), expected.begin());
        EXPECT_EQ(source->Buffer, expected);
    }
}

TEST_F(SourceChunksTest, SamplesBeyondOneChunkAreNotCutShort)
{
    TBufferSource *source = nullptr;
    const auto ref = NewSource(source, {0.25});
    // At eight bytes each this makes 2^35 bytes, far more than the 32-bit length of a chunk can
    // state. The buffer itself stops at 2^20 samples, so the save has to decide by the size before
    // it reads any sample.
    source->SetDataSize(std::int64_t{1} << 32);
    std::uint32_t result = 0;
    const PChunkItem chunk = Save(source, 0, &result);
    // The save reports that no samples were stored, and neither the data nor its format is written
    // in part.
    EXPECT_EQ(result, LoadSaveResultNoData);
    EXPECT_FALSE(Has(chunk, "DATA"));
    EXPECT_FALSE(Has(chunk, "FMT "));
}

} // namespace
} // namespace kelvara::signal_test
