#pragma once

#include "platform/messages/TJxTimerOneShot.h"
#include "platform/rtl/WideString.h"
#include "protocols/decoders/TSQLiteDatabase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvara {

// A J1939 parameter by its parameter group number and suspect parameter number; SPN 0 stands
// for the group itself.
struct TFieldID
{
    std::uint32_t dwPGN = 0;
    std::uint32_t dwSPN = 0;

    friend bool operator==(const TFieldID &, const TFieldID &) = default;
};
using TFieldIDDynArray = std::vector<TFieldID>;

// One row of the picker's list: a parameter, or the row of its group (SPN 0, name
// "PGN <n>: <group name>", no unit, the group's description).
struct TJ1939SPNRow
{
    std::uint32_t PGN = 0;
    std::uint32_t SPN = 0;
    WideString Name;
    WideString Unit;
    WideString Description;

    bool IsGroup() const noexcept { return SPN == 0; }
};

// The picker's statement with its bound values.
struct TJ1939SPNQuery
{
    std::string Sql;
    std::vector<TSQLiteParameter> Parameters;
};

// The statement that lists the parameters and group rows that a filter text and the
// "only preferred" choice let through, ordered by PGN and SPN. The text is split into words
// at every blank (empty words kept, each trimmed); a word is looked for in the parameters'
// names and, separately, in the groups' names (every word on the same side); an integer
// matches a parameter by its SPN and a group by its PGN; "-" turns the next word into an
// exclusion. Only preferred lists nothing but the groups in `preferred`. Every word and
// number is a bound value; no condition at all gives no WHERE.
TJ1939SPNQuery BuildJ1939SPNQuery(std::u16string_view filter,
                                  bool onlyPreferred,
                                  std::span<const std::uint32_t> preferred);

// The model of the J1939 parameter picker: the database connection, the filter text and
// the "only preferred" choice, the list they give, and the rows the user ticked, kept in
// the order of ticking (also across refreshes of the list). A change of the filter text
// refreshes the list once, one second after the last change (a one-shot timer of the
// current message loop); a change of only preferred refreshes it at once. A database that
// cannot be opened or a statement it refuses empties the list and shows one error message
// through the user prompts. The caller fills FPreferredPGNs before the dialog opens and
// reads FSelectedPairs after OK. Owned by the dialog's caller; main thread.
class TJ1939SPNSelectModel
{
public:
    // Opens the database at J1939DatabasePath(); the list stays empty until the first refresh.
    TJ1939SPNSelectModel();
    ~TJ1939SPNSelectModel();
    TJ1939SPNSelectModel(const TJ1939SPNSelectModel &) = delete;
    TJ1939SPNSelectModel &operator=(const TJ1939SPNSelectModel &) = delete;

    static bool DatabasePresent();
    // The connection; nil when the database could not be opened.
    TSQLiteDatabase *Database() const noexcept { return FDatabase.get(); }

    const WideString &FilterText() const noexcept { return FFilterText; }
    void SetFilterText(const WideString &value);
    bool OnlyPreferred() const noexcept { return FOnlyPreferred; }
    void SetOnlyPreferred(bool value);
    // As the dialog opens: only preferred on, the list refreshed.
    void Show();
    // Runs the list's statement now. Answers whether the database answered.
    bool UpdateQuery();
    // The number of refreshes run so far.
    std::int32_t QueryCount() const noexcept { return FQueryCount; }
    // The message of the last failed refresh; empty after a good one.
    const WideString &LastError() const noexcept { return FLastError; }

    const std::vector<TJ1939SPNRow> &Rows() const noexcept { return FRows; }
    bool IsSelected(std::size_t row) const;
    // Ticks or unticks a row; a ticked row goes to the end of the selection.
    void SetSelected(std::size_t row, bool selected);
    const TFieldIDDynArray &Selection() const noexcept { return FSelection; }
    // OK: the ticked pairs in the order of ticking become FSelectedPairs.
    void Accept();

    // Called after every refresh of the list.
    std::function<void()> OnRowsChanged;

    std::vector<std::uint32_t> FPreferredPGNs;
    TFieldIDDynArray FSelectedPairs;

private:
    void Fail(const WideString &message);

    std::unique_ptr<TSQLiteDatabase> FDatabase;
    WideString FOpenError;
    WideString FFilterText;
    bool FOnlyPreferred = false;
    TJxTimerDelay FFilterTimer;
    std::vector<TJ1939SPNRow> FRows;
    TFieldIDDynArray FSelection;
    std::int32_t FQueryCount = 0;
    WideString FLastError;
};

} // namespace kelvara
