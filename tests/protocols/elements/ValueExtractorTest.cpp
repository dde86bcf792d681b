/*
 * Tests a worker that cuts one bit field out of every record of a block and returns the values as
 * a new block of a chosen type. Field offsets and sizes are in bits from the start of the record;
 * the data bytes of a CAN frame begin at bit 112, which is byte 14. Gain, offset and unit are laid
 * over the raw values, so many checks look at the unscaled data beneath. The worker keeps state
 * from block to block, which matters for the flags.
 */
#include "ElementTestData.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/elements/TWorkerValueExtractor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

using testing::CanArray;

// The identifier is fixed because only the data bytes matter here. The list must fit into
// byarData, as the copy doesn't check its length.
TCANMessage FrameWithData(std::initializer_list<std::uint8_t> bytes)
{
    TCANMessage frame = testing::CanFrame(true, 0, 0x18FEEE00);
    std::copy(bytes.begin(), bytes.end(), frame.byarData);
    return frame;
}

// Offset and size are in bits. Gain 1 makes the raw value the result; tests that need an offset or
// a range set them on the returned structure.
TFieldInfo Field(std::uint16_t wOffset, std::uint16_t wSize, TJXVarType type)
{
    TFieldInfo info;
    info.wOffset = wOffset;
    info.wSize = wSize;
    info.DataType = type;
    info.dGain = 1;
    info.Unit_ = u"rpm";
    return info;
}

TComPtr<IJXData> Frames(const std::vector<TCANMessage> &frames,
                        std::uint32_t flags = DataFlagEnds,
                        TComPtr<IJXData> base = {})
{
    // The block's type is left undefined, since its content comes from the array. By default the
    // block ends its stream; an empty frame list gives a block of length zero.
    const TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(CanArray(frames));
    data->SetFlags(flags);
    data->SetBase(std::move(base));
    return data;
}

// The raw bytes of the result's (unscaled) array.
std::vector<std::uint8_t> RawBytes(IJXData *data)
{
    // Scaling is peeled off first, so the bytes are those the worker extracted. The accessor stays
    // in scope during the copy because the data pointer comes from it, and an empty array skips
    // that step.
    const TComPtr<IArrayNew> array = GetUnscaledData(data)->GetArray();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(array->GetLength())
                                    * static_cast<std::size_t>(array->GetElementSize()));
    if (!bytes.empty()) {
        const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
        std::memcpy(bytes.data(), accessor->GetDataPointer(), bytes.size());
    }
    return bytes;
}

class ValueExtractorTest : public ::testing::Test
{
protected:
    void TearDown() override { FWorker->Free(); }

    // A null return means the worker produced no block for this field; exceptions pass through to
    // the test. Runs within one test share the worker and thus its state between blocks.
    TComPtr<IJXData> Run(const TFieldInfo &info, IJXData *input)
    {
        FWorker->SetFieldInfo(info);
        TComPtr<IJXData> result;
        FWorker->Process(result, input);
        return result;
    }

    TComPtr<TWorkerValueExtractor> FWorker = NewWorker<TWorkerValueExtractor>();
    // Data bytes 0 … 7 of two frames.
    TComPtr<IJXData> FFrames = Frames({FrameWithData({0xA7, 0x34, 0x12, 0xFF, 0x0F, 0, 0, 0x81}),
                                       FrameWithData({0x5C, 0xCD, 0xAB, 0, 0, 0, 0, 0x42})});
};

