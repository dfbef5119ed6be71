/*
 * Checks the store against real SQLite files: values must come back after a close, a SIGKILL, an
 * undone batch or a background checkpoint, and a file that cannot be used must be moved aside or
 * left alone. The store serves reads from memory, so a read through the store that made the write
 * does not show what reached the disk. The tests therefore close and reopen it, or ask an outside
 * witness: a second SQLite connection, a forked child's exit status, the size of the WAL file, or
 * a file layer that counts syncs. Tests that need a file share a fixture with a folder of its own
 * for each test; the rest run in memory.
 */
#include "engine/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <atomic>
#include <chrono>

#include "engine/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so no file or log line carries over from one to
// the next. A test's local stores are destroyed before the fixture is, so they have closed their
// files by the time the folder is removed.
struct StoreFile : ::testing::Test {
  fs::path dir;
  std::string path;
  log::Capture logs;

  StoreFile() {
    log::SetConsole(false);
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not a
    // literal or a temporary.
    std::string tmpl = (fs::temp_directory_path() / "store-test-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    path = (dir / "profile.db").string();
  }
  ~StoreFile() override { fs::remove_all(dir); }

  // Matches on a part of the name, so a moved "-wal" or "-shm" companion is listed too. Sorting
  // puts a shorter name before a longer one that starts with it, which makes the first entry the
  // database file and not its companion.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A missing file counts as 0, because SQLite may either truncate the WAL or delete it when the
  // last connection closes; the tests treat both as empty.
  uintmax_t WalSize() const {
    std::error_code ec;
    auto n = fs::file_size(path + "-wal", ec);
    return ec ? 0 : n;
  }
};

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
// The stream is closed on return, so the bytes are written out before the caller opens a store on
// them.
void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

TEST_F(StoreFile, ValuesSurviveCloseAndReopen) {
  // The length is given because a string built from the bare literal would stop at the NUL and
  // hold just "a".
  const std::string withNul("a\0b", 3);
  {
    // The block ends this store's life, so the reads after it go through a new one that has to
    // load the values from the file.
    auto s = Store::Open(path);
    ASSERT_TRUE(s->IsPersistent());
    EXPECT_TRUE(s->SetInt("coin", 5));
    s->SetInt("coin", 12);  // overwrite
    s->SetInt("min", INT_MIN);
    s->SetInt("max", INT_MAX);
    s->SetString("empty", "");
    s->SetString("nul", withNul);
    s->SetString("gone", "x");
    s->DeleteKey("gone");
    s->SetInt("retyped", 1);
    s->SetString("retyped", "now text");
  }
  auto s = Store::Open(path);
  EXPECT_EQ(s->GetInt("coin", -1), 12);
  EXPECT_EQ(s->GetInt("min", 0), INT_MIN);
  EXPECT_EQ(s->GetInt("max", 0), INT_MAX);
  EXPECT_TRUE(s->HasKey("empty"));
  EXPECT_EQ(s->GetString("empty", "default"), "");
  EXPECT_EQ(s->GetString("nul"), withNul);
  EXPECT_FALSE(s->HasKey("gone"));
  EXPECT_EQ(s->GetString("retyped"), "now text");
  // The text replaced the integer under the same key and did not sit beside it, so an integer read
  // finds the wrong type and gives the default.
  EXPECT_EQ(s->GetInt("retyped", -7), -7);
  EXPECT_TRUE(Aside().empty());
  EXPECT_FALSE(logs.Contains("store:")) << "an ordinary open logs nothing";
}

TEST(Store, DefaultsAreGivenAtTheRead) {
  auto s = Store::OpenInMemory();
  EXPECT_FALSE(s->IsPersistent());
  EXPECT_EQ(s->GetInt("missing", 42), 42);
  EXPECT_EQ(s->GetString("missing", "dflt"), "dflt");
  EXPECT_FALSE(s->HasKey("missing")) << "reading with a default stores nothing";

  // A key of the other type reads as missing for that type, but it is there.
  s->SetString("name", "12");
  s->SetInt("count", 3);
  // Text is not converted even when it looks like a number: "12" read as an integer gives -1, not
  // 12.
  EXPECT_EQ(s->GetInt("name", -1), -1);
  EXPECT_EQ(s->GetString("count", "none"), "none");
  EXPECT_TRUE(s->HasKey("name"));

  // The result says whether the write went through, not whether a row was there, so deleting an
  // absent key is a success.
  EXPECT_TRUE(s->DeleteKey("never-there"));
  EXPECT_TRUE(s->DeleteAll());
  EXPECT_FALSE(s->HasKey("name"));
  EXPECT_FALSE(s->HasKey("count"));
  EXPECT_EQ(s->GetInt("count", 9), 9);
}

TEST_F(StoreFile, AwkwardKeysAndValuesRoundTrip) {
  // Bound parameters: none of these may change the SQL or collide with each other.
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "'; DROP TABLE kv; --",
      "key with spaces",
      "ключ",
      "武器_01",
      "🚁",
      "",
      std::string("x\0y", 3),
      "x",
      "%",
      "_",
      "?1",
  };
  {
    auto s = Store::Open(path);
    for (size_t i = 0; i < keys.size(); ++i) {
      // Each key gets a number of its own, so a collision shows: if "x\0y" (108) were cut at its
      // NUL it would become "x", and the next write would leave 109 there.
      s->SetInt(keys[i], static_cast<int>(i) + 100);
      // The text goes under a second key, since writing it to the same one would replace the
      // integer.
      s->SetString(keys[i] + "#s", "v:" + keys[i]);
    }
  }
  auto s = Store::Open(path);
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(keys[i]));
    EXPECT_EQ(s->GetInt(keys[i], -1), static_cast<int>(i) + 100);
    EXPECT_EQ(s->GetString(keys[i] + "#s"), "v:" + keys[i]);
  }
  s->DeleteKey("x");
  EXPECT_TRUE(s->HasKey(std::string("x\0y", 3))) << "a key is its bytes, not a C string";
}

