// A real `kalderun serve` on a free loopback port for the tests, a plain
// HTTP client over a socket (so that a test can send any bytes), and the
// command's own answer to compare with.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace kalderun::serve::test {

// The built program.
const char* ProgramPath();

// What a command run through bash gave.
struct CommandRun {
  int code = -1;
  std::string out;
  std::string err;
};
// Runs `command` through bash in `folder` with $KALDERUN the built binary.
CommandRun RunCommand(const std::string& command, const std::string& folder = ".");

struct HttpReply {
  int status = 0;  // 0: no reply (the connection was closed or timed out)
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;  // the rest of what came, past the first reply's headers
  int replies = 0;   // the replies that came (their status lines)
  std::string Header(const std::string& name) const;
};

// `kalderun serve --port 0 ARGS` started, its address read from its
// standard output; SIGTERM at the end.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return port_; }
  // Sends `bytes` as they are on a new connection (with `dripMs`, a byte
  // every so many milliseconds) and reads the reply until the server
  // closes the connection (at most `seconds`).
  HttpReply Send(const std::string& bytes, int seconds = 20, int dripMs = 0) const;
  // A GET or POST of `target` ("/api/locate?target=..."), the connection
  // closed after it.
  HttpReply Get(const std::string& target) const;
  HttpReply Post(const std::string& target, const std::string& body) const;
  // Sends `signal` and waits (bounded) for the end; the wait status, or
  // -1 when it did not end.
  int Stop(int signal = SIGTERM);
  // The server's standard error so far.
  std::string Errors() const;

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string errPath_;
};

// Percent-encodes a query value.
std::string Encoded(const std::string& text);

}  // namespace kalderun::serve::test
