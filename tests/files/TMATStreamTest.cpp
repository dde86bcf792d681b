/*
 * Writes MAT-file elements with TMATStream into a memory stream and checks the result byte by
 * byte, mostly as 32-bit words at known offsets. An element starts with a tag of type and byte
 * count, and a matrix's count covers its nested elements, so adding data deep down changes the
 * counts of its ancestors. Several tests therefore keep the writer in an inner scope and look at
 * the stream once it is gone. The last tests check that refused calls leave the stream alone and
 * that a long streamed file does not make the writer hold more items.
 */
#include "files/TMATStream.h"

#include "platform/rtl/TMemoryStream.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

class TMATStreamTest : public ::testing::Test
{
protected:
    std::uint32_t Word(std::int64_t position) const
    {
        // Copying instead of casting the pointer makes the read independent of how the buffer is
        // aligned.
        std::uint32_t value = 0;
        std::memcpy(&value, Stream.Memory() + position, 4);
        return value;
    }
    std::vector<std::uint32_t> Words(std::int64_t position, int count) const
    {
        std::vector<std::uint32_t> words;
        for (int i = 0; i < count; ++i) {
            words.push_back(Word(position + 4 * i));
        }
        return words;
    }

    TMemoryStream Stream;
};

// Day 45000 counted from 1899-12-30 is 2023-03-15, and half a day plus 1 / 86400 is one second
// past noon. The host is cut to 24 characters, which makes the text 115 long and so just keeps it
// below 116.
TEST_F(TMATStreamTest, HeaderTextAndTail)
{
    const std::string text =
        TMATStream::HeaderText(45000.5 + 1.0 / 86400, "a-host-name-that-is-far-too-long.example");
    EXPECT_EQ(text,
              "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on 2023-03-15 12:00:01 by Velmor "
              "software (a-host-name-that-is-far-).");
    EXPECT_LT(text.size(), 116u);
    {
        TMATStream writer(Stream);
        writer.WriteHeader();
    }
    ASSERT_EQ(Stream.Size(), 128);
    // Compares up to the first digit of the year and no further, because the current time and the
    // host name follow.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(Stream.Memory()), 50),
              "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on 2");
    // These eight bytes are the header's place for a subsystem data offset; zeros say there is
    // none.
    for (int i = 116; i < 124; ++i) {
        EXPECT_EQ(Stream.Memory()[i], 0) << i;
    }
    // The low half is the version 0x0100, the high half the letters MI, from which a reader learns
    // the byte order.
    EXPECT_EQ(Word(124), 0x4D490100u);
}

TEST_F(TMATStreamTest, ATopLevelDoubleScalar)
{
    {
        TMATStream writer(Stream);
        const PMATItem matrix =
            writer.AddNewMatrix(0, mxDOUBLE_CLASS, {1, 1}, "src1", nullptr, false);
        // Flags and dimensions take 16 bytes each and the short name 8. The matrix's own 8-byte
        // tag is not part of its count.
        EXPECT_EQ(Word(4), 40u);
        const double value = 1.5;
        writer.AddDataBlock(matrix, miDOUBLE, 8, &value, true);
    }
    ASSERT_EQ(Stream.Size(), 64);
    // With the data's tag and value the count is 40 + 8 + 8 = 56. The 4-byte name fits a small
    // element, whose first word joins size 4 and type 1; 0x31637273 is "src1" read as a
    // little-endian word.
    EXPECT_EQ(Words(0, 12),
              (std::vector<std::uint32_t>{14, 56, 6, 8, 6, 0, 5, 8, 1, 1, 0x00040001, 0x31637273}));
    EXPECT_EQ(Words(48, 2), (std::vector<std::uint32_t>{9, 8}));
    double value = 0;
    std::memcpy(&value, Stream.Memory() + 56, 8);
    EXPECT_EQ(value, 1.5);
}

