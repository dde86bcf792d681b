/*
 * Checks a read-only SQLite wrapper and, on top of it, the model that turns filter text and a list
 * of preferred groups into rows of PGN and SPN. The picker tests share a fixture with a sample
 * database, a message loop whose time is moved by hand, and a record of the messages shown. The
 * model queries on UpdateQuery, on Show, on a change of the preferred option, or one second after
 * the last change of the text. Ticks stay inside the model until Accept gives them out as pairs.
 */
#include "files/ScriptedPrompts.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "protocols/decoders/J1939Database.h"
#include "protocols/decoders/TJ1939SPNSelectModel.h"
#include "protocols/decoders/TSQLiteDatabase.h"
#include "support/J1939TestSupport.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using testing::TJ1939TestDatabase;
using TPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Reduces the rows to number pairs, so that one comparison checks both which rows were chosen and
// their order. A group row appears as its PGN with SPN 0.
TPairs PairsOf(const TJ1939SPNSelectModel &model)
{
    TPairs pairs;
    for (const TJ1939SPNRow &row : model.Rows()) {
        pairs.emplace_back(row.PGN, row.SPN);
    }
    return pairs;
}

TEST(SQLiteDatabase, QueriesBindTheirValuesAndFailuresCarryTheDatabasesMessage)
{
    TJ1939TestDatabase sample;
    const TSQLiteDatabase database(sample.Path());
    // Values bind by position: 65262 goes to PGN=? and the pattern to LIKE, so the wildcards
    // travel inside the value and not in the SQL.
    const std::vector<TSQLiteParameter> values{std::int64_t{65262}, std::string("%Oil%")};
    const std::vector<TSQLiteRow> rows = database.Query(
        "SELECT SPN, Name, Gain, Unit FROM J1939_SPNs WHERE PGN=? AND Name LIKE ?", values);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Integer, 175);
    EXPECT_EQ(rows[0][1].AsText(), u"Engine Oil Temperature 1");
    EXPECT_EQ(rows[0][2].Real, 0.03125);
    EXPECT_EQ(rows[0][3].AsText(), u"°C");

    // A quote in a bound text is only text.
    const std::vector<TSQLiteParameter> quote{std::string("o'brien")};
    EXPECT_TRUE(database.Query("SELECT * FROM J1939_SPNs WHERE Name=?", quote).empty());

    EXPECT_THROW((void)database.Query("SELECT * FROM NoSuchTable"), ESQLiteError);
    EXPECT_THROW((void)database.Query("SELECT ?"), ESQLiteError) << "a value missing";
    try {
        (void)database.Query("DELETE FROM J1939_SPNs");
        ADD_FAILURE() << "the database is opened read-only";
    } catch (const ESQLiteError &error) {
        EXPECT_NE(WideToUtf8(error.Message()).find("readonly"), std::string::npos)
            << WideToUtf8(error.Message());
    }
    EXPECT_EQ(database.Query("SELECT COUNT(*) FROM J1939_SPNs")[0][0].Integer, 6);

    EXPECT_THROW(TSQLiteDatabase(sample.Path() + u".missing"), ESQLiteError);
    // This file opens without an error, because SQLite reads the header only when it first needs
    // it, and so the query is what fails. The missing file above fails in the constructor already.
    const auto notDatabase = sample.Folder() / "text.jxr";
    testing::TTemporaryFolder::WriteFile(notDatabase, std::string(2048, 'x'));
    const TSQLiteDatabase text(Utf8ToWide(notDatabase.string()));
    EXPECT_THROW((void)text.Query("SELECT * FROM J1939_SPNs"), ESQLiteError);
}

TEST(SQLiteDatabase, ColumnsConvertOnlyWhatTheyHold)
{
    TJ1939TestDatabase sample;
    const TSQLiteDatabase database(sample.Path());
    const TSQLiteRow row =
        database.Query("SELECT 7, 2.0, 2.5, '12', 'x1', NULL, x'3132', 1e300")[0];
    struct TCase
    {
        std::size_t column;
        bool isInteger;
        std::int64_t integer;
        bool isNumber;
        double number;
    };
    // A real without a fraction converts to an integer, so 2.0 gives 2 while 2.5 is refused. 1e300
    // is far beyond the 64-bit range and is a number only. The text '12' converts both ways; 'x1',
    // NULL and the blob convert neither way.
    const TCase cases[] = {
        {0, true, 7, true, 7},
        {1, true, 2, true, 2},
        {2, false, 0, true, 2.5},
        {3, true, 12, true, 12},
        {4, false, 0, false, 0},
        {5, false, 0, false, 0},
        {6, false, 0, false, 0},
        {7, false, 0, true, 1e300},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.column);
        std::int64_t integer = 0;
        double number = 0;
        EXPECT_EQ(row[c.column].TryAsInt64(integer), c.isInteger);
        EXPECT_EQ(row[c.column].TryAsDouble(number), c.isNumber);
        if (c.isInteger) {
            EXPECT_EQ(integer, c.integer);
        }
        if (c.isNumber) {
            EXPECT_EQ(number, c.number);
        }
    }
    EXPECT_EQ(row[5].AsText(), u"");
}

