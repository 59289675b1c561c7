/*
 * Opens the HTTP module on first use and forwards each HttpServer call through its function table
 * to the server object the module created, which the destructor gives back.
 */
#include <string>
#include <utility>

#include "pc/program_module.h"
#include "serve/http_server.h"

namespace kalderun::serve {

namespace {

// C++ objects cross the module's boundary, so both sides must agree on their sizes.
bool Fits(const HttpTable& table) {
  return table.version == kHttpVersion && table.stringSize == sizeof(std::string) &&
         table.requestSize == sizeof(Request) && table.replySize == sizeof(Reply) &&
         table.setupSize == sizeof(ServerSetup);
}

}  // namespace

Result<std::unique_ptr<HttpServer>> HttpServer::Open(const ServerSetup& setup,
                                                     const Answers& answers) {
  // Loaded once per process; a failure is kept too, so later calls return the same reason.
  static const ProgramTable<HttpTable> kLoaded =
      LoadProgramTable("the HTTP module", kHttpModule, kHttpEntry, &Fits);
  if (kLoaded.table == nullptr) return Failure{kLoaded.why};
  return std::unique_ptr<HttpServer>(
      new HttpServer(kLoaded.table, kLoaded.table->create(setup, answers)));
}

HttpServer::~HttpServer() {
  table_->destroy(server_);
}

Result<int> HttpServer::Bind() {
  HttpBound bound = table_->bind(server_);
  if (bound.port < 0) return Failure{std::move(bound.reason)};
  return bound.port;
}

void HttpServer::Listen() {
  table_->run(server_);
}

void HttpServer::Stop() {
  table_->stop(server_);
}

}  // namespace kalderun::serve
