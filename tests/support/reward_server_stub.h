#pragma once
// A reward server on a loopback port for tests: canned replies by path,
// and what it was sent (path, content type, body). A path without a reply
// answers 404, or the status given to AnswerAll.
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bvtest {

class RewardServerStub {
 public:
  RewardServerStub() {
    server_.set_keep_alive_max_count(1);
    server_.Post(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> hold(mutex_);
      paths_.push_back(req.path);
      posts_.push_back({req.path, req.get_header_value("Content-Type"), req.body,
                        req.get_header_value("gamePackage") + "|" + req.get_header_value("deviceudid") + "|" +
                            req.get_header_value("installsecret")});
      auto it = replies_.find(req.path);
      if (it == replies_.end()) {
        res.status = otherStatus_;
        return;
      }
      res.status = it->second.first;
      res.set_content(it->second.second, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~RewardServerStub() {
    server_.stop();
    thread_.join();
  }
  void Reply(const std::string& path, int status, const std::string& body) {
    std::lock_guard<std::mutex> hold(mutex_);
    replies_[path] = {status, body};
  }
  // The status of every path without its own reply.
  void AnswerAll(int status) {
    std::lock_guard<std::mutex> hold(mutex_);
    otherStatus_ = status;
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> paths() {
    std::lock_guard<std::mutex> hold(mutex_);
    return paths_;
  }
  struct Post {
    std::string path, contentType, body;
    std::string identity;  // the headers that say who sent it: "gamePackage|deviceudid|installsecret"
  };
  std::vector<Post> posts() {
    std::lock_guard<std::mutex> hold(mutex_);
    return posts_;
  }
  std::vector<std::string> bodies() {
    std::vector<std::string> out;
    for (const Post& p : posts()) out.push_back(p.body);
    return out;
  }
  std::vector<std::string> headers() {
    std::vector<std::string> out;
    for (const Post& p : posts()) out.push_back(p.identity);
    return out;
  }
  size_t requests() { return posts().size(); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> replies_;
  std::vector<std::string> paths_;
  std::vector<Post> posts_;
  int otherStatus_ = 404;
};

// The report server's stand-in: every post is answered 200 unless told otherwise.
class ReportServer : public RewardServerStub {
 public:
  ReportServer() { AnswerAll(200); }
};

}  // namespace bvtest
