// A small VXI-11 server on loopback for the VISA layer's tests and benchmark: a
// portmapper and one instrument on the core channel, both on ephemeral ports of
// 127.0.0.1. One server may run per process at a time.
//
// The instrument answers "*IDN?" with "TQ,VXITEST,1,1.0\n", "BIG?" with 200 'x'
// and a line feed, "ECHO <text>" with "<text>\n", "LINES?" with "A\nB\n", and
// "SETSTB <n>" sets the status byte. Any other message gets no reply; a read with
// nothing to send waits up to its io_timeout (at most 1 s) and reports a time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tqtest {

class Vxi11TestServer {
 public:
  Vxi11TestServer();
  ~Vxi11TestServer();
  Vxi11TestServer(const Vxi11TestServer&) = delete;
  Vxi11TestServer& operator=(const Vxi11TestServer&) = delete;

  bool running() const;
  std::uint16_t portmapperPort() const;
  std::uint16_t corePort() const;
  // Messages received (one per END), in order.
  std::vector<std::string> messages() const;
  int localCalls() const;
  int remoteCalls() const;
  int clearCalls() const;
  int links() const;  // links currently open
  // Closes every connection and stops answering.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tqtest
