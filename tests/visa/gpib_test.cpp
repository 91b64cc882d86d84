#include <gtest/gtest.h>

#include <cstdlib>

#include "visa/visa.h"

using namespace visa;

namespace {

#ifdef FAKE_GPIB_PATH
// Through the fake linux-gpib library with no bench behind it: the library is
// loaded and ibdev accepts the address, but nobody listens there.
TEST(GpibFakeLibrary, OpensAndReportsNoListener) {
  ::setenv("TQVISA_GPIB_LIBRARY", FAKE_GPIB_PATH, 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "GPIB0::5::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  ViUInt16 pad = 0, sad = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_GPIB_PRIMARY_ADDR, &pad), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_GPIB_SECONDARY_ADDR, &sad), VI_SUCCESS);
  EXPECT_EQ(pad, 5);
  EXPECT_EQ(sad, 0xFFFF);
  EXPECT_LT(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
  viClose(rm);
  ::unsetenv("TQVISA_GPIB_LIBRARY");
}
#endif

TEST(GpibLibrary, MissingLibraryIsReported) {
  ::setenv("TQVISA_GPIB_LIBRARY", "/no/such/libgpib.so.0", 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, "GPIB1::20::3::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(vi, VI_NULL);
  viClose(rm);
  ::unsetenv("TQVISA_GPIB_LIBRARY");
}

}  // namespace
