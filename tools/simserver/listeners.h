// tqsimd's listeners: the port mapper (TCP and UDP), the VXI-11 core channel, raw
// sockets and pseudo-terminals.
#pragma once

#include <string>

#include "server.h"

namespace simserver {

// Accepts connections on listenFd until stop and serves each on its own thread.
void acceptLoop(Server& s, int listenFd, void (*serve)(Server&, int, const std::string&), std::string arg);

// One VXI-11 core-channel connection.
void serveVxi11(Server& s, int fd, const std::string& unused);

// Port mapper: the VXI-11 core program is at vxiPort on every address served.
void setVxi11Port(int port);
// ... and the port mapper itself at pmapPort.
void setPmapPort(int port);
void servePortmapTcp(Server& s, int fd, const std::string& unused);
void portmapUdpLoop(Server& s, int fd);

// The bench instrument a VXI-11 link's device name reaches when the connection
// arrived at local address addr; "" when none.
std::string linkTarget(Server& s, const std::string& addr, const std::string& device);

// One raw-socket connection to the instrument with canonical key `key`.
void serveSocket(Server& s, int fd, const std::string& key);
// Serves the instrument `key` on a pseudo-terminal master until stop.
void servePty(Server& s, int master, int slave, std::string key);

}  // namespace simserver
