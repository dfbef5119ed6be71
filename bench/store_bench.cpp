// The profile store against bare prepared SQLite statements on the same kind of file: same
// pragmas (WAL, synchronous=NORMAL, no automatic checkpoint), same table, and the same
// checkpoint every 4096 commits that bounds the store's WAL. Read the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store.h"

using namespace engine;

namespace {
namespace fs = std::filesystem;

// After the first 64 writes every key exists, so further writes update rows and the table stops
// growing.
constexpr int kKeys = 64;
constexpr int kCheckpointEvery = 4096;

std::vector<std::string> Keys() {
  std::vector<std::string> k;
  for (int i = 0; i < kKeys; ++i) k.push_back("weapon_level_" + std::to_string(i));
  return k;
}

// A private directory for one benchmark, cleared on entry so that nothing left by an interrupted
// run is reused. Declare it before the database that lives in it: destruction runs in reverse, so
// the database closes before its directory is removed.
struct TempFile {
  fs::path dir;
  std::string path;
  explicit TempFile(const char* name) {
    dir = fs::temp_directory_path() / (std::string("patroller-store-bench-") + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "profile.db").string();
  }
  ~TempFile() { fs::remove_all(dir); }
};

// The baseline: what the store does, written directly.
struct Bare {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* select = nullptr;
  int commits = 0;
  // The table has to exist before the statements are prepared, since preparing checks them against
  // the schema. Turning off automatic checkpoints leaves their timing to Set and to the
  // transaction benchmark.
  explicit Bare(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(db,
                       "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    // The value column has no declared type and keeps whatever was bound. The typeof test makes a
    // text value give no row, which Get turns into 0.
    sqlite3_prepare_v3(db, "SELECT value FROM kv WHERE key=?1 AND typeof(value)='integer'", -1,
                       SQLITE_PREPARE_PERSISTENT, &select, nullptr);
  }
  // Statements are finalized before the close so that the connection is really released. The
  // checkpoint moves the WAL's content into the database file and cuts the WAL to zero length.
  ~Bare() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(select);
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close_v2(db);
  }
  // Outside an explicit transaction each step commits on its own, so commits counts transactions.
  // SQLITE_STATIC makes SQLite read the key in place without copying it; that holds because key
  // outlives the step and the next call binds anew.
  void Set(const std::string& key, int v) {
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upsert, 2, v);
    sqlite3_step(upsert);
    // A statement must be reset before it can be bound again.
    sqlite3_reset(upsert);
    if (++commits % kCheckpointEvery == 0)
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }
  int Get(const std::string& key) {
    sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int v = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int(select, 0) : 0;
    // The column is read before the reset, which ends the row's validity. The reset also ends the
    // read, which could otherwise hold back a checkpoint.
    sqlite3_reset(select);
    return v;
  }
};

void BM_Store_SetInt(benchmark::State& state) {
  log::SetConsole(false);
  TempFile f("ours-set");
  auto keys = Keys();
  {
    auto s = Store::Open(f.path);
    // The limit is in pages while the bare side counts commits; the two match as far as one commit
    // adds one page to the WAL.
    s->walLimitPages = kCheckpointEvery;
    int i = 0;
    for (auto _ : state) {
      // Cycles through the keys with a new value each time: at i = 130 it writes 130 to key 2.
      s->SetInt(keys[i % kKeys], i);
      ++i;
    }
  }
}
BENCHMARK(BM_Store_SetInt);

void BM_Bare_Upsert(benchmark::State& state) {
  TempFile f("bare-set");
  auto keys = Keys();
  {
    Bare b(f.path);
    int i = 0;
    for (auto _ : state) {
      b.Set(keys[i % kKeys], i);
      ++i;
    }
  }
}
BENCHMARK(BM_Bare_Upsert);

void BM_Store_GetInt(benchmark::State& state) {
  log::SetConsole(false);
  TempFile f("ours-get");
  auto keys = Keys();
  auto s = Store::Open(f.path);
  // Filled before the loop, so every timed read finds its row and the default of -1 is not what
  // gets measured.
  for (int i = 0; i < kKeys; ++i) s->SetInt(keys[i], i);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s->GetInt(keys[i++ % kKeys], -1));
}
BENCHMARK(BM_Store_GetInt);

void BM_Bare_Select(benchmark::State& state) {
  TempFile f("bare-get");
  auto keys = Keys();
  Bare b(f.path);
  for (int i = 0; i < kKeys; ++i) b.Set(keys[i], i);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.Get(keys[i++ % kKeys]));
}
BENCHMARK(BM_Bare_Select);

// A purchase: coins and ownership in one transaction.
void BM_Store_Batch2(benchmark::State& state) {
  log::SetConsole(false);
  TempFile f("ours-batch");
  auto s = Store::Open(f.path);
  s->walLimitPages = kCheckpointEvery;
  int i = 0;
  for (auto _ : state) {
    // Both writes run inside one Batch call, the counterpart of the BEGIN and COMMIT pair in the
    // bare version.
    s->Batch([&] {
      s->SetInt("coin", i);
      s->SetString("owned", "Laser,Railgun");
    });
    ++i;
  }
}
BENCHMARK(BM_Store_Batch2);

void BM_Bare_Transaction2(benchmark::State& state) {
  TempFile f("bare-batch");
  Bare b(f.path);
  int i = 0;
  for (auto _ : state) {
    // IMMEDIATE takes the write lock at the start rather than at the first upsert. Both upserts
    // then share a single commit.
    sqlite3_exec(b.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(b.upsert, 1, "coin", 4, SQLITE_STATIC);
    sqlite3_bind_int64(b.upsert, 2, i);
    sqlite3_step(b.upsert);
    sqlite3_reset(b.upsert);
    sqlite3_bind_text(b.upsert, 1, "owned", 5, SQLITE_STATIC);
    // Lengths are in bytes without the terminator, 13 for this literal, and must be changed along
    // with the text.
    sqlite3_bind_text(b.upsert, 2, "Laser,Railgun", 13, SQLITE_STATIC);
    sqlite3_step(b.upsert);
    sqlite3_reset(b.upsert);
    sqlite3_exec(b.db, "COMMIT", nullptr, nullptr, nullptr);
    // This loop steps the statement without going through Set, so it does its own counting: one
    // per transaction, not one per upsert.
    if (++i % kCheckpointEvery == 0)
      sqlite3_wal_checkpoint_v2(b.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }
}
BENCHMARK(BM_Bare_Transaction2);

}  // namespace
