// Device type table, groups, interface codes and connector tables.
#include "tqdevlib/devtypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Names are indexed by type code 0 to 70. Code 59 repeats "KT2", so devName(2) and devName(59) are
// equal. Each name must be non-empty and at most 9 bytes.
TEST(DevTypes, NameTableHas71RowsInOrder) {
  const char* expected[] = {
      "None", "KT1", "KT2", "KG03", "KG04", "KG05", "KG06", "KG07", "KG08", "KG09", "KG10",
      "KG11", "KG12", "KG13", "KG14", "KG15", "KG16", "KG17", "KG18", "KG19", "KG20", "KG21",
      "KG22", "KG23", "KG24", "KG25", "KG26", "KG27", "KG28", "External", "KR30", "KR31",
      "KR32", "KR33", "KR34", "KR35", "KR36", "KR37", "KR38", "KR39", "KR40", "KR41", "KR42",
      "KR43", "KR44", "KA45", "KA46", "KA47", "KA48", "KA49", "KA50", "KA51", "KA52", "KA53",
      "KA54", "KA55", "KA56", "KA57", "KA58", "KT2", "KA60", "KA61", "KA62", "KM63", "KM64",
      "KM65", "KM66", "KM67", "KM68", "KM69", "KX70"};
  static_assert(sizeof(DevNam) / sizeof(DevNam[0]) == 71);
  ASSERT_EQ(std::size(expected), 71u);
  for (int t = 0; t < 71; ++t) {
    EXPECT_STREQ(DevNam[t], expected[t]) << t;
    EXPECT_EQ(devName(t), expected[t]) << t;
    EXPECT_FALSE(devName(t).empty());
    EXPECT_LE(std::strlen(DevNam[t]), 9u);
  }
  EXPECT_EQ(devName(2), devName(59));
}

// Any code outside 0 to 70 yields an empty name rather than a table read.
TEST(DevTypes, NameOutsideTableIsEmpty) {
  EXPECT_TRUE(devName(-1).empty());
  EXPECT_TRUE(devName(71).empty());
  EXPECT_TRUE(devName(1000).empty());
}

TEST(DevTypes, RingRanges) {
  EXPECT_EQ(kG1TypLast - kG1TypFirst + 1, 29);
  EXPECT_EQ(kG2TypLast - kG2TypFirst + 1, 30);
  EXPECT_EQ(kAnTypLast - kAnTypFirst + 1, 40);
  // Generator 2's range ends at the code named "External", which is 29 in the table above.
  EXPECT_EQ(devName(kG2TypLast), "External");
}

struct GroupCase {
  const char* codes;  // list as written in the group table
  DevGrp group;
};

// Parses "3-8,15-21,23" into a set.
TypeSet parse(const char* text) {
  TypeSet s;
  std::string t(text);
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t end = t.find(',', pos);
    if (end == std::string::npos) end = t.size();
    const std::string item = t.substr(pos, end - pos);
    const std::size_t dash = item.find('-');
    const int a = std::stoi(item.substr(0, dash));
    const int b = dash == std::string::npos ? a : std::stoi(item.substr(dash + 1));
    s = s | TypeSet::range(a, b);
    // Steps past the comma. On the last item end equals the size, so pos passes it and the loop
    // stops.
    pos = end + 1;
  }
  return s;
}

TEST(DevTypes, EveryCodeBelongsToItsGroup) {
  const GroupCase cases[] = {
      {"0,29", DevGrp::None},
      {"3-8,15-21,23,24,27", DevGrp::ScpiGen},
      {"22,25", DevGrp::Sour2Gen},
      {"9-14,26", DevGrp::LegacyGen},
      {"1", DevGrp::Kt1},
      {"2,59", DevGrp::Kt2},
      {"28", DevGrp::Kg28},
      {"31,34,38,40,44-58", DevGrp::ScpiAna},
      {"30,35", DevGrp::CompactRcv},
      {"32,33,36,37,39,41-43", DevGrp::LegacyRcv},
      {"60", DevGrp::Ka60},
      {"61,62", DevGrp::UsbAna},
      {"63", DevGrp::Km63},
      {"64", DevGrp::Km64},
      {"65", DevGrp::Km65},
      {"66", DevGrp::Km66},
      {"67,69", DevGrp::Km6769},
      {"68", DevGrp::Km68},
      {"70", DevGrp::Kx70},
  };
  int covered = 0;
  for (const auto& c : cases) {
    const TypeSet s = parse(c.codes);
    for (int t = 0; t < 71; ++t)
      if (s.has(t)) {
        EXPECT_EQ(devGroup(t), c.group) << t;
        ++covered;
      }
  }
  // A code in two lists would fail its devGroup check in one of them. So 71 here means each of the
  // 71 codes is listed exactly once.
  EXPECT_EQ(covered, 71);
  EXPECT_EQ(devGroup(-3), DevGrp::None);
  EXPECT_EQ(devGroup(71), DevGrp::None);
}

