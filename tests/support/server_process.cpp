/*
 * Runs the built binary for tests, either as a single bash command whose output is collected or as
 * a forked server reached over raw loopback sockets. The constructor learns the port from the
 * first line the child prints; Send opens a new connection to that port on each call, and Get and
 * Post only build the bytes for it. What comes back is cut up by Parse. The child's standard error
 * goes to a temporary file, which Errors can read while the server runs. Stop reaps the child and
 * sets pid_ to -1, after which a further Stop does nothing.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace kalderun::serve::test {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

HttpReply Parse(const std::string& bytes) {
  HttpReply reply;
  const std::size_t end = bytes.find("\r\n\r\n");
  // Bytes without a status line at the start, or cut off before the blank line, give the default
  // reply with status 0.
  if (bytes.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  // The prefix is nine characters long, so for "HTTP/1.1 404 Not Found" the number is read from
  // "404" and ends at the space.
  reply.status = std::atoi(bytes.c_str() + 9);
  // With no headers at all this lands past `end`, and the loop is skipped. The last header's line
  // break is the one at `end`, so the loop stops after it.
  std::size_t line = bytes.find("\r\n") + 2;
  while (line < end) {
    const std::size_t next = bytes.find("\r\n", line);
    const std::string header = bytes.substr(line, next - line);
    const std::size_t colon = header.find(':');
    if (colon != std::string::npos) {
      std::size_t value = colon + 1;
      while (value < header.size() && header[value] == ' ') ++value;
      reply.headers.emplace_back(Lower(header.substr(0, colon)), header.substr(value));
    }
    line = next + 2;
  }
  reply.body = bytes.substr(end + 4);
  // The count covers all the bytes received, because a second reply on the same connection is left
  // in `body`: two replies give 2.
  for (std::size_t at = 0; (at = bytes.find("HTTP/1.1 ", at)) != std::string::npos; at += 9) {
    ++reply.replies;
  }
  return reply;
}

}  // namespace

std::string HttpReply::Header(const std::string& name) const {
  // Parse stored the keys in lower case, so only `name` needs lowering. The first of several equal
  // headers wins, and a missing header looks the same as an empty one.
  for (const auto& [key, value] : headers) {
    if (key == Lower(name)) return value;
  }
  return "";
}

const char* ProgramPath() {
  return KALDERUN_BINARY;
}

CommandRun RunCommand(const std::string& command, const std::string& folder) {
  char errPath[] = "/tmp/kalderun-serve-err-XXXXXX";
  const int errFd = ::mkstemp(errPath);
  ::close(errFd);
  // Both `folder` and `command` are placed inside single quotes, so neither may contain one. The
  // redirection reopens the file that mkstemp created, which is why its descriptor could be
  // closed.
  const std::string line = "cd '" + folder + "' && KALDERUN='" KALDERUN_BINARY "' bash -c '" +
                           command + "' 2>" + errPath;
  CommandRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  char buffer[65536];
  // The output is drained to its end before pclose waits; a command blocked on a full pipe would
  // never exit.
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, when the command has ended and its messages are complete.
  run.err = ReadFile(errPath);
  ::unlink(errPath);
  return run;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args) {
  char errPath[] = "/tmp/kalderun-serve-log-XXXXXX";
  const int errFd = ::mkstemp(errPath);
  errPath_ = errPath;
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  // Port 0 lets the system pick a free port, so servers of parallel tests do not collide.
  std::vector<std::string> words{"kalderun", "serve", "--port", "0"};
  words.insert(words.end(), args.begin(), args.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // The pointers lead into `words`, which must stay alive and unchanged until execv replaces the
    // process. If execv fails, _exit ends the child without running the test program's exit
    // handlers.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(KALDERUN_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(errFd);
  ::close(out[1]);
  // The address, a line, within 60 seconds.
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // 600 polls of 100 ms make up the 60 seconds. The parent has closed its own writing end, so a
  // child that dies early brings end of file here and ends the wait at once.
  for (int waits = 0; waits < 600 && line.find('\n') == std::string::npos; ++waits) {
    if (::poll(&p, 1, 100) <= 0) continue;
    char c[256];
    const ssize_t n = ::read(out[0], c, sizeof c);
    if (n <= 0) break;
    line.append(c, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "http://127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    // A constructor that throws gets no destructor call, so the child has to be ended here.
    // Stopping it first also lets Errors include its last messages.
    Stop();
    throw std::runtime_error("the server did not start: \"" + line + "\" " + Errors());
  }
  port_ = std::atoi(line.c_str() + prefix.size());
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Stop();
  ::unlink(errPath_.c_str());
}

std::string ServerProcess::Errors() const {
  return ReadFile(errPath_);
}

// Allows 300 polls of 100 ms, about 30 seconds, before SIGKILL. The result is the raw wait status,
// to be read with WIFEXITED and the like.
int ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  for (int waits = 0; waits < 300; ++waits) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the process number may be given to another process, so it must not be
      // signalled again.
      pid_ = -1;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

HttpReply ServerProcess::Send(const std::string& bytes, int seconds, int dripMs) const {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return {};
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Milliseconds until the deadline, held at 0 because a negative timeout would make poll wait
  // without limit.
  const auto left = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(end -
                                                                 std::chrono::steady_clock::now())
               .count()));
  };
  std::string received;
  std::size_t sent = 0;
  char buffer[65536];
  bool open = true;
  auto nextByte = std::chrono::steady_clock::now();
  while (open && left() > 0) {
    const bool due = dripMs == 0 || std::chrono::steady_clock::now() >= nextByte;
    // Writability is asked for only when a byte is due. A socket is nearly always writable, so
    // asking between drips would make poll return at once and the loop spin.
    pollfd p{fd, static_cast<short>(POLLIN | (sent < bytes.size() && due ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, std::min(left(), dripMs > 0 ? dripMs : 100)) <= 0) continue;
    if ((p.revents & POLLOUT) != 0) {
      // With `dripMs` 50, a request of 41 bytes takes about 2 seconds, which has to fit within
      // `seconds`.
      const std::size_t size = dripMs > 0 ? 1 : bytes.size() - sent;
      nextByte = std::chrono::steady_clock::now() + std::chrono::milliseconds(dripMs);
      // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
      // the tests. An error counts as all sent, so the loop goes on to read the reply.
      const ssize_t n = ::send(fd, bytes.data() + sent, size, MSG_NOSIGNAL);
      // The server may refuse before it has read it all.
      sent = n > 0 ? sent + static_cast<std::size_t>(n) : bytes.size();
    }
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) open = false;
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // Also reached at the deadline: a reply whose headers came in time still has its status, with as
  // much of the body as arrived.
  return Parse(received);
}

HttpReply ServerProcess::Get(const std::string& target) const {
  // "Connection: close" asks the server to hang up after the reply; otherwise Send would read on
  // until its time is over.
  return Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

HttpReply ServerProcess::Post(const std::string& target, const std::string& body) const {
  return Send("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string Encoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Bytes above 127 may be negative as char and would give a wrong index into kHex. A space
    // becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '_' || u == '.' || u == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[u >> 4];
      encoded += kHex[u & 15];
    }
  }
  return encoded;
}

}  // namespace kalderun::serve::test
