// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_archive/sqlite_handles.h"

namespace quillmoth {

// The length is passed because a string_view need not end in a zero byte. On an error the handle
// stays null, which Valid() reports.
CSqliteStatement::CSqliteStatement(sqlite3* database, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &statement,
                           nullptr) == SQLITE_OK) {
        m_pStatement.reset(statement);
    }
}

void CSqliteStatement::Bind(int position, std::int64_t value) {
    sqlite3_bind_int64(m_pStatement.get(), position, value);
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may be gone
// by the time of Step().
void CSqliteStatement::Bind(int position, std::string_view text) {
    sqlite3_bind_text(m_pStatement.get(), position, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

void CSqliteStatement::Bind(int position, const std::optional<std::string>& text) {
    if (text) {
        // The explicit string_view selects the text overload; a std::string would convert equally
        // well to the optional one and be ambiguous.
        Bind(position, std::string_view(*text));
    } else {
        BindNull(position);
    }
}

void CSqliteStatement::Bind(int position, const std::optional<std::int64_t>& value) {
    if (value) {
        Bind(position, *value);
    } else {
        BindNull(position);
    }
}

void CSqliteStatement::BindNull(int position) {
    sqlite3_bind_null(m_pStatement.get(), position);
}

int CSqliteStatement::Step() {
    return sqlite3_step(m_pStatement.get());
}

bool CSqliteStatement::Run() {
    int result = SQLITE_ROW;
    // Rows are stepped over and dropped, so this suits statements run for their effect.
    while (result == SQLITE_ROW) {
        result = Step();
    }
    return result == SQLITE_DONE;
}

void CSqliteStatement::Reset() {
    sqlite3_reset(m_pStatement.get());
    // sqlite3_reset keeps the bound values, so they are cleared separately; otherwise a parameter
    // left unbound next time would reuse the old one.
    sqlite3_clear_bindings(m_pStatement.get());
}

std::int64_t CSqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(m_pStatement.get(), column);
}

std::optional<std::int64_t> CSqliteStatement::OptionalInteger(int column) const {
    // SQLite reads NULL as 0 through sqlite3_column_int64, so only the type tells it from a stored
    // 0.
    if (sqlite3_column_type(m_pStatement.get(), column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return Integer(column);
}

std::string CSqliteStatement::Text(int column) const {
    // Fetched before the byte count, because this call may convert the value and change its
    // length. Using that count keeps embedded zero bytes.
    const unsigned char* text = sqlite3_column_text(m_pStatement.get(), column);
    if (text == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_pStatement.get(), column)));
}

std::optional<std::string> CSqliteStatement::OptionalText(int column) const {
    if (sqlite3_column_type(m_pStatement.get(), column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return Text(column);
}

bool ExecuteSql(sqlite3* database, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &message) == SQLITE_OK) {
        return true;
    }
    if (error != nullptr) {
        *error = message != nullptr ? message : SqliteMessage(database);
    }
    // SQLite allocated the message, so it is released here after being copied; freeing null does
    // nothing.
    sqlite3_free(message);
    return false;
}

std::string SqliteMessage(sqlite3* database) {
    const char* message = sqlite3_errmsg(database);
    return message != nullptr ? message : "SQLite";
}

}  // namespace quillmoth