TEST_F(TMATStreamTest, DimensionsNamesAndSmallElements)
{
    struct Case
    {
        std::vector<std::int32_t> Dims;
        std::string Name;
        std::uint32_t Count; // of the matrix without data
    };
    // The 24 are the flags element and the tag of the dimensions. Three dimensions take 12 bytes,
    // padded to 16, and two take 8. "abcd" fits inside its 8-byte tag, "abcde" needs a tag and 8
    // padded bytes, and an empty name still takes a tag.
    const Case cases[] = {
        {{2, 3, 4}, "abcd", 24 + 16 + 8},
        {{1, 1}, "abcde", 24 + 8 + 16},
        {{1, 1}, "", 24 + 8 + 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream;
        {
            TMATStream writer(stream);
            writer.AddNewMatrix(0, mxDOUBLE_CLASS, c.Dims, c.Name, nullptr, false);
        }
        std::uint32_t count = 0;
        std::memcpy(&count, stream.Memory() + 4, 4);
        EXPECT_EQ(count, c.Count);
        EXPECT_EQ(stream.Size(), 8 + c.Count);
    }

    {
        TMATStream writer(Stream);
        const PMATItem chars = writer.AddNewMatrix(0, mxCHAR_CLASS, {1, 1}, "c", nullptr, false);
        const char16_t a = u'A';
        writer.AddDataBlock(chars, miUINT16, 2, &a, true);
    }
    // Small element: count 2 in the upper half, then the two bytes and two zeros.
    EXPECT_EQ(Words(48, 2), (std::vector<std::uint32_t>{0x00020004, 0x00000041}));
    // The small element adds 8 bytes to the 40, where a full tag with padded data would add 16.
    EXPECT_EQ(Word(4), 48u);
}

TEST_F(TMATStreamTest, FieldNamesNestedMatricesAndCountsOfEveryAncestor)
{
    {
        TMATStream writer(Stream);
        const PMATItem root = writer.AddNewMatrix(0, mxSTRUCT_CLASS, {1, 1}, "s", nullptr, false);
        const PMATItem names = writer.AddFieldNames(root, {"Name", "SampleFrequency"});
        // The names share one width: the 15 letters of SampleFrequency and a closing zero make 16,
        // and two names make 32.
        EXPECT_EQ(names->Count, 32u);
        // With true the item passed is the predecessor and not the parent, so this matrix follows
        // the field names inside root. The empty double below follows inner in the same way.
        const PMATItem inner = writer.AddNewMatrix(0, mxSINGLE_CLASS, {1, 3}, "", names, true);
        const float samples[3] = {1, 2, 3};
        writer.AddDataBlock(inner, miSINGLE, 12, samples, false);
        writer.AddNewMatrix(0, mxDOUBLE_CLASS, {0, 0}, "", inner, true);
    }
    // Root: flags, dims, name (40) + field width (8) + names (8 + 32) + inner (8 + 40 + 8 +
    // 16) + empty double (8 + 40).
    EXPECT_EQ(Word(4), 40u + 8 + 40 + 72 + 48);
    EXPECT_EQ(Words(48, 4), (std::vector<std::uint32_t>{0x00040005, 16, 1, 32}));
    // Building the string from a pointer stops at the first zero, so this also shows that the name
    // is filled up with zeros to its width.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(Stream.Memory()) + 64), "Name");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(Stream.Memory()) + 80), "SampleFrequency");
    // The count of inner is 40 + 8 + 16 = 64. The empty double's 48 bytes are not in it, which
    // proves it a sibling and not a child.
    EXPECT_EQ(Words(96, 2), (std::vector<std::uint32_t>{14, 64}));
    EXPECT_EQ(Stream.Size() % 8, 0);
    EXPECT_EQ(Stream.Size(), 8 + Word(4));
}

// A refused call has to throw before it writes, so the stream's size is compared after each case.
TEST_F(TMATStreamTest, ChecksRaiseTheirMessagesAndWriteNothing)
{
    // Nested, so that every handle is still held: struct > cell > double > data.
    TMATStream writer(Stream);
    const PMATItem record = writer.AddNewMatrix(0, mxSTRUCT_CLASS, {1, 1}, "r", nullptr, false);
    const PMATItem cell = writer.AddNewMatrix(0, mxCELL_CLASS, {1, 1}, "", record, false);
    const PMATItem number = writer.AddNewMatrix(0, mxDOUBLE_CLASS, {1, 1}, "", cell, false);
    const double value = 2;
    const PMATItem data = writer.AddDataBlock(number, miDOUBLE, 8, &value, false);
    const std::int64_t size = Stream.Size();
    struct Case
    {
        std::function<void()> Call;
        std::string Message;
    };
    // The double is a matrix but of a class without children; the data block is no matrix at all,
    // hence the two different texts. The last case fails because a count is a 32-bit word, and
    // 0xFFFFFFFF on top of the 56 bytes already there exceeds it.
    const Case cases[] = {
        {[&] {
             writer.AddNewMatrix(0, mxDOUBLE_CLASS, {1, 1}, "y", number, false);
         },
         "Unable to add new matrix \"y\". Parent cannot contain matrices."},
        {[&] {
             writer.AddNewMatrix(0, mxDOUBLE_CLASS, {1, 1}, "z", data, false);
         },
         "Unable to add new matrix \"z\". Parent must be miMatrix."},
        {[&] { writer.AddDataBlock(nullptr, miDOUBLE, 8, &value, false); },
         "Data can only be added to a miMatrix."},
        {[&] { writer.AddDataBlock(data, miDOUBLE, 8, &value, false); },
         "Unable to add data. Parent must be miMatrix."},
        {[&] { writer.AddFieldNames(cell, {"A"}); },
         "Unable to add fieldnames. Parent cannot contain fieldnames."},
        {[&] { writer.AddFieldNames(data, {"A"}); },
         "Unable to add fieldnames. Parent must be miMatrix."},
        {[&] { writer.AddFieldNames(nullptr, {"A"}); }, "Data can only be added to a miMatrix."},
        {[&] {
             writer.AddFieldNames(record, {"A", ""});
         },
         "Unable to add fieldnames. One of the fieldnames is empty."},
        {[&] { writer.IncreaseSize(number, 0xFFFFFFFFLL); },
         "Unable to increase size. Element too large."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            c.Call();
            ADD_FAILURE() << "no exception";
        } catch (const EMATException &e) {
            EXPECT_EQ(WideToUtf8(e.Message()), c.Message);
        }
        EXPECT_EQ(Stream.Size(), size);
    }
    // Only the counts of the data block's parent and its ancestors changed.
    EXPECT_EQ(writer.WriteCounts(), 3);
}

// Checks that every matrix's count covers exactly its sub-elements with their padding, from
// `position` to `end`; answers the number of matrices seen.
std::int64_t
CountMatricesWithExactCounts(const std::uint8_t *file, std::int64_t position, std::int64_t end)
{
    std::int64_t matrices = 0;
    while (position < end) {
        std::uint32_t tag[2];
        std::memcpy(tag, file + position, 8);
        // A size in the upper half marks a small element: 0x00020004 means 2 bytes of type 4, held
        // within these same 8 bytes.
        if ((tag[0] >> 16) != 0) {
            position += 8; // small element
            continue;
        }
        const std::int64_t body = position + 8;
        if (tag[0] == miMATRIX) {
            ++matrices;
            // The nested walk ends at the bare count, while the walk at this level goes on behind
            // the padding.
            matrices += CountMatricesWithExactCounts(file, body, body + tag[1]);
        }
        position = body + MatPadded(tag[1]);
    }
    // A count that is too small or too large makes the walk stop beside the end, here or in a
    // nested call.
    EXPECT_EQ(position, end);
    return matrices;
}

TEST_F(TMATStreamTest, AFileOfThousandsOfStreamedElementsHoldsAFewItems)
{
    // As a stream is written: a struct array gets element after element, each with a cell of
    // names, a number and a Data matrix that grows block by block; the counts are written
    // after every block.
    constexpr int Elements = 3000;
    std::size_t heldAfterFirst = 0;
    {
        TMATStream writer(Stream);
        writer.WriteHeader();
        const PMATItem root = writer.AddNewMatrix(0, mxSTRUCT_CLASS, {1, 1}, "jxd", nullptr, false);
        // The item the next element is placed behind: first the field names, later the Data matrix
        // of the element before. So the fields of successive elements lie one after another
        // directly under root.
        PMATItem previous = writer.AddFieldNames(root, {"Names", "Rate", "Data"});
        const float samples[3] = {1, 2, 3};
        for (int e = 0; e < Elements; ++e) {
            const PMATItem names = writer.AddNewMatrix(0, mxCELL_CLASS, {1, 2}, "", previous, true);
            for (const char16_t *name : {u"A", u"Bc"}) {
                const PMATItem chars =
                    writer.AddNewMatrix(0, mxCHAR_CLASS, {1, 1}, "", names, false);
                // Two bytes are one character, so "Bc" contributes its B, in line with the 1 by 1
                // dimensions.
                writer.AddDataBlock(chars, miUINT16, 2, name, true);
            }
            const PMATItem rate = writer.AddNewMatrix(0, mxDOUBLE_CLASS, {1, 1}, "", names, true);
            const double value = 1000.0 + e;
            writer.AddDataBlock(rate, miDOUBLE, 8, &value, false);
            previous = writer.AddNewMatrix(0, mxSINGLE_CLASS, {1, 1}, "", rate, true);
            // Given no data, the call leaves the 4 bytes to the WriteBuffer that follows.
            const PMATItem data = writer.AddDataBlock(previous, miSINGLE, 4, nullptr, false);
            Stream.WriteBuffer(samples, 4);
            writer.WriteCounts();
            for (int block = 0; block < 2; ++block) {
                writer.GrowDataElement(data, 12);
                // Count already includes the 12 new bytes, so this is where the old data ended.
                // Count goes from 4 to 16 to 28, and the samples land at offsets 4 and 16 behind
                // the tag.
                Stream.SetPosition(data->nPosition + 8 + data->Count - 12);
                Stream.WriteBuffer(samples, 12);
                writer.PadEnd();
                // The columns follow the bytes: 16 / 4 = 4 after the first block, 28 / 4 = 7 after
                // the second.
                writer.SetDimension(previous, 1, 4 + 3 * block);
                writer.WriteCounts();
            }
            // The first dimension of the struct array is the number of elements so far.
            writer.SetDimension(root, 0, e + 1);
            if (e == 0) {
                heldAfterFirst = writer.HeldItemCount();
            }
            // Finished items have to be let go; if one stayed per element, this would fail at the
            // second element.
            ASSERT_EQ(writer.HeldItemCount(), heldAfterFirst) << "element " << e;
        }
    }
    EXPECT_LE(heldAfterFirst, 12u);
    // The tag of "jxd" starts behind the 128-byte header, so the word at 132 is its count.
    EXPECT_EQ(Stream.Size(), 128 + 8 + Word(132));
    // "jxd" and, per element, the cell with its two texts, the number and Data.
    EXPECT_EQ(CountMatricesWithExactCounts(Stream.Memory(), 128, Stream.Size()), 1 + 5 * Elements);
}

} // namespace
} // namespace kelvara
