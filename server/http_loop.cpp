/*
 * Serves HTTP/1.x, plain or over TLS, on a set of event loops that each run on one thread.
 * Acceptors live on the first loop and deal connections out in turn; a connection then stays on
 * its loop, so its session's state needs no lock, while the counters are atomic and the registry
 * and per-address counts share one mutex. A session is a chain of asynchronous steps: wait for
 * bytes, read and check the header, read the body, call the handler, write the reply, then wait
 * again or close. The pending step holds a shared pointer to the session, which is what keeps it
 * alive. Run blocks until Stop has closed the acceptors and idle connections and the requests in
 * progress have been answered.
 */
#include "server/http_loop.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "server/log.h"

namespace server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Header names are ASCII; the C locale's tolower is a call per byte.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Only A to Z are folded, so bytes above 127 must match exactly.
bool IEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Returns -1 for a character that is no hex digit; PercentDecode relies on that to leave a
// malformed escape alone.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so "a%20b+c" gives "a b c" and "%2541" gives "%41", not "A". An incomplete
// or malformed escape such as "%4" or "%zz" is copied through unchanged.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      // For "%4a" this is 4 * 16 + 10 = 74, the letter J.
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Time-outs from the settings: at least a millisecond, at most a year (a
// larger figure would not fit the timer's clock).
std::chrono::milliseconds Ms(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(std::clamp(seconds, 0.001, 365.0 * 86400) * 1000.0));
}

}  // namespace

// The names are distinct per cut; kCount only sizes the counter array and so falls through to
// "unknown".
const char* CutName(Cut c) {
  switch (c) {
    case Cut::kIdle: return "idle";
    case Cut::kHeaderTimeout: return "header_timeout";
    case Cut::kBodyTimeout: return "body_timeout";
    case Cut::kWriteTimeout: return "write_timeout";
    case Cut::kHandshakeTimeout: return "tls_handshake_timeout";
    case Cut::kHandshakeFailed: return "tls_handshake_failed";
    case Cut::kHeaderTooLarge: return "header_too_large";
    case Cut::kTooManyHeaders: return "too_many_headers";
    case Cut::kBodyTooLarge: return "body_too_large";
    case Cut::kBadRequest: return "bad_request";
    case Cut::kPerAddress: return "per_address";
    case Cut::kTooManyConnections: return "too_many_connections";
    case Cut::kCount: break;
  }
  return "unknown";
}

// Collapses runs of slashes: "//a///b/" becomes "/a/b/". A trailing slash stays, and percent
// escapes are not decoded.
std::string NormalisePath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  return out;
}

// The first matching line wins. An absent header and an empty one both give "", so use HasHeader
// where the difference matters.
std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (IEquals(k, name)) return v;
  return "";
}

bool HttpRequest::HasHeader(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (IEquals(k, name)) return true;
  return false;
}

namespace {
// Splits the raw query before decoding, so an escaped "%26" inside a value does not end it. The
// first match wins: in "a=1&b&a=2", "a" gives "1" and "b", which has no equals sign, gives an
// empty string. Only a name that does not occur gives nullopt.
std::optional<std::string> FindParam(const std::string& query, const std::string& name) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    // The last part ends at the end of the query; pos then becomes size + 1, which ends the loop.
    if (amp == std::string::npos) amp = query.size();
    std::string part = query.substr(pos, amp - pos);
    size_t eq = part.find('=');
    std::string key = PercentDecode(part.substr(0, eq));
    if (key == name) return eq == std::string::npos ? std::string() : PercentDecode(part.substr(eq + 1));
    pos = amp + 1;
  }
  return std::nullopt;
}
}  // namespace

// Absent and empty parameters look the same here; HasParam tells them apart.
std::string HttpRequest::Param(const std::string& name) const { return FindParam(query, name).value_or(""); }
bool HttpRequest::HasParam(const std::string& name) const { return FindParam(query, name).has_value(); }

namespace {
// The loop that runs on this thread, and its context.
thread_local const HttpLoop::Impl* t_loop = nullptr;
// Set by Run for the life of a loop thread and null on other threads; AfterThisTurn uses the pair
// to tell whether it was called from one of its own loops.
thread_local net::io_context* t_loopContext = nullptr;
}  // namespace

// Lets the registry hold plain and TLS sessions, which are different template instances, in one
// map.
class SessionBase {
 public:
  virtual ~SessionBase() = default;
  virtual void StopIfIdle() = 0;
};

