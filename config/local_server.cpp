/*
 * Runs the local server as a child process, learns its port through a file, and swaps the address
 * placeholder in configuration text for the resulting base address. StartForGame checks that the
 * configuration asks for the server, starts it and publishes its address; Resolve then reads that
 * address for callers such as GameConfigManager::Init. StartForGame therefore has to run before
 * configuration is resolved, or placeholders stay in the text. The address is process-wide state
 * behind a mutex, while the child, port and port file belong to each LocalServer object.
 */
#include "config/local_server.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "config/app_config.h"
#include "config/config_manager.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/resources.h"

namespace fs = std::filesystem;

namespace {

std::mutex& AddressMutex() {
  static std::mutex m;
  return m;
}
std::string& AddressText() {
  static std::string address;
  return address;
}

// The last lines the server wrote, for the message when it refused to start.
std::string Tail(const std::string& file) {
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

}  // namespace

std::string LocalServer::FindBinary() {
  if (const char* env = std::getenv("BRICKVOLLEY_SERVER"); env && *env) return env;
  std::vector<std::string> candidates;
  const fs::path dir = engine::ExecutableDir();
  if (!dir.empty()) {
    candidates.push_back((dir / "brickvolley-server").string());
    candidates.push_back((dir.parent_path() / "server" / "brickvolley-server").string());
  }
  if (const char* path = std::getenv("PATH")) {
    std::stringstream dirs(path);
    // Only absolute PATH entries count; empty and relative ones, which would depend on the current
    // directory, are passed over.
    for (std::string d; std::getline(dirs, d, ':');)
      if (!d.empty() && d[0] == '/') candidates.push_back(d + "/brickvolley-server");
  }
  return engine::ChildProcess::FirstExecutable(candidates);
}

bool LocalServer::Start(const Options& options, std::string& error) {
  // Lets a running object be started again: the old child, port and port file go before new ones
  // are made.
  Stop();
  const std::string binary = FindBinary();
  if (binary.empty()) {
    error = "brickvolley-server not found (beside the game, on PATH, or in $BRICKVOLLEY_SERVER)";
    engine::Log::Error("Local server: " + error);
    return false;
  }
  char dirTemplate[] = "/tmp/brickvolley-port-XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    error = "cannot make a directory for the port file";
    engine::Log::Error("Local server: " + error);
    return false;
  }
  portFile_ = std::string(dirTemplate) + "/port";
  // Port 0 makes the system pick a free port, which the child reports through port_file; the loop
  // below waits for that number.
  std::vector<std::string> argv = {binary, "--host", "127.0.0.1", "--port", "0", "--set", "port_file=" + portFile_};
  if (!options.database.empty()) argv.insert(argv.end(), {"--database", options.database});
  if (!options.configFile.empty()) argv.insert(argv.end(), {"--set", "config_file=" + options.configFile});
  for (const auto& [key, value] : options.settings) argv.insert(argv.end(), {"--set", key + "=" + value});
  if (!process_.Start(argv, options.logFile, error)) return false;

