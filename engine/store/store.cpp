#include "engine/store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kMemory = ":memory:";
// How long a write waits for the checkpointer's lock: a slow card can take seconds to sync.
constexpr int kWriteWaitMs = 10000;

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool IsCorruptCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Moves the file and its companions aside; returns the new name of the main file.
std::string MoveAside(const std::string& path) {
  std::string base = path + ".corrupt-" + UtcStamp();
  std::string aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) return {};
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code ignored;
    if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
  }
  return aside;
}

}  // namespace

// One thread with its own connection, started on the first request. A passive checkpoint
// copies what it can without taking the write lock, so our writes never wait for it.
class Store::Checkpointer {
 public:
  explicit Checkpointer(std::string path) : path_(std::move(path)) {}
  ~Checkpointer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  void Request() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
  }

 private:
  void Run() {
    sqlite3* db = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || pending_; });
      if (stop_) break;
      pending_ = false;
      busy_ = true;
      lock.unlock();
      // A new connection knows the file is in WAL mode only once it has read it.
      if (!db &&
          (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
           sqlite3_exec(db, "PRAGMA journal_mode", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        log::Warn("store: cannot open {} to checkpoint it: {}", path_, db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close_v2(db);
        db = nullptr;
      } else if (int frames = 0, copied = 0,
                 rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
                 (rc != SQLITE_OK && rc != SQLITE_BUSY) || frames < 0) {
        log::Warn("store: checkpoint of {} failed: {}", path_, rc != SQLITE_OK ? sqlite3_errmsg(db) : "not a WAL");
      } else if (rc == SQLITE_OK && frames > 0 && copied == frames) {
        StartWalOver(db);
      }
      lock.lock();
      busy_ = false;
      if (!pending_) idle_.notify_all();
    }
    lock.unlock();
    sqlite3_close_v2(db);
    std::lock_guard<std::mutex> relock(mutex_);
    busy_ = pending_ = false;
    idle_.notify_all();
  }
  // The first write after a checkpoint starts the WAL over and syncs its new header. A write that
  // changes nothing (the header's user version, to the value it has) makes that sync here instead
  // of in the game's next write, which would wait for the disk inside a frame. Skipped when the
  // game is writing: then its write starts the WAL over, as it would without this.
  static void StartWalOver(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    const bool wrote = version >= 0 && sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(version)).c_str(),
                                                    nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!wrote || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::thread thread_;
  bool pending_ = false, busy_ = false, stop_ = false;
};

std::unique_ptr<Store> Store::Open(const std::string& path) {
  std::unique_ptr<Store> s(new Store);
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  std::string error;
  OpenResult r = s->OpenAt(path, error);
  if (r == OpenResult::Ok) return s;
  s->Close();
  if (r == OpenResult::Corrupt && fs::is_regular_file(path, ec)) {
    std::string aside = MoveAside(path);
    if (!aside.empty()) {
      log::Warn("store: {} is damaged ({}); moved aside as {}, starting a fresh profile", path, error, aside);
      r = s->OpenAt(path, error);
      if (r == OpenResult::Ok) return s;
      s->Close();
    }
  }
  log::Error("store: cannot open {} ({}); the profile is kept in memory and will not be saved", path, error);
  s->OpenAt(kMemory, error);
  return s;
}

std::unique_ptr<Store> Store::OpenInMemory() {
  std::unique_ptr<Store> s(new Store);
  std::string error;
  if (s->OpenAt(kMemory, error) != OpenResult::Ok) log::Error("store: in-memory store failed: {}", error);
  return s;
}

Store::~Store() {
  Close();
  if (current_ == this) current_ = nullptr;
}

// Looks at an existing file without changing it: a read-write open would switch its
// journal mode, and closing would fold in or delete a -wal lying beside it, so what is
// moved aside would no longer be what was found.
Store::OpenResult Store::Check(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return Store::OpenResult::Ok;
  if (!fs::is_regular_file(path, ec)) {
    error = "not a file";
    return Store::OpenResult::Failed;
  }
  if (fs::file_size(path, ec) == 0) return Store::OpenResult::Ok;  // SQLite's own empty database
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      error = "cannot read the file";
      return Store::OpenResult::Failed;
    }
    char header[16] = {};
    size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (n != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) {
      error = "not a database";
      return Store::OpenResult::Corrupt;
    }
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  auto done = [&](int code, const std::string& why) {
    error = why.empty() ? (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)) : why;
    sqlite3_close_v2(db);
    if (!why.empty()) return Store::OpenResult::Corrupt;
    return IsCorruptCode(code) ? Store::OpenResult::Corrupt : Store::OpenResult::Failed;
  };
  if (rc != SQLITE_OK) return done(rc, {});
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 100);

  sqlite3_stmt* st = nullptr;
  // The full check: the quick one passes keys out of order and NULL values, and on such a
  // b-tree a write can be found under the old value or not at all. A profile is small.
  rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  std::string verdict;
  if (rc == SQLITE_ROW) verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one log line
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return done(rc, {});
  if (verdict != "ok") return done(rc, "integrity check: " + verdict);

  // A kv table with other columns is another program's database.
  st = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type='table' AND name='kv'", -1, &st, nullptr);
  bool hasKv = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  if (rc != SQLITE_OK) return done(rc, {});
  if (!hasKv) {
    // Tables but no kv: another program's database, which adding ours to would change.
    st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema LIMIT 1", -1, &st, nullptr);
    bool hasOther = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) return done(rc, {});
    if (hasOther) return done(rc, "foreign tables and no kv table");
  } else {
    st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM kv LIMIT 0", -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) return done(rc, std::string("foreign tables: ") + sqlite3_errmsg(db));
  }
  sqlite3_close_v2(db);
  return Store::OpenResult::Ok;
}

