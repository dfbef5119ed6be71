#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The player's profile: integers and strings under text keys, in one SQLite file.
//
// Durability: every setter outside a batch is its own committed transaction; once it
// returns, the value survives the process being killed (WAL, synchronous=NORMAL: only a
// power cut can lose the newest commits, and never corrupts).
// Stalls: the automatic WAL checkpoint is off so that a write never takes the 10-40 ms
// hit in a battle frame. RequestCheckpoint() folds the WAL in on a thread of its own while
// the game goes on (the game asks at every scene switch); Checkpoint() does it now, and
// closing does too. As a bound, a WAL past walLimitPages is checkpointed after the write
// that crossed it.
// Types: a key holds either an integer or a string; reading it as the other type gives
// the default. Main thread only.
class Store {
 public:
  // Opens (creating it and its folder) the file at `path`. A file that is not a sound
  // store (not a database, damaged, foreign tables) is moved aside as
  // "<path>.corrupt-<UTC timestamp>" (with its -wal/-shm) with a warning, and a fresh one
  // is made in its place. A file that merely cannot be opened now (locked by another
  // process, no permission) is left alone. If no file can be used the store lives in
  // memory, with an error logged (IsPersistent() is false): the game goes on unsaved.
  static std::unique_ptr<Store> Open(const std::string& path);
  static std::unique_ptr<Store> OpenInMemory();
  ~Store();  // checkpoints and closes
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The store the game's profile classes use. Null until the program sets one; a store
  // that is destroyed while current clears it.
  static Store* Current() { return current_; }
  static void SetCurrent(Store* s) { current_ = s; }

  int GetInt(std::string_view key, int defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;
  std::vector<std::string> Keys() const;  // every stored key, sorted

  // Each returns whether the write went through (false: logged; the old value stands).
  bool SetInt(std::string_view key, int value);
  bool SetString(std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // Runs `writes` as one transaction: all of its writes land, or none do. A batch inside
  // a batch is part of the outer one, but one that throws undoes only its own writes
  // before the exception goes on. A throwing batch rethrows. A write that fails inside
  // any batch (an I/O error: logged) undoes the whole outermost batch, which returns false.
  bool Batch(const std::function<void()>& writes);
  bool IsInBatch() const { return batchDepth_ > 0; }

  // Moves the WAL into the main file and truncates it. Not inside a batch (returns false).
  bool Checkpoint();
  // Moves what the WAL holds into the main file beside the caller, through a connection of
  // its own that never waits for our writes nor makes them wait; the next write after it
  // finished starts the WAL over. Writes stay as durable as ever. No-op in memory.
  void RequestCheckpoint();
  // Blocks until the requested checkpoints ran (tests, benchmarks).
  void WaitForCheckpoints();

  const std::string& path() const { return path_; }  // ":memory:" for in-memory stores
  bool IsPersistent() const { return persistent_; }
  // Pages in the WAL after the last commit (0 after a checkpoint; 0 in memory).
  int walPages() const { return walPages_; }
  int walLimitPages = 4096;  // ~16 MB at the default page size

 private:
  Store() = default;
  enum class OpenResult { Ok, Corrupt, Failed };
  OpenResult OpenAt(const std::string& path, std::string& error);
  static OpenResult Check(const std::string& path, std::string& error);
  void Close();
  bool Exec(const char* sql, std::string* error = nullptr);
  bool StepWrite(sqlite3_stmt* st, std::string_view what, std::string_view key);
  void AfterWrite();
  static int OnWalCommit(void* self, sqlite3* db, const char* dbName, int pages);

  static inline Store* current_ = nullptr;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* delAll_ = nullptr;
  sqlite3_stmt* keys_ = nullptr;
  // A batch's own statements, prepared once: parsing them on every batch was most of what
  // a short batch cost beyond its writes.
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  bool Run(sqlite3_stmt* st, const char* sql);
  std::string path_;
  bool persistent_ = false;
  int batchDepth_ = 0;
  bool batchFailed_ = false;  // a write inside the current batch failed: it must not commit
  int walPages_ = 0;
  // Every value as the file holds it, read once: a read through SQLite is a read transaction
  // of its own (lock calls on the shared memory each time), most of what a menu or a scene
  // switch spent on the profile. Writes keep it; an undone batch drops it. While the game
  // runs it is the file's only writer.
  struct Cached {
    enum Kind : uint8_t { Absent, Int, Text, Other } kind = Absent;
    int64_t number = 0;
    std::string text;
  };
  static Cached Read(sqlite3_stmt* st, int column);
  const Cached& Lookup(std::string_view key) const;
  void Remember(std::string_view key, Cached value);
  void ForgetAll();
  mutable std::map<std::string, Cached, std::less<>> cache_;
  mutable bool cacheComplete_ = false;  // a key not in cache_ is not in the file
  class Checkpointer;
  std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace engine
