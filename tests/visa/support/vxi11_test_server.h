// A small VXI-11 server on loopback for the VISA layer's tests and benchmark: a
// portmapper and one instrument on the core channel, both on ephemeral ports of
// 127.0.0.1. One server may run per process at a time.
//
// The instrument answers "*IDN?" with "TQ,VXITEST,1,1.0\n", "BIG?" with 200 'x'
// and a line feed, "HUGE?" with 3 MiB and a line feed, "ECHO <text>" with "<text>\n", "LINES?" with "A\nB\n", and
// "SETSTB <n>" sets the status byte. Any other message gets no reply; a read with
// nothing to send waits up to its io_timeout (at most 1 s) and reports a time-out.
// Unread replies stay until read, cleared (device_clear) or a new link is made.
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
  int clearCalls() const;  // device_clear calls, refused ones too
  int readCalls() const;   // device_read calls
  int links() const;  // links currently open
  // Closes every connection and stops answering.
  void stop();

  // How the instrument answers device_read calls from now on.
  enum class Reads {
    normal,
    silent,     // never answers
    trickle,    // one byte every 0.5 s, never END
    oversize,   // more data than was asked for, with END
    wrongXid,   // answers with another call's transaction id
    hugeMark,   // a record mark announcing almost 2 GiB, then nothing
    endless,    // as much as asked for at once, never END
    drip,       // one byte every 20 ms, never END
    emptyReqcnt,  // at once, no data, reason REQCNT only (never END)
  };
  void setReads(Reads r);

  // The next device_write is answered ms later: the instrument takes the message
  // then (a busy instrument, a gateway), and queues its reply as usual.
  void delayNextWrite(int ms);
  // device_clear is answered with error 8 (not supported) and clears nothing.
  void refuseClear(bool refuse);
  // create_link gets no answer (the core channel accepts connections but is mute).
  void muteLinks(bool mute);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tqtest
