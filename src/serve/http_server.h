// The HTTP side of kalderun serve: the API's routes, the page's files and
// Leaflet's, every request bounded in size and in time.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "calc/result.h"
#include "serve/api.h"

namespace kalderun::serve {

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
  std::optional<std::string> states;                      // the states' outlines file, if found
};

// The states' outlines of the page's base map, found as the data are and
// served as /data/us-states.geojson.
inline constexpr char kStatesFile[] = "us-states.geojson";

class HttpServer {
 public:
  HttpServer(const Api& api, ServerSetup setup);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Takes the address; the port taken, or why it cannot be.
  Result<int> Bind();
  // Answers requests until Stop, on a pool of threads.
  void Listen();
  // From any thread: the requests being answered are finished, then
  // Listen returns.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalderun::serve