TEST_F(ValueExtractorTest, ReadsTheFieldOfEveryRecord)
{
    struct TCase
    {
        const char *Name;
        TFieldInfo Info;
        std::vector<std::uint8_t> Bytes;
    };
    // Bits count upwards from the lowest bit of each byte. The field across bytes at bit 116 takes
    // the high nibble of 0xA7 as its low half and the low nibble of 0x34 as its high half, giving
    // 0x4A. The signed four-bit field holds 0xF and stays 0x0F instead of becoming -1. The last
    // byte ends at 248 + 8 = 256, exactly the end of the record.
    const TCase cases[] = {
        {"first data byte", Field(112, 8, vtUInt8), {0xA7, 0x5C}},
        {"its high nibble", Field(116, 4, vtUInt8), {0x0A, 0x05}},
        {"bytes 1 and 2, Intel order", Field(120, 16, vtUInt16), {0x34, 0x12, 0xCD, 0xAB}},
        {"a field across bytes", Field(116, 8, vtUInt8), {0x4A, 0xD5}},
        {"no sign extension", Field(144, 4, vtInt8), {0x0F, 0x00}},
        {"32 bits into one byte keep the low 8", Field(112, 32, vtUInt8), {0xA7, 0x5C}},
        {"the last byte of the record", Field(248, 8, vtUInt32), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a 64-bit field",
         Field(112, 64, vtUInt64),
         {0xA7, 0x34, 0x12, 0xFF, 0x0F, 0, 0, 0x81, 0x5C, 0xCD, 0xAB, 0, 0, 0, 0, 0x42}},
        {"a field off the 64-bit word gives zeros",
         Field(113, 64, vtUInt64),
         std::vector<std::uint8_t>(16, 0)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<IJXData> result = Run(c.Info, FFrames.Get());
        ASSERT_TRUE(result);
        EXPECT_EQ(RawBytes(result.Get()), c.Bytes);
        // The output has the type asked for, even where the field is narrower or wider than that
        // type.
        EXPECT_EQ(GetUnscaledData(result.Get())->GetArray()->GetElementType(), c.Info.DataType);
    }
}

TEST_F(ValueExtractorTest, SixteenByteTypesCopyWholeBytesOnly)
{
    // The output element has 16 bytes but the field only 8, so the rest must be zero. Two records
    // make 32 bytes.
    TFieldInfo info = Field(8 * 14, 64, vtSection64);
    const std::vector<std::uint8_t> frame0{0xA7, 0x34, 0x12, 0xFF, 0x0F, 0, 0, 0x81};
    const std::vector<std::uint8_t> bytes = RawBytes(Run(info, FFrames.Get()).Get());
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), frame0);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 16),
              std::vector<std::uint8_t>(8, 0));
    // Bit 116 lies inside a byte. That gives no result, whereas a field that is too large, 136
    // bits against 128, throws.
    info.wOffset = 116;
    EXPECT_FALSE(Run(info, FFrames.Get()));
    // More than the 128 bits of the output element.
    info.wOffset = 0;
    info.wSize = 136;
    EXPECT_THROW(Run(info, FFrames.Get()), EJXDInputDataTooSmall);
}

TEST_F(ValueExtractorTest, RefusesFieldsAndTypesItCannotServe)
{
    // Bits 250 to 257 pass the record's end at 256. The try block is needed to compare the
    // message; FAIL reports the case where nothing is thrown.
    try {
        Run(Field(250, 8, vtUInt8), FFrames.Get());
        FAIL() << "a field beyond the record";
    } catch (const EJXDInputDataTooSmall &e) {
        EXPECT_EQ(e.Message(), u"Input data element size is too small to contain the field.");
    }
    EXPECT_THROW(Run(Field(112, 8, vtRecord), FFrames.Get()), EJXDUnsupportedOutputDataType);
    // The bits of a CAN record are no interface reference.
    EXPECT_THROW(Run(Field(112, 64, vtIUnknown), FFrames.Get()), EJXDUnsupportedOutputDataType);
    // A Boolean can't carry a gain. A gain of zero on a number is treated differently: no
    // exception, just no result.
    TFieldInfo scaledFlags = Field(112, 8, vtBool8);
    scaledFlags.dGain = 2;
    EXPECT_THROW(Run(scaledFlags, FFrames.Get()), EJXDUnsupportedOutputDataType);
    TFieldInfo noGain = Field(112, 8, vtUInt8);
    noGain.dGain = 0;
    EXPECT_FALSE(Run(noGain, FFrames.Get()));
}

TEST_F(ValueExtractorTest, InterfaceFieldsAreCopiedWithTheirReferences)
{
    const TComPtr<IJXData> element = CreateEmptyData();
    const TComPtr<IArrayNew> array = TJXArray::Create(vtIUnknown, 1, 0);
    {
        // The inner scope releases the accessor before the array is passed on.
        const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
        *static_cast<TComPtr<IInterface> *>(accessor->GetDataPointer()) = element;
    }
    const TComPtr<TJXCustomData> input = CreateCustomData(vtUndefined, 0);
    input->SetArray(array);
    input->SetFlags(DataFlagEnds);
    TComPtr<IJXData> result = Run(Field(0, 64, vtIUnknown), input.Get());
    ASSERT_TRUE(result);
    {
        // Scoped again so that the accessor is gone before the result is released below. The
        // pointers are compared as the same interface type, because one object can have different
        // addresses for different interfaces.
        const TComPtr<IArrayNewAccessor> accessor = result->GetArray()->GetAccessor();
        EXPECT_EQ(static_cast<TComPtr<IInterface> *>(accessor->GetDataPointer())->Get(),
                  static_cast<IInterface *>(element.Get()));
    }
    // Releasing the copy leaves the original's reference intact (LeakSanitizer and
    // AddressSanitizer watch the counts).
    result = nullptr;
    EXPECT_EQ(element->GetFlags(), DataFlagEnds);
}