class J1939PickerTest : public ::testing::Test
{
protected:
    // The delayed refresh runs on this loop, so it has to be current before a test builds its
    // model. The destructor body clears it while Loop still exists, as members are destroyed after
    // the body.
    J1939PickerTest() { SetCurrentMessageLoop(&Loop); }
    ~J1939PickerTest() override { SetCurrentMessageLoop(nullptr); }

    TManualMessageLoop Loop;
    TJ1939TestDatabase Sample;
    disk_test::TScriptedPrompts Prompts;
};

TEST_F(J1939PickerTest, FilterTextAndPreferredGroupsChooseTheRows)
{
    struct TCase
    {
        const char16_t *filter;
        bool onlyPreferred;
        std::vector<std::uint32_t> preferred;
        TPairs rows;
    };
    // Three groups with six parameters, sorted by PGN and then SPN, so that a group row with SPN 0
    // stands right before its own parameters.
    const TPairs all{{61444, 0},
                     {61444, 190},
                     {61444, 513},
                     {61444, 899},
                     {65262, 0},
                     {65262, 110},
                     {65262, 175},
                     {65265, 0},
                     {65265, 84}};
    // Words narrow the result: "engine speed" leaves SPN 190, while "speed" by itself also finds
    // SPN 84. Numbers widen it: "110 84" gives both. A minus excludes what follows, so "speed -
    // 190" leaves SPN 84, but a minus before nothing or before the group number 61444 removes
    // nothing. With the option on, an empty list of preferred groups means no rows, not all of
    // them.
    const TCase cases[] = {
        {u"engine speed", false, {}, {{61444, 0}, {61444, 190}}},
        {u"ENGINE",
         false,
         {},
         {{61444, 0},
          {61444, 190},
          {61444, 513},
          {61444, 899},
          {65262, 0},
          {65262, 110},
          {65262, 175}}},
        {u"61444", false, {}, {{61444, 0}, {61444, 190}, {61444, 513}, {61444, 899}}},
        {u"o'brien", false, {}, {}},
        {u"-", false, {}, all},
        {u"", false, {}, all},
        {u"a  b", false, {}, {{65265, 0}, {65265, 84}}},
        {u"speed - 190", false, {}, {{65265, 0}, {65265, 84}}},
        {u"- 61444", false, {}, all},
        {u"- engine", false, {}, {{65265, 0}, {65265, 84}}},
        {u"110 84", false, {}, {{65262, 0}, {65262, 110}, {65265, 0}, {65265, 84}}},
        {u"100%", false, {}, {}},
        {u"", true, {65262}, {{65262, 0}, {65262, 110}, {65262, 175}}},
        {u"", true, {}, {}},
        {u"temperature", true, {65262, 65265}, {{65262, 0}, {65262, 110}, {65262, 175}}},
        {u"-", true, {65265}, {{65265, 0}, {65265, 84}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.filter) + (c.onlyPreferred ? " (only preferred)" : ""));
        TJ1939SPNSelectModel model;
        model.FPreferredPGNs = c.preferred;
        model.SetFilterText(c.filter);
        model.SetOnlyPreferred(c.onlyPreferred);
        // The result tells whether the query ran, not whether it found rows: the cases without
        // rows expect true as well.
        EXPECT_TRUE(model.UpdateQuery()) << WideToUtf8(model.LastError());
        EXPECT_EQ(PairsOf(model), c.rows);
    }
    EXPECT_TRUE(Prompts.Texts.empty());
}

TEST_F(J1939PickerTest, GroupRowsCarryTheGroupsNameAndDescription)
{
    TJ1939SPNSelectModel model;
    model.SetFilterText(u"65265");
    ASSERT_TRUE(model.UpdateQuery());
    ASSERT_EQ(model.Rows().size(), 2u);
    const TJ1939SPNRow &group = model.Rows()[0];
    EXPECT_TRUE(group.IsGroup());
    EXPECT_EQ(group.Name, u"PGN 65265: Cruise Control/Vehicle Speed");
    EXPECT_EQ(group.Unit, u"");
    EXPECT_EQ(group.Description, u"Wheel-based vehicle speed and the state of the cruise control.");
    EXPECT_EQ(model.Rows()[1].Name, u"Wheel-Based Vehicle Speed");
    EXPECT_EQ(model.Rows()[1].Unit, u"km/h");
}