struct HttpLoop::Impl {
  HttpLimits limits;
  Handler handler;
  BodyLimit bodyLimit;
  // One context per thread. Since no context is run by two threads, handlers of one session never
  // overlap.
  std::vector<std::unique_ptr<net::io_context>> contexts;
  // Keep run() from returning while a loop has nothing to do; Stop releases them.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
  std::unique_ptr<net::ssl::context> ssl;
  struct Listener {
    std::unique_ptr<tcp::acceptor> acceptor;
    // Marks the operator listener, whose connections stay plain even when TLS is configured.
    bool op = false;
  };
  // Held by pointer because a pending accept keeps a reference to its Listener, which must survive
  // the vector growing.
  std::vector<std::unique_ptr<Listener>> listeners;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopping{false};
  std::atomic<std::uint64_t> cuts[static_cast<int>(Cut::kCount)] = {};
  // Changed under `mutex`, but atomic so that OpenConnections can read it without the lock.
  std::atomic<std::int64_t> open{0};

  std::mutex mutex;  // per-address counts and the session registry
  // An address has an entry only while it has connections, so the map does not grow with every
  // address ever seen.
  std::unordered_map<std::string, int> perAddress;
  // Weak, so being registered does not keep a finished session alive.
  std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;

  // The loops go first: a handler they still hold may end a session, which
  // takes `mutex` and the registry below to leave.
  ~Impl() {
    // Guards and acceptors refer to the contexts, so both are released before the contexts are
    // destroyed.
    for (auto& g : guards) g.reset();
    guards.clear();
    listeners.clear();
    contexts.clear();
  }

  void CountCut(Cut c) { ++cuts[static_cast<int>(c)]; }
  void Accept(Listener& l);
  void OnAccept(tcp::socket sock, net::io_context& ctx, bool op);
  // Undoes the counting done in OnAccept. Each session calls it exactly once, from its destructor,
  // on whichever thread drops the last reference; hence the lock.
  void Forget(SessionBase* s, const std::string& addr) {
    std::lock_guard<std::mutex> lock(mutex);
    sessions.erase(s);
    auto it = perAddress.find(addr);
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    --open;
  }
};

namespace {

template <class Stream>
constexpr bool kIsTls = !std::is_same_v<Stream, beast::tcp_stream>;

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  // The trailing arguments build the stream: the socket alone for plain, the socket and the TLS
  // context for TLS. The buffer's maximum leaves room for a full header and body plus 4096 bytes.
  template <class... Args>
  Session(HttpLoop::Impl& loop, net::io_context& ctx, std::string addr, bool op, Args&&... args)
      : loop_(loop), ctx_(ctx), stream_(std::forward<Args>(args)...), addr_(std::move(addr)), op_(op),
        buffer_(loop.limits.maxHeaderBytes + loop.limits.maxBody + 4096) {}
  // A connection therefore counts against the limits until its last pending handler or unanswered
  // reply lets go, not merely until its socket closes.
  ~Session() override { loop_.Forget(this, addr_); }

  // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
  // session.
  void Start() {
    if constexpr (kIsTls<Stream>) {
      state_ = State::kHandshake;
      // The deadline covers the handshake as a whole, not each read within it.
      Lowest().expires_after(Ms(loop_.limits.handshakeTimeout));
      stream_.async_handshake(net::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) {
                                  self->loop_.CountCut(ec == beast::error::timeout ? Cut::kHandshakeTimeout
                                                                                   : Cut::kHandshakeFailed);
                                  return self->Close();
                                }
                                self->WaitRequest();
                              });
    } else {
      WaitRequest();
    }
  }

  // Called from the thread that runs Stop, so it posts to the session's loop, where state_ may be
  // read. A session busy with a request is left alone: Write sees `stopping` and closes it after
  // the reply.
  void StopIfIdle() override {
    net::post(ctx_, [self = this->shared_from_this()] {
      if (self->state_ == State::kIdle || self->state_ == State::kHandshake) self->Close();
    });
  }

 private:
  // Read only by StopIfIdle; the sequence itself is driven by the completion handlers.
  enum class State { kHandshake, kIdle, kReading, kHandling, kWriting, kClosed };

  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void WaitRequest() {
    // Catches sessions that Stop passed over, because they were busy or registered after it took
    // its list.
    if (loop_.stopping) return Close();
    // Bytes left from the previous read belong to a pipelined next request. Waiting for more would
    // stall a client that has already sent everything.
    if (buffer_.size() > 0) return ReadHeader();
    // Between requests only the keep-alive time runs; the header time
    // starts with the first byte of the next request.
    state_ = State::kIdle;
    Lowest().expires_after(Ms(loop_.limits.idleTimeout));
    stream_.async_read_some(buffer_.prepare(2048), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
      self->buffer_.commit(n);
      if (ec) {
        // Only an expired keep-alive is counted; a client that simply hangs up is not a cut.
        if (ec == beast::error::timeout) self->loop_.CountCut(Cut::kIdle);
        return self->Close();
      }
      self->ReadHeader();
    });
  }

  void ReadHeader() {
    state_ = State::kReading;
    // A parser handles a single message, so each request gets a new one.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(loop_.limits.maxHeaderBytes));
    // The general limit stands in until CheckHeader knows the path and can apply a tighter one.
    parser_->body_limit(loop_.limits.maxBody);
    Lowest().expires_after(Ms(loop_.limits.headerTimeout));
    // Stops after the header; body bytes that arrived with it stay in buffer_ for ReadBody.
    http::async_read_header(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Failed(ec, Cut::kHeaderTimeout);
      self->CheckHeader();
    });
  }

  void CheckHeader() {
    auto& msg = parser_->get();
    int fields = 0;
    // Counts lines rather than distinct names, so a repeated header counts each time.
    for (auto it = msg.begin(); it != msg.end(); ++it) ++fields;
    if (fields > loop_.limits.maxHeaders) return Refuse(431, Cut::kTooManyHeaders, "too many header lines");
    // One Content-Length, once: two of them (even equal) mean a sender or a
    // proxy in between disagrees on where this request ends.
    if (msg.count(http::field::content_length) > 1 ||
        msg[http::field::content_length].find(',') != beast::string_view::npos)
      return Refuse(400, Cut::kBadRequest, "duplicate Content-Length");
    std::string target(msg.target());
    // The path is normalised before the body limit is looked up, so "//x" gets the same limit as
    // "/x".
    path_ = NormalisePath(target.substr(0, target.find('?')));
    // A per-path limit can only lower the general one: with maxBody 1000, a path limit of 5000
    // still gives 1000.
    std::size_t limit = std::min(loop_.limits.maxBody, loop_.bodyLimit(path_));
    // A declared length is refused before the body is read. A chunked body declares none, so there
    // the parser enforces the limit set below as the data comes in.
    if (auto declared = parser_->content_length(); declared && *declared > limit)
      return Refuse(413, Cut::kBodyTooLarge, "body too large");
    parser_->body_limit(limit);
    // A request without a body is already complete and skips the body read.
    if (parser_->is_done()) return Dispatch();
    if (beast::iequals(msg[http::field::expect], "100-continue")) {
      // Clients that ask wait for this before they send the body.
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      Lowest().expires_after(Ms(loop_.limits.writeTimeout));
      net::async_write(stream_, net::buffer(kContinue), [self = this->shared_from_this()](beast::error_code ec, size_t) {
        if (ec) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // Set once for the whole body, so a client that trickles bytes does not extend it.
    Lowest().expires_after(Ms(loop_.limits.bodyTimeout));
    http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Failed(ec, Cut::kBodyTimeout);
      self->Dispatch();
    });
  }

  // The order matters: header_limit, body_limit and end_of_stream share the HTTP error category,
  // so they must be picked out before the general category test turns what remains into a 400.
  void Failed(beast::error_code ec, Cut onTimeout) {
    if (ec == beast::error::timeout) {
      loop_.CountCut(onTimeout);
      // A timed-out stream is closed without an answer.
      return Close();
    }
    if (ec == http::error::header_limit) return Refuse(431, Cut::kHeaderTooLarge, "request header too large");
    if (ec == http::error::body_limit) return Refuse(413, Cut::kBodyTooLarge, "body too large");
    // The client left or the socket was closed here; nobody is waiting for a reply, and nothing is
    // counted.
    if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset ||
        ec == net::error::operation_aborted || ec == net::ssl::error::stream_truncated || ec == http::error::partial_message)
      return Close();
    if (ec.category() == http::make_error_code(http::error::bad_target).category() || ec == http::error::buffer_overflow)
      return Refuse(400, Cut::kBadRequest, "malformed request");
    Close();
  }

  // Answers and then gives up the connection, since the unread rest of the request would otherwise
  // be taken for the next one. The message goes into the JSON unescaped, so it must contain no
  // quotes or backslashes.
  void Refuse(int status, Cut cut, const char* message) {
    loop_.CountCut(cut);
    closeAfter_ = true;
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = std::string("{\"error\":\"") + message + "\"}";
    Write(std::move(r));
  }

  // Hands the complete request to the handler. The reply callback may run later and on another
  // thread, but at most once, because Write reuses head_ and body_. If it is dropped without being
  // called, the session goes with it and the connection closes.
  void Dispatch() {
    state_ = State::kHandling;
    // No socket deadline applies while the handler works; Write sets the next one.
    Lowest().expires_never();
    http::request<http::string_body> msg = parser_->release();
    parser_.reset();
    version_ = msg.version();
    keepAlive_ = msg.keep_alive();
    HttpRequest req;
    req.method = std::string(msg.method_string());
    req.target = std::string(msg.target());
    size_t q = req.target.find('?');
    // The path is the normalised one, while target keeps what the client sent.
    req.path = path_;
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    req.headers.reserve(16);
    for (const auto& f : msg) req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    req.body = std::move(msg.body());
    req.remoteAddr = addr_;
    req.operatorListener = op_;
    // The loop keeps running while a reply is outstanding, even with no
    // socket operation pending. The reply may be dropped on another thread
    // after it ran: the session goes first, while the guard still keeps the
    // loop (and what the session's destructor touches) alive.
    struct Outstanding {
      net::executor_work_guard<net::io_context::executor_type> guard;  // members go in reverse order
      std::shared_ptr<Session> self;
    };
    auto outstanding = std::make_shared<Outstanding>(Outstanding{net::make_work_guard(ctx_), this->shared_from_this()});
    // A reply made on this loop's thread (a read) is written at once; one
    // from another thread (the writer's) is queued to the loop.
    loop_.handler(req, [outstanding](HttpResponse r) {
      std::shared_ptr<Session> self = outstanding->self;
      net::dispatch(self->ctx_, [self, r = std::move(r)]() mutable { self->Write(std::move(r)); });
    });
  }

  // The reply's head is written here rather than by Beast's serializer: it
  // is a few fixed lines, and head and body then go out in one gathered
  // write.
  void Write(HttpResponse r) {
    state_ = State::kWriting;
    // Decided once and captured below, so the Connection header and what happens after the write
    // agree even if Stop is called in between.
    bool keep = keepAlive_ && !closeAfter_ && !loop_.stopping;
    bool http10 = version_ == 10;
    // These statuses carry no body in HTTP, so both the body and Content-Length are left out.
    bool noBody = r.status < 200 || r.status == 204 || r.status == 304;
    head_.clear();
    head_ += http10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    head_ += std::to_string(r.status);
    head_ += ' ';
    beast::string_view reason = http::obsolete_reason(static_cast<http::status>(r.status));
    head_.append(reason.data(), reason.size());
    head_ += "\r\nContent-Type: ";
    head_ += r.contentType;
    for (const auto& [k, v] : r.headers) {
      head_ += "\r\n";
      head_ += k;
      head_ += ": ";
      head_ += v;
    }
    if (!noBody) {
      head_ += "\r\nContent-Length: ";
      head_ += std::to_string(r.body.size());
    }
    // HTTP/1.0 closes by default and HTTP/1.1 keeps the connection, so only a departure from the
    // default is spelled out.
    if (http10 && keep) head_ += "\r\nConnection: keep-alive";
    if (!http10 && !keep) head_ += "\r\nConnection: close";
    head_ += "\r\n\r\n";
    // Head and body are members because the write refers to their memory until it completes.
    body_ = noBody ? std::string() : std::move(r.body);
    std::array<net::const_buffer, 2> out{net::buffer(head_), net::buffer(body_)};
    Lowest().expires_after(Ms(loop_.limits.writeTimeout));
    net::async_write(stream_, out, [self = this->shared_from_this(), keep](beast::error_code ec, size_t) {
      if (ec) {
        if (ec == beast::error::timeout) self->loop_.CountCut(Cut::kWriteTimeout);
        return self->Close();
      }
      if (!keep) return self->Shutdown();
      self->WaitRequest();
    });
  }

  void Shutdown() {
    state_ = State::kClosed;
    beast::error_code ec;
    if constexpr (kIsTls<Stream>) {
      // Limits the exchange of TLS close messages to a second, in case the client never answers.
      Lowest().expires_after(std::chrono::seconds(1));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->Close(); });
    } else {
      // Half-close, then read what the client still sends for a moment:
      // closing with unread bytes would reset the connection and could
      // destroy the answer before the client reads it.
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
      Lowest().expires_after(std::chrono::seconds(1));  // one deadline for all of it
      Linger();
    }
  }

  // Reads and throws away. Nothing is committed to the buffer, and the deadline from Shutdown is
  // not renewed, so it ends at the client's close or after that second, whichever comes first.
  void Linger() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      self->Linger();
    });
  }

  // Closing makes a pending operation complete with an error, and its handler may call Close
  // again; the ignored error code makes that repeat harmless.
  void Close() {
    state_ = State::kClosed;
    beast::error_code ec;
    Lowest().socket().close(ec);
  }

  HttpLoop::Impl& loop_;
  net::io_context& ctx_;
  Stream stream_;
  std::string addr_;
  bool op_;
  // Outlives single requests, since a read may bring in the start of the next one.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string head_, body_;  // the reply being written
  std::string path_;
  // Starts as HTTP/1.1 because a refusal can be written before Dispatch has recorded the request's
  // version.
  unsigned version_ = 11;
  bool keepAlive_ = true;
  bool closeAfter_ = false;
  State state_ = State::kIdle;
};

}  // namespace

