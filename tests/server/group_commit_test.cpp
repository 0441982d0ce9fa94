// The writer's groups: work that arrives while a group is being made durable
// shares the next commit; each piece is told only once its group is
// durable; a refusal undoes its own work alone; reads write nothing.
#include <condition_variable>
#include <future>

#include "server_test_support.h"

using namespace servertest;

namespace {

void Schema(server::Database& db) {
  db.Transact([](server::DbTransaction& tx) { tx.Exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER NOT NULL)"); });
}

std::int64_t Rows(server::Database& db) {
  std::int64_t n = 0;
  EXPECT_TRUE(db.Read([&] { db.Transact([&](server::DbTransaction& tx) { n = tx.Query("SELECT COUNT(*) FROM t").at(0).Int(0); }); }));
  return n;
}

}  // namespace

TEST(GroupCommit, WorkQueuedMeanwhileSharesOneCommitAndIsToldAfterIt) {
  TempDir dir;
  auto db = server::OpenSqlite(dir / "g.db");
  Schema(*db);
  auto base = db->Stats();

  // The first piece holds the writer until the others are queued.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::promise<void> firstRunning;
  std::atomic<int> told{0};
  std::atomic<int> toldBeforeVisible{0};
  constexpr int kQueued = 50;
  auto insert = [&db](int k) {
    return [&db, k] { db->Transact([k](server::DbTransaction& tx) { tx.Exec("INSERT INTO t VALUES (?, ?)", {std::int64_t{k}, std::int64_t{1}}); }); };
  };
  std::mutex m;
  std::condition_variable cv;
  auto done = [&](int k) {
    return [&, k](std::exception_ptr e) {
      EXPECT_FALSE(e);
      // Another connection already sees the row: the group is committed.
      std::int64_t seen = -1;
      auto check = server::OpenSqlite(dir / "g.db");
      check->Read([&] { check->Transact([&](server::DbTransaction& tx) { seen = tx.Query("SELECT COUNT(*) FROM t WHERE k = ?", {std::int64_t{k}}).at(0).Int(0); }); });
      if (seen != 1) ++toldBeforeVisible;
      std::lock_guard<std::mutex> lock(m);
      ++told;
      cv.notify_all();
    };
  };
  db->Submit([&] { firstRunning.set_value(); gate.wait(); insert(0)(); }, done(0));
  firstRunning.get_future().wait();
  for (int k = 1; k <= kQueued; ++k) db->Submit(insert(k), done(k));
  release.set_value();
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return told == kQueued + 1; }));
  }
  auto after = db->Stats();
  EXPECT_EQ(after.groups - base.groups, 2u) << "the first piece alone, then everything queued meanwhile";
  EXPECT_EQ(after.jobs - base.jobs, static_cast<std::uint64_t>(kQueued + 1));
  EXPECT_EQ(toldBeforeVisible.load(), 0);
  EXPECT_EQ(Rows(*db), kQueued + 1);
}

TEST(GroupCommit, ARefusalUndoesOnlyItsOwnWork) {
  TempDir dir;
  auto db = server::OpenSqlite(dir / "g.db");
  Schema(*db);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::promise<void> firstRunning;
  std::vector<std::promise<std::exception_ptr>> results(4);
  auto tell = [&](int i) { return [&results, i](std::exception_ptr e) { results[i].set_value(e); }; };
  db->Submit([&] { firstRunning.set_value(); gate.wait(); }, tell(0));
  firstRunning.get_future().wait();
  // In one group: a write, a write that is refused half-way, a write.
  db->Submit([&] { db->Transact([](server::DbTransaction& tx) { tx.Exec("INSERT INTO t VALUES (1, 1)"); }); }, tell(1));
  db->Submit([&] {
    db->Transact([](server::DbTransaction& tx) {
      tx.Exec("INSERT INTO t VALUES (2, 2)");
      throw server::HttpError(403, "refused");
    });
  }, tell(2));
  db->Submit([&] { db->Transact([](server::DbTransaction& tx) { tx.Exec("INSERT INTO t VALUES (1, 3)"); }); }, tell(3));
  release.set_value();
  std::vector<std::exception_ptr> got;
  for (auto& r : results) got.push_back(r.get_future().get());
  EXPECT_FALSE(got[0]);
  EXPECT_FALSE(got[1]);
  EXPECT_THROW(std::rethrow_exception(got[2]), server::HttpError);
  EXPECT_THROW(std::rethrow_exception(got[3]), server::DbError) << "a duplicate key fails that piece alone";
  EXPECT_EQ(Rows(*db), 1);
  EXPECT_EQ(Count(*db, "SELECT v FROM t WHERE k = 1"), 1);
}

