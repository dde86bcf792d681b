/*
 * Builds signal sources and groups in memory, saves them through the MAT format into a temporary
 * folder and checks what landed on disk. Two tests run a Python script on the saved file, which
 * prints one line per field, and compare those lines as text; matdump then has to accept the same
 * file. The long conversion test compares raw sample bytes instead, and the refusal test looks at
 * return values, the exception and which files exist.
 */
#include "files/TMATFileFormat.h"

#include "common/SampleRoutines.h"
#include "files/MatReaders.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"
#include "signals/TCustomMSMO.h"
#include "support/TemporaryFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using signal_test::Make;
using signal_test::TBufferSource;

// Prints every variable as the reader sees it: per field its dtype, shape and values.
constexpr const char *DescribeScript = R"(
import sys
import numpy as np
import scipy.io as sio
m = sio.loadmat(sys.argv[1])
def show(prefix, v):
    if v.dtype.names:
        print(prefix, 'struct', v.shape)
        for i in range(v.size):
            for f in v.dtype.names:
                show(prefix + '[%d].%s' % (i, f), v.flat[i][f])
    elif v.dtype == object:
        print(prefix, 'cell', v.shape, [str(x[0]) if x.size else '' for x in v.flat])
    elif v.dtype.kind == 'U':
        print(prefix, 'char', v.shape, ''.join(v.flat))
    else:
        print(prefix, v.dtype, v.shape, v.flatten(order='F').tolist())
for k in sorted(k for k in m if not k.startswith('__')):
    show(k, m[k])
)";

// Keeps every source and group a test makes alive until the test ends, so the helpers can hand out
// raw source pointers. Members go in reverse order: groups first, then the sources they refer to,
// then the folder.
class TMATFileFormatTest : public ::testing::Test
{
protected:
    // T must be the C++ type that `type` names, because the samples are copied as raw bytes. With
    // an empty list nothing is copied, so T no longer matters.
    template <class T>
    TBufferSource *Source(const char16_t *alias,
                          std::uint32_t type,
                          std::int32_t resolution,
                          const std::vector<T> &samples,
                          double sampleFrequency = 1000)
    {
        TBufferSource *source = nullptr;
        // The reference stored here is what keeps the returned raw pointer valid.
        Refs.push_back(Make<TBufferSource, ISource>(source));
        source->SetAlias(alias);
        source->SetDataTypeSI(type);
        source->SetResolution(resolution);
        source->SetMinVal(-10);
        source->SetMaxVal(10);
        source->SetSampleFrequency(sampleFrequency);
        source->SetDateTime(45000.25);
        source->SetUnit(u"V");
        // Has to come after the type and before the copy, which writes into Buffer without
        // checking its room.
        source->SetDataSize(static_cast<std::int64_t>(samples.size()));
        // An empty vector may give a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (!samples.empty()) {
            std::memcpy(source->Buffer.data(), samples.data(), samples.size() * sizeof(T));
        }
        // Integer division: 3 samples give 1 pre-sample, 1 or 0 samples give none.
        source->SetPreSamples(static_cast<std::int64_t>(samples.size() / 2));
        return source;
    }
    TComPtr<IInterface> Group(const char16_t *alias, const std::vector<TBufferSource *> &outputs)
    {
        auto *group = CreateObject<TCustomSignalGroup>();
        TComPtr<IInterface> held(static_cast<IMSMO *>(group));
        group->SetAlias(alias);
        for (TBufferSource *output : outputs) {
            group->Add(static_cast<ISource *>(output));
            group->Outputs().Add(static_cast<ISource *>(output));
        }
        Groups.push_back(held);
        return held;
    }
    static TComPtr<IInterface> Item(TBufferSource *source)
    {
        return TComPtr<IInterface>(static_cast<ISource *>(source));
    }
    // Only joins the path and creates nothing, so a test can check that a refused save left no
    // file.
    std::filesystem::path File(const std::string &name) const { return Folder / name; }

    TMATFileFormat Format;
    testing::TTemporaryFolder Folder;
    std::vector<TComPtr<ISource>> Refs;
    std::vector<TComPtr<IInterface>> Groups;
};

