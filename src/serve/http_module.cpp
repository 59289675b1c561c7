#include "serve/http_module.h"

#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace kalderun::serve {

namespace {

using Clock = std::chrono::steady_clock;

// Whether a route answered this thread's request (its refusal then came
// from a request that was read whole).
thread_local bool gRouted = false;

// On every reply: the page and what it loads come from this server only.
constexpr std::array<std::pair<const char*, const char*>, 3> kSafetyHeaders{{
    {"Content-Security-Policy", "default-src 'self'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
}};

std::string SafetyLines() {
  std::string lines;
  for (const auto& [name, value] : kSafetyHeaders)
    lines += std::string(name) + ": " + value + "\r\n";
  return lines;
}

// Milliseconds to wait for `events` on `fd`, at most; true when ready.
bool Ready(int fd, short events, long long milliseconds) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, static_cast<int>(std::max(0LL, milliseconds)));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

std::pair<std::string, int> Address(int fd, bool peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* a = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(fd, a, &length) : ::getsockname(fd, a, &length)) != 0) return {"", -1};
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> service{};
  if (::getnameinfo(a, length, host.data(), host.size(), service.data(), service.size(),
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return {"", -1};
  }
  return {host.data(), std::atoi(service.data())};
}

// A connection's socket, read through a buffer, each request bounded: its
// request line and headers to kMostHeaderBytes, and all of it to
// kRequestTime from its first byte. Past either, reading fails, and the
// request is refused (Refuse).
class BoundedStream : public httplib::Stream {
 public:
  BoundedStream(int fd, std::chrono::milliseconds readWait, std::chrono::milliseconds writeWait)
      : fd_(fd), readWait_(readWait), writeWait_(writeWait) {}

  void NewRequest() {
    deadline_ = Clock::now() + kRequestTime;
    headerBytes_ = 0;
    lineBytes_ = 0;
    headersRead_ = false;
    refusal_ = 0;
    refusing_ = false;
    wrote_ = false;
    status_ = 0;
    gRouted = false;
  }
  bool Buffered() const { return pos_ < held_; }

  bool is_readable() const override {
    return Buffered() || Ready(fd_, POLLIN, std::min(readWait_, Left()).count());
  }
  bool is_writable() const override { return Ready(fd_, POLLOUT, writeWait_.count()); }

  ssize_t read(char* ptr, size_t size) override {
    if (refusal_ != 0) return -1;
    if (!Buffered()) {
      const std::chrono::milliseconds left = Left();
      if (left.count() <= 0 || !Ready(fd_, POLLIN, std::min(readWait_, left).count())) {
        if (Left().count() <= 0) refusal_ = 408;
        return -1;
      }
      ssize_t n = 0;
      do {
        n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      pos_ = 0;
      held_ = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(size, held_ - pos_);
    if (!headersRead_) {
      // Up to the empty line that ends the headers.
      for (std::size_t i = 0; i < n; ++i) {
        const char c = buffer_[pos_ + i];
        if (c == '\n') {
          if (lineBytes_ == 0 && headerBytes_ > 0) {
            headersRead_ = true;
            n = i + 1;
            break;
          }
          lineBytes_ = 0;
        } else if (c != '\r') {
          ++lineBytes_;
        }
        if (++headerBytes_ > kMostHeaderBytes) {
          refusal_ = 431;
          return -1;
        }
      }
    }
    std::memcpy(ptr, buffer_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    // A request this stream cut off gets its own refusal (Refuse), not
    // httplib's 400.
    if ((refusal_ != 0 && !refusing_) || !is_writable()) return -1;
    // The status of the request's reply, from its first bytes.
    if (!wrote_ && size >= 12 && std::string_view(ptr, 9) == "HTTP/1.1 ") {
      status_ = std::atoi(std::string(ptr + 9, 3).c_str());
    }
    ssize_t n = 0;
    do {
      n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n > 0) wrote_ = true;
    return n;
  }

  // The status of the last reply, 0 before one.
  int Status() const { return status_; }
  // True when the last request was refused for how it came (malformed,
  // too large, too slow): what follows on the connection cannot be read
  // as a request.
  bool Broken() const {
    return refusal_ != 0 || (!gRouted && (status_ == 400 || status_ == 408 || status_ == 413 ||
                                          status_ == 414 || status_ == 431));
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    std::tie(ip, port) = Address(fd_, true);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    std::tie(ip, port) = Address(fd_, false);
  }
  socket_t socket() const override { return fd_; }

  // After a request that failed: when this stream cut it off (too slow,
  // headers too large) and nothing was answered, the refusal is sent.
  void Refuse() {
    if (refusal_ == 0 || wrote_) return;
    const std::string body =
        refusal_ == 408 ? "the request came too slowly\n" : "the headers are too large\n";
    const std::string reply =
        std::string(refusal_ == 408 ? "HTTP/1.1 408 Request Timeout\r\n"
                                    : "HTTP/1.1 431 Request Header Fields Too Large\r\n") +
        "Connection: close\r\nContent-Type: text/plain; charset=utf-8\r\n" + SafetyLines() +
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    refusing_ = true;
    write(reply.data(), reply.size());
  }

 private:
  std::chrono::milliseconds Left() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  }

  int fd_;
  std::chrono::milliseconds readWait_;
  std::chrono::milliseconds writeWait_;
  std::array<char, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t held_ = 0;
  Clock::time_point deadline_ = Clock::now() + kRequestTime;
  std::size_t headerBytes_ = 0;
  std::size_t lineBytes_ = 0;
  bool headersRead_ = false;
  int refusal_ = 0;
  bool refusing_ = false;
  bool wrote_ = false;
  int status_ = 0;
};

// httplib's server with each connection read through a BoundedStream.
class BoundedServer : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override {
    // A reply's headers and body go as written, not held for the ACK of
    // the one before (which a client delays by 40 ms).
    const int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    BoundedStream stream(sock, std::chrono::seconds(read_timeout_sec_),
                         std::chrono::seconds(write_timeout_sec_));
    bool ok = true;
    for (std::size_t count = keep_alive_max_count_; count > 0; --count) {
      if (!stream.Buffered() && !NextRequest(sock)) break;
      stream.NewRequest();
      bool closed = false;
      ok = process_request(stream, count == 1, closed, nullptr);
      if (!ok) stream.Refuse();
      if (!ok || stream.Broken()) {
        Linger(sock);
        break;
      }
      if (closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    httplib::detail::close_socket(sock);
    return ok;
  }

  // After a refusal: the sending side closed, and what the client still
  // sends (a body too large) read and dropped for a while, so that the
  // close does not reset the connection before the client has read the
  // refusal.
  static void Linger(int sock) {
    ::shutdown(sock, SHUT_WR);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    std::array<char, 65536> dropped{};
    while (Clock::now() < end && Ready(sock, POLLIN, 100)) {
      if (::recv(sock, dropped.data(), dropped.size(), 0) <= 0) return;
    }
  }

  // Until the next request's first byte (or the connection's end), while
  // the server runs and the keep-alive time lasts.
  bool NextRequest(int sock) const {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET && Clock::now() < end) {
      if (Ready(sock, POLLIN, 100)) return true;
    }
    return false;
  }
};

Request RequestOf(const httplib::Request& request) {
  return {
      request.method, request.path, {request.params.begin(), request.params.end()}, request.body};
}

void Send(const Reply& reply, httplib::Response& response) {
  gRouted = true;
  response.status = reply.status;
  response.set_content(reply.body, reply.mediaType);
  response.set_header("Cache-Control", "no-store");
  if (!reply.fileName.empty()) {
    response.set_header("Content-Disposition", "attachment; filename=\"" + reply.fileName + "\"");
  }
  if (!reply.messages.empty()) {
    response.set_header("X-Kalderun-Messages", httplib::detail::encode_query_param(reply.messages));
  }
}

const char* StatusText(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 408:
      return "request timeout";
    case 413:
      return "the body is larger than 1 MB";
    case 414:
      return "the address is too long";
    case 416:
      return "range not satisfiable";
    case 431:
      return "the headers are too large";
    default:
      return "the server failed";
  }
}

// A server and what it answers with.
struct Server {
  const Answers& answers;
  ServerSetup setup;
  BoundedServer server;

