// Openings, closes and reference switching of the USB types through their driver
// entry points, with stand-in entry points that log their calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/sessions.h"
#include "visa/recording.h"

using namespace visa;
using Lines = std::vector<std::string>;

namespace {

// Each logging entry point appends one formatted line here, and tests compare the whole list.
Lines gCalls;
// The statuses returned by the init and revision entry points; SetUp resets both to 0.
TqDrvStatus gInitStatus = 0;
TqDrvStatus gRevStatus = 0;
// Copied into the revision buffer; tests that change it set "2.1.0" back at their end.
const char* gRevision = "2.1.0";

// The format attribute lets the compiler check the arguments against f.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  // vsnprintf truncates output longer than 511 characters; the lines formatted here are far
  // shorter.
  char b[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(b, sizeof b, f, ap);
  va_end(ap);
  return b;
}

// Tag names the family in the log line, and the handle is 40 + Tag: 68 for 28, 101 for 61, 104 for
// 64, the Ses values the tests expect.
template <int Tag>
TqDrvStatus stubInit(const char* rsrc, TqDrvBool id, TqDrvBool reset, TqDrvHandle* vi) {
  gCalls.push_back(fmt("init%d %s %u %u", Tag, rsrc, unsigned{id}, unsigned{reset}));
  *vi = 40 + Tag;
  return gInitStatus;
}
template <int Tag>
TqDrvStatus stubClose(TqDrvHandle vi) {
  gCalls.push_back(fmt("close%d %u", Tag, vi));
  return 0;
}
// Logs whether an instrument buffer was passed. The revision is copied only when gRevStatus is not
// negative, so a failed query leaves drv untouched.
TqDrvStatus stubRevQ(TqDrvHandle vi, char* drv, char* instr) {
  gCalls.push_back(fmt("revq %u %s", vi, instr == nullptr ? "null" : "buf"));
  if (gRevStatus >= 0) std::strcpy(drv, gRevision);
  return gRevStatus;
}
TqDrvStatus stubKaOsc(TqDrvHandle vi, TqDrvBool ext) {
  gCalls.push_back(fmt("kaosc %u %u", vi, unsigned{ext}));
  return 0;
}
TqDrvStatus stubKgOsc(TqDrvHandle vi, std::int32_t a, std::int32_t b, std::int32_t c) {
  gCalls.push_back(fmt("kgosc %u %d %d %d", vi, a, b, c));
  return 0;
}

class UsbSessions : public ::testing::Test {
 protected:
  // The entry-point pointers are set in every test, because TearDown and
  // MissingEntryPointsAreNeverCalled forget the families.
  void SetUp() override {
    rec::start();
    tqdev::detail::forgetClosedHandles();
    gCalls.clear();
    gInitStatus = 0;
    gRevStatus = 0;
    pKgInit = &stubInit<28>;
    pKgClos = &stubClose<28>;
    pKgOsci = &stubKgOsc;
    pKaInit = &stubInit<61>;
    pKaClos = &stubClose<61>;
    pKaOsci = &stubKaOsc;
    pKmInit = &stubInit<64>;
    pKmClos = &stubClose<64>;
    pKmRevQ = &stubRevQ;
  }
  void TearDown() override {
    rec::stop();
    tqDll_Forget(DrvFamily::Kg28);
    tqDll_Forget(DrvFamily::Ka61);
    tqDll_Forget(DrvFamily::Km64);
  }
  // The serial and Pid feed the resource names: KG28 uses 0xB7E::0x7, KA61 0x0006, KA62 0x0028,
  // and KM64 puts Pid in as 0x1a after 0x0B7E.
  static DevRec usb(int typ) {
    DevRec d;
    d.Typ = typ;
    d.Ift = IFT_USB;
    d.Usn = "100234";
    d.Pid = 0x1a;
    return d;
  }
};

// Tst 1 still passes an identification flag of 0. Msg is built from the type and the serial
// without a query, and Ses takes the driver's handle 68.
TEST_F(UsbSessions, Kg28) {
  DevRec d = usb(28);
  d.Rst = 5;  // any nonzero flag reaches the driver as 1
  d.Tst = 1;
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(gCalls, Lines({"init28 USB::0xB7E::0x7::100234 0 1"}));
  EXPECT_EQ(d.Ses, 68);
  EXPECT_EQ(d.Msg.view(), "VANTRELL,KG28,100234");
  EXPECT_TRUE(rec::log().empty());  // nothing goes over VISA, no local
  EXPECT_TRUE(d.Rsc.empty());
}

// Types 61 and 62 share the KA init entry point and differ only in the product part of the
// resource name.
TEST_F(UsbSessions, Ka61AndKa62) {
  DevRec d = usb(61);
  d.Tst = 1;
  EXPECT_EQ(tqDev_Init(d), 0);
  DevRec e = usb(62);
  e.Tst = 1;
  EXPECT_EQ(tqDev_Init(e), 0);
  EXPECT_EQ(gCalls, Lines({"init61 USB::0xB7E::0x0006::100234 0 0", "init61 USB::0xB7E::0x0028::100234 0 0"}));
  EXPECT_EQ(d.Msg.view(), "VANTRELL,KA61,100234");
  EXPECT_EQ(e.Msg.view(), "VANTRELL,KA62,100234");
}

TEST_F(UsbSessions, Ka61WarningWritesNoIdentification) {
  // A positive init status is returned as is, and no identification is written.
  gInitStatus = 0x3FFF0001;
  DevRec d = usb(61);
  d.Tst = 1;
  EXPECT_EQ(tqDev_Init(d), 0x3FFF0001);
  EXPECT_TRUE(d.Msg.empty());
}

// KG28 writes its identification even when init fails, while Ses stays 0.
TEST_F(UsbSessions, Kg28IdentificationEvenWhenInitFails) {
  gInitStatus = VI_ERROR_RSRC_NFOUND;
  DevRec d = usb(28);
  d.Tst = 1;
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(d.Ses, 0);
  EXPECT_EQ(d.Msg.view(), "VANTRELL,KG28,100234");
}

// KM64 queries the revision after init even with Tst 0, passing no instrument buffer; Msg is the
// fixed prefix plus the revision.
TEST_F(UsbSessions, Km64AlwaysWritesMsg) {
  DevRec d = usb(64);
  d.Tst = 0;
  d.Rst = 1;
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(gCalls, Lines({"init64 USB::0x0B7E::0x1a::100234 0 1", "revq 104 null"}));
  EXPECT_EQ(d.Msg.view(), "Vantrell KM64-x, 2.1.0");
}

TEST_F(UsbSessions, Km64InitWarningCountsAsSuccessWithoutIdentification) {
  // A positive init status yields 0 and keeps the handle, but skips the revision query and leaves
  // Msg empty.
  gInitStatus = 0x3FFF0002;
  DevRec d = usb(64);
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(gCalls, Lines({"init64 USB::0x0B7E::0x1a::100234 0 0"}));
  EXPECT_TRUE(d.Msg.empty());
  EXPECT_EQ(d.Ses, 104);
}

TEST_F(UsbSessions, Km64FailedRevisionQueryStillWritesMsg) {
  // The failed query's status is returned.
  gRevStatus = VI_ERROR_TMO;
  DevRec d = usb(64);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_TMO);
  // The working text still holds the resource name.
  EXPECT_EQ(d.Msg.view(), "Vantrell KM64-x, USB::0x0B7E::0x1a::100234");
}