// The child writes, then dies by SIGKILL without closing or checkpointing; the parent
// must find every write that returned and nothing of the batch it was inside.
TEST_F(StoreFile, WritesThatReturnedSurviveKill9) {
  // The fork comes before any store is opened, because a SQLite connection must not be carried
  // over into a child process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto s = Store::Open(path);
    for (int i = 0; i < 200; ++i) s->SetInt("k" + std::to_string(i), i * 3);
    s->SetString("owned", "Laser");
    s->Batch([&] {
      s->SetInt("coin", 70);
      s->SetString("bought", "Railgun");
    });
    s->Batch([&] {
      s->SetInt("coin", 0);
      s->SetString("bought", "half");
      s->SetInt("never", 1);
      raise(SIGKILL);
    });
    // If the kill did not happen, _exit ends the child without running the fixture's cleanup or
    // the rest of the tests, and the parent then sees a normal exit and fails.
    _exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  // Measured before the reopen, since a store working on this file can fold the WAL in and so hide
  // that the kill left it there.
  EXPECT_GT(WalSize(), 0u) << "the writes should still be only in the WAL";

  auto s = Store::Open(path);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(s->GetInt("k" + std::to_string(i), -1), i * 3) << i;
  EXPECT_EQ(s->GetString("owned"), "Laser");
  // 70 comes from the batch that committed. The 0 was written in the transaction that was still
  // open at the kill, so recovery must ignore it.
  EXPECT_EQ(s->GetInt("coin", -1), 70);
  EXPECT_EQ(s->GetString("bought"), "Railgun");
  EXPECT_FALSE(s->HasKey("never"));
  EXPECT_TRUE(Aside().empty());
}

