// The game's plugin bridge over the desktop's native side: what each call
// answers on a desktop, and how a native failure is contained.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/native/application_state.h"
#include "platform/native/device_plugin.h"
#include "platform/native/sdk_plugins.h"
#include "platform/native/web_view_plugin.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/system_language.h"
#include "tests/support/temp_dir.h"

namespace native = engine::native;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// Puts the bridge's static state back to the desktop defaults before and after each test, since
// plugins, presenters and providers installed by one test would otherwise answer in the next.
class NativeBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Application::Reset();
    // Preferences stay in memory unless a test opens a file store itself, so ids and salts made
    // here do not land in a real profile.
    engine::PlayerPrefs::UseMemoryStore();
    engine::SystemLanguage::SetProvider(nullptr);
    Restore();
  }
  void TearDown() override {
    Restore();
    engine::Application::Reset();
    engine::Resources::ClearOverrides();
  }
  // Several tests install callbacks that capture their locals by reference. Clearing them in
  // TearDown keeps a later call from reaching variables that are gone.
  static void Restore() {
    native::GamePlugin::UseDesktop();
    native::WebViewPlugin::UseDesktop();
    native::TelephonyManager::UseDesktop();
    native::GamePlugin::SetToastPresenter(nullptr);
    native::WebViewPlugin::SetOpener(nullptr);
    native::WebViewPlugin::SetCommentPrompt(nullptr);
    native::SecureSettings::SetMachineIdPath("");
    native::SecureSettings::SetInstallIdProvider(nullptr);
    native::MyApplication::Reset();
    native::ResetSdkPlugins();
    GamePlugin::SetTipsGate(nullptr);
  }
  // Keeps only the lines at Error level, in the order they were logged, so a refusal logged at a
  // lower level does not count as an error.
  static std::vector<std::string> Errors(const LogCapture& log) {
    std::vector<std::string> out;
    for (auto& l : log.Lines())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }
};

TEST_F(NativeBridgeTest, LanguageAndCountryComeFromTheLocale) {
  struct Case {
    std::optional<std::string> lang;
    std::string language, country;
  };
  const std::vector<Case> cases = {
      {"ja_JP.UTF-8", "ja_JP", "JP"}, {"vi_VN.UTF-8", "vi_VN", "VN"}, {"ko_KR.UTF-8", "ko_KR", "KR"},
      {"id_ID.UTF-8", "in_ID", "ID"},  // Java's code for Indonesian, as the phone reports it
      {"zh_TW.UTF-8", "zh_TW", "TW"}, {"de", "de", ""}, {"C", "", ""}, {std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang.value_or("(unset)"));
    // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so they are unset here;
    // otherwise the locale of the machine running the test could decide the answer.
    bvtest::ScopedEnv language("LANGUAGE", std::nullopt), all("LC_ALL", std::nullopt),
        messages("LC_MESSAGES", std::nullopt), lang("LANG", c.lang);
    LogCapture log;
    EXPECT_EQ(GamePlugin::GetLanguage(), c.language);
    EXPECT_EQ(GamePlugin::GetCountry(), c.country);
    EXPECT_TRUE(log.Contains("language===" + c.language));
    EXPECT_TRUE(log.Contains("Country===" + c.country));
    EXPECT_TRUE(Errors(log).empty());
  }
  EXPECT_EQ(native::CountryOfTag("zh-Hant-TW"), "TW");  // the script subtag is skipped
  // A region may also be three digits, and an underscore separates the parts as well as a hyphen
  // does.
  EXPECT_EQ(native::CountryOfTag("es_419"), "419");
}