// One save covers each kind of variable: single sources become src1 and src2, the group with equal
// rates and lengths msrc1, the other group amsrc1. Each prefix has its own count.
TEST_F(TMATFileFormatTest, VariablesOfSourcesAndContainersReadBackByIndependentReaders)
{
    // The full int16 scale maps to the range -10 to 10, so a code becomes code * 10 / 32768:
    // -32768 gives -10, 0 gives 0 and 16384 gives 5.
    TBufferSource *twelveBit = Source<std::int16_t>(u"Ch1", dtInt16, 12, {-32768, 0, 16384});
    TBufferSource *wide = Source<double>(u"A", dtFloat64, 48, {0.125, -2.5});
    std::vector<TBufferSource *> synchronous;
    for (int i = 0; i < 3; ++i) {
        // The tens give the sample index and the units the source, so swapped rows and columns
        // would show in the values.
        synchronous.push_back(Source<float>(
            u"S", dtFloat32, 16, {float(i), float(10 + i), float(20 + i), float(30 + i)}));
    }
    const TComPtr<IInterface> equal = Group(u"Sync", synchronous);
    // Rates and lengths both differ, so these sources cannot share one matrix and are written as
    // an array of structs.
    const TComPtr<IInterface> unequal = Group(u"Mixed",
                                              {Source<float>(u"F1", dtFloat32, 16, {1, 2}, 100),
                                               Source<float>(u"F2", dtFloat32, 16, {}, 200),
                                               Source<float>(u"F3", dtFloat32, 16, {3}, 300)});
    const std::vector<TComPtr<IInterface>> objects{Item(twelveBit), Item(wide), equal, unequal};
    ASSERT_TRUE(Format.CanSaveObjectData(objects));
    ASSERT_TRUE(Format.SaveObjectData(objects, WideString(File("all.mat").u16string()), nullptr));

    const mat_test::TRunResult read =
        mat_test::RunReader(Folder.Path(), DescribeScript, File("all.mat"));
    ASSERT_EQ(read.Status, 0) << read.Output;
    const std::string out = read.Output;
    const auto has = [&](const std::string &line) {
        // The added newline ties the text to the end of a printed line, so a longer value list
        // does not pass for a shorter one.
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n---\n" << out;
    };
    has("src1 struct (1, 1)");
    has("src1[0].Name char (1,) Ch1");
    has("src1[0].Data float32 (1, 3) [-10.0, 0.0, 5.0]");
    // 45000.25 counts days from 30 December 1899; MATLAB's day numbers are 693960 higher, which
    // gives 738960.25.
    has("src1[0].DateTime float64 (1, 1) [738960.25]");
    has("src1[0].PreSampleCount uint32 (1, 1) [1]");
    has("src1[0].SampleFrequency float64 (1, 1) [1000.0]");
    has("src1[0].Unit char (1,) V");
    has("src2[0].Name char (1,) A");
    has("src2[0].Data float64 (1, 2) [0.125, -2.5]");
    has("msrc1 struct (1, 1)");
    has("msrc1[0].Name char (1,) Sync");
    has("msrc1[0].SrcNames cell (1, 3) ['S', 'S', 'S']");
    has("msrc1[0].RangeMin float64 (1, 3) [-10.0, -10.0, -10.0]");
    has("msrc1[0].Unit cell (1, 3) ['V', 'V', 'V']");
    // The script flattens column by column, so the first four values are the first source's
    // samples: rows are samples, columns are sources.
    has("msrc1[0].Data float32 (4, 3) [0.0, 10.0, 20.0, 30.0, 1.0, 11.0, 21.0, 31.0, 2.0, 12.0, "
        "22.0, 32.0]");
    has("amsrc1[0].Name char (1,) Mixed");
    has("amsrc1[0].Srcs struct (3, 1)");
    has("amsrc1[0].Srcs[0].SampleFrequency float64 (1, 1) [100.0]");
    // Inside a group an empty source is written with 1 x 0 data, while on its own it is refused
    // (see WhatItRefuses).
    has("amsrc1[0].Srcs[1].Data float32 (1, 0) []");
    has("amsrc1[0].Srcs[2].Data float32 (1, 1) [3.0]");

    const mat_test::TRunResult dump = mat_test::RunMatdump(File("all.mat"));
    EXPECT_EQ(dump.Status, 0) << dump.Output;
    EXPECT_NE(dump.Output.find("amsrc1"), std::string::npos) << dump.Output;
}