Store::OpenResult Store::OpenAt(const std::string& path, std::string& error) {
  path_ = path;
  persistent_ = path != kMemory;
  batchDepth_ = 0;
  batchFailed_ = false;
  walPages_ = 0;
  if (persistent_) {
    OpenResult checked = Check(path, error);
    if (checked != OpenResult::Ok) return checked;
  }
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](int code) {
    error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    return IsCorruptCode(code) ? OpenResult::Corrupt : OpenResult::Failed;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 100);

  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail(rc);
  // synchronous is per connection: on every open. NORMAL: a commit syncs nothing, and the
  // WAL's header is synced when a write starts the WAL over (once after each checkpoint, by the
  // checkpointer's own write when it can). OFF would skip that sync but may corrupt the file on
  // power loss.
  if (!Exec("PRAGMA synchronous=NORMAL", &error) || !Exec("PRAGMA wal_autocheckpoint=0", &error))
    return fail(sqlite3_errcode(db_));

  if (!Exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID", &error))
    return fail(sqlite3_errcode(db_));
  struct {
    sqlite3_stmt** out;
    const char* sql;
  } statements[] = {
      {&get_, "SELECT value FROM kv WHERE key=?1"},
      {&set_, "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value"},
      {&del_, "DELETE FROM kv WHERE key=?1"},
      {&delAll_, "DELETE FROM kv"},
      {&keys_, "SELECT key FROM kv ORDER BY key"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (auto& s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.out, nullptr);
    if (rc != SQLITE_OK) {
      // A file whose kv table has other columns is someone else's database.
      error = sqlite3_errmsg(db_);
      return OpenResult::Corrupt;
    }
  }
  // Replaces the automatic checkpoint (already off): we only count pages.
  sqlite3_wal_hook(db_, &Store::OnWalCommit, this);
  ForgetAll();
  st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &st, nullptr) == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      auto* key = reinterpret_cast<const char*>(sqlite3_column_blob(st, 0));
      Remember({key ? key : "", static_cast<size_t>(sqlite3_column_bytes(st, 0))}, Read(st, 1));
    }
    cacheComplete_ = rc == SQLITE_DONE;
  }
  sqlite3_finalize(st);
  if (!cacheComplete_) ForgetAll();  // read key by key instead
  // Open gives up on a locked file soon (play goes on in memory). Once it is ours, the only
  // other writer is the checkpointer, which holds the lock through a sync of the disk: a
  // write waits that out rather than fail and lose what it was saving.
  sqlite3_busy_timeout(db_, kWriteWaitMs);
  return OpenResult::Ok;
}

void Store::Close() {
  ForgetAll();
  checkpointer_.reset();  // lets a checkpoint under way finish, before ours folds in the rest
  for (sqlite3_stmt** st : {&get_, &set_, &del_, &delAll_, &keys_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (!db_) return;
  if (persistent_ && batchDepth_ == 0) Checkpoint();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

int Store::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
  static_cast<Store*>(self)->walPages_ = pages;
  return SQLITE_OK;
}

bool Store::Exec(const char* sql, std::string* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    std::string text = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    if (error) *error = text;
    else log::Error("store: '{}' failed: {}", sql, text);
    return false;
  }
  return true;
}

bool Store::Run(sqlite3_stmt* st, const char* sql) {
  if (!st) return Exec(sql);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc == SQLITE_DONE) return true;
  log::Error("store: '{}' failed: {}", sql, sqlite3_errmsg(db_));
  return false;
}

namespace {
void BindKey(sqlite3_stmt* st, std::string_view key) {
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}
}  // namespace

Store::Cached Store::Read(sqlite3_stmt* st, int column) {
  Cached c;
  switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
      c.kind = Cached::Int;
      c.number = sqlite3_column_int64(st, column);
      break;
    case SQLITE_TEXT: {
      c.kind = Cached::Text;
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
      c.text.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, column)));
      break;
    }
    default: c.kind = Cached::Other;  // a value of another type: there, but neither an int nor a text
  }
  return c;
}

void Store::Remember(std::string_view key, Cached value) {
  if (auto it = cache_.find(key); it != cache_.end()) it->second = std::move(value);
  else cache_.emplace(std::string(key), std::move(value));
}