TEST_F(NativeBridgeTest, DpAndPxConvertAtTheDisplayDensity) {
  struct Case {
    float dpi;
    int dp, px;  // dp -> px
    int px2, dp2;  // px -> dp
  };
  // A pixel count is dp * dpi / 160, rounded to the nearest integer, and the way back divides by
  // the same factor. At 96 dpi the factor is 0.6, so 100 dp give 60 px; at 480 it is 3, so -4 dp
  // give -12 px and 7 px give 2.33, rounded to 2.
  const std::vector<Case> cases = {
      {160, 10, 10, 10, 10},   // the baseline: one to one
      {320, 10, 20, 25, 13},   // 12.5 rounds away from zero
      {96, 100, 60, 60, 100},  // a plain desktop monitor
      {480, -4, -12, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    engine::Screen::SetDpi(c.dpi);
    EXPECT_EQ(GamePlugin::Dp2Px(c.dp), c.px);
    EXPECT_EQ(GamePlugin::Px2Dp(c.px2), c.dp2);
  }
  LogCapture log;
  engine::Screen::SetDpi(0);  // refused: the last density stays
  // The last case left the density at 480, so 1 dp is still 3 px. This number depends on that case
  // staying last in the table.
  EXPECT_EQ(GamePlugin::Dp2Px(1), 3);
  EXPECT_FALSE(Errors(log).empty());
}

TEST_F(NativeBridgeTest, AndroidIdIsAStablePerInstallIdNotTheMachineId) {
  bvtest::TempDir dir;
  const std::string machineId = "0123456789abcdef0123456789abcdef";
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // anything reads it.
  std::ofstream(dir / "machine-id") << machineId << "\n";
  native::SecureSettings::SetMachineIdPath((dir / "machine-id").string());

  ASSERT_TRUE(engine::PlayerPrefs::UseFileStore(dir / "install-a.db"));
  const std::string first = GamePlugin::GetAndroidID();
  // Sixteen lowercase hex digits, half the length of the machine id. A plain cut from that id
  // would have the same form, which is why the search below is needed.
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(machineId.find(first), std::string::npos);  // no piece of the machine id either
  // The first request for the id created the salt and stored it in the preferences.
  EXPECT_NE(engine::PlayerPrefs::GetString(native::SecureSettings::kSaltKey), "");

  // The next run of the same install reads its salt back.
  engine::PlayerPrefs::UseMemoryStore();
  // Going to the memory store and back stands in for a restart: the id can match only if the salt
  // was written to the file.
  ASSERT_TRUE(engine::PlayerPrefs::UseFileStore(dir / "install-a.db"));
  EXPECT_EQ(GamePlugin::GetAndroidID(), first);

  // Another install on the same machine gets another id.
  ASSERT_TRUE(engine::PlayerPrefs::UseFileStore(dir / "install-b.db"));
  EXPECT_NE(GamePlugin::GetAndroidID(), first);
  engine::PlayerPrefs::UseMemoryStore();

  // The id follows the machine id and the salt.
  EXPECT_NE(native::SecureSettings::DeriveInstallId(machineId, "salt-1"),
            native::SecureSettings::DeriveInstallId(machineId, "salt-2"));
  EXPECT_NE(native::SecureSettings::DeriveInstallId(machineId, "salt-1"),
            native::SecureSettings::DeriveInstallId("ffffffffffffffffffffffffffffffff", "salt-1"));
  EXPECT_EQ(native::SecureSettings::getString("bluetooth_name"), "");

  // Posing as a given install (the scenario runner) writes no salt.
  engine::PlayerPrefs::UseMemoryStore();
  // With a provider set, its value is returned as it is, without deriving anything from the
  // machine id.
  native::SecureSettings::SetInstallIdProvider([] { return std::string("00112233aabbccdd"); });
  EXPECT_EQ(GamePlugin::GetAndroidID(), "00112233aabbccdd");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(native::SecureSettings::kSaltKey));
}