TEST(GroupCommit, ReadsTakeNoWriteAndStopAtTheFirstWrite) {
  TempDir dir;
  auto db = server::OpenSqlite(dir / "g.db");
  Schema(*db);
  db->Transact([](server::DbTransaction& tx) { tx.Exec("INSERT INTO t VALUES (1, 7)"); });
  auto base = db->Stats();
  std::int64_t v = 0;
  EXPECT_TRUE(db->Read([&] { db->Transact([&](server::DbTransaction& tx) { v = tx.Query("SELECT v FROM t").at(0).Int(0); }); }));
  EXPECT_EQ(v, 7);
  bool wrote = db->Read([&] {
    db->Transact([&](server::DbTransaction& tx) {
      tx.Query("SELECT v FROM t");
      tx.Exec("UPDATE t SET v = 8");
    });
  });
  EXPECT_FALSE(wrote);
  EXPECT_EQ(db->Stats().groups, base.groups) << "no commit for reads";
  EXPECT_EQ(Count(*db, "SELECT v FROM t"), 7);
}

// A kept snapshot: the reads of one turn of the event loop share it; a write
// committed meanwhile shows only in the snapshot of the next turn; a write
// tried inside leaves it usable; a failure ends it.
TEST(GroupCommit, KeptSnapshotIsSharedUntilItsTurnEnds) {
  TempDir dir;
  auto db = server::OpenSqlite(dir / "g.db");
  Schema(*db);
  db->Transact([](server::DbTransaction& tx) { tx.Exec("INSERT INTO t VALUES (1, 7)"); });
  auto value = [&] {
    std::int64_t v = -1;
    EXPECT_TRUE(db->ReadKept([&] { db->Transact([&](server::DbTransaction& tx) { v = tx.Query("SELECT v FROM t").at(0).Int(0); }); }));
    return v;
  };
  EXPECT_FALSE(db->HoldsKept());
  EXPECT_EQ(value(), 7);
  EXPECT_TRUE(db->HoldsKept());
  db->Transact([](server::DbTransaction& tx) { tx.Exec("UPDATE t SET v = 8"); });
  EXPECT_EQ(value(), 7) << "the same snapshot within the turn";
  EXPECT_FALSE(db->ReadKept([&] { db->Transact([](server::DbTransaction& tx) { tx.Exec("UPDATE t SET v = 9"); }); }));
  EXPECT_TRUE(db->HoldsKept()) << "a refused write leaves the snapshot usable";
  EXPECT_EQ(value(), 7);
  db->EndKept();
  EXPECT_FALSE(db->HoldsKept());
  EXPECT_EQ(value(), 8) << "the next turn sees what was committed";
  EXPECT_THROW(db->ReadKept([&] { db->Transact([](server::DbTransaction& tx) { tx.Query("SELECT nothing FROM nowhere"); }); }),
               server::DbError);
  EXPECT_FALSE(db->HoldsKept()) << "a failed read ends the snapshot";
  db->EndKept();  // nothing kept: nothing to do
  EXPECT_EQ(Count(*db, "SELECT v FROM t"), 8);
}