TEST_F(StoreFile, ThrowingBatchesLeaveNothingOfTheirOwn) {
  auto s = Store::Open(path);
  s->SetInt("coin", 5);
  s->SetString("owned", "A");

  // A purchase that fails half way.
  EXPECT_THROW(s->Batch([&] {
    s->SetInt("coin", 1);
    s->SetString("owned", "A,B");
    throw std::runtime_error("out of stock");
  }),
               std::runtime_error);
  // The depth has to fall back to zero on a throw, or the next batch would be taken for a nested
  // one.
  EXPECT_FALSE(s->IsInBatch());
  EXPECT_EQ(s->GetInt("coin"), 5);
  EXPECT_EQ(s->GetString("owned"), "A");

  // Inner batch throws and the outer one carries on: only the inner writes are undone.
  EXPECT_TRUE(s->Batch([&] {
    s->SetInt("outerBefore", 1);
    try {
      s->Batch([&] {
        s->SetInt("inner", 1);
        s->SetInt("coin", 0);
        // An int, not a std::exception, so the undo has to work for a thrown object of another
        // type, which must also reach the outer handler unchanged.
        throw 7;
      });
    } catch (int) {
    }
    s->SetInt("outerAfter", 1);
  }));
  EXPECT_TRUE(s->HasKey("outerBefore"));
  EXPECT_TRUE(s->HasKey("outerAfter"));
  EXPECT_FALSE(s->HasKey("inner"));
  // The inner batch had set this to 0. Reading 5 shows that the undone value is gone from the
  // store's memory as well as from the transaction.
  EXPECT_EQ(s->GetInt("coin"), 5);

  // Outer throws after an inner batch succeeded: the inner one goes too.
  EXPECT_THROW(s->Batch([&] {
    s->Batch([&] { s->SetInt("nested", 1); });
    s->DeleteAll();
    throw std::runtime_error("late");
  }),
               std::runtime_error);
  EXPECT_FALSE(s->HasKey("nested"));
  EXPECT_EQ(s->GetString("owned"), "A") << "DeleteAll inside the failed batch was undone";

  // And what did commit is on disk.
  EXPECT_TRUE(s->Batch([&] {
    s->SetInt("coin", 9);
    s->SetString("owned", "A,C");
  }));
  // Closed first, because the assignment alone would open the second store while the first was
  // still alive.
  s.reset();
  s = Store::Open(path);
  EXPECT_EQ(s->GetInt("coin"), 9);
  EXPECT_EQ(s->GetString("owned"), "A,C");
  EXPECT_TRUE(s->HasKey("outerAfter"));
  EXPECT_FALSE(s->HasKey("inner"));
}

TEST_F(StoreFile, WalIsCheckpointedOnRequestOnCloseAndPastItsLimit) {
  auto s = Store::Open(path);
  for (int i = 0; i < 20; ++i) s->SetInt("k" + std::to_string(i), i);
  EXPECT_GT(s->walPages(), 0);
  EXPECT_GT(WalSize(), 0u) << "no automatic checkpoint between writes";

  bool insideBatch = true;
  // The flag starts as true, so a batch that never ran its function would fail the check below as
  // well.
  s->Batch([&] { insideBatch = s->Checkpoint(); });
  EXPECT_FALSE(insideBatch);

  EXPECT_TRUE(s->Checkpoint());
  EXPECT_EQ(s->walPages(), 0);
  EXPECT_EQ(WalSize(), 0u);

  // Unbounded writing without a checkpoint still keeps the WAL near the limit.
  s->walLimitPages = 40;
  int most = 0;
  for (int i = 0; i < 600; ++i) {
    s->SetInt("k" + std::to_string(i % 50), i);
    most = std::max(most, s->walPages());
    // The write that takes the WAL past the limit checkpoints it before returning, so the count
    // seen between writes stays at 40 or less.
    ASSERT_LE(s->walPages(), 40) << i;
  }
  // A checkpoint after each write would also satisfy the upper bound; this lower one rules that
  // out.
  EXPECT_GE(most, 39) << "the WAL did grow to the limit before being folded in";
  // 46 pages of 4096 bytes, 188416 in all: the limit of 40 plus room for the write that crosses it
  // and for the headers the WAL adds to its pages.
  EXPECT_LE(WalSize(), 45u * 4096 + 4096);

  s->SetInt("last", 1);
  s.reset();
  EXPECT_EQ(WalSize(), 0u) << "closing checkpoints";
  EXPECT_EQ(Store::Open(path)->GetInt("last"), 1);
}

