// The program's side of kalderun serve's HTTP: the server of the module
// (http_module.h), opened the first time one is made.
#pragma once

#include <memory>
#include <string>

#include "calc/result.h"
#include "serve/http_module.h"

namespace kalderun::serve {

class HttpServer {
 public:
  // Fails with the reason when the module cannot be opened.
  static Result<std::unique_ptr<HttpServer>> Open(const ServerSetup& setup, const Answers& answers);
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
  HttpServer(const HttpTable* table, void* server) : table_(table), server_(server) {}
  const HttpTable* table_;
  void* server_;
};

}  // namespace kalderun::serve
