/*
 * An echo backend is plugged in through a registered simulator factory. With TQVISA_SIM set, each
 * viOpen passes its resource name to the factory, which either fills in a backend or refuses the
 * open. Writes queue the capitalised message, and reads hand it back. Once the factory is cleared,
 * a GPIB open is no longer found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "visa/backend.h"
#include "visa/visa.h"

using namespace visa;

namespace {

// An instrument that answers every message with the message in capitals.
class EchoBackend : public Backend {
 public:
  ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written, const IoSettings&) override {
    std::string m(reinterpret_cast<const char*>(buf), count);
    for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    replies_.push_back(m);
    written = count;
    return VI_SUCCESS;
  }
  // Reads hand out at most count bytes of the front reply. A reply that does not fit keeps its
  // rest and yields VI_SUCCESS_MAX_CNT: with "HELLO\n" and count 4, got is 4 and "O\n" waits. An
  // empty queue times out at once.
  ViStatus read(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings&) override {
    if (replies_.empty()) return VI_ERROR_TMO;
    std::string& r = replies_.front();
    got = std::min(count, r.size());
    std::copy_n(r.data(), got, buf);
    r.erase(0, got);
    if (!r.empty()) return VI_SUCCESS_MAX_CNT;
    replies_.pop_front();
    return VI_SUCCESS;
  }
  ViStatus readStb(ViUInt16& stb, const IoSettings&) override {
    stb = 4;
    return VI_SUCCESS;
  }
  ViStatus clear(const IoSettings&) override { return VI_SUCCESS; }
  ViStatus gpibControlRen(ViUInt16, const IoSettings&) override { return VI_SUCCESS; }
  // Only TQIB_ATTR_LOCAL is accepted here.
  ViStatus setAttribute(ViAttr attr, ViAttrState) override {
    return attr == TQIB_ATTR_LOCAL ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
  }

 private:
  std::deque<std::string> replies_;
};

TEST(SimulatorHook, OpensGoToTheRegisteredFactory) {
  ::setenv("TQVISA_SIM", "bench", 1);
  std::string seen;
  setSimulatorFactory([&](std::string_view rsrc, std::unique_ptr<Backend>& out) {
    seen = std::string(rsrc);
    // Refuses any name containing "99". The open at 385 then fails, with VI_ERROR_INV_RSRC_NAME.
    if (rsrc.find("99") != std::string_view::npos) return VI_ERROR_RSRC_NFOUND;
    out = std::make_unique<EchoBackend>();
    return VI_SUCCESS;
  });
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TQIB::10.0.0.1::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  EXPECT_EQ(seen, "TQIB::10.0.0.1::INSTR");
  char reply[101];
  ASSERT_EQ(viQueryf(vi, "hello\n", "%100c", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "HELLO\n");
  EXPECT_EQ(viSetAttribute(vi, TQIB_ATTR_LOCAL, 0), VI_SUCCESS);
  ViSession other = 0;
  EXPECT_EQ(viOpen(rm, "GPIB0::99::INSTR", VI_NO_LOCK, 0, &other), VI_ERROR_INV_RSRC_NAME);
  EXPECT_EQ(viOpen(rm, "GPIB0::29::INSTR", VI_NO_LOCK, 0, &other), VI_SUCCESS);
  // Serial attributes of a simulated serial line are kept even though the
  // simulator does not act on them.
  ViSession asrl = 0;
  ASSERT_EQ(viOpen(rm, "ASRL1::INSTR", VI_NO_LOCK, 0, &asrl), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_BAUD, 19200), VI_SUCCESS);
  viClose(rm);

  // Clearing the factory while TQVISA_SIM stays set shows that opens went through the factory, not
  // a real backend.
  setSimulatorFactory(nullptr);
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  viClose(rm);
  ::unsetenv("TQVISA_SIM");
}

}  // namespace