TEST_F(NativeBridgeTest, OnlyWebAddressesReachTheBrowser) {
  std::vector<std::vector<std::string>> started;
  // Takes the place of starting a process: it records the argument list and reports success.
  native::WebViewPlugin::SetOpener([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  struct Case {
    std::string url;
    bool opened;
  };
  // The refused addresses fail for different reasons: another scheme, no host after the slashes, a
  // space or line break inside, or no scheme at all. The scheme is matched without regard to case,
  // and an accepted address is passed on unchanged, capitals included.
  const std::vector<Case> cases = {
      {"https://example.com/winners?id=7", true},
      {"HTTP://Example.com", true},
      {"https://user@example.com:8443/a#b", true},
      {"javascript:alert(document.cookie)", false},
      {"JavaScript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"file://localhost/etc/passwd", false},
      {"ftp://example.com/x", false},
      {"https:///no-host", false},
      {"https://", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"//example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    started.clear();
    LogCapture log;
    GamePlugin::openWebView(c.url, "WINNERS");
    if (c.opened) {
      // The address travels as one separate argument, not as part of a command line that would
      // need quoting.
      EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}}));
    } else {
      EXPECT_TRUE(started.empty());
      EXPECT_TRUE(log.ContainsSubstring("openWebView refused an address that is not http or https"));
    }
    // A refused address is an expected outcome, so neither branch may log at Error level.
    EXPECT_TRUE(Errors(log).empty());
  }
  // A browser that cannot start is logged, never thrown into the game.
  native::WebViewPlugin::SetOpener([](const std::vector<std::string>&) { return false; });
  LogCapture log;
  GamePlugin::openWebView("https://example.com", "");
  EXPECT_TRUE(log.ContainsSubstring("could not start xdg-open"));
}

// Writes name+ for foreground and name- for background into a vector owned by the test, which has
// to outlive the listener. Sharing one vector also shows the order between listeners.
struct RecordingListener : native::ApplicationStateListener {
  std::vector<std::string>* seen;
  std::string name;
  RecordingListener(std::vector<std::string>* s, std::string n) : seen(s), name(std::move(n)) {}
  void onForeground() override { seen->push_back(name + "+"); }
  void onBackground() override { seen->push_back(name + "-"); }
};

TEST_F(NativeBridgeTest, FocusChangesReachEveryStateListener) {
  std::vector<std::string> seen;
  auto ads = std::make_shared<RecordingListener>(&seen, "ads");
  auto tracking = std::make_shared<RecordingListener>(&seen, "tracking");
  // Despite its name, setStateListener adds to a list: the second listener does not replace the
  // first, and giving the same one again does not make it hear twice.
  native::MyApplication::setStateListener(ads);
  native::MyApplication::setStateListener(tracking);
  native::MyApplication::setStateListener(ads);  // once is enough

  engine::Application::NotifyFocus(false);  // minimised
  // A repeated value is not a change, so the second loss of focus reaches nobody.
  engine::Application::NotifyFocus(false);
  engine::Application::NotifyFocus(true);   // restored
  // Listeners are called in the order they were registered.
  EXPECT_EQ(seen, (std::vector<std::string>{"ads-", "tracking-", "ads+", "tracking+"}));

  // A released listener is dropped; a failing one is logged and the rest still hear.
  struct Throwing : native::ApplicationStateListener {
    // Only the return to the foreground throws; the background call falls through to the base
    // class.
    void onForeground() override { throw std::runtime_error("boom"); }
  };
  auto bad = std::make_shared<Throwing>();
  native::MyApplication::setStateListener(bad);
  native::MyApplication::setStateListener(tracking);
  // The list does not own its listeners. This releases the last owner of ads, so whoever registers
  // a listener must keep it alive for as long as it should hear changes.
  ads.reset();
  seen.clear();
  LogCapture log;
  engine::Application::NotifyFocus(false);
  engine::Application::NotifyFocus(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"tracking-", "tracking+"}));
  EXPECT_TRUE(log.ContainsSubstring("boom"));
  // Left are tracking, held once although it was registered twice, and the throwing listener,
  // which stays registered after its failure.
  EXPECT_EQ(native::MyApplication::listenerCount(), 2u);

  // The bridge's own listener only logs, and survives an application reset.
  engine::Application::Reset();
  // Without the native prefix this is the bridge's own class. It is held in a variable because a
  // temporary would be released before the first focus change.
  auto plain = std::make_shared<ApplicationStateListener>();
  native::MyApplication::setStateListener(plain);
  engine::Application::NotifyFocus(false);
  engine::Application::NotifyFocus(true);
  EXPECT_TRUE(log.Contains("ApplicationStateListener onForeground"));
}

