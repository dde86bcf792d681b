#pragma once

#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace kelvara {

// A failure of the database: its message is SQLite's own.
KELVARA_DECLARE_EXCEPTION(ESQLiteError, Exception);

// One column of a result row as the database stored it. Text and blobs keep their bytes
// (text in UTF-8).
struct TSQLiteValue
{
    enum class TKind : std::uint8_t { Null, Integer, Real, Text, Blob };

    TKind Kind = TKind::Null;
    std::int64_t Integer = 0;
    double Real = 0;
    std::string Bytes;

    bool IsNull() const noexcept { return Kind == TKind::Null; }
    // The value as an integer: integers, reals without a fraction inside the 64-bit range and
    // texts of an integer; false for anything else (NULL, blobs, other texts).
    bool TryAsInt64(std::int64_t &value) const;
    // The value as a number: integers, reals and texts of a number in the program's format;
    // false for NULL, blobs and other texts.
    bool TryAsDouble(double &value) const;
    // The value as text: NULL is empty, numbers in the program's format, text and blob bytes
    // read as UTF-8.
    WideString AsText() const;
};

using TSQLiteRow = std::vector<TSQLiteValue>;
// A bound parameter: an integer, a real or a text (UTF-8).
using TSQLiteParameter = std::variant<std::int64_t, double, std::string>;

// A database file opened read-only for the life of the object. Statements are prepared,
// their "?" parameters bound, and all their rows fetched at once; every failure (a missing
// file, a file that is no database, a rejected statement) raises ESQLiteError with SQLite's
// message. Owned by its user; one thread at a time.
class TSQLiteDatabase
{
public:
    explicit TSQLiteDatabase(const WideString &fileName);
    ~TSQLiteDatabase();
    TSQLiteDatabase(const TSQLiteDatabase &) = delete;
    TSQLiteDatabase &operator=(const TSQLiteDatabase &) = delete;

    // Every row of one statement; parameters fill its placeholders in order.
    std::vector<TSQLiteRow> Query(std::string_view sql,
                                  std::span<const TSQLiteParameter> parameters = {}) const;

    // Makes a new database file from an SQL script (replacing a file of that name): the
    // way the tests and the build make their sample databases. Raises ESQLiteError.
    static void CreateFromScript(const WideString &fileName, std::string_view script);

private:
    sqlite3 *FDatabase = nullptr;
};

} // namespace kelvara
