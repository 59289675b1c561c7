// The HTTP side of kalderun serve as a module the program opens when it
// serves (dlopen), so that the other commands load neither cpp-httplib nor
// the libraries it brings (OpenSSL, zlib, brotli). The module reads the
// requests, bounds them, serves the page's files and Leaflet's, and hands
// every other request to the program's answers. The module and the
// program are built together; the table's version and the sizes of what
// crosses it must match, or the module is refused.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalderun::serve {

// The module's file name (pc/program_module.h says where it is found) and
// the entry it gives, as dlsym finds it.
inline constexpr char kHttpModule[] = "kalderun-http.so";
inline constexpr char kHttpEntry[] = "KalderunHttpV1";
inline constexpr int kHttpVersion = 2;

// A request's query parameters, in the order given: (name, value).
using Parameters = std::vector<std::pair<std::string, std::string>>;

// A request the module hands to the program: GET or POST of a path under
// /api/, or GET under /data/ or /tiles/.
struct Request {
  std::string method;
  std::string path;  // decoded, without the query
  Parameters parameters;
  std::string body;
};

// What the server sends back.
struct Reply {
  int status = 200;
  std::string body;
  std::string mediaType = "text/plain; charset=utf-8";
  std::string fileName;  // offered for a download; empty for none
  // The command's words on standard error (warnings) beside an answer, a
  // line each, without their "kalderun COMMAND: " prefix; sent
  // percent-encoded in X-Kalderun-Messages.
  std::string messages;
};

// The program's answers, called on the module's threads, any number at
// once.
class Answers {
 public:
  virtual Reply Answer(const Request& request) const = 0;

 protected:
  Answers() = default;
  ~Answers() = default;
  Answers(const Answers&) = default;
  Answers& operator=(const Answers&) = default;
};

// The largest body a request may post (a polygon, or targets).
inline constexpr std::size_t kMostBodyBytes = std::size_t{1} << 20;
// A request's request line and headers together, at most.
inline constexpr std::size_t kMostHeaderBytes = 32 * 1024;
// The longest a request may take to arrive, headers and body; a client
// slower than that is cut off.
inline constexpr std::chrono::seconds kRequestTime{10};

struct ServerSetup {
  std::string bind = "127.0.0.1";
  int port = 8765;                                        // 0: any free port
  std::optional<std::string> web;                         // the page's folder; none: not served
  std::string leaflet = "/usr/share/javascript/leaflet";  // served as /lib/leaflet/
};

// What binding gives back, as a plain struct: the port taken, or -1 and
// the reason.
struct HttpBound {
  int port;
  std::string reason;
};

// What the module does for the program: a server made, bound, run and
// stopped (from any thread: the requests being answered are finished,
// then run returns), and let go.
struct HttpTable {
  int version;
  std::size_t stringSize;  // sizeof(std::string)
  std::size_t requestSize;
  std::size_t replySize;
  std::size_t setupSize;
  void* (*create)(const ServerSetup& setup, const Answers& answers);
  // The port taken, or -1 with the reason.
  HttpBound (*bind)(void* server);
  void (*run)(void* server);
  void (*stop)(void* server);
  void (*destroy)(void* server);
};

}  // namespace kalderun::serve

extern "C" {
using KalderunHttpEntry = const kalderun::serve::HttpTable* (*)();
}
