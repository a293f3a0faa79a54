// SPDX-License-Identifier: MIT
#pragma once
// Owners of SQLite's connection and statement handles, and statements whose values are only
// ever bound, never written into the SQL text.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth {

struct SqliteCloser {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, SqliteCloser>;

class CSqliteStatement {
  public:
    CSqliteStatement() = default;
    // Prepares `sql` on `database`; Valid() tells whether it worked.
    CSqliteStatement(sqlite3* database, std::string_view sql);

    [[nodiscard]] bool Valid() const { return m_pStatement != nullptr; }

    // Values for the parameters ?1, ?2, ... (from 1); none binds NULL.
    void Bind(int position, std::int64_t value);
    void Bind(int position, std::string_view text);
    void Bind(int position, const std::optional<std::string>& text);
    void Bind(int position, const std::optional<std::int64_t>& value);
    void BindNull(int position);

    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    [[nodiscard]] int Step();
    // Steps to the end; true when it ended with SQLITE_DONE.
    [[nodiscard]] bool Run();
    // For the statement's next use: steps and bindings undone.
    void Reset();

    [[nodiscard]] std::int64_t Integer(int column) const;
    [[nodiscard]] std::optional<std::int64_t> OptionalInteger(int column) const;
    [[nodiscard]] std::string Text(int column) const;
    [[nodiscard]] std::optional<std::string> OptionalText(int column) const;

  private:
    struct Finaliser {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finaliser> m_pStatement;
};

// Runs statements without parameters or rows (the schema, PRAGMAs, BEGIN/COMMIT); false with
// SQLite's message in *error when given.
[[nodiscard]] bool ExecuteSql(sqlite3* database, const char* sql, std::string* error = nullptr);

// SQLite's latest message for `database`.
[[nodiscard]] std::string SqliteMessage(sqlite3* database);

}  // namespace quillmoth