// The WAL is folded in beside the game: writes made while it runs all land, the next write
// after it starts the WAL over, and a kill at any point loses nothing that returned.
TEST_F(StoreFile, RequestedCheckpointsRunBesideTheWritesAndLoseNothing) {
  // The child reports through the way it ends: killed by a signal means that it got through all
  // its steps, exit code 4 that the WAL kept growing.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto s = Store::Open(path);
    for (int i = 0; i < 300; ++i) s->SetInt("k" + std::to_string(i), i);
    const int before = s->walPages();
    s->RequestCheckpoint();
    for (int i = 300; i < 400; ++i) s->SetInt("k" + std::to_string(i), i);  // while it copies
    s->WaitForCheckpoints();
    // The first request may finish before the last of the 100 writes made beside it. This one runs
    // with no writes going on, so it can copy the whole WAL, which SQLite requires before a later
    // write may start it over.
    s->RequestCheckpoint();
    s->WaitForCheckpoints();
    s->SetString("after", "restarted");
    // 300 separate commits should have left more than 250 pages. After the restart there is just
    // the one string write, so fewer than 10 are expected.
    if (!(before > 250 && s->walPages() < 10)) _exit(4);  // the WAL did not start over
    // Requested right before the last batch and the kill, so that the process may die while the
    // checkpoint is still at work.
    s->RequestCheckpoint();
    s->Batch([&] {
      s->SetInt("k0", 1000);
      s->SetInt("k1", 1001);
    });
    raise(SIGKILL);
    _exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status) << " (4: the WAL did not start over)";
  auto s = Store::Open(path);
  EXPECT_EQ(s->GetInt("k0"), 1000);
  EXPECT_EQ(s->GetInt("k1"), 1001);
  for (int i = 2; i < 400; ++i) ASSERT_EQ(s->GetInt("k" + std::to_string(i), -1), i) << i;
  EXPECT_EQ(s->GetString("after"), "restarted");
  EXPECT_TRUE(Aside().empty());
}

TEST_F(StoreFile, CheckpointsRequestedBeforeAClosingOrCheckpointAreSeenThrough) {
  {
    auto s = Store::Open(path);
    for (int i = 0; i < 100; ++i) s->SetInt("k" + std::to_string(i), i);
    s->RequestCheckpoint();
    EXPECT_TRUE(s->Checkpoint()) << "waits for the one under way instead of finding the file busy";
    EXPECT_EQ(WalSize(), 0u);
    // The second round stores i + 1, so finding i after the reopen would mean that only the values
    // from the first checkpoint survived.
    for (int i = 0; i < 100; ++i) s->SetInt("k" + std::to_string(i), i + 1);
    s->RequestCheckpoint();
  }  // closed while it may still run
  EXPECT_EQ(WalSize(), 0u) << "closing checkpoints";
  auto s = Store::Open(path);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(s->GetInt("k" + std::to_string(i), -1), i + 1) << i;
  auto memory = Store::OpenInMemory();
  memory->SetInt("a", 1);
  memory->RequestCheckpoint();
  memory->WaitForCheckpoints();
  EXPECT_EQ(memory->GetInt("a"), 1);
  EXPECT_FALSE(logs.Contains("checkpoint")) << "no checkpoint failed or found the file busy";
}

