// What the server adds to a request: a trivial page program started directly
// beside the same program behind the server over loopback, one client and 16
// at once. Figures only.
//
//   build-*/bench/server_bench
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "server/http_server.h"
#include "server/profile.h"
#include "server/settings.h"
#include "server/spawn.h"

namespace {

namespace fs = std::filesystem;

struct Installation {
  fs::path root;
  std::unique_ptr<server::PortalServer> srv;
  std::thread loop;
  int port = 0;

  Installation() {
    char tmpl[] = "/tmp/portal-server-bench-XXXXXX";
    root = mkdtemp(tmpl);
    fs::create_directories(root / "www");
    fs::create_directories(root / "exes/dlls26");
    std::ofstream(root / "portal.conf") << "port = 0\nthreads = 64\n";
    fs::create_symlink(SERVER_ECHO_PAGE, root / "exes/dlls26/checkdrop");
    server::Settings s = server::Settings::load((root / "portal.conf").string());
    srv =
        std::make_unique<server::PortalServer>(server::server_config(s, (root / "portal.conf").string()), s);
    port = srv->bind();
    loop = std::thread([this] { srv->listen(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~Installation() {
    srv->stop();
    loop.join();
    std::string spool = srv->config().spool_dir;
    fs::remove_all(root);
    fs::remove_all(spool);
  }
};

Installation &installation() {
  static Installation i;
  return i;
}

// The program alone, started the way the server starts it (same environment,
// a data file like the server's for the same request, on the same file
// system), with the data file prepared once per client thread.
void BM_ProgramDirect(benchmark::State &state) {
  Installation &inst = installation();
  fs::path dir = fs::path(inst.srv->config().spool_dir) / ("direct" + std::to_string(state.thread_index()));
  fs::create_directories(dir);
  server::CgiRequest c;
  c.method = "POST";
  c.executable_path = "/exes/dlls26/checkdrop.dll";
  c.server_name = "127.0.0.1";
  c.server_port = std::to_string(inst.port);
  c.remote_address = "127.0.0.1";
  c.content_type = "application/x-www-form-urlencoded";
  c.content_length = 9;
  std::vector<server::ProfileField> fields = {{"a", "1", "", 0}, {"b", "%2B", "", 0}};
  std::ofstream(dir / "content.txt") << "a=1&b=%2B";
  std::ofstream(dir / "request.ini") << server::build_profile(
      c, {(dir / "output.txt").string(), (dir / "content.txt").string()}, fields, true);
  server::SpawnSpec spec;
  spec.program = (inst.root / "exes/dlls26/checkdrop").string();
  spec.arguments = {(dir / "request.ini").string()};
  spec.environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C",
                      "PORTAL_SETTINGS=" + (inst.root / "portal.conf").string()};
  spec.working_folder = (inst.root / "exes/dlls26").string();
  spec.timeout_ms = 10000;
  for (auto _ : state) {
    auto r = server::run_program(spec);
    if (r.exit_code != 0) state.SkipWithError("program failed");
  }
  state.SetItemsProcessed(state.iterations());
  fs::remove_all(dir);
}
BENCHMARK(BM_ProgramDirect)->UseRealTime()->Unit(benchmark::kMillisecond)->Threads(1)->Threads(16);

// The same program through the server: one request after another on a
// kept-alive connection per client thread.
void BM_ThroughServer(benchmark::State &state) {
  Installation &inst = installation();
  httplib::Client c("127.0.0.1", inst.port);
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);  // as browsers do
  for (auto _ : state) {
    auto res = c.Post("/exes/dlls26/checkdrop.dll", "a=1&b=%2B", "application/x-www-form-urlencoded");
    if (!res || res->status != 200) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThroughServer)->UseRealTime()->Unit(benchmark::kMillisecond)->Threads(1)->Threads(16);

// A static file: the server's own cost with no program at all.
void BM_StaticFile(benchmark::State &state) {
  Installation &inst = installation();
  std::ofstream(inst.root / "www/velnor.htm") << "<HTML>start</HTML>";
  httplib::Client c("127.0.0.1", inst.port);
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);  // as browsers do
  for (auto _ : state) {
    auto res = c.Get("/velnor.htm");
    if (!res || res->status != 200) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StaticFile)->UseRealTime()->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(16);

}  // namespace

BENCHMARK_MAIN();