void HttpLoop::Impl::Accept(Listener& l) {
  // Picks the loop before a connection arrives: with three loops the order is 0, 1, 2, 0. The new
  // socket belongs to that loop, while the completion handler runs on the acceptor's own.
  net::io_context& target = *contexts[next++ % contexts.size()];
  l.acceptor->async_accept(target, [this, &l, &target](beast::error_code ec, tcp::socket sock) {
    if (stopping || ec == net::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors or a transient error: try again shortly instead
      // of spinning.
      auto timer = std::make_shared<net::steady_timer>(l.acceptor->get_executor(), std::chrono::milliseconds(20));
      timer->async_wait([this, &l, timer](beast::error_code) {
        if (!stopping) Accept(l);
      });
      return;
    }
    OnAccept(std::move(sock), target, l.op);
    Accept(l);
  });
}

// Runs on the first loop. It counts the connection under the lock before creating the session,
// whose destructor takes the count back.
void HttpLoop::Impl::OnAccept(tcp::socket sock, net::io_context& ctx, bool op) {
  beast::error_code ec;
  auto remote = sock.remote_endpoint(ec);
  // The client can be gone already; nothing has been counted yet, so returning is enough.
  if (ec) return;
  std::string addr = remote.address().to_string();
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Tested before the increment: with a maximum of 100, a connection is accepted at 99 open and
    // refused at 100.
    if (open >= limits.maxConnections) {
      CountCut(Cut::kTooManyConnections);
      return;  // the socket closes as it goes out of scope
    }
    int& n = perAddress[addr];
    if (n >= limits.maxConnectionsPerAddress && addr != limits.unlimitedAddress) {
      CountCut(Cut::kPerAddress);
      // The lookup above creates a zero entry for a new address; a refusal must remove it again,
      // as no session will.
      if (n == 0) perAddress.erase(addr);
      return;
    }
    ++n;
    ++open;
  }
  // Sends small replies at once instead of holding them back to be merged.
  sock.set_option(tcp::no_delay(true), ec);
  // The socket was accepted onto one of the loops; its session lives there.
  auto launch = [&](auto s) {
    {
      // Registered before it starts, so that Stop can find it.
      std::lock_guard<std::mutex> lock(mutex);
      sessions.emplace(s.get(), s);
    }
    // Start has to run on the session's own loop, which may be another thread's.
    net::dispatch(ctx, [s] { s->Start(); });
  };
  if (ssl && !op)
    launch(std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, ctx, addr, op, std::move(sock), *ssl));
  else
    launch(std::make_shared<Session<beast::tcp_stream>>(*this, ctx, addr, op, std::move(sock)));
}