// All elements of a struct array share one set of fields, so a field that a source lacks is still
// there, as an empty 0 x 0 double.
TEST_F(TMATFileFormatTest, ContainersMixingDomainsGetTheUnionOfTheFields)
{
    TBufferSource *time = Source<float>(u"T", dtFloat32, 16, {1, 2});
    TBufferSource *spectrum = Source<float>(u"F", dtFloat32, 16, {3, 4, 5});
    // Source() has already set a sample rate and one pre-sample here; in the frequency domain the
    // PreSampleCount field is expected empty all the same.
    spectrum->SetDomain(TDomain::dmFrequency);
    spectrum->SetBinsPerHz(0.5);
    const TComPtr<IInterface> mixed = Group(u"M", {time, spectrum});
    ASSERT_TRUE(Format.SaveObjectData({mixed}, WideString(File("mixed.mat").u16string()), nullptr));
    const mat_test::TRunResult read =
        mat_test::RunReader(Folder.Path(), DescribeScript, File("mixed.mat"));
    ASSERT_EQ(read.Status, 0) << read.Output;
    for (const std::string line : {"amsrc1[0].Srcs[0].BinsPerHz float64 (0, 0) []",
                                   "amsrc1[0].Srcs[0].SampleFrequency float64 (1, 1) [1000.0]",
                                   "amsrc1[0].Srcs[1].BinsPerHz float64 (1, 1) [0.5]",
                                   "amsrc1[0].Srcs[1].PreSampleCount float64 (0, 0) []",
                                   "amsrc1[0].Srcs[1].Data float32 (1, 3) [3.0, 4.0, 5.0]"}) {
        EXPECT_NE(read.Output.find(line + "\n"), std::string::npos) << line << "\n---\n"
                                                                    << read.Output;
    }
    EXPECT_EQ(mat_test::RunMatdump(File("mixed.mat")).Status, 0);
}

TEST_F(TMATFileFormatTest, ConvertedSamplesCrossPieceAndRunBoundariesUnchanged)
{
    // More than one run of converted pieces; the samples end the file (4 N bytes, N even).
    std::vector<std::int16_t> codes(270002);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // 7919 is odd, so the products modulo 65536 run through every 16-bit code before one
        // repeats; subtracting 32768 shifts them into the int16 range.
        codes[i] = static_cast<std::int16_t>(static_cast<int>(i * 7919 % 65536) - 32768);
    }
    TBufferSource *source = Source<std::int16_t>(u"Long", dtInt16, 16, codes);
    ASSERT_TRUE(
        Format.SaveObjectData({Item(source)}, WideString(File("long.mat").u16string()), nullptr));
    std::vector<float> expected(codes.size());
    // The same conversion done in a single call, with the range Source() sets, so a difference
    // points to how the export splits or joins its pieces.
    ASSERT_TRUE(ConvertSamples(codes.data(),
                               expected.data(),
                               dtInt16,
                               dtFloat32,
                               static_cast<std::uint32_t>(codes.size()),
                               -10,
                               10));
    std::ifstream file(File("long.mat"), std::ios::binary);
    // Counting from the end avoids knowing the header's length. It works because 270002 * 4 =
    // 1080008 bytes is a multiple of 8, so no padding follows the samples.
    file.seekg(-static_cast<std::streamoff>(expected.size() * 4), std::ios::end);
    std::vector<float> written(expected.size());
    file.read(reinterpret_cast<char *>(written.data()),
              static_cast<std::streamsize>(written.size() * 4));
    EXPECT_EQ(written, expected);
}

TEST_F(TMATFileFormatTest, WhatItRefuses)
{
    TBufferSource *empty = Source<float>(u"E", dtFloat32, 16, {});
    TBufferSource *full = Source<float>(u"D", dtFloat32, 16, {1});
    EXPECT_FALSE(Format.CanSaveObjectData({Item(empty)}));
    // One null entry refuses the whole list, even beside a source that has data.
    EXPECT_FALSE(Format.CanSaveObjectData({Item(full), TComPtr<IInterface>()}));
    EXPECT_FALSE(
        Format.SaveObjectData({Item(empty)}, WideString(File("none.mat").u16string()), nullptr));
    EXPECT_FALSE(std::filesystem::exists(File("none.mat")));

    // A source without data stops the export; what was written before stays.
    EXPECT_FALSE(Format.SaveObjectData(
        {Item(empty), Item(full)}, WideString(File("header.mat").u16string()), nullptr));
    // The empty source comes first, so the file holds just the 128-byte header that starts a MAT
    // file.
    EXPECT_EQ(std::filesystem::file_size(File("header.mat")), 128u);

    // Too large for a MAT element: refused before the file is made.
    TBufferSource *huge = Source<float>(u"H", dtFloat64, 48, {});
    // 2^29 doubles of 8 bytes are 2^32 bytes, one more than an element's 32-bit byte count can
    // hold. The small source ahead of it in the list does not get written either.
    huge->SetDataSize(std::int64_t(1) << 29);
    EXPECT_THROW(Format.SaveObjectData(
                     {Item(full), Item(huge)}, WideString(File("huge.mat").u16string()), nullptr),
                 EMATException);
    EXPECT_FALSE(std::filesystem::exists(File("huge.mat")));
}

} // namespace
} // namespace kelvara
