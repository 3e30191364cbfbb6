// The portal's web server: runs the page programs of an installation and
// serves its static files. One object per listening socket.
#pragma once

#include <memory>
#include <string>

#include "server/settings.h"

namespace server {

class PortalServer {
 public:
  // Checks and prepares the folders (spool, logs); throws std::runtime_error.
  PortalServer(ServerConfig config, Settings settings);
  ~PortalServer();
  PortalServer(const PortalServer &) = delete;
  PortalServer &operator=(const PortalServer &) = delete;

  // Binds the configured address and port (port 0: any free port) and returns
  // the port; -1 when it cannot bind.
  int bind();
  // Serves until stop(); returns false when the server could not run.
  bool listen();
  void stop();

  const ServerConfig &config() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
