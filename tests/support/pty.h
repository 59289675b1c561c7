// A pseudo-terminal for a test: the program's side (a terminal to isatty)
// and what it shows, read from the other side.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kalderun::test {

class Pty {
 public:
  explicit Pty(unsigned short columns = 80) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 25;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
  }
  ~Pty() {
    ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int Slave() const { return slave_; }
  // Everything written so far (the terminal turns "\n" into "\r\n").
  std::string Read() {
    std::string bytes;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace kalderun::test
