// portal-server: serves one installation.
//
//   portal-server [--port N] [--listen ADDRESS] <root>/portal.conf
//
// Prints "listening on http://ADDRESS:PORT/" once it accepts requests, and
// stops cleanly on SIGINT or SIGTERM.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "server/http_server.h"
#include "server/settings.h"

namespace {

// Lets the stopper thread, whose lambda captures nothing, reach the server that main owns.
server::PortalServer *running = nullptr;

void usage() { std::cerr << "usage: portal-server [--port N] [--listen ADDRESS] <root>/portal.conf\n"; }

}  // namespace

int main(int argc, char **argv) {
  std::string settings_path, port, address;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given as the last word, with no value after it, fails this test and then the next
    // one because of its dash, so it ends in the usage text and exit code 2. A second settings
    // path does too.
    if ((a == "--port" || a == "--listen") && i + 1 < argc)
      (a == "--port" ? port : address) = argv[++i];
    else if (!a.empty() && a[0] != '-' && settings_path.empty())
      settings_path = a;
    else
      return usage(), 2;
  }
  if (settings_path.empty()) return usage(), 2;

  try {
    server::Settings settings = server::Settings::load(settings_path);
    struct stat st {};
    // The mask covers the group and everyone else: 0640 leaves 040 and warns, 0600 leaves 0. The
    // server starts either way.
    if (stat(settings_path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
      std::cerr << "portal-server: warning: " << settings_path
                << " can be read by other users; it holds the installation secret (chmod 600 it)\n";
    // Set before server_config reads the settings, so the command line wins over the file.
    if (!port.empty()) settings.set("port", port);
    if (!address.empty()) settings.set("listen_address", address);
    server::ServerConfig config = server::server_config(settings, settings_path);
    server::PortalServer srv(config, settings);
    int bound = srv.bind();
    if (bound < 0) {
      std::cerr << "portal-server: cannot listen on " << config.listen_address << ":" << config.port << "\n";
      return 1;
    }
    // A browser that closes its connection early would otherwise end the whole server at the next
    // write; now the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    // Stop from a thread of our own: the signal handler only wakes it.
    static sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Must come before the threads are created, since they inherit the mask. Both signals then
    // stay pending until sigwait takes them, and none interrupts a worker.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    running = &srv;
    std::thread stopper([] {
      int sig = 0;
      sigwait(&stop_signals, &sig);
      if (running) running->stop();
    });
    stopper.detach();
    // Shows the port really bound, which matters when port 0 was asked for; endl flushes, so a
    // script waiting on a pipe sees the line at once.
    std::cout << "listening on http://" << config.listen_address << ":" << bound << "/" << std::endl;
    return srv.listen() ? 0 : 1;
  } catch (const std::exception &e) {
    std::cerr << "portal-server: " << e.what() << "\n";
    return 1;
  }
}