  // Real time: the server is another process, and the game cannot use it
  // before it listens.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.startSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Reopened on each pass, about every 10 ms. A missing or empty file fails the extraction and a
    // zero is refused, so both just lead to another try.
    std::ifstream in(portFile_);
    int port = 0;
    if (in >> port && port > 0) {
      port_ = port;
      // Read once; the directory goes now, so a server never stopped (the
      // game's, signalled at exit) leaves nothing behind in /tmp.
      std::error_code ec;
      fs::remove_all(fs::path(portFile_).parent_path(), ec);
      portFile_.clear();
      engine::Log::Info("Local server listening on " + baseUrl());
      return true;
    }
    // Checked after the file, so a child that has exited ends the wait at once rather than at the
    // deadline. Its last log line, if there is one, joins the message.
    if (!process_.Running()) {
      error = "brickvolley-server stopped at start";
      if (!options.logFile.empty())
        if (std::string why = Tail(options.logFile); !why.empty()) error += ": " + why;
      engine::Log::Error("Local server: " + error);
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error = "brickvolley-server did not listen within " + std::to_string(static_cast<int>(options.startSeconds)) + " s";
  engine::Log::Error("Local server: " + error);
  Stop();
  return false;
}

void LocalServer::Stop() {
  process_.Stop();
  port_ = 0;
  // The path is non-empty only while the directory still awaits removal, because Start clears it
  // once the port is read. The error_code overload keeps a filesystem error from throwing, which
  // matters because the destructor calls Stop.
  if (!portFile_.empty()) {
    std::error_code ec;
    fs::remove_all(fs::path(portFile_).parent_path(), ec);
    portFile_.clear();
  }
}

std::string LocalServer::baseUrl() const { return port_ > 0 ? "http://127.0.0.1:" + std::to_string(port_) : ""; }

void LocalServer::SetAddress(std::string baseUrl) {
  std::lock_guard<std::mutex> hold(AddressMutex());
  AddressText() = std::move(baseUrl);
}

std::string LocalServer::Address() {
  std::lock_guard<std::mutex> hold(AddressMutex());
  return AddressText();
}

std::string LocalServer::Resolve(const std::string& text) {
  if (!NamesLocalServer(text)) return text;
  // Copied once under the lock, so every placeholder in this text gets the same address even if
  // SetAddress runs meanwhile.
  const std::string address = Address();
  if (address.empty()) {
    static std::once_flag once;
    std::call_once(once, [] {
      engine::Log::Warning(std::string("Configuration names the local server (") + kPlaceholder +
                           ") but none is running; those addresses cannot be reached");
    });
    return text;
  }
  std::string out;
  const std::string placeholder = kPlaceholder;
  size_t from = 0;
  // Searches the source text and not the output, so an inserted address is not scanned again. With
  // the address "A", "x{localServer}/c" matches at 1, appends "x" and "A" and moves from to 14;
  // the final append adds "/c", giving "xA/c".
  for (size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
    out.append(text, from, at - from).append(address);
  return out.append(text, from, std::string::npos);
}

bool LocalServer::ConfigurationNamesLocalServer() {
  AppConfig* app = AppConfig::Instance();
  const LocalizedConfig* localized = app ? app->GetLocalizedConfig() : nullptr;
  // Either source is enough, and the shipped copy is fetched only when the app configuration's
  // address has not settled it.
  if (localized && localized->configURL && NamesLocalServer(*localized->configURL)) return true;
  const auto shipped = GameConfigHelper::GetLocalAdConfigJson();
  return shipped && NamesLocalServer(*shipped);
}

LocalServer* LocalServer::StartForGame() {
  if (!ConfigurationNamesLocalServer()) {
    engine::Log::Info("The configuration names its own servers; no local server is started");
    return nullptr;
  }
  const auto dir = engine::UserDataDir();
  if (!dir) {
    engine::Log::Error("Local server: no user data directory for its database; playing without it");
    return nullptr;
  }
  // Lives to the end of the process and is never destroyed: at exit the
  // child registry only signals it (waiting there would hold the exit while
  // the server waits out the game's kept-alive connections, which close a
  // moment later with the game).
  static LocalServer& server = *new LocalServer();
  Options options;
  options.database = (*dir / "server.db").string();
  options.logFile = (*dir / "server.log").string();
  // The server hands out the game's own shipped files, wherever the game
  // reads its assets from.
  if (auto document = engine::Resources::FindFile(GameConfigHelper::kLocalConfigPath, {".json"}))
    options.configFile = document->string();
  if (auto prizes = engine::Resources::FindFile("other_configuration", {".json"}))
    options.settings.emplace_back("wheel_prizes", prizes->string());
  std::string error;
  if (!server.Start(options, error)) {
    engine::Log::Error("Local server: " + error + "; playing without it (its log: " + options.logFile + ")");
    return nullptr;
  }
  // Published only after Start has succeeded, because baseUrl() is empty until the port is known.
  // From here on Resolve replaces placeholders.
  SetAddress(server.baseUrl());
  return &server;
}
