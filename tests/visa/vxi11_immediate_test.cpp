// A time-out of 0 on VXI-11: a read takes what the instrument has in one pass and
// returns, also from an instrument that keeps sending a byte at a time without END.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "visa/visa.h"
#include "vxi11_test_server.h"

using namespace visa;

namespace {

TEST(Vxi11Immediate, ADrippingReplyEndsTheReadAtOnce) {
  tqtest::Vxi11TestServer server;
  ASSERT_TRUE(server.running());
  ::setenv("TQVISA_PMAP_PORT", std::to_string(server.portmapperPort()).c_str(), 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, VI_TMO_IMMEDIATE), VI_SUCCESS);
  server.setReads(tqtest::Vxi11TestServer::Reads::drip);
  struct Got {
    ViStatus scan, raw;
    ViUInt32 rawCount;
  };
  auto reads = std::async(std::launch::async, [vi] {
    Got g{};
    char buf[101] = {};
    g.scan = viScanf(vi, "%100c", buf);
    ViByte raw[64];
    g.raw = viRead(vi, raw, sizeof raw, &g.rawCount);
    return g;
  });
  if (reads.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "a read with a time-out of 0 still runs after 5 s";
    server.stop();  // the link goes, and the read with it
  }
  const Got g = reads.get();
  EXPECT_EQ(g.scan, VI_ERROR_TMO);
  EXPECT_EQ(g.raw, VI_ERROR_TMO);
  EXPECT_LE(g.rawCount, 1u);
  viClose(rm);
  ::unsetenv("TQVISA_PMAP_PORT");
}

}  // namespace
