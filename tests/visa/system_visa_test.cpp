#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "visa/visa.h"

using namespace visa;

namespace {

class SystemVisa : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TQVISA_LIBRARY", STANDIN_VISA_PATH, 1); }
  void TearDown() override { ::setenv("TQVISA_LIBRARY", "none", 1); }
  template <typename T>
  T hook(const char* name) {
    void* lib = ::dlopen(STANDIN_VISA_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(lib, nullptr);
    T fn = lib ? reinterpret_cast<T>(::dlsym(lib, name)) : nullptr;
    if (lib) ::dlclose(lib);
    return fn;
  }
};

TEST_F(SystemVisa, EverySessionGoesThroughTheSystemLibrary) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  // TQIB is spoken only by a system library: it opens here.
  ASSERT_EQ(viOpen(rm, "TQIB::10.0.0.9::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, TQIB_ATTR_LOCAL, 0), VI_SUCCESS);
  EXPECT_EQ(hook<int (*)()>("standin_local_attr_count")(), 1);

  // Formatted I/O on top of the library's viWrite/viRead (a reply in pieces).
  char idn[101];
  ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_STREQ(idn, "STANDIN,VISA,0,1\n");
  EXPECT_STREQ(hook<const char* (*)()>("standin_last_write")(), "*IDN?\n");

  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
  ViUInt32 tmo = 0;
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
  EXPECT_EQ(tmo, 10000u);
  ViSession rmOf = 0;
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_RM_SESSION, &rmOf), VI_SUCCESS);
  EXPECT_EQ(rmOf, rm);
  void* user = reinterpret_cast<void*>(7);
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_USER_DATA, &user), VI_SUCCESS);
  EXPECT_EQ(user, nullptr);
  ViUInt16 stb = 0;
  ASSERT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb, 0x42);
  ASSERT_EQ(viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL), VI_SUCCESS);
  EXPECT_EQ(hook<int (*)()>("standin_last_ren")(), VI_GPIB_REN_ADDRESS_GTL);
  EXPECT_EQ(viSetBuf(vi, VI_READ_BUF | VI_WRITE_BUF, 4000), VI_SUCCESS);
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  char desc[256];
  EXPECT_EQ(viStatusDesc(vi, VI_ERROR_TMO, desc), VI_SUCCESS);
  EXPECT_STREQ(desc, "standin status -1073807339");
  EXPECT_EQ(viOpen(rm, "NOPE::1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

TEST_F(SystemVisa, TheLibrarysOwnCallsReachItself) {
  ViSession rm = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  auto internalOpen = hook<int (*)()>("standin_internal_open");
  ASSERT_NE(internalOpen, nullptr);
  EXPECT_EQ(internalOpen(), 1);
  // Our own operations are not C symbols a loaded library could bind to.
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "viOpen"), nullptr);
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "viPrintf"), nullptr);
  viClose(rm);
}

// After a failed call on a system-library session, that library's viClear runs
// before the next command, so that a reply that came late never answers it.
class SystemVisaRecovery : public SystemVisa {
 protected:
  void SetUp() override {
    SystemVisa::SetUp();
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, "TCPIP::10.0.0.7::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    ASSERT_EQ(viClear(vi), VI_SUCCESS);  // nothing left by an earlier test
    clears0 = clears();
  }
  void TearDown() override {
    viClose(rm);
    SystemVisa::TearDown();
  }
  int clears() { return hook<int (*)()>("standin_clear_count")(); }
  std::string lastWrite() { return hook<const char* (*)()>("standin_last_write")(); }
  ViStatus query(const char* cmd, std::string& reply) {
    char buf[101] = {};
    const ViStatus st = viQueryf(vi, cmd, "%100c", buf);
    reply = buf;
    return st;
  }
  ViSession rm = 0, vi = 0;
  int clears0 = 0;
};

TEST_F(SystemVisaRecovery, AFailedWriteOrReadIsClearedBeforeTheNextCommand) {
  struct Case {
    const char* name;
    bool failWrite;  // else the reply is held back
  };
  // A failed write: the instrument takes the command after the write gave up, and
  // answers it. A failed read: the reply comes after its read timed out.
  for (const Case c : {Case{"failed write", true}, Case{"failed read", false}}) {
    const int before = clears();
    if (c.failWrite)
      hook<void (*)(ViStatus)>("standin_next_write_status")(VI_ERROR_TMO);
    else
      hook<void (*)()>("standin_hold_next_reply")();
    std::string reply;
    EXPECT_EQ(query("ECHO first\n", reply), VI_ERROR_TMO) << c.name;
    EXPECT_EQ(reply, "") << c.name;
    EXPECT_EQ(query("ECHO second\n", reply), VI_SUCCESS) << c.name;
    EXPECT_EQ(reply, "second\n") << c.name;
    EXPECT_EQ(query("ECHO third\n", reply), VI_SUCCESS) << c.name;
    EXPECT_EQ(reply, "third\n") << c.name;
    EXPECT_EQ(clears() - before, 1) << c.name;
  }
}

