/*
 * Runs an HTTP server on a thread of its own and keeps a copy of the POST requests for the test to
 * read back. Handlers run off the test's thread while the test calls Status and posts, so mutex_
 * guards both the status and the list.
 */
#pragma once
// A loopback HTTP server for tests that records every POST it gets (path,
// content type, body) and answers 200, or a chosen status.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bvtest {

class CaptureServer {
 public:
  struct Post {
    std::string path, contentType, body;
  };

  CaptureServer() {
    server_.set_keep_alive_max_count(1);
    server_.Post(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> hold(mutex_);
      posts_.push_back({req.path, req.get_header_value("Content-Type"), req.body});
      res.status = status_;
    });
    // Binding before the thread starts fixes port_ first, so base() already holds the real port
    // when the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~CaptureServer() {
    server_.stop();
    // Joined here because handlers use mutex_ and posts_, which are destroyed before thread_ and
    // server_.
    thread_.join();
  }
  CaptureServer(const CaptureServer&) = delete;
  CaptureServer& operator=(const CaptureServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void Status(int status) {
    std::lock_guard<std::mutex> hold(mutex_);
    status_ = status;
  }
  std::vector<Post> posts() {
    std::lock_guard<std::mutex> hold(mutex_);
    return posts_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  int status_ = 200;
  std::mutex mutex_;
  std::vector<Post> posts_;
};

}  // namespace bvtest
