#pragma once
// The game's own brickvolley-server, started beside the game on a free
// loopback port (the desktop game out of the box, the scenario runner's
// `server`), and the address placeholder that points configuration at it.
//
// Configuration names the local server as "{localServer}" (the app
// configuration's document address, a record's reward server addresses):
// the loader replaces it with the running server's base address, so the
// shipped files work whatever port the server got. An operator who names a
// real server in the configuration gets no local server at all.
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"

class LocalServer {
 public:
  static constexpr const char* kPlaceholder = "{localServer}";

  struct Options {
    std::string database;    // SQLite file
    std::string configFile;  // the document served at /config; "" keeps the server's default
    std::string logFile;     // the server's output (appended); "" leaves it on the game's
    std::vector<std::pair<std::string, std::string>> settings;  // further settings, applied last
    double startSeconds = 10;  // how long to wait for it to listen
  };

  LocalServer() = default;
  ~LocalServer() { Stop(); }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Starts the server and waits until it listens. False with the reason (its
  // own message when it refused to start) logged and in `error`.
  bool Start(const Options& options, std::string& error);
  void Stop();
  bool Running() { return process_.Running(); }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT", "" while not started.
  std::string baseUrl() const;

  // The desktop game's own server, when the configuration names it (the
  // app configuration's document address for the device language, or a
  // record of the shipped copy): SQLite in the user data directory, output
  // to server.log there, stopped when the game exits. Null when the
  // configuration names other servers, or (logged) when it cannot start; the
  // game then plays without it.
  static LocalServer* StartForGame();
  // Whether the configuration the game starts with names the local server.
  static bool ConfigurationNamesLocalServer();

  // $BRICKVOLLEY_SERVER, else brickvolley-server beside this program or in
  // the build tree's server/ folder next to it, else on PATH; "" when none.
  static std::string FindBinary();

  // The base address "{localServer}" stands for ("" while none runs).
  static void SetAddress(std::string baseUrl);
  static std::string Address();
  // `text` with every placeholder replaced by Address(). A placeholder with
  // no local server running is left in place and logged (once): the address
  // it sits in cannot be reached, and the game goes on without it.
  static std::string Resolve(const std::string& text);
  static bool NamesLocalServer(const std::string& text) { return text.find(kPlaceholder) != std::string::npos; }

 private:
  engine::ChildProcess process_;
  int port_ = 0;
  std::string portFile_;
};
