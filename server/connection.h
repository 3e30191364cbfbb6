// How the server holds a client's connection.
//
// The HTTP library serves each connection on a thread of the pool for as long as it
// lasts, reading the request with a time limit per read only. A client that sends its
// request a byte at a time would keep its thread for as long as it likes, and a few
// hundred such clients would leave no thread for anybody else. So:
//
//   - the request head (request line and headers) must arrive whole within
//     `head_timeout` of its first byte, and the body within `body_timeout` of the end
//     of the head; past that the connection is closed (a body cut short gets a 408
//     page); the time a program runs is not counted;
//   - while the server is busy (`busy` connections open: three quarters of its threads),
//     one client address holds at most `per_address` connections; a connection beyond
//     that is answered at once with a short 503 page and closed, so one client cannot
//     take the pool from the others. A quiet server takes every connection (the users
//     of one office often share one address).
//
// ConnectionStream is the socket stream the library reads the request from and writes
// the answer to; it keeps the current deadline. While a handler runs, the stream of its
// connection is the thread's current one (one connection per thread at a time), so the
// handler can start the body's deadline and end the reading.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include <httplib.h>

namespace server {

using SteadyClock = std::chrono::steady_clock;

struct ConnectionLimits {
  int head_timeout_seconds = 10;
  int body_timeout_seconds = 60;
  int per_address = 32;  // 0: no cap
  int busy = 192;
  int read_timeout_seconds = 30;
  int write_timeout_seconds = 30;
  int keep_alive_seconds = 3;
  std::size_t keep_alive_max_requests = 1000;
};

class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int sock, const ConnectionLimits &limits);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char *ptr, size_t size) override;
  ssize_t write(const char *ptr, size_t size) override;
  void get_remote_ip_and_port(std::string &ip, int &port) const override;
  void get_local_ip_and_port(std::string &ip, int &port) const override;
  int socket() const override { return sock_; }

  // True when a byte of a next request is here or arrives within `timeout`; false
  // when the client closed the connection or sent nothing in that time.
  bool wait_for_request(std::chrono::milliseconds timeout) const;

  void set_deadline(SteadyClock::time_point t) { deadline_ = t; }
  void clear_deadline() { deadline_ = SteadyClock::time_point::max(); }
  // True when a read failed because the deadline had passed.
  bool timed_out() const { return timed_out_; }

 private:
  // How long a read may wait now: the read timeout, or less when the deadline is near
  // (0 when it has passed).
  int read_wait_ms() const;

  int sock_;
  int read_timeout_ms_, write_timeout_ms_;
  SteadyClock::time_point deadline_ = SteadyClock::time_point::max();
  mutable bool timed_out_ = false;
  char buffer_[4096];
  size_t buffer_begin_ = 0, buffer_end_ = 0;
};

// The client address of a connected socket, as the access log writes it ("" when
// unknown).
std::string peer_address(int sock);

// Connections open, in all and per client address.
class AddressCounter {
 public:
  // Counts a connection of `address` in; false (and nothing counted) when `busy` or more
  // connections are open and the address already holds `cap` of them. A cap of 0 admits
  // every connection.
  bool enter(const std::string &address, int cap, int busy);
  void leave(const std::string &address);

 private:
  std::mutex mutex_;
  std::map<std::string, int> open_;
  int total_ = 0;
};

// The stream of the connection whose request this thread is answering, or nothing.
ConnectionStream *current_connection();
void set_current_connection(ConnectionStream *s);

// In a handler: the head has been read and the body follows (its deadline starts now).
void body_reading_starts(const ConnectionLimits &limits);
// In a handler: the request is read; no deadline until the next request.
void request_reading_done();
// True when the current connection's reading stopped at its deadline.
bool request_timed_out();

// Answers a connection that is over its address's cap (503, "Connection: close") and
// closes nothing: the caller closes the socket. `headers` are the server's own.
void refuse_connection(int sock, const httplib::Headers &headers);

}  // namespace server