TEST(DevTypes, GroupHelpersMatchTheirSets) {
  EXPECT_EQ(kScpiGenTypes, parse("3-8,15-21,23,24,27"));
  EXPECT_EQ(kScpiAnaTypes, parse("31,34,38,40,44-58"));
  EXPECT_EQ(kLegacyRcvTypes, parse("32,33,36,37,39,41-43"));
  EXPECT_EQ(kUsbTypes, parse("28,61,62,64"));
  EXPECT_EQ(kSerialChainTypes, parse("7,15,18,51"));
  EXPECT_EQ(kRs232Types, parse("7,15,18,51,68"));
  EXPECT_EQ(kPowerMeterTypes, parse("63-69"));
  EXPECT_TRUE(isScpiGen(27));
  EXPECT_FALSE(isScpiGen(22));
  EXPECT_TRUE(isSour2Gen(25));
  EXPECT_TRUE(isLegacyGen(26));
  EXPECT_TRUE(isKt2(59));
  EXPECT_TRUE(isCompactRcv(35));
  EXPECT_TRUE(isUsbAna(62));
  EXPECT_TRUE(isUsbType(64));
  EXPECT_TRUE(isNoInstrument(29));
  EXPECT_FALSE(isScpiAna(-1));
  EXPECT_FALSE(isScpiAna(200));
}

TEST(DevTypes, InterfaceCodes) {
  struct Row {
    int code;
    const char* ring;
    const char* fmt;
  } rows[] = {{0, "GPIB0", "GPIB0::%d::INSTR"},   {2, "GPIB1", "GPIB1::%d::INSTR"},
              {4, "RS232", "ASRL%d::INSTR"},      {6, "LAN (TQIB)", "TQIB::%s::INSTR"},
              {7, "LAN (VXI-11)", "TCPIP::%s::INSTR"}, {8, "USB", ""}};
  for (const auto& r : rows) {
    const IftInfo* i = iftInfo(r.code);
    ASSERT_NE(i, nullptr) << r.code;
    EXPECT_STREQ(i->ring, r.ring);
    EXPECT_STREQ(i->rscFormat, r.fmt);
  }
  // The gaps between the defined codes, and codes past them, have no entry.
  for (int code : {1, 3, 5, 9, -1}) EXPECT_EQ(iftInfo(code), nullptr) << code;
}

TEST(DevTypes, ConnectorTables) {
  EXPECT_EQ(kt1RfpName(0), "RF1");
  EXPECT_EQ(kt1RfpName(2), "RF3");
  EXPECT_EQ(kt1RfpName(3), "");
  // The second table has eight slots, and the last two are empty names.
  const char* g[] = {"RF1C", "RF1O", "RF2C", "RF3C", "RF3O", "RF4C", "", ""};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kt2RfpGName(i), g[i]) << i;
  EXPECT_EQ(kt2RfpGName(8), "");
  EXPECT_EQ(kt2RfpGName(-1), "");
  const char* a[] = {"RF1C", "RF2C", "RF3C", "RF4C"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kt2RfpAName(i), a[i]) << i;
  EXPECT_EQ(kt2RfpAName(4), "");
}

TEST(DevRecords, TextFieldsAreCutAtTheirLimits) {
  DevRec d;
  d.Usn = "1234567890";
  // Limits of the text fields: Usn keeps 6 bytes, Ipa 49, Msg and Rsc 100.
  EXPECT_EQ(d.Usn.view(), "123456");
  d.Ipa = std::string(80, 'h');
  EXPECT_EQ(d.Ipa.size(), 49u);
  d.Msg = std::string(300, 'm');
  EXPECT_EQ(d.Msg.size(), 100u);
  d.Rsc = std::string(101, 'r');
  EXPECT_EQ(d.Rsc.size(), 100u);
}

TEST(DevRecords, CuttingNeverSplitsAUtf8Character) {
  struct Case {
    std::string in, kept;
  };
  const std::string h47(47, 'h'), h46(46, 'h');
  // Ipa's limit is 49 bytes. With 48 plain bytes, é would end at byte 50 and is dropped whole.
  // Bytes that do not form UTF-8 are cut at exactly 49.
  const Case cases[] = {
      {h47 + "h\xC3\xA9", h47 + "h"},                   // é would need bytes 49 and 50
      {h47 + "\xC3\xA9x", h47 + "\xC3\xA9"},           // é fits as bytes 48 and 49
      {h47 + "\xE2\x82\xAC", h47},                       // € (3 bytes) from byte 48
      {h46 + "\xE2\x82\xACx", h46 + "\xE2\x82\xAC"},  // € fits exactly
      {h46 + "\xF0\x9F\x98\x80", h46},                  // a 4-byte character from byte 47
      {h47 + "\xB5\xB5\xB5\xB5", h47 + "\xB5\xB5"},   // no UTF-8: cut at the limit
  };
  for (const Case& c : cases) {
    DevRec d;
    d.Ipa = c.in;
    EXPECT_EQ(d.Ipa.str(), c.kept) << c.in;
  }
}

}  // namespace
