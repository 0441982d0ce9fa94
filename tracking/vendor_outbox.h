#pragma once
// Where the desktop build's third-party analytics layers put what they would
// send: one JSON line per call in <dir>/<vendor>.jsonl, so an operator can
// read exactly what would leave the machine. <dir> is $BRICKVOLLEY_OUTBOX
// when set, else <user data dir>/outbox. A file that reaches kMaxBytes is
// renamed to <vendor>.jsonl.1 (replacing the older one) and a new one begun.
// Safe from any thread.
//
// A line: {"time":"2026-12-25T10:00:00.123Z","vendor":"TalkingData",
//          "call":"TrackEvent","args":{...}}
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class VendorOutbox {
 public:
  static constexpr std::uintmax_t kMaxBytes = 1024 * 1024;

  // Appends one call; a write failure is logged once per vendor and dropped.
  static void Write(const std::string& vendor, const std::string& call, const nlohmann::ordered_json& args);

  // The file of a vendor (its directory is created on first write).
  static std::optional<std::filesystem::path> FileOf(const std::string& vendor);

  // Tests and the scenario runner: a directory instead of the default, or a
  // sink that takes every line instead of the files (empty: back to files).
  static void SetDirectory(std::optional<std::filesystem::path> dir);
  using Sink = std::function<void(const std::string& vendor, const std::string& line)>;
  static void SetSink(Sink sink);
  // A file's size limit other than kMaxBytes (tests); 0 restores it.
  static void SetMaxBytes(std::uintmax_t bytes);
};