  Server(const ServerSetup& s, const Answers& a) : answers(a), setup(s) { Routes(); }

  void Routes() {
    server.set_payload_max_length(kMostBodyBytes);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    // SO_REUSEADDR without SO_REUSEPORT: a second server on the port fails.
    server.set_socket_options([](socket_t sock) {
      const int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const std::size_t threads = std::max(16U, 2 * std::thread::hardware_concurrency());
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_default_headers({kSafetyHeaders.begin(), kSafetyHeaders.end()});
    for (const auto& [extension, type] : std::initializer_list<std::pair<const char*, const char*>>{
             {"html", "text/html; charset=utf-8"},
             {"js", "text/javascript; charset=utf-8"},
             {"mjs", "text/javascript; charset=utf-8"},
             {"css", "text/css; charset=utf-8"},
             {"json", "application/json"},
             {"geojson", "application/geo+json"},
             {"map", "application/json"},
             {"svg", "image/svg+xml"},
             {"png", "image/png"},
             {"txt", "text/plain; charset=utf-8"}}) {
      server.set_file_extension_and_mimetype_mapping(extension, type);
    }
    server.set_mount_point("/lib/leaflet", setup.leaflet);
    if (setup.web) {
      server.set_mount_point("/", *setup.web);
    } else {
      server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content(
            "The page's files are not installed here (kalderun serve --web DIR names them); "
            "the API answers at /api/.\n",
            "text/plain; charset=utf-8");
      });
    }
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
          if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          response.set_content(std::string(StatusText(response.status)) + "\n",
                               "text/plain; charset=utf-8");
          return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
          response.status = 500;
          response.set_content("the server failed\n", "text/plain; charset=utf-8");
        });

    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
      Send(answers.Answer(RequestOf(request)), response);
    };
    server.Get("/api/.*", answer);
    server.Post("/api/.*", answer);
    server.Get("/data/.*", answer);
    server.Get("/tiles/.*", answer);
  }

  HttpBound Bind() {
    const int port = setup.port == 0
                         ? server.bind_to_any_port(setup.bind)
                         : (server.bind_to_port(setup.bind, setup.port) ? setup.port : -1);
    if (port < 0) {
      return {-1, "cannot listen on " + setup.bind + " port " + std::to_string(setup.port) +
                      " (in use, or not an address of this machine)"};
    }
    return {port, {}};
  }
};

constexpr HttpTable kTable{
    kHttpVersion,
    sizeof(std::string),
    sizeof(Request),
    sizeof(Reply),
    sizeof(ServerSetup),
    [](const ServerSetup& setup, const Answers& answers) -> void* {
      return new Server(setup, answers);
    },
    [](void* server) { return static_cast<Server*>(server)->Bind(); },
    [](void* server) { static_cast<Server*>(server)->server.listen_after_bind(); },
    [](void* server) { static_cast<Server*>(server)->server.stop(); },
    [](void* server) { delete static_cast<Server*>(server); },
};

}  // namespace

}  // namespace kalderun::serve

extern "C" __attribute__((visibility("default"))) const kalderun::serve::HttpTable*
KalderunHttpV1() {
  return &kalderun::serve::kTable;
}
