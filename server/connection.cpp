/*
 * Carries a request's bytes between socket and HTTP library under two limits, a timeout per wait
 * and a deadline across reads, and counts open connections per address. Reads go through a buffer
 * that is refilled when empty. The handler functions reach the stream through a thread-local
 * pointer and do nothing when none is set.
 */
#include "server/connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/pages.h"

namespace server {

namespace {

thread_local ConnectionStream *current = nullptr;

// Gives 1 when ready, 0 when the time ran out and a negative value on error; a signal restarts the
// wait.
int poll_for(int sock, short events, int timeout_ms) {
  pollfd p{sock, events, 0};
  int r;
  do r = ::poll(&p, 1, timeout_ms);
  while (r < 0 && errno == EINTR);
  if (r <= 0) return r;
  // A hang-up with data still to read counts as readable: the read then sees the end.
  return (p.revents & (events | POLLHUP | POLLERR)) ? 1 : 0;
}

// One end of a connected socket (getpeername or getsockname), as numbers.
std::string socket_address(int sock, int (*which)(int, sockaddr *, socklen_t *), int &port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  char host[NI_MAXHOST], serv[NI_MAXSERV];
  // Set before the lookup, so a failure leaves port 0 beside the empty text.
  port = 0;
  if (which(sock, reinterpret_cast<sockaddr *>(&addr), &len) != 0 ||
      getnameinfo(reinterpret_cast<const sockaddr *>(&addr), len, host, sizeof host, serv, sizeof serv,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  port = std::atoi(serv);
  return host;
}

}  // namespace

// A setting of zero or less becomes one second; poll would take a negative timeout as a wait
// without end.
ConnectionStream::ConnectionStream(int sock, const ConnectionLimits &limits)
    : sock_(sock),
      read_timeout_ms_(std::max(1, limits.read_timeout_seconds) * 1000),
      write_timeout_ms_(std::max(1, limits.write_timeout_seconds) * 1000) {}

int ConnectionStream::read_wait_ms() const {
  if (deadline_ == SteadyClock::time_point::max()) return read_timeout_ms_;
  // Rounded up, so that 0.4 ms left waits 1 ms instead of counting as passed. With a 30 s read
  // timeout, 12 s left gives 12000 and 45 s left gives 30000.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - SteadyClock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, read_timeout_ms_));
}

bool ConnectionStream::is_readable() const {
  // Bytes already buffered are handed out whatever the deadline says.
  if (buffer_begin_ < buffer_end_) return true;
  int wait = read_wait_ms();
  if (wait <= 0) {
    // Nothing in this class resets the flag, so it stays set for the life of the stream.
    timed_out_ = true;
    return false;
  }
  int r = poll_for(sock_, POLLIN, wait);
  // Nothing came before the deadline (the wait was cut short to end there).
  if (r == 0 && wait < read_timeout_ms_) timed_out_ = true;
  return r > 0;
}

bool ConnectionStream::is_writable() const { return poll_for(sock_, POLLOUT, write_timeout_ms_) > 0; }

// May return fewer bytes than asked: with 4096 buffered and a size of 5000, the call gives 4096
// and the next one goes back to the socket.
ssize_t ConnectionStream::read(char *ptr, size_t size) {
  if (buffer_begin_ == buffer_end_) {
    if (!is_readable()) return -1;
    ssize_t n;
    do n = ::recv(sock_, buffer_, sizeof buffer_, 0);
    while (n < 0 && errno == EINTR);
    // End of stream (0) or an error goes to the caller with the buffer still empty.
    if (n <= 0) return n;
    buffer_begin_ = 0;
    buffer_end_ = static_cast<size_t>(n);
  }
  size_t n = std::min(size, buffer_end_ - buffer_begin_);
  std::memcpy(ptr, buffer_ + buffer_begin_, n);
  buffer_begin_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char *ptr, size_t size) {
  if (!is_writable()) return -1;
  ssize_t n;
  // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would by
  // default end the process.
  do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string &ip, int &port) const {
  ip = socket_address(sock_, getpeername, port);
}

void ConnectionStream::get_local_ip_and_port(std::string &ip, int &port) const {
  ip = socket_address(sock_, getsockname, port);
}

bool ConnectionStream::wait_for_request(std::chrono::milliseconds timeout) const {
  // An earlier recv may have taken the start of the next request along, and poll cannot see those
  // bytes.
  if (buffer_begin_ < buffer_end_) return true;
  return poll_for(sock_, POLLIN, static_cast<int>(timeout.count())) > 0;
}

std::string peer_address(int sock) {
  int port = 0;
  return socket_address(sock, getpeername, port);
}

// Test and count happen under one lock, so two threads cannot both take the last place. With cap
// 32 and busy 192, an address holding 32 is refused at a total of 192 but admitted at 191.
bool AddressCounter::enter(const std::string &address, int cap, int busy) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(address);
  int n = it == open_.end() ? 0 : it->second;
  if (cap > 0 && n >= cap && total_ >= busy) return false;
  ++open_[address];
  ++total_;
  return true;
}

// Call it once for each enter that returned true. The entry goes with its last connection, so the
// map holds just addresses that are connected now.
void AddressCounter::leave(const std::string &address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(address);
  if (it == open_.end()) return;
  --total_;
  if (--it->second <= 0) open_.erase(it);
}

ConnectionStream *current_connection() { return current; }
// The pointer is borrowed: replace or clear it before the stream is destroyed.
void set_current_connection(ConnectionStream *s) { current = s; }

void body_reading_starts(const ConnectionLimits &limits) {
  if (current) current->set_deadline(SteadyClock::now() + std::chrono::seconds(limits.body_timeout_seconds));
}

void request_reading_done() {
  if (current) current->clear_deadline();
}

bool request_timed_out() { return current && current->timed_out(); }

void refuse_connection(int sock, const httplib::Headers &headers) {
  std::string page = status_page(503);
  std::string reply = "HTTP/1.1 503 Service Unavailable\r\n";
  for (const auto &[k, v] : headers) reply += k + ": " + v + "\r\n";
  reply += "Content-Type: text/html; charset=windows-1252\r\nContent-Length: " + std::to_string(page.size()) +
           "\r\nRetry-After: 10\r\nConnection: close\r\n\r\n" + page;
  // The client may have sent its request already: what is not read when the socket
  // closes makes the system reset the connection, and the client might lose the answer.
  char sink[4096];
  while (::recv(sock, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  if (poll_for(sock, POLLOUT, 1000) > 0) {
    ssize_t n = ::send(sock, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)n;
  }
  ::shutdown(sock, SHUT_WR);
  // At most four waits of 50 ms; a quiet client, an end of stream or an error stops the loop
  // sooner.
  for (int i = 0; i < 4 && poll_for(sock, POLLIN, 50) > 0; ++i)
    if (::recv(sock, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
}

}  // namespace server
