/*
 * Wraps SQLite's C interface so that callers deal in rows, values and exceptions. Query takes one
 * statement through prepare, bind, step and finalize in a single call and copies each column into
 * a TSQLiteValue, so results stay valid once the statement is gone. The value's conversion methods
 * then choose by its Kind. Statements and temporary handles sit in owners that release them when
 * an exception passes through.
 */
#include "protocols/decoders/TSQLiteDatabase.h"

#include "platform/rtl/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace kelvara {
namespace {

// Has to run while the connection is still open and before another call on it, since
// sqlite3_errmsg describes the most recent call. Without a handle only the code is left to explain
// the failure.
[[noreturn]] void Raise(sqlite3 *database, int code)
{
    throw ESQLiteError(
        std::string_view(database != nullptr ? sqlite3_errmsg(database) : sqlite3_errstr(code)));
}

struct TStatementFree
{
    void operator()(sqlite3_stmt *statement) const noexcept { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementFree>;

struct TDatabaseClose
{
    void operator()(sqlite3 *database) const noexcept { sqlite3_close(database); }
};

void Bind(sqlite3 *database, sqlite3_stmt *statement, int index, const TSQLiteParameter &value)
{
    int code = SQLITE_OK;
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        code = sqlite3_bind_int64(statement, index, *integer);
    } else if (const auto *real = std::get_if<double>(&value)) {
        code = sqlite3_bind_double(statement, index, *real);
    } else {
        const std::string &text = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the parameter need not outlive this
        // call.
        code = sqlite3_bind_text64(
            statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (code != SQLITE_OK) {
        Raise(database, code);
    }
}

TSQLiteValue ColumnValue(sqlite3_stmt *statement, int column)
{
    TSQLiteValue value;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        value.Kind = TSQLiteValue::TKind::Integer;
        value.Integer = sqlite3_column_int64(statement, column);
        break;
    case SQLITE_FLOAT:
        value.Kind = TSQLiteValue::TKind::Real;
        value.Real = sqlite3_column_double(statement, column);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const bool text = sqlite3_column_type(statement, column) == SQLITE_TEXT;
        value.Kind = text ? TSQLiteValue::TKind::Text : TSQLiteValue::TKind::Blob;
        const void *bytes = text ? static_cast<const void *>(sqlite3_column_text(statement, column))
                                 : sqlite3_column_blob(statement, column);
        // The size is asked for after the pointer: fetching the text may convert it, and the count
        // has to match the converted bytes. An empty blob yields a null pointer and leaves Bytes
        // empty.
        const int size = sqlite3_column_bytes(statement, column);
        if (bytes != nullptr && size > 0) {
            value.Bytes.assign(static_cast<const char *>(bytes), static_cast<std::size_t>(size));
        }
        break;
    }
    default:
        break;
    }
    return value;
}

} // namespace

bool TSQLiteValue::TryAsInt64(std::int64_t &value) const
{
    switch (Kind) {
    case TKind::Integer:
        value = Integer;
        return true;
    // 3.0 gives 3, while 3.5 fails the trunc test. The range is tested before the cast because
    // converting an out-of-range double to an integer is undefined behaviour.
    case TKind::Real:
        // 2^63 itself is outside; every double below it converts exactly.
        if (std::isfinite(Real) && Real == std::trunc(Real) && Real >= -9223372036854775808.0
            && Real < 9223372036854775808.0) {
            value = static_cast<std::int64_t>(Real);
            return true;
        }
        return false;
    case TKind::Text:
        return TryStrToInt64(Utf8ToWide(Bytes), value);
    default:
        return false;
    }
}

bool TSQLiteValue::TryAsDouble(double &value) const
{
    switch (Kind) {
    case TKind::Integer:
        value = static_cast<double>(Integer);
        return true;
    case TKind::Real:
        value = Real;
        return true;
    case TKind::Text:
        return TryStrToFloat(Utf8ToWide(Bytes), value);
    default:
        return false;
    }
}

WideString TSQLiteValue::AsText() const
{
    switch (Kind) {
    case TKind::Integer:
        return IntToStr(Integer);
    case TKind::Real:
        return FloatToStr(Real);
    case TKind::Text:
    case TKind::Blob:
        return Utf8ToWide(Bytes);
    default:
        return {};
    }
}

TSQLiteDatabase::TSQLiteDatabase(const WideString &fileName)
{
    const std::string name = WideToUtf8(fileName);
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    // SQLite reads the file lazily, so one that is no database may be rejected only by the first
    // Query.
    const int code = sqlite3_open_v2(name.c_str(), &FDatabase, SQLITE_OPEN_READONLY, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must be closed. The
        // destructor does not run for a constructor that throws, so this local owner closes it,
        // after Raise has read the message.
        const std::unique_ptr<sqlite3, TDatabaseClose> failed(FDatabase);
        FDatabase = nullptr;
        Raise(failed.get(), code);
    }
}

TSQLiteDatabase::~TSQLiteDatabase()
{
    // Closing needs every statement finalized first; Query does that for its own before it returns
    // or throws.
    sqlite3_close(FDatabase);
}

std::vector<TSQLiteRow> TSQLiteDatabase::Query(std::string_view sql,
                                               std::span<const TSQLiteParameter> parameters) const
{
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    int code =
        sqlite3_prepare_v2(FDatabase, sql.data(), static_cast<int>(sql.size()), &prepared, &tail);
    const TStatement statement(prepared);
    if (code != SQLITE_OK) {
        Raise(FDatabase, code);
    }
    // SQL of nothing but blanks or comments prepares without an error yet yields no statement.
    if (!statement) {
        throw ESQLiteError(std::string_view("The statement is empty."));
    }
    // SQLite reads an unbound placeholder as NULL without complaint, so a missing value has to be
    // caught here.
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(statement.get()))
        != parameters.size()) {
        throw ESQLiteError(std::string_view("The statement's parameters do not match its values."));
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers placeholders from 1, the span from 0.
        Bind(FDatabase, statement.get(), static_cast<int>(i + 1), parameters[i]);
    }
    std::vector<TSQLiteRow> rows;
    const int columns = sqlite3_column_count(statement.get());
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        TSQLiteRow &row = rows.emplace_back();
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            row.push_back(ColumnValue(statement.get(), column));
        }
    }
    // The loop also ends on an error; the rows fetched by then are dropped with the exception, not
    // returned as a partial result.
    if (code != SQLITE_DONE) {
        Raise(FDatabase, code);
    }
    return rows;
}

void TSQLiteDatabase::CreateFromScript(const WideString &fileName, std::string_view script)
{
    const std::string name = WideToUtf8(fileName);
    // The script has to start from an empty database: a CREATE TABLE would fail on a table left in
    // the old file.
    std::remove(name.c_str());
    sqlite3 *opened = nullptr;
    const int code =
        sqlite3_open_v2(name.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes ownership before the code is checked, so that a handle from a failed open is closed
    // too.
    const std::unique_ptr<sqlite3, TDatabaseClose> database(opened);
    if (code != SQLITE_OK) {
        Raise(database.get(), code);
    }
    const std::string text(script);
    char *message = nullptr;
    if (sqlite3_exec(database.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is copied because SQLite allocated it and it is freed before the throw.
        const std::string reason = message != nullptr ? message : "The script failed.";
        sqlite3_free(message);
        throw ESQLiteError(std::string_view(reason));
    }
}

} // namespace kelvara