HttpLoop::HttpLoop(HttpLimits limits, Handler handler, BodyLimit bodyLimit) : impl_(std::make_unique<Impl>()) {
  impl_->limits = std::move(limits);
  impl_->handler = std::move(handler);
  impl_->bodyLimit = std::move(bodyLimit);
  int n = std::max(1, impl_->limits.threads);
  for (int i = 0; i < n; ++i) {
    // The hint 1 tells Asio that a single thread runs this context.
    impl_->contexts.push_back(std::make_unique<net::io_context>(1));
    impl_->guards.push_back(net::make_work_guard(*impl_->contexts.back()));
  }
  // One of the two settings is enough to ask for TLS; a missing partner then fails to load and
  // throws, rather than the server quietly falling back to plain HTTP.
  if (!impl_->limits.tlsCert.empty() || !impl_->limits.tlsKey.empty()) {
    auto ctx = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    // Rules out everything below TLS 1.2.
    ctx->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                     net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1 |
                     net::ssl::context::single_dh_use);
    beast::error_code ec;
    ctx->use_certificate_chain_file(impl_->limits.tlsCert, ec);
    // Skipped after a failure, so that `ec` still describes the certificate's error.
    if (!ec) ctx->use_private_key_file(impl_->limits.tlsKey, net::ssl::context::pem, ec);
    if (ec) throw std::runtime_error("cannot load TLS certificate or key: " + ec.message());
    impl_->ssl = std::move(ctx);
  }
}