TEST_F(NativeBridgeTest, TipsShowOnlyWithOpenNativeTipsOrWhenForced) {
  std::vector<std::string> shown;
  // Joins text and type into one string, so a single comparison checks both.
  native::GamePlugin::SetToastPresenter([&](const std::string& t, int type) {
    shown.push_back(t + "/" + std::to_string(type));
  });
  struct Case {
    std::optional<bool> gate;  // nullopt: no record published
    bool isDebug;
    bool shown;
  };
  // A tip shows when the gate is open or isDebug is set. A missing gate counts as shut, and
  // isDebug overrides both a missing and a shut one.
  const std::vector<Case> cases = {
      {std::nullopt, false, false}, {false, false, false}, {true, false, true},
      {std::nullopt, true, true},   {false, true, true},
  };
  for (const Case& c : cases) {
    shown.clear();
    if (c.gate)
      GamePlugin::SetTipsGate([open = *c.gate] { return open; });
    else
      GamePlugin::SetTipsGate(nullptr);
    GamePlugin::ShowTips("提示开启", 1, c.isDebug);
    EXPECT_EQ(shown, c.shown ? std::vector<std::string>{"提示开启/1"} : std::vector<std::string>{})
        << "gate " << (c.gate ? (*c.gate ? "open" : "shut") : "none") << ", isDebug " << c.isDebug;
  }
}

