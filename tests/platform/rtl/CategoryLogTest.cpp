/*
 * Checks which categories a settings string switches on and what text then reaches the sink.
 * Collect has no context argument, so the captured lines sit in a static list that the fixture
 * empties before each test. The sink and the categories outlive a test, which is why TearDown
 * resets both.
 */
#include "platform/rtl/CategoryLog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

std::vector<std::string> &Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

void Collect(std::string_view line)
{
    Lines().emplace_back(line);
}

class CategoryLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lines().clear();
        SetLogSink(&Collect);
    }
    void TearDown() override
    {
        SetLogSink(nullptr);
        SetLogCategories("");
    }
};

TEST_F(CategoryLogTest, CategoriesSwitchOnByName)
{
    struct TCase
    {
        const char *Setting;
        bool Startup;
        bool Devices;
    };
    // Comma, semicolon and blank all separate names, empty entries are skipped, and names match
    // whole: "startupx" does not switch on "startup".
    const TCase cases[] = {
        {"", false, false},
        {"startup", true, false},
        {"devices,startup", true, true},
        {"devices; measure startup", true, true},
        {"all", true, true},
        {"startupx", false, false},
        {",,devices,", false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Setting);
        SetLogCategories(c.Setting);
        EXPECT_EQ(LogEnabled("startup"), c.Startup);
        EXPECT_EQ(LogEnabled("devices"), c.Devices);
    }
}

TEST_F(CategoryLogTest, WritesOneLinePerMessageOnlyForCategoriesThatAreOn)
{
    SetLogCategories("devices");
    LogLine("startup", "hidden");
    LogLine("devices", "opened\nCS31\r\n");
    ASSERT_EQ(Lines().size(), 1u);
    // Each CR or LF becomes one blank, so the trailing CR LF leaves two blanks and the message
    // stays on one line.
    EXPECT_EQ(Lines()[0], "[devices] opened CS31  ");
}

} // namespace
} // namespace kelvara