// What the store answers is what the file holds, whatever mix of writes, deletes and
// undone batches came before (its reads are served from memory).
TEST_F(StoreFile, ReadsAgreeWithTheFileThroughWritesDeletesAndUndoneBatches) {
  {
    // Values of other types, as an older or damaged-but-sound file may hold.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The value column has no declared type, so SQLite keeps each value as inserted. k1 is a real
    // and k2 a blob: both keys exist, yet either kind of read must give the default. k3 is an
    // integer too large for an int.
    sqlite3_exec(db,
                 "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
                 "INSERT INTO kv VALUES('k1', 2.5), ('k2', x'0102'), ('k3', 9000000000), ('k4', 'four');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  auto s = Store::Open(path);
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(file, "SELECT typeof(value), value FROM kv WHERE key=?1", -1, &read, nullptr),
            SQLITE_OK);
  // Key 7 is seven bytes long with a NUL after the k, so it would turn into "k" if it were handled
  // as a C string.
  auto key = [](int i) { return i == 7 ? std::string("k\0seven", 7) : "k" + std::to_string(i); };
  auto agree = [&](const Store& st, const std::string& when) {
    for (int i = 0; i < 10; ++i) {
      const std::string k = key(i);
      sqlite3_bind_text(read, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      bool has = false;
      int number = -7;
      std::string text = "<none>";
      if (sqlite3_step(read) == SQLITE_ROW) {
        has = true;
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        // The store is expected to clamp and not to wrap: 9000000000 must read as 2147483647.
        if (type == "integer")
          number = static_cast<int>(std::clamp<sqlite3_int64>(sqlite3_column_int64(read, 1), INT_MIN, INT_MAX));
        if (type == "text")
          text.assign(reinterpret_cast<const char*>(sqlite3_column_text(read, 1)),
                      static_cast<size_t>(sqlite3_column_bytes(read, 1)));
      }
      // The reset ends the statement's read transaction. Without it the statement would hold on to
      // its old view of the file and could not be bound to the next key.
      sqlite3_reset(read);
      ASSERT_EQ(st.HasKey(k), has) << k << " " << when;
      ASSERT_EQ(st.GetInt(k, -7), number) << k << " " << when;
      ASSERT_EQ(st.GetString(k, "<none>"), text) << k << " " << when;
    }
  };
  agree(*s, "at open");
  // The seed is fixed, so a failing operation number can be reached again by running the same
  // build.
  std::mt19937 rng(11);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Only ten keys are used over 1500 operations, so they are overwritten, change type and are
  // deleted and set again many times.
  auto write = [&] {
    const std::string k = key(pick(10));
    switch (pick(3)) {
      case 0: s->SetInt(k, pick(3) ? pick(100) : INT_MIN); break;
      case 1: s->SetString(k, pick(4) ? std::string(static_cast<size_t>(pick(5)), 'a' + pick(26)) : "x\0y"); break;
      default: s->DeleteKey(k);
    }
  };
  for (int op = 0; op < 1500; ++op) {
    const std::string when = "after op " + std::to_string(op);
    // Out of 20, 0 clears the store, 1 to 5 run a batch, and 6 to 19 make a single write.
    const int kind = pick(20);
    if (kind == 0) {
      s->DeleteAll();
    } else if (kind < 6) {
      // A batch; some throw (all undone), some hold an inner batch that throws (only it undone).
      const bool throwOuter = pick(3) == 0, throwInner = pick(2) == 0;
      try {
        s->Batch([&] {
          // Counts down to and including zero, so it makes one to four writes.
          for (int n = pick(4); n >= 0; --n) write();
          try {
            s->Batch([&] {
              write();
              write();
              if (throwInner) throw std::runtime_error("inner");
            });
          } catch (const std::runtime_error&) {
          }
          write();
          if (throwOuter) throw std::runtime_error("outer");
        });
      } catch (const std::runtime_error&) {
      }
    } else {
      write();
    }
    agree(*s, when);
    // A failed ASSERT inside the lambda returns from the lambda alone, so the loop has to stop
    // itself.
    if (HasFatalFailure()) break;
  }
  sqlite3_finalize(read);
  s.reset();
  s = Store::Open(path);
  ASSERT_EQ(sqlite3_prepare_v2(file, "SELECT typeof(value), value FROM kv WHERE key=?1", -1, &read, nullptr),
            SQLITE_OK);
  // The new store has none of the old one's remembered values, so this compares what it loads from
  // the file.
  agree(*s, "reopened");
  sqlite3_finalize(read);
  sqlite3_close(file);
}

// A file layer over SQLite's own that counts the syncs made on the test's thread.
struct SyncCounter {
  // SQLite calls plain function pointers, which cannot carry an object, so the state is static and
  // one counter can be in use at a time.
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods io{};
  static inline std::thread::id counted;
  static inline std::atomic<int> syncs{0};
  struct File {
    sqlite3_file base;
    // SQLite allocates szOsFile bytes for each open file. This wrapper takes the front of that
    // block, and the real layer's own file object starts right behind it.
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static sqlite3_file* In(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner(); }

  SyncCounter() {
    real = sqlite3_vfs_find(nullptr);
    // Copying keeps the methods that are not replaced, so apart from the name and the file size
    // only the opening of files changes.
    vfs = *real;
    vfs.zName = "sync-counter";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
      File* file = reinterpret_cast<File*>(f);
      const int rc = real->xOpen(real, name, file->inner(), flags, out);
      // SQLite calls xClose whenever pMethods is set, even if the open failed, so this has to be
      // null exactly when the real layer left it null.
      file->base.pMethods = file->inner()->pMethods ? &io : nullptr;
      if (file->inner()->pMethods) {
        // The copy keeps the version number, which tells SQLite whether it may call the
        // shared-memory and fetch methods. The pointers must still be replaced, because the real
        // functions expect their own file object and not the wrapper.
        io = *file->inner()->pMethods;
        io.xClose = [](sqlite3_file* g) { return In(g)->pMethods->xClose(In(g)); };
        io.xRead = [](sqlite3_file* g, void* b, int n, sqlite3_int64 o) {
          return In(g)->pMethods->xRead(In(g), b, n, o);
        };
        io.xWrite = [](sqlite3_file* g, const void* b, int n, sqlite3_int64 o) {
          return In(g)->pMethods->xWrite(In(g), b, n, o);
        };
        io.xTruncate = [](sqlite3_file* g, sqlite3_int64 n) { return In(g)->pMethods->xTruncate(In(g), n); };
        io.xSync = [](sqlite3_file* g, int how) {
          // Syncs made on a checkpoint thread still happen but are not counted; the count covers
          // the thread that built the counter.
          if (std::this_thread::get_id() == counted) ++syncs;
          return In(g)->pMethods->xSync(In(g), how);
        };
        io.xFileSize = [](sqlite3_file* g, sqlite3_int64* n) { return In(g)->pMethods->xFileSize(In(g), n); };
        io.xLock = [](sqlite3_file* g, int l) { return In(g)->pMethods->xLock(In(g), l); };
        io.xUnlock = [](sqlite3_file* g, int l) { return In(g)->pMethods->xUnlock(In(g), l); };
        io.xCheckReservedLock = [](sqlite3_file* g, int* r) { return In(g)->pMethods->xCheckReservedLock(In(g), r); };
        io.xFileControl = [](sqlite3_file* g, int op, void* a) { return In(g)->pMethods->xFileControl(In(g), op, a); };
        io.xSectorSize = [](sqlite3_file* g) { return In(g)->pMethods->xSectorSize(In(g)); };
        io.xDeviceCharacteristics = [](sqlite3_file* g) { return In(g)->pMethods->xDeviceCharacteristics(In(g)); };
        io.xShmMap = [](sqlite3_file* g, int i, int n, int w, void volatile** p) {
          return In(g)->pMethods->xShmMap(In(g), i, n, w, p);
        };
        io.xShmLock = [](sqlite3_file* g, int o, int n, int fl) { return In(g)->pMethods->xShmLock(In(g), o, n, fl); };
        io.xShmBarrier = [](sqlite3_file* g) { In(g)->pMethods->xShmBarrier(In(g)); };
        io.xShmUnmap = [](sqlite3_file* g, int d) { return In(g)->pMethods->xShmUnmap(In(g), d); };
        io.xFetch = [](sqlite3_file* g, sqlite3_int64 o, int n, void** p) {
          return In(g)->pMethods->xFetch(In(g), o, n, p);
        };
        io.xUnfetch = [](sqlite3_file* g, sqlite3_int64 o, void* p) { return In(g)->pMethods->xUnfetch(In(g), o, p); };
      }
      return rc;
    };
    // The 1 makes this the default layer, so files opened afterwards without naming a layer go
    // through it. The counter must exist before the store does.
    sqlite3_vfs_register(&vfs, 1);
    counted = std::this_thread::get_id();
  }
  // With this layer gone, SQLite's earlier default is the default again for the tests that follow.
  ~SyncCounter() { sqlite3_vfs_unregister(&vfs); }
};

// A write does not wait for the disk. The checkpoints sync, on their own thread, and so does
// the start of the WAL over after one (the sync of its new header, without which a power loss
// may corrupt the file), made there by a write that changes nothing.
TEST_F(StoreFile, WritesAfterABackgroundCheckpointDoNotWaitForTheDisk) {
  SyncCounter counter;  // every file the store and its checkpointer open goes through it
  auto s = Store::Open(path);
  for (int i = 0; i < 50; ++i) s->SetInt("k" + std::to_string(i), i);
  for (int round = 0; round < 3; ++round) {
    s->RequestCheckpoint();
    s->WaitForCheckpoints();
    // Set to zero after the wait, so the count covers just this round's 50 single writes and its
    // one batch.
    SyncCounter::syncs = 0;
    for (int i = 0; i < 50; ++i) s->SetInt("k" + std::to_string(i), i + round);
    s->Batch([&] { s->SetString("batch", std::to_string(round)); });
    EXPECT_EQ(SyncCounter::syncs.load(), 0) << "round " << round;
    // A round makes 51 commits, so pages left over from earlier rounds would soon take the count
    // past 60.
    EXPECT_LT(s->walPages(), 60) << "the WAL started over, round " << round;
  }
  SyncCounter::syncs = 0;
  s->Checkpoint();
  EXPECT_GT(SyncCounter::syncs.load(), 0) << "a checkpoint on the caller's thread syncs, as it must";
  s.reset();
  auto again = Store::Open(path);
  // The last round is number 2, hence i + 2 here and "2" for the batch.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(again->GetInt("k" + std::to_string(i)), i + 2) << i;
  EXPECT_EQ(again->GetString("batch"), "2");
}

// The checkpointer takes the write lock to start the WAL over and holds it through a sync,
// which a slow card can stretch far. A game write meanwhile waits; it must not fail and drop
// what it was saving.
TEST_F(StoreFile, AWriteWaitsOutAnotherConnectionsSlowWrite) {
  auto s = Store::Open(path);
  ASSERT_TRUE(s->SetInt("coin", 1));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, without a write of its own. SQLite allows one writer
  // at a time, so the store's next write has to wait about 400 ms for the COMMIT.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread slow([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  EXPECT_TRUE(s->SetInt("coin", 2));
  EXPECT_TRUE(s->Batch([&] { s->SetString("name", "pilot"); }));
  // The thread uses this connection for its COMMIT, so it must have ended before the connection is
  // closed.
  slow.join();
  sqlite3_close(other);
  s.reset();
  auto again = Store::Open(path);
  EXPECT_EQ(again->GetInt("coin"), 2);
  EXPECT_EQ(again->GetString("name"), "pilot");
}

// A store made by the real code and then damaged, or files that never were one.
struct Damage {
  const char* name;
  std::function<void(const std::string& path)> make;
};

// The store is closed on return, which folds the WAL in. The damage done next therefore hits the
// only copy of the rows, with no WAL left to restore them from.
void MakeBigStore(const std::string& path) {
  auto s = Store::Open(path);
  for (int i = 0; i < 3000; ++i) s->SetString("key" + std::to_string(i), std::string(40, 'a' + i % 26));
}

const Damage kDamages[] = {
    {"random bytes with a wal",
     [](const std::string& p) {
       std::mt19937 rng(5);
       std::string bytes(8192, 0);
       for (auto& c : bytes) c = static_cast<char>(rng());
       WriteAll(p, bytes);
       WriteAll(p + "-wal", bytes.substr(0, 1000));
     }},
    {"plain text", [](const std::string& p) { WriteAll(p, "coin=5\nowned=Laser\n"); }},
    {"truncated store",
     [](const std::string& p) {
       MakeBigStore(p);
       // Keeps the first two fifths, so the file still begins as a valid database but ends before
       // the pages that its header counts.
       fs::resize_file(p, fs::file_size(p) * 2 / 5);
     }},
    {"garbled pages",
     [](const std::string& p) {
       MakeBigStore(p);
       std::string bytes = ReadAll(p);
       // Overwrites bytes 12288 to 32767, the fourth to eighth pages at 4096 bytes each. The first
       // page stays whole, so the file still looks like a database and the damage shows only when
       // the table is read.
       for (size_t i = 4096 * 3; i < 4096 * 8 && i < bytes.size(); ++i) bytes[i] = '\xAB';
       WriteAll(p, bytes);
     }},
    {"another program's tables",
     [](const std::string& p) {
       sqlite3* db = nullptr;
       sqlite3_open(p.c_str(), &db);
       // The table has the name the store uses but other columns, so finding a table called kv is
       // not enough to accept the file.
       sqlite3_exec(db, "CREATE TABLE kv(a INTEGER, b INTEGER); INSERT INTO kv VALUES(1, 2);", nullptr, nullptr,
                    nullptr);
       sqlite3_close(db);
     }},
    {"another program's tables and no kv",
     [](const std::string& p) {
       sqlite3* db = nullptr;
       sqlite3_open(p.c_str(), &db);
       sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 2);", nullptr,
                    nullptr, nullptr);
       sqlite3_close(db);
     }},
};

