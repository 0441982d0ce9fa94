// The game's own client (NetworkManager on the engine's libcurl transfers,
// the message queue and the one-message-per-frame dispatch) against the real
// server, over loopback HTTP and over TLS with a test certificate authority.
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "reward/game_utils.h"
#include "reward/install_secret.h"
#include "reward/network_manager.h"
#include "server_test_support.h"

using namespace servertest;

namespace {

class GameClientSession : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::PlayerPrefs::UseMemoryStore();
    host_ = engine::GameObject::Create("RewardCore")->AddComponent<engine::Component>();
    net().Init(host_);
    net().link = {};
    net().link.isConnected = [] { return CGBase::UserId() != 0; };
    net().link.gamePackage = [] { return "com.brickvolley.game"; };
    net().link.showTips = [this](const std::string& t) { tips_.push_back(t); };
    NetworkManager::errorHandlerAction = [this](const CGBase&) { ++failures_; };
    MessageHandlerTable::Instance().Clear();
  }
  void TearDown() override {
    NetworkManager::errorHandlerAction = nullptr;
    net().link = {};
    engine::Http::SetCaFile("");
    engine::Engine::Instance().Reset();
  }
  static NetworkManager& net() { return NetworkManager::Instance(); }
  void UseServer(const std::string& base) {
    net().link.serverBaseUrl = [base] { return base; };
  }

  // Sends like the game (SendMessage(5000), then AddMessageEvent) and runs
  // frames, dispatching once per frame, until the answer, a toast or a
  // failure arrives (at most ten seconds of real time).
  template <class Reply, class Request>
  std::optional<Reply> Exchange(std::shared_ptr<Request> request) {
    std::optional<Reply> got;
    size_t tipsBefore = tips_.size();
    int failuresBefore = failures_;
    request->SendMessage(5000).template AddMessageEvent<Reply>([&](const Reply& r) { got = r; });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && tips_.size() == tipsBefore && failures_ == failuresBefore &&
           std::chrono::steady_clock::now() < until) {
      engine::Engine::Instance().Step(1.0 / 60);
      MessageHandlerTable::Instance().DispatchOne(net());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  }

  std::optional<GCLogin> Login() {
    auto reply = Exchange<GCLogin>(std::make_shared<CGLogin>());
    if (reply) CGBase::UserId(reply->id);  // what the reward core does on its login reply
    return reply;
  }

  // The session of the game: login, look-ad, open, withdraw, record, gold
  // list, bubble, wheel.
  void PlaySession(server::Database& db) {
    auto login = Login();
    ASSERT_TRUE(login) << "login failed";
    EXPECT_GT(login->id, 0);
    EXPECT_EQ(login->cashLimit, 1);
    std::int64_t user = login->id;

    for (int i = 0; i < 20; ++i) {
      auto offer = Exchange<GCLookAd>(std::make_shared<CGLookAd>(-1));
      ASSERT_TRUE(offer && offer->hasRedPacket);
      auto packet = Exchange<GCCash>(std::make_shared<CGCash>());
      ASSERT_TRUE(packet);
      EXPECT_GT(packet->redMoney, 0.0f);
    }
    // No packet waiting: the server's toast reaches the tips, no handler runs.
    ASSERT_FALSE(Exchange<GCCash>(std::make_shared<CGCash>()));
    ASSERT_FALSE(tips_.empty());
    EXPECT_EQ(tips_.back(), "No red packet is waiting.");

    std::int64_t cash = BalancesOf(db, user).cash;
    ASSERT_GE(cash, 100);
    auto withdraw = Exchange<GCCashTrigger>(std::make_shared<CGCashTrigger>("acct", "13800000000", "Name", 1.0f));
    ASSERT_TRUE(withdraw);
    EXPECT_TRUE(withdraw->isCash) << withdraw->TIP;
    EXPECT_EQ(std::llround(withdraw->surplusCash * 100), cash - 100);

    auto record = Exchange<GCCashRecord>(std::make_shared<CGCashRecord>());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->uuid, withdraw->uuid);
    EXPECT_EQ(record->cashNum, 1);

    auto list = nlohmann::json::parse(login->goldList).get<std::vector<int>>();
    auto gold = std::make_shared<CGGoldList>();
    gold->useCount = 1;
    auto golds = Exchange<GCGoldList>(gold);
    ASSERT_TRUE(golds);
    EXPECT_EQ(golds->currentGold, list.at(0));

    auto bubble = Exchange<GCBubble>(std::make_shared<CGBubble>());
    ASSERT_TRUE(bubble);
    EXPECT_GT(bubble->gold, 0);
    EXPECT_EQ(bubble->surplusBubbleCount, 9);

    auto wheel = Exchange<GCTurnTableTrigger>(std::make_shared<CGTurnTableTrigger>());
    ASSERT_TRUE(wheel);
    EXPECT_GE(wheel->areaID, 1);
    EXPECT_LE(wheel->areaID, 8);
    EXPECT_EQ(wheel->surplusTurntableNum, 4);

    EXPECT_EQ(failures_, 0);
    ExpectLedgerConsistent(db);
  }

  engine::Component* host_ = nullptr;
  std::vector<std::string> tips_;
  int failures_ = 0;
};

}  // namespace

TEST_F(GameClientSession, OverLoopbackHttp) {
  TestServer s;
  UseServer(s.Url());
  PlaySession(*s.db);
  // The installation id the client sends is the one the user is bound to,
  // with the hash of the secret it keeps; the id alone gets nowhere.
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM users WHERE device_udid = ? AND secret_hash = ?",
                  {GameUtils::GetUDID(), server::SecretHash(GameUtils::GetUDID(), InstallSecret::Get())}),
            1);
  GameClient copycat(s.Url(), GameUtils::GetUDID());
  copycat.userId = CGBase::UserId();
  CGBubble bubble;
  EXPECT_EQ(copycat.Send(bubble).status, 403);
}

TEST_F(GameClientSession, OverTlsAndAWrongHostNameIsRefused) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not installed";
  TempDir pkiDir;
  TestPki pki(pkiDir);
  ASSERT_TRUE(pki.ok);
  engine::Http::SetCaFile(pkiDir / "ca.pem");
  {
    TestServer s([&](server::Settings& st) {
      st.tlsCert = pkiDir / "good.pem";
      st.tlsKey = pkiDir / "good.key";
    });
    UseServer(s.Url("localhost"));
    PlaySession(*s.db);
  }
  TestServer wrong([&](server::Settings& st) {
    st.tlsCert = pkiDir / "wrong.pem";
    st.tlsKey = pkiDir / "wrong.key";
  });
  UseServer(wrong.Url("localhost"));
  CGBase::UserId(0);
  int before = failures_;
  EXPECT_FALSE(Login());
  EXPECT_EQ(failures_, before + 1) << "the transport failure reaches the global error handler";
  EXPECT_EQ(Count(*wrong.db, "SELECT COUNT(*) FROM users"), 0);
}
