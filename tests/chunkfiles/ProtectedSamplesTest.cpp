/*
 * Exercises key transformations chosen by bit masks, and the saving and loading of samples whose
 * chunk key passes through them. The first tests build their own TKeyCipherList and
 * TKeyCipherInfo. The fixture instead adds to the list that KeyCipherList() returns, opens a form
 * holding only its type ID, and drives SaveSourceSamples and LoadSourceSamples through Save and
 * Load. Present then tells which stored form the chunk holds: "DATA" alone, or "CDAT" with "KEY "
 * and "DAPK".
 */
#include "chunkfiles/ProtectedSamples.h"

#include "ChunkTestSupport.h"
#include "chunkfiles/DataArrayChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TKeyCipherInfo.h"
#include "chunkfiles/TKeyCipherList.h"
#include "common/SampleRoutines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::ID;
using chunk_test::TOpenIFF;

// A working key transformation for tests: appends its letter, and removes it again only
// when the key ends with it. Counts the objects made.
template <char Letter>
class TLetterKeyCipher final : public TCustomKeyCipher
{
public:
    TLetterKeyCipher() { ++Made; }
    bool Encrypt(AnsiString &sKey) override
    {
        sKey += Letter;
        return true;
    }
    bool Decrypt(AnsiString &sKey) override
    {
        // The test for an empty key comes first because back() on an empty string is undefined.
        if (sKey.empty() || sKey.back() != Letter) {
            return false;
        }
        sKey.pop_back();
        return true;
    }
    // Static per instantiation, so the 'a' and 'b' ciphers count separately.
    static inline int Made = 0;
};

TEST(KeyCipherTest, KindsApplyInBitOrderAndStopAtTheFirstFailure)
{
    TKeyCipherList list;
    list.Add(2, &NewKeyCipher<TKeyCipherQWDN>);
    list.Add(8, &NewKeyCipher<TLetterKeyCipher<'a'>>);
    list.Add(16, &NewKeyCipher<TLetterKeyCipher<'b'>>);
    // Kind 8 is already taken and its first registration stays: "keyab" below still gets its a.
    list.Add(8, &NewKeyCipher<TKeyCipherQWDN>);
    const int madeBefore = TLetterKeyCipher<'a'>::Made;

    // Both calls return the bit that failed, or 0. Encrypt goes from the lowest bit up and Decrypt
    // from the highest down, so mask 5, with neither 1 nor 4 registered, gives 1 and then 4. Mask
    // 8 | 16 | 32 leaves "keyab": what was applied before the failure stays in the key.
    const struct
    {
        std::uint32_t Mask;
        std::uint32_t Encrypted;
        const char *Key;
        std::uint32_t Decrypted;
    } cases[] = {
        {0, 0, "key", 0},
        {2, 2, "key", 2},
        {5, 1, "key", 4},
        {8 | 16, 0, "keyab", 0},
        {8 | 16 | 32, 32, "keyab", 32},
        {8 | 2, 2, "key", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mask);
        AnsiString key = "key";
        EXPECT_EQ(list.Encrypt(key, c.Mask), c.Encrypted);
        EXPECT_EQ(key, c.Key);
        if (c.Encrypted == 0) {
            EXPECT_EQ(list.Decrypt(key, c.Mask), 0u);
            EXPECT_EQ(key, "key");
        } else {
            // For 8 | 2, encrypting stopped at 2 before a letter was added, so kind 8, tried first
            // here, finds no a to remove.
            EXPECT_EQ(list.Decrypt(key, c.Mask), c.Decrypted);
        }
    }
    // Decrypting in the wrong order fails at the last kind: "keyba" does not end with b.
    AnsiString swapped = "keyba";
    EXPECT_EQ(list.Decrypt(swapped, 8 | 16), 16u);
    // One cipher object serves all these calls, and it is made only after the kinds were added.
    EXPECT_EQ(TLetterKeyCipher<'a'>::Made - madeBefore, 1);
}

TEST(KeyCipherTest, InfoTextsOfTheKinds)
{
    TKeyCipherInfo info;
    const std::uint32_t kind2[] = {0x001002CE, 0x001001AA};
    const std::uint32_t kind8[] = {0x00100001};
    info.Add(8, kind8);
    info.Add(2, kind2);
    // A second entry for kind 2 changes nothing, as the two texts expected for it show.
    info.Add(2, kind8);
    EXPECT_EQ(info.KeyCipherIDsORed(), 10u);
    using Ids = std::vector<std::uint32_t>;
    EXPECT_EQ(info.GetInfoJXIDs(2), (Ids{0x001002CE, 0x001001AA}));
    // 6 is 2 | 4, and the unregistered 4 contributes the fallback 0x001002D0.
    EXPECT_EQ(info.GetInfoJXIDs(6), (Ids{0x001002CE, 0x001001AA, 0x001002D0}));
    // The texts come in bit order, although kind 8 was added before kind 2.
    EXPECT_EQ(info.GetInfoJXIDs(10), (Ids{0x001002CE, 0x001001AA, 0x00100001}));
    EXPECT_EQ(info.GetInfoJXIDs(0), Ids{});
    EXPECT_EQ(info.GetInfoJXIDs(0x80000000u), Ids{0x001002D0});
}