TEST_F(ValueExtractorTest, ScalingRangeAndUnit)
{
    TFieldInfo info = Field(112, 8, vtUInt8);
    info.dGain = 0.5;
    info.dOffset = -40;
    info.dMin = -40;
    info.dMax = 210;
    info.Unit_ = u"V";
    const TComPtr<IJXData> result = Run(info, FFrames.Get());
    TComPtr<IJXDataNumeric> values;
    ASSERT_TRUE(Supports<IJXDataNumeric>(result.Get(), values));
    EXPECT_EQ(values->GetUnit(), u"V");
    // The raw byte 0xA7 is 167, so the value is 167 * 0.5 - 40 = 43.5.
    EXPECT_EQ(values->GetValue(0), 0xA7 * 0.5 - 40);
    TComPtr<IJXDataRanged> raw;
    ASSERT_TRUE(Supports<IJXDataRanged>(GetUnscaledData(result.Get()).Get(), raw));
    // The range is converted back to raw values: (-40 + 40) / 0.5 = 0 and (210 + 40) / 0.5 = 500.
    // The upper limit is not cut to the 255 a byte can hold. The unit belongs to the scaled layer,
    // so the raw one reports it as unknown.
    EXPECT_EQ(raw->GetMin(), 0);
    EXPECT_EQ(raw->GetMax(), 500);
    EXPECT_EQ(raw->GetUnit(), u"?");

    // Gain 1 and offset 0: the data itself carries the unit; no range without dMin and dMax.
    const TComPtr<IJXData> plain = Run(Field(112, 8, vtUInt8), FFrames.Get());
    TComPtr<IJXDataNumeric> numeric;
    ASSERT_TRUE(Supports<IJXDataNumeric>(plain.Get(), numeric));
    EXPECT_FALSE(Supports<IJXDataScaled>(plain.Get()));
    EXPECT_FALSE(Supports<IJXDataRanged>(plain.Get()));
    EXPECT_EQ(numeric->GetUnit(), u"rpm");
}

TEST_F(ValueExtractorTest, BaseAndFlagsFollowTheInput)
{
    struct TCase
    {
        std::uint32_t Flags;
        bool Continuous;
        std::uint32_t Expected;
    };
    // A stream's first block clears "continues"; the continuous flag comes when asked.
    const TCase cases[] = {
        {DataFlagContinues, false, 0},
        {DataFlagEnds, true, DataFlagEnds | DataFlagContinuous},
        {DataFlagContinuous | DataFlagEnds, false, DataFlagContinuous | DataFlagEnds},
    };
    const TComPtr<IJXData> base = DefaultLinearBase();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Flags);
        FWorker->SetAddOutputContinuousFlag(c.Continuous);
        const TComPtr<IJXData> result =
            Run(Field(112, 8, vtUInt8), Frames({}, c.Flags, base).Get());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetFlags(), c.Expected);
        EXPECT_EQ(result->GetBase().Get(), base.Get());
        EXPECT_EQ(result->GetArray()->GetLength(), 0);
        // Makes the next case a first block again; otherwise the worker would treat it as part of
        // the previous stream.
        FWorker->InvalidateCache();
    }
    // Inside a stream the input's "continues" stays.
    FWorker->SetAddOutputContinuousFlag(false);
    // This block doesn't end its stream, so the next one counts as a continuation and keeps its
    // flag. No reset may come between the two.
    Run(Field(112, 8, vtUInt8), Frames({}, 0).Get());
    EXPECT_EQ(Run(Field(112, 8, vtUInt8), Frames({}, DataFlagContinues).Get())->GetFlags(),
              DataFlagContinues);
}

TEST_F(ValueExtractorTest, EmptyResultLooksLikeAnEmptyBlock)
{
    TFieldInfo info = Field(112, 8, vtUInt16);
    info.dGain = 2;
    info.dMin = 10;
    info.dMax = 20;
    FWorker->SetFieldInfo(info);
    // Asked for without processing any input, so type, unit and range must come from the field
    // description alone.
    const TComPtr<IJXData> empty = FWorker->GetEmptyResult();
    TComPtr<IJXDataNumeric> values;
    ASSERT_TRUE(Supports<IJXDataNumeric>(empty.Get(), values));
    EXPECT_EQ(values->GetUnit(), u"rpm");
    TComPtr<IJXDataRanged> raw;
    ASSERT_TRUE(Supports<IJXDataRanged>(GetUnscaledData(empty.Get()).Get(), raw));
    // Raw limits are the scaled ones divided by the gain: 10 / 2 = 5 and 20 / 2 = 10.
    EXPECT_EQ(raw->GetMin(), 5);
    EXPECT_EQ(raw->GetMax(), 10);
    EXPECT_EQ(raw->GetArray()->GetElementType(), vtUInt16);
    EXPECT_EQ(raw->GetFlags(), DataFlagEnds);
    // Gain 0 has no raw range to give.
    info.dGain = 0;
    FWorker->SetFieldInfo(info);
    const TComPtr<IJXData> noGain = FWorker->GetEmptyResult();
    EXPECT_FALSE(Supports<IJXDataRanged>(GetUnscaledData(noGain.Get()).Get()));
}

} // namespace
} // namespace kelvara
