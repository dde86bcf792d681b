/*
 * Turns a filter text into one SQL statement and keeps the list that statement returns. A changed
 * filter or "only preferred" choice leads to UpdateQuery, which builds the statement, runs it,
 * fills FRows and calls OnRowsChanged; failures go through Fail instead. The ticked rows are kept
 * apart from the list as PGN and SPN pairs, so they outlive a refresh that no longer shows them.
 * Accept copies them to the public result.
 */
#include "protocols/decoders/TJ1939SPNSelectModel.h"

#include "common/FieldReplace.h"
#include "common/IUserPrompts.h"
#include "common/StringRoutines.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/decoders/J1939Database.h"

#include <algorithm>
#include <limits>

namespace kelvara {
namespace {

constexpr std::int64_t FilterDelayMs = 1000;

// One side of the filter: its conditions joined by " & " (the database's bitwise AND of
// the 0 or 1 each condition yields) and their values in order.
struct TSide
{
    std::string Condition;
    std::vector<TSQLiteParameter> Values;

    // Condition and values are added together so that the n-th "?" keeps meaning the n-th value.
    // Each condition has to come in its own parentheses, because "&" binds more tightly than LIKE
    // and IN in SQLite.
    void Add(const std::string &condition, std::span<const TSQLiteParameter> values)
    {
        if (!Condition.empty()) {
            Condition += " & ";
        }
        Condition += condition;
        Values.insert(Values.end(), values.begin(), values.end());
    }
};

// Three give "?,?,?" and none gives an empty text. SQLite takes the resulting "in ()" as a list
// that matches nothing, so only preferred without any preferred group lists no rows.
std::string Placeholders(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "?" : ",?";
    }
    return text;
}

std::vector<TSQLiteParameter> Numbers(std::span<const std::int64_t> numbers)
{
    return {numbers.begin(), numbers.end()};
}

// The WHERE clause of one side: the preferred groups and the filter's conditions.
TSide Clause(const TSide &preferred, const TSide &filter)
{
    // The preferred groups come first in both the text and the values. With neither part present
    // the condition stays empty and no WHERE is written.
    TSide clause = preferred;
    if (!filter.Condition.empty()) {
        clause.Add("(" + filter.Condition + " )", filter.Values);
    }
    if (!clause.Condition.empty()) {
        clause.Condition = "WHERE " + clause.Condition;
    }
    return clause;
}

// Accepts 0 to 4294967295 and leaves the result untouched otherwise.
bool ToUInt32(const TSQLiteValue &value, std::uint32_t &result)
{
    std::int64_t number = 0;
    if (!value.TryAsInt64(number) || number < 0
        || number > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    result = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace

TJ1939SPNQuery BuildJ1939SPNQuery(std::u16string_view filter,
                                  bool onlyPreferred,
                                  std::span<const std::uint32_t> preferred)
{
    TSide preferredSide;
    if (onlyPreferred) {
        const std::vector<TSQLiteParameter> groups(preferred.begin(), preferred.end());
        preferredSide.Add("( PGN in (" + Placeholders(groups.size()) + ") )", groups);
    }
    TSide parameters;
    TSide groups;
    if (!filter.empty()) {
        std::vector<std::int64_t> numbers;
        std::vector<std::int64_t> excluded;
        bool negate = false;
        std::size_t start = 0;
        // The "<=" lets a text ending in a blank yield a last, empty word, which matches every
        // name that is not NULL. The last word sets start to size + 1, which ends the loop.
        while (start <= filter.size()) {
            const std::size_t blank = std::min(filter.find(u' ', start), filter.size());
            const std::u16string_view word = Trim(filter.substr(start, blank - start));
            start = blank + 1;
            // Only a "-" standing alone excludes; "-oil" is searched for as text. At the very end
            // of the text it has no word to act on and changes nothing.
            if (word == u"-") {
                negate = true;
                continue;
            }
            std::int32_t number = 0;
            const bool isNumber = TryStrToInt(word, number);
            const TSQLiteParameter text = WideToUtf8(word);
            const std::string like = negate ? " NOT LIKE " : " LIKE ";
            // Numbers are gathered and not added one by one, because they are alternatives: "190
            // 110" finds either SPN, whereas "oil pressure" needs both words in the name.
            if (isNumber) {
                (negate ? excluded : numbers).push_back(number);
            } else {
                parameters.Add("( J1939_SPNs.Name" + like + "'%' || ? || '%' )", {&text, 1});
                groups.Add("( J1939_PGNs.Name" + like + "'%' || ? || '%' )", {&text, 1});
            }
            negate = false;
        }
        if (!numbers.empty()) {
            const std::string list = Placeholders(numbers.size());
            groups.Add("( PGN in (" + list + ") )", Numbers(numbers));
            parameters.Add("( SPN in (" + list + ") )", Numbers(numbers));
        }
        if (!excluded.empty()) {
            const std::string list = Placeholders(excluded.size());
            groups.Add("( NOT PGN in (" + list + ") )", Numbers(excluded));
            parameters.Add("( NOT SPN in (" + list + ") )", Numbers(excluded));
        }
    }
    const TSide s = Clause(preferredSide, parameters);
    const TSide p = Clause(preferredSide, groups);
    const std::string groupRows =
        " UNION SELECT DISTINCT PGN, 0 , 'PGN ' || PGN || ': ' || J1939_PGNs.Name , '' , "
        "J1939_PGNs.Description FROM J1939_SPNs JOIN J1939_PGNs Using( PGN ) ";
    TJ1939SPNQuery query;
    // Four selections are united: parameters that match, the groups of those parameters, groups
    // that match, and all parameters of those groups. A match therefore appears with its group or
    // its members, and UNION drops rows found twice.
    query.Sql = "SELECT PGN , SPN, Name , Unit , Description FROM J1939_SPNs " + s.Condition
                + groupRows + s.Condition + groupRows + p.Condition
                + " UNION SELECT PGN , SPN, J1939_SPNs.Name , Unit , J1939_SPNs.Description "
                  "FROM J1939_SPNs JOIN J1939_PGNs Using( PGN ) "
                + p.Condition + " ORDER BY PGN, SPN";
    // The order follows the conditions in the text: s, s, p, p. The filter "oil" with two
    // preferred groups has three values per condition, twelve in total.
    for (const TSide *side : {&s, &s, &p, &p}) {
        query.Parameters.insert(query.Parameters.end(), side->Values.begin(), side->Values.end());
    }
    return query;
}

TJ1939SPNSelectModel::TJ1939SPNSelectModel()
{
    FFilterTimer.SetInterval(FilterDelayMs);
    FFilterTimer.OnTimer = [this] { (void)UpdateQuery(); };
    // A failed opening does not leave the constructor. The message is kept, and each UpdateQuery
    // shows it while there is no connection.
    try {
        FDatabase = std::make_unique<TSQLiteDatabase>(J1939DatabasePath());
    } catch (const ESQLiteError &error) {
        FOpenError = error.Message();
    }
}

TJ1939SPNSelectModel::~TJ1939SPNSelectModel() = default;

bool TJ1939SPNSelectModel::DatabasePresent()
{
    // The qualification is needed: the bare name would find this member and call itself without
    // end.
    return kelvara::DatabasePresent();
}

void TJ1939SPNSelectModel::SetFilterText(const WideString &value)
{
    if (!Replace(FFilterText, value)) {
        return;
    }
    FFilterTimer.Start();
}

void TJ1939SPNSelectModel::SetOnlyPreferred(bool value)
{
    if (!Replace(FOnlyPreferred, value)) {
        return;
    }
    (void)UpdateQuery();
}

void TJ1939SPNSelectModel::Show()
{
    // SetOnlyPreferred does nothing when the value is unchanged, so the refresh is run directly
    // here; either branch refreshes once.
    if (FOnlyPreferred) {
        (void)UpdateQuery();
    } else {
        SetOnlyPreferred(true);
    }
}

bool TJ1939SPNSelectModel::UpdateQuery()
{
    // Cancels a pending delayed refresh, as this one already uses the newest filter text.
    FFilterTimer.SetEnabled(false);
    ++FQueryCount;
    FRows.clear();
    if (!FDatabase) {
        Fail(FOpenError);
        return false;
    }
    try {
        const TJ1939SPNQuery query =
            BuildJ1939SPNQuery(FFilterText, FOnlyPreferred, FPreferredPGNs);
        for (const TSQLiteRow &row : FDatabase->Query(query.Sql, query.Parameters)) {
            TJ1939SPNRow item;
            // Rows whose numbers are no parameter group or parameter cannot be chosen.
            if (row.size() < 5 || !ToUInt32(row[0], item.PGN) || !ToUInt32(row[1], item.SPN)) {
                continue;
            }
            item.Name = row[2].AsText();
            item.Unit = row[3].AsText();
            item.Description = row[4].AsText();
            FRows.push_back(std::move(item));
        }
    } catch (const ESQLiteError &error) {
        FRows.clear();
        Fail(error.Message());
        return false;
    }
    FLastError.clear();
    if (OnRowsChanged) {
        OnRowsChanged();
    }
    return true;
}

// Both callers have emptied FRows before. The list is told first, so it is already empty when the
// message appears.
void TJ1939SPNSelectModel::Fail(const WideString &message)
{
    FLastError = message;
    if (OnRowsChanged) {
        OnRowsChanged();
    }
    (void)PromptMessage(message, TPromptType::ptError, TPromptButtons::pbOK, 0);
}

bool TJ1939SPNSelectModel::IsSelected(std::size_t row) const
{
    if (row >= FRows.size()) {
        return false;
    }
    // Compared by numbers and not by row index, since a refresh can put other parameters at the
    // same index.
    const TFieldID id{FRows[row].PGN, FRows[row].SPN};
    return std::find(FSelection.begin(), FSelection.end(), id) != FSelection.end();
}

void TJ1939SPNSelectModel::SetSelected(std::size_t row, bool selected)
{
    if (row >= FRows.size()) {
        return;
    }
    const TFieldID id{FRows[row].PGN, FRows[row].SPN};
    // Removing the pair first keeps it unique and moves a row ticked again to the end.
    std::erase(FSelection, id);
    if (selected) {
        FSelection.push_back(id);
    }
}

void TJ1939SPNSelectModel::Accept()
{
    // A copy: later ticks do not reach FSelectedPairs until the next call, and without a call it
    // keeps its earlier content.
    FSelectedPairs = FSelection;
}

} // namespace kelvara
