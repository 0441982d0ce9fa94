#pragma once
// The error reporter: listens to the engine's log stream and posts every
// logged error, with a block of device facts, to the music error endpoint
// ("MusicError" under its base address), framed, from worker threads.
//
// Rules it keeps:
// - only while a published record says openErrorReport;
// - at most one report per quiet period (0.1 s), counted from the last
//   report sent: errors dropped inside it do not push it forward, so a
//   steady stream of errors is still reported every period;
// - an error already reported (same condition, or the same non-empty stack
//   trace) is not sent again; the memory of sent errors is bounded;
// - the log may call in on any thread, so all state sits under one lock, and
//   the listener never logs (the log's own lock is held): what the reporter
//   has to say is logged on the worker, marked as its own, and its own lines
//   (including a failed post) are never reported again;
// - device identifiers never reach the debug log; the report leaves the
//   machine only over HTTPS or to a server on this machine.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/log.h"

class ErrorReport {
 public:
  static constexpr double messageUpdateSendInterval = 0.1;  // seconds between two reports
  static constexpr int timeOut = 5000;                      // milliseconds
  static constexpr std::size_t kMaxRememberedErrors = 256;  // errDic's bound; the oldest entry goes first
  static constexpr const char* kPath = "MusicError";

  // Start-up: Init, subscribe to the log stream, log the start line.
  static void DoSomething();
  // Unsubscribes and forgets everything (tests, scene teardown).
  static void Stop();
  // Forgets the sent errors and builds the device block.
  static void Init();

  // The log listener: errors only, and only while enabled.
  static void CSLogErrorHandler(const std::string& condition, const std::string& stackTrace, engine::LogLevel type);
  // Sends the error unless it falls in the quiet period or was sent before;
  // true when a report went out.
  static bool AddError(const std::string& condition, const std::string& stackTrace);
  // Frames `payload` and posts it from a worker; `logText` is logged there first.
  static void HttpPost(const std::string& url, const std::string& payload, int timeOutMs,
                       const std::string& logText = "");
  static std::string Frame(const std::string& payload);

  // The endpoint's base address: as set here, else $BRICKVOLLEY_ERROR_URL,
  // else the game's local server while one runs.
  static void SetEndpoint(const std::string& baseUrl);
  static std::string Endpoint();

  // Seams: seconds on a clock (the quiet period; default the game's wall
  // clock), the local time text
  // of a report, and whether reporting is on (default: a published record's
  // shouldOpenErrorReport()). Empty restores the default.
  static void SetClock(std::function<double()> seconds);
  static void SetTimeText(std::function<std::string()> text);
  static void SetEnabledCheck(std::function<bool()> enabled);

  // Sent errors remembered now (bounded by kMaxRememberedErrors).
  static std::size_t RememberedCount();
  // True on a thread while it logs the reporter's own lines.
  static bool InOwnLog();
};