TEST_F(J1939PickerTest, TypingRefreshesOnceASecondAfterTheLastChange)
{
    TJ1939SPNSelectModel model;
    int refreshes = 0;
    model.OnRowsChanged = [&] { ++refreshes; };
    model.Show();
    EXPECT_TRUE(model.OnlyPreferred());
    EXPECT_EQ(model.QueryCount(), 1);
    EXPECT_TRUE(model.Rows().empty()) << "no group preferred";
    model.SetOnlyPreferred(false);
    EXPECT_EQ(model.QueryCount(), 2) << "a click refreshes at once";

    // Each change restarts the wait. The five texts take 5 * 200 = 1000 ms in all, yet no query
    // has run, because the last text is only 200 ms old.
    for (const char16_t *text : {u"s", u"sp", u"spe", u"spee", u"speed"}) {
        model.SetFilterText(text);
        Loop.AdvanceTime(200);
    }
    EXPECT_EQ(model.QueryCount(), 2);
    // This makes 200 + 799 = 999 ms since the last change, so the next millisecond completes the
    // second and starts the query.
    Loop.AdvanceTime(799);
    EXPECT_EQ(model.QueryCount(), 2);
    Loop.AdvanceTime(1);
    EXPECT_EQ(model.QueryCount(), 3);
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(PairsOf(model), (TPairs{{61444, 0}, {61444, 190}, {65265, 0}, {65265, 84}}));
    Loop.AdvanceTime(5000);
    EXPECT_EQ(model.QueryCount(), 3);
}

TEST_F(J1939PickerTest, OkGivesTheTickedPairsInTheOrderOfTicking)
{
    TJ1939SPNSelectModel model;
    model.SetOnlyPreferred(true);
    // Switching off is a real change after switching on, and such a change queries at once, so the
    // nine rows are there without Show or a wait.
    model.SetOnlyPreferred(false);
    ASSERT_EQ(model.Rows().size(), 9u);
    model.SetSelected(5, true); // 65262.110
    model.SetSelected(1, true); // 61444.190
    model.SetSelected(7, true); // the group row of 65265
    model.SetSelected(2, true);
    model.SetSelected(2, false);
    EXPECT_TRUE(model.IsSelected(5));
    EXPECT_FALSE(model.IsSelected(2));
    EXPECT_TRUE(model.FSelectedPairs.empty()) << "nothing before OK";

    // The ticks stay while the filter hides and shows the rows.
    model.SetFilterText(u"wheel");
    Loop.AdvanceTime(1000);
    ASSERT_EQ(PairsOf(model), (TPairs{{65265, 0}, {65265, 84}}));
    // Row 0 is now the group 65265, which was ticked as row 7: a tick belongs to the pair, not to
    // the row index.
    EXPECT_TRUE(model.IsSelected(0));
    model.SetSelected(1, true);
    model.Accept();
    // Pairs that the filter hides are given as well, and 65265.84 comes last because it was ticked
    // last.
    EXPECT_EQ(model.FSelectedPairs,
              (TFieldIDDynArray{{65262, 110}, {61444, 190}, {65265, 0}, {65265, 84}}));
}

TEST_F(J1939PickerTest, ADatabaseErrorEmptiesTheListAndShowsOneMessage)
{
    const auto notDatabase = Sample.Folder() / "text.jxr";
    testing::TTemporaryFolder::WriteFile(notDatabase, std::string(2048, 'x'));
    // The model is given no path of its own and uses the one set here, so this has to come before
    // its first query.
    SetJ1939DatabasePath(Utf8ToWide(notDatabase.string()));
    TJ1939SPNSelectModel model;
    model.Show();
    EXPECT_TRUE(model.Rows().empty());
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_EQ(Prompts.Texts[0], model.LastError());
    EXPECT_FALSE(model.LastError().empty());

    SetJ1939DatabasePath(Sample.Path() + u".missing");
    EXPECT_FALSE(DatabasePresent());
    TJ1939SPNSelectModel missing;
    EXPECT_EQ(missing.Database(), nullptr);
    missing.Show();
    EXPECT_TRUE(missing.Rows().empty());
    // The list still holds the first model's message, so 2 means exactly one more.
    EXPECT_EQ(Prompts.Texts.size(), 2u);
}

} // namespace
} // namespace kelvara
