// tqsimd stopping while a VXI-11 read waits for a reply that is not there: the
// link is closed, so the client learns the instrument is gone rather than that it
// was slow.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "sim/server_process.h"
#include "visa/visa.h"

using namespace visa;

namespace {

constexpr const char* kKey = "TCPIP::127.0.0.1::INSTR";

bool logHas(const sim::ServerProcess& srv, const std::string& line) {
  for (const auto& l : srv.log())
    if (l == line) return true;
  return false;
}

TEST(SimServerShutdown, APendingReadEndsWithTheLinkClosed) {
  sim::ServerProcess srv(std::string("instrument ") + kKey + " type=45\n");
  ASSERT_TRUE(srv.ok()) << srv.error();
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, kKey, VI_NULL, 0, &vi), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 8000), VI_SUCCESS);
  // Nothing was asked: the read waits in the server for its time-out.
  auto read = std::async(std::launch::async, [vi] {
    char buf[101] = {};
    return viScanf(vi, "%100c", buf);
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!logHas(srv, std::string(kKey) + " TIMEOUT") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(logHas(srv, std::string(kKey) + " TIMEOUT"));
  srv.stop();
  // The client's wait for the reply lasts the time-out and a little more; the
  // closed link must end it long before.
  ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "the read still waits after the server stopped";
  EXPECT_EQ(read.get(), VI_ERROR_CONN_LOST);
  viClose(rm);
}

}  // namespace