TEST_F(UsbSessions, Km64RevisionWarningBecomesSuccess) {
  // A positive revision status is returned as 0.
  gRevStatus = 0x3FFF0003;
  DevRec d = usb(64);
  EXPECT_EQ(tqDev_Init(d), 0);
}

TEST_F(UsbSessions, Km64LongRevisionIsCut) {
  static const std::string longRev(200, 'v');
  // The string is static so that the pointer stays valid through the call; the revision is cut to
  // 59 characters after the prefix.
  gRevision = longRev.c_str();
  DevRec d = usb(64);
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Msg.view(), "Vantrell KM64-x, " + std::string(59, 'v'));
  gRevision = "2.1.0";
}

// The revision's 59 characters end before a character that does not fit whole.
TEST_F(UsbSessions, Km64RevisionIsCutAtACharacterBoundary) {
  static const std::string rev = std::string(58, 'v') + "\xC3\xA9" + "w";
  gRevision = rev.c_str();
  DevRec d = usb(64);
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Msg.view(), "Vantrell KM64-x, " + std::string(58, 'v'));
  // Here 57 + 2 = 59, so the two-byte character fits whole and is kept.
  static const std::string whole = std::string(57, 'v') + "\xC3\xA9" + "w";
  gRevision = whole.c_str();
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Msg.view(), "Vantrell KM64-x, " + std::string(57, 'v') + "\xC3\xA9");
  gRevision = "2.1.0";
}