// The save and load protocol, with kind 2 as registered at start-up and a working kind
// 0x100 added for the tests.
class ProtectedSamplesTest : public ::testing::Test
{
protected:
    static constexpr std::uint32_t Working = 0x100;

    ProtectedSamplesTest()
        : File("RIFF\x04\0\0\0TEST"s)
        , Form(File.IFF->GetChunk(File.IFF->Root(), 0))
        , Fields(File.IFF, Form)
    {
        RegisterDataProtectionKinds();
        KeyCipherList().Add(Working, &NewKeyCipher<TLetterKeyCipher<'w'>>);
    }

    bool Save(std::uint32_t kinds, std::uint32_t &failed)
    {
        return SaveSourceSamples(
            File.IFF, Form, Samples.data(), 5, dtFloat64, dtInt16, -1, 1, kinds, failed);
    }

    bool Load(std::vector<double> &values, std::uint32_t &kinds, std::uint32_t &failed)
    {
        // 99 is not among the samples, so the values show whether Load has written to them.
        values.assign(5, 99);
        std::uint32_t count = 5;
        return LoadSourceSamples(
            File.IFF, Form, values.data(), count, dtFloat64, dtInt16, -1, 1, kinds, failed);
    }

    std::string Present()
    {
        std::string ids;
        for (const char *id : {"DATA", "CDAT", "KEY ", "DAPK"}) {
            if (Fields.Contains(ID(id))) {
                ids += std::string(id) + "|";
            }
        }
        return ids;
    }

    const std::vector<double> Samples = {-1, -0.5, 0, 0.25, 0.5};
    // Declared in this order because Form is taken from File, and Fields from both.
    TOpenIFF File;
    PChunkItem Form;
    TIFFHelper Fields;
};

TEST_F(ProtectedSamplesTest, PlainAndEncipheredFormsReplaceEachOther)
{
    std::uint32_t failed = 99;
    std::uint32_t kinds = 99;
    std::vector<double> values;
    ASSERT_TRUE(Save(Working, failed));
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(Present(), "CDAT|KEY |DAPK|");
    const AnsiString storedKey = Fields.ReadAnsiString(ID("KEY "), {});
    // Eight characters of key and the w appended by the working kind.
    ASSERT_EQ(storedKey.size(), 9u);
    EXPECT_EQ(storedKey.back(), 'w');
    EXPECT_EQ(Fields.ReadDWORD(ID("DAPK"), 0), Working);
    ASSERT_TRUE(Load(values, kinds, failed));
    EXPECT_EQ(values, Samples);
    EXPECT_EQ(kinds, Working);

    // The enciphered bytes come from the chunk key, not from the stored key.
    std::uint32_t count = 5;
    // Reading succeeds with a wrong key too and only the values differ, so the result does not
    // vouch for the key.
    EXPECT_TRUE(ReadEncryptedDataArrayChunk(
        File.IFF, Form, ID("CDAT"), values.data(), count, dtFloat64, dtInt16, -1, 1, storedKey));
    EXPECT_NE(values, Samples);

    // Mask 0 stores plainly and takes the three chunks of the enciphered form away.
    ASSERT_TRUE(Save(0, failed));
    EXPECT_EQ(Present(), "DATA|");
    ASSERT_TRUE(Load(values, kinds, failed));
    EXPECT_EQ(values, Samples);
    EXPECT_EQ(kinds, 0u);

    ASSERT_TRUE(Save(Working, failed));
    EXPECT_EQ(Present(), "CDAT|KEY |DAPK|");
    EXPECT_TRUE(File.TreeMatchesReopened());
}

TEST_F(ProtectedSamplesTest, FailingKeyTransformationWritesAndReadsNothing)
{
    std::uint32_t failed = 0;
    std::uint32_t kinds = 77;
    std::vector<double> values;
    ASSERT_TRUE(Save(0, failed));
    const std::string before = File.Bytes();
    ClearFailedDataProtectionKinds();
    EXPECT_EQ(FailedDataProtectionKinds(), 0u);
    // Kind 2 comes before 0x100 in bit order and fails, so the plain form saved above has to
    // survive byte for byte.
    EXPECT_FALSE(Save(2 | Working, failed));
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(FailedDataProtectionKinds(), 2u);
    EXPECT_EQ(File.Bytes(), before);

    // Kind 2 is the stored default: a "CDAT" without "DAPK" cannot be read.
    ASSERT_TRUE(Save(Working, failed));
    Fields.Remove(ID("DAPK"));
    EXPECT_FALSE(Load(values, kinds, failed));
    EXPECT_EQ(failed, 2u);
    // A failed Load leaves the caller's kinds and values as they were.
    EXPECT_EQ(kinds, 77u);
    EXPECT_EQ(values, std::vector<double>(5, 99));

    // An empty key, or no samples at all, loads nothing.
    Fields.WriteDWORD(ID("DAPK"), Working, true);
    Fields.WriteAnsiString(ID("KEY "), "", true);
    EXPECT_FALSE(Load(values, kinds, failed));
    // The last Save already removed "DATA", so no samples are left in either form.
    Fields.Remove(ID("CDAT"));
    EXPECT_FALSE(Load(values, kinds, failed));
}

} // namespace
} // namespace kelvara