HttpLoop::~HttpLoop() = default;

bool HttpLoop::tls() const { return impl_->ssl != nullptr; }

// Returns the bound port, or -1 after logging the error. The listener list has no lock and Stop's
// task walks it on the first loop, so a call must not overlap with that.
int HttpLoop::Listen(const std::string& host, int port, bool operatorListener) {
  try {
    auto l = std::make_unique<Impl::Listener>();
    l->op = operatorListener;
    // Takes a literal IP address; a host name throws and ends in -1.
    tcp::endpoint ep(net::ip::make_address(host), static_cast<unsigned short>(port));
    l->acceptor = std::make_unique<tcp::acceptor>(*impl_->contexts[0]);
    l->acceptor->open(ep.protocol());
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server bind the
    // same port unnoticed.
    l->acceptor->set_option(tcp::acceptor::reuse_address(true));
    l->acceptor->bind(ep);
    l->acceptor->listen(1024);
    // Asked back from the socket because port 0 lets the system choose one.
    int bound = l->acceptor->local_endpoint().port();
    impl_->Accept(*l);
    impl_->listeners.push_back(std::move(l));
    return bound;
  } catch (const std::exception& e) {
    ServerLog::Error("listen", {{"host", host}, {"port", port}, {"error", e.what()}});
    return -1;
  }
}

// Uses the calling thread for the first loop and one new thread for each further one, and returns
// when all have run out of work.
void HttpLoop::Run() {
  auto runOne = [this](net::io_context& ctx) {
    t_loop = impl_.get();
    t_loopContext = &ctx;
    // An exception from a handler leaves run() but does not stop the context, so calling run()
    // again continues with the remaining handlers.
    for (;;) {
      try {
        ctx.run();
        break;
      } catch (const std::exception& e) {
        ServerLog::Error("event_loop", {{"error", e.what()}});
      }
    }
    t_loop = nullptr;
    t_loopContext = nullptr;
  };
  std::vector<std::thread> threads;
  for (size_t i = 1; i < impl_->contexts.size(); ++i)
    threads.emplace_back([&, i] { runOne(*impl_->contexts[i]); });
  runOne(*impl_->contexts[0]);
  for (auto& t : threads) t.join();
}

void HttpLoop::Stop() {
  // The exchange lets just the first call through; later ones do nothing.
  if (impl_->stopping.exchange(true)) return;
  // The acceptors are used on the first loop, so they are closed there too.
  net::post(*impl_->contexts[0], [this] {
    for (auto& l : impl_->listeners) {
      beast::error_code ec;
      l->acceptor->close(ec);
    }
  });
  // Taken out under the lock, told outside it: a session that ends here
  // takes the lock itself to leave the registry.
  std::vector<std::shared_ptr<SessionBase>> live;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (auto& [_, weak] : impl_->sessions)
      if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) s->StopIfIdle();
  // Drops these references while the guards still keep the loops running, since the last reference
  // to a session may be among them.
  live.clear();
  // A loop now ends once its work is done. A request still with the handler holds a guard of its
  // own, so its reply is written first.
  for (auto& g : impl_->guards) g.reset();
}

// Queues fn behind the handler now running, on the same loop; it is never run inside this call.
// From a thread that is not one of this server's loops it returns false and drops fn, so the
// caller must deal with that case.
bool HttpLoop::AfterThisTurn(std::function<void()> fn) {
  if (t_loop != impl_.get() || !t_loopContext) return false;
  net::post(*t_loopContext, std::move(fn));
  return true;
}

std::uint64_t HttpLoop::CutCount(Cut c) const { return impl_->cuts[static_cast<int>(c)].load(); }
std::int64_t HttpLoop::OpenConnections() const { return impl_->open.load(); }

}  // namespace server