// The second Init closes handle 68 before reopening. The first Close sends close28, the second
// sends nothing, and Ses keeps 68.
TEST_F(UsbSessions, ReopenClosesFirstAndNeverTwice) {
  DevRec d = usb(28);
  ASSERT_EQ(tqDev_Init(d), 0);
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(tqDev_Close(d), 0);
  EXPECT_EQ(tqDev_Close(d), 0);
  EXPECT_EQ(gCalls, Lines({"init28 USB::0xB7E::0x7::100234 0 0", "close28 68", "init28 USB::0xB7E::0x7::100234 0 0",
                           "close28 68"}));
  EXPECT_EQ(d.Ses, 68);
}

// Close goes through each type's family. After 61 closed handle 9, the 62 close sends nothing;
// statuses are not checked.
TEST_F(UsbSessions, CloseByType) {
  for (int typ : {28, 61, 62, 64}) {
    DevRec d = usb(typ);
    d.Ses = 9;
    tqDev_Close(d);
  }
  EXPECT_EQ(gCalls, Lines({"close28 9", "close61 9", "close64 9"}));  // 61 and 62 share the handle 9
}

TEST_F(UsbSessions, LocalSendsNothing) {
  for (int typ : {28, 61, 62, 64}) {
    DevRec d = usb(typ);
    d.Ses = 3;
    d.Rsc = "GPIB0::1::INSTR";  // a stale resource name is no reason to talk VISA
    EXPECT_EQ(tqDev_Local(d), 0);
  }
  EXPECT_TRUE(rec::log().empty());
}

// KA passes the ext flag through. KG28 sends 1, ext as 0 or 1, and 2, so ext 3 becomes 1.
TEST_F(UsbSessions, ExtOscThroughTheDrivers) {
  EXPECT_EQ(tqDev_ExtOsc(7, 61, 1), 0);
  EXPECT_EQ(tqDev_ExtOsc(7, 62, 0), 0);
  EXPECT_EQ(tqDev_ExtOsc(8, 28, 3), 0);
  EXPECT_EQ(tqDev_ExtOsc(8, 28, 0), 0);
  EXPECT_EQ(gCalls, Lines({"kaosc 7 1", "kaosc 7 0", "kgosc 8 1 1 2", "kgosc 8 1 0 2"}));
}

// With all families forgotten, every call returns kDrvNoEntry, no entry point logs anything, and a
// failed Init leaves Ses 0.
TEST_F(UsbSessions, MissingEntryPointsAreNeverCalled) {
  tqDll_Forget(DrvFamily::Kg28);
  tqDll_Forget(DrvFamily::Ka61);
  tqDll_Forget(DrvFamily::Km64);
  for (int typ : {28, 61, 62, 64}) {
    DevRec d = usb(typ);
    d.Tst = 1;
    EXPECT_EQ(tqDev_Init(d), kDrvNoEntry) << typ;
    EXPECT_EQ(d.Ses, 0);
    d.Ses = 5;
    EXPECT_EQ(tqDev_Close(d), kDrvNoEntry) << typ;
  }
  EXPECT_EQ(tqDev_ExtOsc(1, 61, 1), kDrvNoEntry);
  EXPECT_EQ(tqDev_ExtOsc(1, 28, 1), kDrvNoEntry);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(UsbSessions, Km64WithoutRevisionEntryPoint) {
  // Without the revision entry point, init has run and its handle is kept, Msg keeps the resource
  // name, and kDrvNoEntry is returned.
  pKmRevQ = nullptr;
  DevRec d = usb(64);
  EXPECT_EQ(tqDev_Init(d), kDrvNoEntry);
  EXPECT_EQ(d.Ses, 104);  // the sensor is open; its close goes through later
  EXPECT_EQ(d.Msg.view(), "Vantrell KM64-x, USB::0x0B7E::0x1a::100234");
}

}  // namespace