TEST_F(StoreFile, DamagedFilesAreMovedAsideAndPlayGoesOnFresh) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    // Removes what the previous case left, so that the aside files found below belong to this
    // case.
    for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    logs.Clear();
    d.make(path);
    const std::string original = ReadAll(path);
    const bool hadWal = fs::exists(path + "-wal");
    // Some cases build their file through the store itself; whatever that logged must not count
    // for the open under test.
    logs.Clear();

    auto s = Store::Open(path);
    EXPECT_TRUE(s->IsPersistent());
    EXPECT_TRUE(logs.Contains("moved aside as")) << (logs.Lines().empty() ? "" : logs.Lines()[0]);
    // The plain text case contains "coin=5", and the fresh store must not take anything from it.
    EXPECT_EQ(s->GetInt("coin", -1), -1);
    EXPECT_TRUE(s->SetInt("coin", 3));
    s.reset();
    EXPECT_EQ(Store::Open(path)->GetInt("coin", -1), 3) << "the fresh file works after a reopen";

    auto aside = Aside();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadAll(aside[0]), original) << "kept as it was, for a person to look at";
    EXPECT_NE(aside[0].filename().string().find("profile.db.corrupt-"), std::string::npos);
    if (hadWal) {
      EXPECT_TRUE(fs::exists(aside[0].string() + "-wal"));
    }
  }
}

