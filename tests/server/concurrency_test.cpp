// 100 players x 100 money operations at once, with the operator paying and
// rejecting withdrawals while the load runs.
#include "load_support.h"

using namespace servertest;

TEST(Concurrency, HundredPlayersHundredOperationsEach) {
  TestServer s([](server::Settings& st) { st.threads = 24; });
  auto players = LoginPlayers(s.Url(), 100);
  Acks acks;
  std::atomic<bool> loadDone{false};
  std::mutex decidedMutex;
  std::map<std::string, int> paidSuccesses, rejectSuccesses;

  // Two operators work the same queue, so every order is decided twice at
  // once; exactly one decision may win.
  std::vector<std::thread> operators;
  for (int op = 0; op < 2; ++op) {
    operators.emplace_back([&] {
      server::WithdrawalAdmin admin(*s.db);
      for (int round = 0; round < 100000; ++round) {
        bool last = loadDone.load();
        for (const auto& w : admin.ListPending()) {
          bool pay = (w.orderId[0] % 2) == 0;
          auto err = pay ? admin.MarkPaid(w.orderId) : admin.Reject(w.orderId);
          if (!err) {
            std::lock_guard<std::mutex> lock(decidedMutex);
            ++(pay ? paidSuccesses : rejectSuccesses)[w.orderId];
          }
        }
        if (last) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  RunMoneyLoad(s.Url(), players, 100 * 100, 16, acks);
  loadDone = true;
  for (auto& t : operators) t.join();

  EXPECT_EQ(acks.failed.load(), 0) << acks.FailureSummary();
  EXPECT_EQ(acks.answered.load(), 100 * 100);
  ExpectLedgerConsistent(*s.db);
  ExpectAcknowledgedDurable(*s.db, acks, /*exact=*/true);
  EXPECT_GT(acks.withdrawals.size(), 50u) << "the load should have produced withdrawals";
  for (const auto& [order, n] : paidSuccesses) EXPECT_EQ(n, 1) << "paid twice: " << order;
  for (const auto& [order, n] : rejectSuccesses) EXPECT_EQ(n, 1) << "refunded twice: " << order;
  for (const auto& [order, n] : paidSuccesses) EXPECT_EQ(rejectSuccesses.count(order), 0u) << order;
  EXPECT_EQ(static_cast<std::int64_t>(paidSuccesses.size()),
            Count(*s.db, "SELECT COUNT(*) FROM withdrawals WHERE status = 'paid'"));
  EXPECT_EQ(static_cast<std::int64_t>(rejectSuccesses.size()),
            Count(*s.db, "SELECT COUNT(*) FROM withdrawals WHERE status = 'rejected'"));
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM withdrawals WHERE status = 'pending'"), 0);
}
