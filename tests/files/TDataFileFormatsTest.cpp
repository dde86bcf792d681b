#include "files/TDataFileFormats.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A format that accepts lists of exactly `accepts` objects and counts the lists it saw.
class FakeFormat : public TCustomDataFileFormat
{
public:
    FakeFormat(WideString description, std::uint32_t id, std::size_t accepts, int &asked)
        : TCustomDataFileFormat(std::move(description), u"x", id)
        , FAccepts(accepts)
        , FAsked(asked)
    {}
    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) override
    {
        ++FAsked;
        return objects.size() == FAccepts;
    }

private:
    std::size_t FAccepts;
    int &FAsked;
};

TEST(TDataFileFormats, RegistryOrderIdentifiersAndWhetherAnyFormatCanSave)
{
    ResetDataFileFormats();
    TDataFileFormats &formats = DataFileFormats();
    EXPECT_EQ(&formats, &DataFileFormats());
    // Empty registry: nothing can be saved, not even by the accepting base.
    EXPECT_FALSE(formats.CanSaveObjectData(nullptr));
    EXPECT_FALSE(formats.CanSaveObjectData(std::vector<TComPtr<IInterface>>{}));

    int asked = 0;
    formats.Add(std::make_unique<FakeFormat>(u"WAVE", 2, 2, asked));
    TCustomDataFileFormat &dyn = formats.Add(std::make_unique<FakeFormat>(u"Binary", 0, 1, asked));
    formats.Add(std::make_unique<TCustomDataFileFormat>(u"Matlab", u"mat", 0));
    EXPECT_EQ(dyn.FileTypeID(), 0x10000u);
    EXPECT_EQ(formats.Formats(1).FileTypeID(), 0x10001u);
    EXPECT_EQ(dyn.Filter(), u"Binary (*.x)|*.x");
    // Sorted by filter: Binary, Matlab, WAVE.
    EXPECT_EQ(formats.Formats(0).Description(), u"Binary");
    EXPECT_EQ(formats.Formats(1).Description(), u"Matlab");
    EXPECT_EQ(formats.Formats(2).Description(), u"WAVE");

    // A single object is asked as a list of one; the first accepting format ends the search.
    EXPECT_TRUE(formats.CanSaveObjectData(nullptr));
    EXPECT_EQ(asked, 1);

    ResetDataFileFormats();
    EXPECT_EQ(DataFileFormats().FormatCount(), 0);
}

} // namespace
} // namespace kelvara