// A file that is fine but cannot be had right now must not be thrown away.
TEST_F(StoreFile, LockedOrUnusablePathsAreLeftAloneAndPlayGoesOnInMemory) {
  {
    auto s = Store::Open(path);
    s->SetInt("coin", 77);
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // The exclusive locking mode shuts out other connections, even readers, while this one holds the
  // file. The UPDATE sets each value to itself, so it makes a real write without changing the
  // data.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE kv SET value=value;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  {
    auto s = Store::Open(path);
    EXPECT_FALSE(s->IsPersistent());
    EXPECT_TRUE(logs.Contains("will not be saved"));
    EXPECT_FALSE(logs.Contains("moved aside"));
    EXPECT_TRUE(s->SetInt("coin", 1)) << "the in-memory stand-in still works";
    EXPECT_EQ(s->GetInt("coin"), 1);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  // In exclusive locking mode the end of a transaction does not release the lock, so the
  // connection has to be closed before the file can be opened again.
  sqlite3_close(other);
  EXPECT_TRUE(Aside().empty());
  // The 1 written meanwhile went to memory and is gone with that store; the file must still hold
  // the 77 from before the lock.
  EXPECT_EQ(Store::Open(path)->GetInt("coin"), 77);

  // A folder where the file should be.
  const std::string folder = (dir / "a-folder").string();
  fs::create_directory(folder);
  auto s = Store::Open(folder);
  EXPECT_FALSE(s->IsPersistent());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(Aside().empty());
}

TEST_F(StoreFile, OpenMakesMissingFolders) {
  const std::string nested = (dir / "a" / "b" / "profile.db").string();
  auto s = Store::Open(nested);
  EXPECT_TRUE(s->IsPersistent());
  EXPECT_TRUE(s->SetInt("coin", 1));
  EXPECT_TRUE(fs::exists(nested));
}

TEST(Store, CurrentIsClearedWhenItsStoreGoes) {
  auto a = Store::OpenInMemory();
  auto b = Store::OpenInMemory();
  Store::SetCurrent(a.get());
  // The store that is not current goes first: a destructor that cleared the pointer without
  // comparing it would fail here.
  b.reset();
  EXPECT_EQ(Store::Current(), a.get()) << "another store going leaves the current one";
  a.reset();
  EXPECT_EQ(Store::Current(), nullptr);
}

}  // namespace
}  // namespace engine