TEST_F(NativeBridgeTest, MetaDataComesFromTheShippedManifest) {
  // The shipped manifest names no channel: the app configuration's stands.
  engine::LogCapture shipped;
  // No override is installed yet, so this reads the shipped manifest. A key that is not there is a
  // normal answer and logs no error.
  EXPECT_EQ(GamePlugin::getAndroidMetaData("OVChannelID"), "");
  EXPECT_TRUE(Errors(shipped).empty());
  struct Case {
    std::string manifest, value;
    bool error;
  };
  // A manifest without a meta-data block is valid and stays silent. A block of the wrong type, or
  // text that is not JSON, logs an error, yet the caller gets the same empty answer.
  const std::vector<Case> cases = {
      {R"({"meta-data": {"OVChannelID": "store-7", "Build": 12}})", "store-7", false},
      {R"({"package": "x"})", "", false},
      {R"({"meta-data": ["OVChannelID"]})", "", true},
      {"not json", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    // Each case replaces the manifest, so the answers can be right only if it is read again after
    // an override and not remembered from the first call.
    engine::Resources::Override(native::GamePlugin::kManifestResource, c.manifest);
    LogCapture log;
    EXPECT_EQ(GamePlugin::getAndroidMetaData("OVChannelID"), c.value);
    EXPECT_EQ(!Errors(log).empty(), c.error);
  }
  engine::Resources::Override(native::GamePlugin::kManifestResource, R"({"meta-data": {"Build": 12}})");
  // The value is a number in the JSON and comes back as its text.
  EXPECT_EQ(GamePlugin::getAndroidMetaData("Build"), "12");
}

// Each native piece missing or refusing in turn: the call logs and answers
// its fallback, and play goes on.
TEST_F(NativeBridgeTest, NativeFailuresAreLoggedAndAnsweredWithFallbacks) {
  struct Refusing : native::TelephonyManager {
    std::string getDeviceId() override { throw native::NativeError("READ_PHONE_STATE denied"); }
  };
  // Takes the place of the desktop telephony piece until Restore() puts that back.
  native::TelephonyManager::Install(std::make_shared<Refusing>());
  LogCapture log;
  EXPECT_EQ(GamePlugin::GetIMEI(), "");
  // The log line is the call's name, " Error" and the exception text with nothing between them, so
  // the words run together.
  EXPECT_TRUE(log.Contains("GetIMEI ErrorREAD_PHONE_STATE denied"));

  // A null plugin acts like a class that could not be found: the bridge calls reach the lookup and
  // fail there.
  native::GamePlugin::Install(nullptr);
  native::WebViewPlugin::Install(nullptr);
  EXPECT_EQ(GamePlugin::GetLanguage(), "");
  EXPECT_TRUE(log.Contains("GetLanguage Errorclass GamePlugin not found"));
  EXPECT_EQ(GamePlugin::GetCountry(), "");
  EXPECT_TRUE(log.Contains("GetCountry Errorclass GamePlugin not found"));
  // The version has a real fallback: it is the same description that can be had without the
  // plugin.
  EXPECT_EQ(GamePlugin::GetOSVersion(), native::OperatingSystemDescription());
  EXPECT_TRUE(log.Contains("GetOSVersion Errorclass GamePlugin not found"));
  // Without a density the conversions hand back their argument, so layouts get a usable number and
  // not zero.
  EXPECT_EQ(GamePlugin::Dp2Px(42), 42);
  EXPECT_EQ(GamePlugin::Px2Dp(42), 42);
  GamePlugin::ShowTips("x", 0, true);
  GamePlugin::showCommentPrompt();
  GamePlugin::openWebView("https://example.com", "");
  EXPECT_TRUE(log.Contains("showCommentPrompt Errorclass WebViewPlugin not found"));
  EXPECT_TRUE(log.Contains("openWebView Errorclass WebViewPlugin not found"));
  // One error line for each of the nine failed calls since the capture began, from GetIMEI to
  // openWebView. A call added above changes this count.
  EXPECT_EQ(Errors(log).size(), 9u);
}

// On a plain desktop every call has an answer and none logs an error.
TEST_F(NativeBridgeTest, EveryCallIsAnsweredOnADesktopWithoutAnError) {
  bvtest::ScopedEnv lang("LC_ALL", "vi_VN.UTF-8");
  bool prompted = false;
  std::vector<std::string> opened;
  native::WebViewPlugin::SetCommentPrompt([&] { prompted = true; });
  native::WebViewPlugin::SetOpener([&](const std::vector<std::string>& argv) {
    // Element 0 is the program and element 1 the address; at() throws if the address is missing.
    opened.push_back(argv.at(1));
    return true;
  });
  GamePlugin::SetTipsGate([] { return true; });
  LogCapture log;
  EXPECT_EQ(GamePlugin::GetIMEI(), "");
  EXPECT_TRUE(log.Contains("IMEI==="));
  EXPECT_EQ(GamePlugin::GetOAID(), "");
  EXPECT_TRUE(log.Contains("OAID==="));
  EXPECT_EQ(GamePlugin::GetAndroidID().size(), 16u);
  EXPECT_EQ(GamePlugin::GetLanguage(), "vi_VN");
  EXPECT_EQ(GamePlugin::GetCountry(), "VN");
  EXPECT_FALSE(GamePlugin::GetOSVersion().empty());
  EXPECT_EQ(GamePlugin::GetIdfv(), "");
  EXPECT_EQ(GamePlugin::getAndroidMetaData("OVChannelID"), "");
  // The gate is open but no presenter is set, so the tip ends up as a log line.
  GamePlugin::ShowTips("tip", 0);
  EXPECT_TRUE(log.Contains("Tip: tip"));
  // One to one means the density is back at 160. The 480 left by the density test would give 48,
  // so the fixture's reset matters here.
  EXPECT_EQ(GamePlugin::Dp2Px(16), 16);
  GamePlugin::showCommentPrompt();
  EXPECT_TRUE(prompted);
  GamePlugin::openWebView("https://example.com/winners", "WINNERS");
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/winners"});
  EXPECT_EQ(GamePlugin::screenBoundsWidth(), 1080.0f);
  EXPECT_EQ(GamePlugin::screenBoundsHeight(), 1920.0f);
  EXPECT_EQ(GamePlugin::getApplicationContext().packageName(), "com.brickvolley.desktop");

  // The parameters come as JSON text. Parsing throws on malformed text, and at() throws on a
  // missing key, so either one fails the test.
  nlohmann::json ah = nlohmann::json::parse(native::AHPlugin::getInstance().getAHParams());
  EXPECT_EQ(ah.at("language"), "vi_VN");
  EXPECT_EQ(ah.at("screenWidth"), 1080);
  EXPECT_TRUE(Errors(log).empty()) << ::testing::PrintToString(Errors(log));
}

TEST_F(NativeBridgeTest, SdkLayersForwardToTheirDestinations) {
  // One object plays all four receivers and writes to one list, so the order of calls across the
  // layers can be compared. The init overloads differ only in their parameters, and each layer
  // picks its own.
  struct Outbox : native::ThinkingDataPlugin::Destination, native::UmengPlugin::Destination,
                  native::AHPlugin::Destination, native::TopOnNativeListener {
    std::vector<std::string> calls;
    void init(const native::Activity& a, const std::string& key, const std::string& url,
              const std::string& user) override {
      calls.push_back("td.init " + a.packageName() + " " + key + " " + url + " " + user);
    }
    void track(const std::string& e, const std::string& p) override { calls.push_back("td.track " + e + " " + p); }
    void userSet(const std::string& p) override { calls.push_back("td.userSet " + p); }
    void init(const native::Activity&, const std::string& channel, const std::string& key) override {
      calls.push_back("umeng.init " + channel + " " + key);
    }
    void init() override { calls.push_back("ah.init"); }
    std::string getAHParams() override { return R"({"k":"v"})"; }
    void onNativeLoadOver(bool ok) override { calls.push_back(ok ? "topon ok" : "topon failed"); }
  };
  EXPECT_FALSE(native::TopOnNative::NativeLoadOver(true));  // nobody listens yet
  LogCapture log;
  native::ThinkingDataPlugin::track("APP_Open", "{}");  // no destination: logged and dropped
  EXPECT_TRUE(log.ContainsSubstring("ThinkingDataPlugin.track: no destination for APP_Open"));

  auto outbox = std::make_shared<Outbox>();
  native::ThinkingDataPlugin::SetDestination(outbox);
  native::UmengPlugin::SetDestination(outbox);
  native::AHPlugin::SetDestination(outbox);
  native::TopOnNative::setListener(outbox);
  native::Activity& activity = GamePlugin::getApplicationContext();
  native::ThinkingDataPlugin::init(activity, "key", "https://td.example", "app@id");
  native::ThinkingDataPlugin::track("APP_Open", R"({"a":1})");
  native::ThinkingDataPlugin::userSet(R"({"level":3})");
  native::UmengPlugin::init(activity, "desktop", "umeng-key");
  native::AHPlugin::getInstance().init();
  EXPECT_EQ(native::AHPlugin::getInstance().getAHParams(), R"({"k":"v"})");
  // The result says whether a listener was told, not whether the load succeeded: a good load with
  // nobody listening gave false above, and a failed load with a listener gives true.
  EXPECT_TRUE(native::TopOnNative::NativeLoadOver(false));
  // The event tracked before a destination was set is not delivered afterwards: the only td.track
  // entry is the later one. getAHParams records nothing, so it does not appear.
  EXPECT_EQ(outbox->calls, (std::vector<std::string>{
                               "td.init com.brickvolley.desktop key https://td.example app@id",
                               "td.track APP_Open {\"a\":1}", "td.userSet {\"level\":3}", "umeng.init desktop umeng-key",
                               "ah.init", "topon failed"}));
}

}  // namespace
