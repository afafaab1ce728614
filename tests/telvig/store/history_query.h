/*
 * Opens a fresh read-only connection for each query, so a test sees only what has been committed
 * to the file, and hands a failed open or prepare back as a row in angle brackets that shows up in
 * the comparison.
 */
#pragma once
// Reads a history database the way another program would: each row of a
// query as its columns joined by "|".

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tv::store::testing {

inline std::vector<std::string> Rows(const std::string& file, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  // SQLite can leave a handle in db even when the open fails, so this path closes it too.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"<cannot open>"};
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    rows.push_back(std::string("<") + sqlite3_errmsg(db) + ">");
  } else {
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        if (i > 0) row += "|";
        // A null pointer here is an SQL NULL. It is spelled out so that it differs from an empty
        // string, which leaves nothing between the bars.
        const unsigned char* text = sqlite3_column_text(s, i);
        row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

inline std::string One(const std::string& file, const std::string& sql) {
  const std::vector<std::string> rows = Rows(file, sql);
  return rows.empty() ? "<none>" : rows.front();
}

}  // namespace tv::store::testing
