// kalderun serve: requests a second for locate and cells over loopback,
// one client and many (each its own connection, kept alive), and one
// locate request's round trip beside the command's whole run for the same
// answer.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/server_process.h"

extern char** environ;

namespace kalderun::serve::test {
namespace {

const std::string kData = KALDERUN_SOURCE_DIR "/data/navdata.sqlite";

// One server for every benchmark of the run.
const ServerProcess& Server() {
  static const std::unique_ptr<ServerProcess> kServer =
      std::make_unique<ServerProcess>(std::vector<std::string>{"--data", kData});
  return *kServer;
}

// A connection kept alive over many requests, opened again when the
// server closes it.
class Client {
 public:
  explicit Client(int port) : port_(port) {}
  ~Client() { Close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The body of the reply to a GET of `target`; throws unless it is 200.
  std::string Get(const std::string& target) {
    if (fd_ < 0) Open();
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
      Close();
      return Get(target);  // closed while idle: once more on a new one
    }
    std::string bytes;
    std::size_t end = std::string::npos;
    while ((end = bytes.find("\r\n\r\n")) == std::string::npos) Read(bytes);
    if (bytes.compare(0, 12, "HTTP/1.1 200") != 0) throw std::runtime_error(bytes.substr(0, 200));
    const std::size_t length = bytes.find("Content-Length: ");
    const std::size_t size = std::strtoul(bytes.c_str() + length + 16, nullptr, 10);
    const bool closing = bytes.find("Connection: close") < end;
    while (bytes.size() < end + 4 + size) Read(bytes);
    if (closing) Close();
    return bytes.substr(end + 4, size);
  }

 private:
  void Open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  void Read(std::string& bytes) {
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) throw std::runtime_error("the server closed the connection");
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int port_;
  int fd_ = -1;
};

void Requests(benchmark::State& state, const std::string& target) {
  Client client(Server().Port());
  std::size_t bytes = 0;
  for (auto _ : state) bytes += client.Get(target).size();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// One target, JSON, as the page asks for a card.
void BmServeLocate(benchmark::State& state) {
  Requests(state, "/api/locate?target=JOT270015&format=json");
}
BENCHMARK(BmServeLocate)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// The cells of a 20 NM circle (about 30 cells), JSON.
void BmServeCells(benchmark::State& state) {
  Requests(state, "/api/cells?target=JOT270015&radius=20&format=json");
}
BENCHMARK(BmServeCells)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// The same answer from the command: its whole run (start, loading the
// data, the answer), output to /dev/null.
void BmCommandLocate(benchmark::State& state) {
  const std::vector<std::string> words{"kalderun", "locate", "--data",   kData,
                                       "--format", "json",   "JOT270015"};
  std::vector<char*> argv;
  std::vector<std::string> copies = words;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, ProgramPath(), &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BmCommandLocate)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalderun::serve::test
