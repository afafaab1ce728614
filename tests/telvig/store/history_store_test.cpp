// The history store: its schema and the versions before it, a file it
// must not touch, writes refused by a locked or damaged file and taken
// again once the file is sound, the lines' rows, and what one call's write
// and a heartbeat cost.

#include <gtest/gtest.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "telvig/store/history_store.h"
#include "tests/support/scratch_directory.h"
#include "tests/telvig/store/history_query.h"

namespace tv::store::testing {
namespace {

constexpr const char* kFile = "history.db";

// Fills every column but one: taken is not set here and is stored as an empty string, which is the
// gap between two bars when a whole row is read back.
CallRow Call(const std::string& time, const std::string& number = "5551212") {
  CallRow call;
  call.time = time;
  call.pattern = "LL";
  call.bursts = 4;
  call.rings = 4;
  call.answering_machine = true;
  call.number = number;
  call.name = "SMITH JOHN";
  call.source = "line";
  return call;
}

// Returns void because ASSERT_EQ leaves the function with a plain return. sqlite3_open creates the
// file if it is missing, so this can also lay down a starting file, and closing here leaves no
// connection of its own behind when a store opens it.
void Exec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// gtest builds a new fixture for each test, so each one gets a scratch directory of its own and
// can use the same file name.
class HistoryStoreTest : public ::testing::Test {
 protected:
  test::ScratchDirectory folder_{"telvig_store"};
};

TEST_F(HistoryStoreTest, ANewFileGetsTheSchemaInWalMode) {
  HistoryStore store(kFile, "kitchen");
  ASSERT_EQ(store.AddCall(Call("1996-07-04T14:05:10")), "");
  EXPECT_EQ(One(kFile, "PRAGMA user_version"), std::to_string(kSchemaVersion));
  // WAL mode is recorded in the file itself, which is why this separate connection can report what
  // the store chose.
  EXPECT_EQ(One(kFile, "PRAGMA journal_mode"), "wal");
  // From left to right: id 1, the time, LL, 4 bursts, 4 rings, the answering machine flag as 1, an
  // empty taken, number, name, source, and last the line name given to the store's constructor.
  EXPECT_EQ(Rows(kFile, "SELECT * FROM calls"),
            std::vector<std::string>{"1|1996-07-04T14:05:10|LL|4|4|1||5551212|SMITH JOHN|line|kitchen"});
}

TEST_F(HistoryStoreTest, OlderFilesAreBroughtUpToDateAndTheirRowsKept) {
  // Version 1 as it was written: calls and events, no ringing table.
  const std::string version_1 =
      "CREATE TABLE calls (id INTEGER PRIMARY KEY, time TEXT NOT NULL, pattern TEXT NOT NULL,"
      " bursts INTEGER NOT NULL, rings INTEGER NOT NULL, answering_machine INTEGER NOT NULL,"
      " taken TEXT NOT NULL, number TEXT NOT NULL, name TEXT NOT NULL, source TEXT NOT NULL,"
      " line TEXT NOT NULL);"
      "CREATE TABLE events (id INTEGER PRIMARY KEY, time TEXT NOT NULL, event TEXT NOT NULL,"
      " line TEXT NOT NULL);"
      "CREATE TABLE event_facts (event_id INTEGER NOT NULL REFERENCES events(id), name TEXT NOT NULL,"
      " value TEXT NOT NULL);"
      "INSERT INTO calls VALUES (1, '1996-07-03T09:00:00', 'SS', 2, 1, 0, '', '', '', 'line', 'kitchen');"
      "PRAGMA user_version=1;";
  // Version 2 as it was written: the ringing table and the indexes, no lines.
  std::string version_2 = version_1.substr(0, version_1.size() - std::string("PRAGMA user_version=1;").size()) +
                          "CREATE TABLE ringing (line TEXT PRIMARY KEY, since TEXT NOT NULL, number TEXT NOT NULL,"
                          " name TEXT NOT NULL, source TEXT NOT NULL);"
                          "CREATE INDEX calls_by_time ON calls(time);"
                          "CREATE INDEX calls_by_number ON calls(number);"
                          "CREATE INDEX events_by_time ON events(time);"
                          "CREATE INDEX event_facts_by_event ON event_facts(event_id);"
                          "PRAGMA user_version=2;";
  // old_calls lists what the setup inserted, as time and pattern. The expected table after the
  // upgrade is that list plus the one call added in the loop, so a lost or doubled old row fails
  // the comparison.
  struct Case {
    const char* name;
    std::string setup;  // SQL run on the file first; "" for an empty file
    std::vector<std::string> old_calls;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"version 0 with a table of its own", "CREATE TABLE notes (text TEXT);", {}},
      {"version 1", version_1, {"1996-07-03T09:00:00|SS"}},
      {"version 2", version_2, {"1996-07-03T09:00:00|SS"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(kFile);
    // Opening with "w" leaves a file of zero bytes. SQLite reads that as an empty database whose
    // user_version is 0, the same version as the next case, which does have a table.
    if (c.setup.empty()) {
      std::FILE* f = std::fopen(kFile, "w");
      std::fclose(f);
    } else {
      Exec(kFile, c.setup);
    }
    HistoryStore store(kFile, "kitchen");
    ASSERT_EQ(store.Open(), "") << c.name;
    EXPECT_EQ(One(kFile, "PRAGMA user_version"), std::to_string(kSchemaVersion)) << c.name;
    // The ringing table is missing from the first three cases, so this write works only if Open
    // has created it. The row lasts until the call itself is stored: after AddCall below, the
    // table is expected to be empty.
    EXPECT_EQ(store.SetRinging({"1996-07-04T14:05:00", "5551212", "", "line"}), "") << c.name;
    EXPECT_EQ(One(kFile, "SELECT line, number FROM ringing"), "kitchen|5551212") << c.name;
    EXPECT_EQ(store.AddCall(Call("1996-07-04T14:05:10")), "") << c.name;
    std::vector<std::string> calls = c.old_calls;
    calls.push_back("1996-07-04T14:05:10|LL");
    EXPECT_EQ(Rows(kFile, "SELECT time, pattern FROM calls ORDER BY id"), calls) << c.name;
    EXPECT_EQ(Rows(kFile, "SELECT * FROM ringing"), std::vector<std::string>{}) << c.name;
    // The empty braces at the end are the exit code of a monitor that has not ended; the column
    // then holds NULL and not 0.
    EXPECT_EQ(store.SetLine({"monitoring", "1996-07-04T14:00:00", "1996-07-04T14:05:10", "off", "", {}}), "")
        << c.name;
    EXPECT_EQ(One(kFile, "SELECT line, state, exit_code FROM lines"), "kitchen|monitoring|NULL") << c.name;
  }
}

// The contract with the page: these columns, these types, one row a line.
TEST_F(HistoryStoreTest, TheLinesRowSaysWhatTheMonitorDoes) {
  // Two stores share one file, and each writes under the line name it was built with. This checks
  // that neither touches the other's row.
  HistoryStore store(kFile, "kitchen");
  HistoryStore other(kFile, "hall");
  // A heartbeat before the row is there makes none.
  ASSERT_EQ(store.TouchLine("1996-07-04T13:59:00"), "");
  EXPECT_EQ(Rows(kFile, "SELECT * FROM lines"), std::vector<std::string>{});
  ASSERT_EQ(store.SetLine({"monitoring", "1996-07-04T14:00:00", "1996-07-04T14:00:00", "off", "22:00-23:30", {}}), "");
  ASSERT_EQ(other.SetLine({"monitoring", "1996-07-04T13:00:00", "1996-07-04T13:00:00", "", "", {}}), "");
  // Moves only the updated column of the store's own row: kitchen goes from 14:00:00 to 14:00:59
  // while hall keeps 13:00:00.
  ASSERT_EQ(store.TouchLine("1996-07-04T14:00:59"), "");
  // Both stores live in this process, so both rows carry the same pid.
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(Rows(kFile, "SELECT * FROM lines ORDER BY line"),
            (std::vector<std::string>{"hall|monitoring|" + pid + "|1996-07-04T13:00:00|1996-07-04T13:00:00|||NULL",
                                      "kitchen|monitoring|" + pid +
                                          "|1996-07-04T14:00:00|1996-07-04T14:00:59|off|22:00-23:30|NULL"}));
  // A second SetLine replaces the line's row and does not add one, so the count below is still 2.
  ASSERT_EQ(store.SetLine({"stopped", "1996-07-04T14:00:00", "1996-07-04T15:00:00", "off", "22:00-23:30", 255}), "");
  // Rows turns each value into text, so 255 and '255' would look alike. typeof tells whether the
  // columns really hold integers.
  EXPECT_EQ(One(kFile, "SELECT state, updated, exit_code, typeof(exit_code), typeof(pid) FROM lines"
                       " WHERE line = 'kitchen'"),
            "stopped|1996-07-04T15:00:00|255|integer|integer");
  EXPECT_EQ(One(kFile, "SELECT count(*) FROM lines"), "2");
}

// The page's user reads the file without write access to its folder, so it
// can make no write-ahead log of its own: the one TELVIG made stays.
TEST_F(HistoryStoreTest, TheWriteAheadLogStaysForReadersOnceTelvigCloses) {
  {
    // The inner block ends the store's life, and with it its connection, before the files are
    // looked for. SQLite normally deletes the log and its shared-memory file when the last
    // connection closes.
    HistoryStore store(kFile, "kitchen");
    ASSERT_EQ(store.AddCall(Call("1996-07-04T14:05:10")), "");
  }
  EXPECT_TRUE(std::filesystem::exists("history.db-wal"));
  EXPECT_TRUE(std::filesystem::exists("history.db-shm"));
  EXPECT_EQ(One(kFile, "SELECT time FROM calls"), "1996-07-04T14:05:10");
  // And such a reader indeed: another user, of the file's group only, in a
  // folder it cannot write (as the services run them). Only root can be
  // another user.
  if (geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
  constexpr uid_t kReader = 65534;  // nobody
  constexpr gid_t kGroup = 65534;
  // With 0755 only the owner can create files in the folder. The reader therefore cannot make a
  // log of its own and depends on the three files being there and readable through their group.
  ASSERT_EQ(chmod(".", 0755), 0);
  for (const char* name : {kFile, "history.db-wal", "history.db-shm"}) {
    ASSERT_EQ(chown(name, 0, kGroup), 0) << name;
    ASSERT_EQ(chmod(name, 0640), 0) << name;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it runs none of the parent's exit handlers and does not go
  // on with the remaining tests. It exits with 3 if it could not change user, 1 if the read failed
  // and 0 if it found the one call.
  if (child == 0) {
    // The user is changed last: once setuid has given up root, the process may no longer change
    // its groups.
    if (setgroups(0, nullptr) != 0 || setgid(kGroup) != 0 || setuid(kReader) != 0) _exit(3);
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    const bool read = sqlite3_open_v2(kFile, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                      sqlite3_prepare_v2(db, "SELECT count(*) FROM calls", -1, &s, nullptr) == SQLITE_OK &&
                      sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 1;
    _exit(read ? 0 : 1);
  }
  // The message prints the raw wait status, which on Linux holds the exit code times 256: a failed
  // read shows as 256, a failed change of user as 768.
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader ended with " << status;
}

TEST_F(HistoryStoreTest, ANewerFileIsRefusedAndLeftAsItIs) {
  // Only the version should matter here. The calls table has a single column x, so a store that
  // skipped the version check would fail with a different message.
  Exec(kFile, "CREATE TABLE calls (x); PRAGMA user_version=9;");
  const std::string before = test::FileBytes(kFile);
  HistoryStore store(kFile, "kitchen");
  // The 3 in the text is the schema version written out, so this string has to change whenever
  // kSchemaVersion does.
  EXPECT_EQ(store.AddCall(Call("1996-07-04T14:05:10")),
            "history.db: history schema version 9 is newer than this TELVIG's (3); the file is left as it is");
  EXPECT_EQ(test::FileBytes(kFile), before);
  // No log file means the version is checked before the file is switched to WAL mode, which would
  // already have changed it.
  EXPECT_FALSE(std::filesystem::exists("history.db-wal"));
}

TEST_F(HistoryStoreTest, EventsKeepTheirFacts) {
  HistoryStore store(kFile, "kitchen");
  ASSERT_EQ(store.AddEvent({"1996-07-04T14:00:00", "forwarding", {{"forwarding", "on"}, {"forwarding_kind", "scheduled"}}}), "");
  ASSERT_EQ(store.AddEvent({"1996-07-04T15:00:00", "abort", {{"exit_code", "255"}}}), "");
  // The join ties each fact to its event through event_id, and ordering by rowid gives the order
  // of insertion: two facts for the first event, then one for the second.
  EXPECT_EQ(Rows(kFile,
                 "SELECT e.time, e.event, e.line, f.name, f.value FROM events e JOIN event_facts f"
                 " ON f.event_id = e.id ORDER BY f.rowid"),
            (std::vector<std::string>{"1996-07-04T14:00:00|forwarding|kitchen|forwarding|on",
                                      "1996-07-04T14:00:00|forwarding|kitchen|forwarding_kind|scheduled",
                                      "1996-07-04T15:00:00|abort|kitchen|exit_code|255"}));
}

// The line name, the number and the caller's name each hold a single quote, which would end a
// literal if it were pasted into the SQL. They have to come back unchanged, and the table has to
// survive.
TEST_F(HistoryStoreTest, ValuesFromTheLineStayData) {
  HistoryStore store(kFile, "it's");
  CallRow call = Call("1996-07-04T14:05:10", "'); DROP TABLE calls; --");
  call.name = "O'BRIEN \"X\"";
  ASSERT_EQ(store.AddCall(call), "");
  EXPECT_EQ(One(kFile, "SELECT number, name, line FROM calls"), "'); DROP TABLE calls; --|O'BRIEN \"X\"|it's");
}

TEST_F(HistoryStoreTest, ALockedFileFailsAtOnceAndTheNextCallGoesIn) {
  HistoryStore store(kFile, "kitchen");
  // Opening first puts the schema in place, so the lock below meets a plain write and not the
  // creation of the tables.
  ASSERT_EQ(store.Open(), "");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(kFile, &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  const std::string failure = store.AddCall(Call("1996-07-04T14:05:10"));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(failure, "history.db: cannot write: database is locked");
  // The store must give up quickly and not sit in a long busy wait; half a second leaves room for
  // a slow machine.
  EXPECT_LT(waited, 0.5);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store.AddCall(Call("1996-07-04T14:07:00")), "");
  // The refused call is not queued for later: only the one from 14:07 is in the table.
  EXPECT_EQ(Rows(kFile, "SELECT time FROM calls"), std::vector<std::string>{"1996-07-04T14:07:00"});
}

TEST_F(HistoryStoreTest, ADamagedFileFailsUntilItIsMended) {
  ASSERT_TRUE(test::WriteFileBytes(kFile, std::string(4096, 'x')));
  HistoryStore store(kFile, "kitchen");
  EXPECT_EQ(store.AddCall(Call("1996-07-04T14:05:10")), "history.db: cannot read: file is not a database");
  EXPECT_EQ(test::FileBytes(kFile), std::string(4096, 'x'));
  std::filesystem::remove(kFile);
  // The same store object is used again. Its failed attempt must leave nothing behind that stops
  // it from opening a new file at the same path.
  EXPECT_EQ(store.AddCall(Call("1996-07-04T14:07:00")), "");
  EXPECT_EQ(Rows(kFile, "SELECT time FROM calls"), std::vector<std::string>{"1996-07-04T14:07:00"});
}

TEST_F(HistoryStoreTest, ImportAddsACallOnlyOnce) {
  HistoryStore store(kFile, "kitchen");
  CallRow first = Call("1996-07-04T14:05:00");
  first.source = "log";
  CallRow second = Call("1996-07-04T14:09:00", "");
  second.source = "log";
  int added = 0;
  ASSERT_EQ(store.ImportCalls({first}, added), "");
  EXPECT_EQ(added, 1);
  ASSERT_EQ(store.ImportCalls({first, second}, added), "");
  // The count is set anew by each import and not added up. This one meets a call already stored
  // and a new one, so it reports 1, where a running total would give 2.
  EXPECT_EQ(added, 1);
  EXPECT_EQ(Rows(kFile, "SELECT time, number FROM calls ORDER BY id"),
            (std::vector<std::string>{"1996-07-04T14:05:00|5551212", "1996-07-04T14:09:00|"}));
}

// One call's write in a store that already holds a year of calls.
TEST_F(HistoryStoreTest, ACallsWriteTakesUnderFiveMilliseconds) {
  HistoryStore store(kFile, "kitchen");
  std::vector<CallRow> year;
  // The seconds run from 10 to 59, so they keep two digits and the times stay valid. The number i
  // makes the 5000 calls differ, as ImportCalls leaves out a call it already has.
  for (int i = 0; i < 5000; ++i) year.push_back(Call("1995-07-04T14:05:" + std::to_string(10 + i % 50), std::to_string(i)));
  int added = 0;
  ASSERT_EQ(store.ImportCalls(year, added), "");
  // TouchLine changes nothing when the line has no row, so without this the heartbeats below would
  // be timed doing no work.
  ASSERT_EQ(store.SetLine({"monitoring", "1996-07-04T14:00:00", "1996-07-04T14:00:00", "off", "", {}}), "");
  constexpr int kCalls = 400;
  // A copy of the log between bursts would make the same writes slow in
  // every round; the machine being busy with other work, only some. Up to
  // three rounds, so that the second does not fail the test.
  double mean_ms = 0, slowest_ringing_ms = 0, heartbeat_ms = 0;
  for (int round = 0; round < 3; ++round) {
    // These start from zero in each round, so the figures checked at the end are those of the last
    // round run: the first that met all three limits, or else the third.
    double slowest_ringing = 0, heartbeats = 0, total = 0;
    for (int i = 0; i < kCalls; ++i) {
      const auto start = std::chrono::steady_clock::now();
      ASSERT_EQ(store.SetRinging({"1996-07-04T14:05:00", std::to_string(i), "", "line"}), "");
      const auto rung = std::chrono::steady_clock::now();
      ASSERT_EQ(store.AddCall(Call("1996-07-04T14:05:10", std::to_string(i))), "");
      const auto end = std::chrono::steady_clock::now();
      ASSERT_EQ(store.TouchLine("1996-07-04T14:06:00"), "");
      const auto beat = std::chrono::steady_clock::now();
      total += std::chrono::duration<double>(end - start).count();
      // The slowest ringing row is kept, not the mean, because one slow write would vanish in an
      // average: a single 40 ms write among 400 adds only 0.1 ms to it.
      slowest_ringing = std::max(slowest_ringing, std::chrono::duration<double>(rung - start).count());
      heartbeats += std::chrono::duration<double>(beat - end).count();
    }
    // Covers the ringing row and the call row together. A total of 0.8 s over 400 calls, for
    // example, is 2 ms a call.
    mean_ms = total / kCalls * 1000;
    slowest_ringing_ms = slowest_ringing * 1000;
    heartbeat_ms = heartbeats / kCalls * 1000;
    std::printf("per call (ringing row and call row): mean %.3f ms; ringing row at most %.3f ms;"
                " line's heartbeat: mean %.3f ms\n",
                mean_ms, slowest_ringing_ms, heartbeat_ms);
    if (mean_ms < 5.0 && slowest_ringing_ms < 5.0 && heartbeat_ms < 5.0) break;
  }
  EXPECT_LT(mean_ms, 5.0);
  EXPECT_LT(heartbeat_ms, 5.0);
  // The write-ahead log is copied back after calls, not between bursts.
  EXPECT_LT(slowest_ringing_ms, 5.0);
  // The limit is 8 MiB. A log that was never copied back and reused would keep growing with each
  // write.
  EXPECT_LT(std::filesystem::file_size("history.db-wal"), 8u << 20);
}

}  // namespace
}  // namespace tv::store::testing