void Store::ForgetAll() {
  cache_.clear();
  cacheComplete_ = false;
}

const Store::Cached& Store::Lookup(std::string_view key) const {
  static const Cached kAbsent;
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  if (cacheComplete_ || !get_) return kAbsent;
  BindKey(get_, key);
  const int rc = sqlite3_step(get_);
  Cached c = rc == SQLITE_ROW ? Read(get_, 0) : Cached{};
  sqlite3_reset(get_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return kAbsent;  // not known: asked again next time
  return cache_.emplace(std::string(key), std::move(c)).first->second;
}

int Store::GetInt(std::string_view key, int defaultValue) const {
  const Cached& c = Lookup(key);
  if (c.kind != Cached::Int) return defaultValue;
  return static_cast<int>(std::clamp<int64_t>(c.number, INT_MIN, INT_MAX));
}

std::string Store::GetString(std::string_view key, std::string_view defaultValue) const {
  const Cached& c = Lookup(key);
  return c.kind == Cached::Text ? c.text : std::string(defaultValue);
}

bool Store::HasKey(std::string_view key) const { return Lookup(key).kind != Cached::Absent; }

bool Store::SetInt(std::string_view key, int value) {
  if (!set_) return false;
  BindKey(set_, key);
  sqlite3_bind_int64(set_, 2, value);
  if (!StepWrite(set_, "SetInt", key)) return false;
  Remember(key, {Cached::Int, value, {}});
  return true;
}

bool Store::SetString(std::string_view key, std::string_view value) {
  if (!set_) return false;
  BindKey(set_, key);
  sqlite3_bind_text(set_, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  if (!StepWrite(set_, "SetString", key)) return false;
  Remember(key, {Cached::Text, 0, std::string(value)});
  return true;
}

bool Store::DeleteKey(std::string_view key) {
  if (!del_) return false;
  BindKey(del_, key);
  if (!StepWrite(del_, "DeleteKey", key)) return false;
  Remember(key, {});
  return true;
}

std::vector<std::string> Store::Keys() const {
  std::vector<std::string> out;
  if (!keys_) return out;
  while (sqlite3_step(keys_) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(keys_, 0)));
  sqlite3_reset(keys_);
  return out;
}

bool Store::DeleteAll() {
  if (!delAll_) return false;
  if (!StepWrite(delAll_, "DeleteAll", {})) return false;
  cache_.clear();
  cacheComplete_ = true;
  return true;
}

bool Store::StepWrite(sqlite3_stmt* st, std::string_view what, std::string_view key) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);  // bound text is the caller's; drop it before it goes away
  if (rc != SQLITE_DONE) {
    log::Error("store: {} '{}' failed: {}", what, key, sqlite3_errmsg(db_));
    if (batchDepth_ > 0) batchFailed_ = true;
    return false;
  }
  AfterWrite();
  return true;
}

void Store::AfterWrite() {
  if (batchDepth_ == 0 && persistent_ && walPages_ >= walLimitPages) Checkpoint();
}

bool Store::Batch(const std::function<void()>& writes) {
  if (!db_) return false;
  const bool outer = batchDepth_ == 0;
  const std::string savepoint = "batch" + std::to_string(batchDepth_);
  if (outer) {
    batchFailed_ = false;
    if (!Run(begin_, "BEGIN IMMEDIATE")) return false;
  } else if (!Exec(("SAVEPOINT " + savepoint).c_str())) {
    batchFailed_ = true;
    return false;
  }
  ++batchDepth_;
  try {
    writes();
  } catch (...) {
    --batchDepth_;
    ForgetAll();  // what the undone writes left in it is read again
    if (outer) {
      Run(rollback_, "ROLLBACK");
    } else {
      Exec(("ROLLBACK TO " + savepoint).c_str());
      Exec(("RELEASE " + savepoint).c_str());
    }
    throw;
  }
  --batchDepth_;
  if (!outer) return Exec(("RELEASE " + savepoint).c_str()) && !batchFailed_;
  if (batchFailed_ || !Run(commit_, "COMMIT")) {
    ForgetAll();
    if (batchFailed_) log::Error("store: a write in a batch failed; the batch is undone");
    Run(rollback_, "ROLLBACK");
    batchFailed_ = false;
    return false;
  }
  AfterWrite();
  return true;
}

void Store::RequestCheckpoint() {
  if (!db_ || !persistent_) return;
  if (!checkpointer_) checkpointer_ = std::make_unique<Checkpointer>(path_);
  checkpointer_->Request();
}

void Store::WaitForCheckpoints() {
  if (checkpointer_) checkpointer_->Wait();
}

bool Store::Checkpoint() {
  if (!db_ || batchDepth_ > 0) return false;
  if (!persistent_) return true;
  WaitForCheckpoints();  // one at a time: ours would find the file busy
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    log::Warn("store: checkpoint of {} failed: {}", path_, sqlite3_errmsg(db_));
    return false;
  }
  walPages_ = 0;
  return true;
}

}  // namespace engine