TEST_F(SystemVisaRecovery, AGoneSessionIsNotCleared) {
  for (const ViStatus gone : {VI_ERROR_CONN_LOST, VI_ERROR_INV_OBJECT}) {
    hook<void (*)(ViStatus)>("standin_next_write_status")(gone);
    EXPECT_EQ(viPrintf(vi, "ECHO gone\n"), gone);
    EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_SUCCESS) << gone;
    EXPECT_EQ(lastWrite(), "*RST\n") << gone;
    EXPECT_EQ(clears(), clears0) << gone;
  }
}

// An explicit viClear after a failure is the recovery: the next command does not
// clear again.
TEST_F(SystemVisaRecovery, AnExplicitClearIsTheRecovery) {
  hook<void (*)(ViStatus)>("standin_next_write_status")(VI_ERROR_TMO);
  EXPECT_EQ(viPrintf(vi, "ECHO first\n"), VI_ERROR_TMO);
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  std::string reply;
  EXPECT_EQ(query("ECHO second\n", reply), VI_SUCCESS);
  EXPECT_EQ(reply, "second\n");
  EXPECT_EQ(clears() - clears0, 1);
}

// A clear that fails (here always) costs the one command it came before (not
// sent), and no more.
TEST_F(SystemVisaRecovery, AClearThatFailsCostsOneCallOnly) {
  hook<void (*)(ViStatus)>("standin_next_write_status")(VI_ERROR_TMO);
  EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_ERROR_TMO);
  auto clearStatus = hook<void (*)(ViStatus)>("standin_clear_status");
  clearStatus(VI_ERROR_NSUP_OPER);
  std::string reply;
  EXPECT_EQ(query("ECHO second\n", reply), VI_ERROR_NSUP_OPER);
  EXPECT_EQ(lastWrite(), "*RST\n");
  EXPECT_EQ(query("ECHO third\n", reply), VI_SUCCESS);
  EXPECT_EQ(reply, "third\n");
  EXPECT_EQ(query("*IDN?\n", reply), VI_SUCCESS);
  EXPECT_EQ(reply, "STANDIN,VISA,0,1\n");
  EXPECT_EQ(clears() - clears0, 1);
  clearStatus(VI_SUCCESS);
}

TEST(SystemVisaIncomplete, ALibraryWithoutAnOperationOfTheChainsIsRefusedByName) {
  ::setenv("TQVISA_LIBRARY", STANDIN_VISA_NOSETBUF_PATH, 1);
  ViSession rm = 77, vi = 0;
  // Refused before anything is opened on it, not half-way through an opening.
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(rm, VI_NULL);
  EXPECT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_LIBRARY_NFOUND);
  void* lib = ::dlopen(STANDIN_VISA_NOSETBUF_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (lib) {
    auto opens = reinterpret_cast<int (*)()>(::dlsym(lib, "standin_open_count"));
    ASSERT_NE(opens, nullptr);
    EXPECT_EQ(opens(), 0);
    ::dlclose(lib);
  }
  char desc[256] = {};
  viStatusDesc(VI_NULL, VI_ERROR_LIBRARY_NFOUND, desc);
  EXPECT_NE(std::strstr(desc, "viSetBuf"), nullptr) << desc;
  ::setenv("TQVISA_LIBRARY", "none", 1);
}

TEST(SystemVisaMissing, EveryCallReportsTheMissingLibrary) {
  ::setenv("TQVISA_LIBRARY", "/no/such/dir/libvisa.so", 1);
  ViSession rm = 77, vi = 0;
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(rm, VI_NULL);
  EXPECT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(viClose(vi), VI_ERROR_LIBRARY_NFOUND);
  // The status keeps every bit the application tests for.
  EXPECT_EQ(static_cast<ViUInt32>(VI_ERROR_LIBRARY_NFOUND) & 0xBFFF009Eu, 0xBFFF009Eu);
  ::setenv("TQVISA_LIBRARY", "none", 1);
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  viClose(rm);
}

}  // namespace
