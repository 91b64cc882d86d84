// The reading rules, on text as a hand-edited file might hold it.
#include <gtest/gtest.h>

#include "ini/ini.h"

using tq::ini::Ini;

namespace {

std::string raw(const Ini& ini, const char* sec, const char* key) {
  const std::string* v = ini.rawValue(sec, key);
  return v ? *v : std::string("<missing>");
}

}  // namespace

TEST(IniRead, LineEndsCrLfLfCrAndNul) {
  const std::string text("[S]\ra=1\nb=2\r\nc=3\n\rd=4\0e=5\r\rf=6", 37);
  Ini ini = Ini::parse(text);
  for (const char* k : {"a", "b", "c", "d", "e", "f"}) EXPECT_NE(raw(ini, "S", k), "<missing>") << k;
  EXPECT_EQ(raw(ini, "S", "d"), "4");
  EXPECT_EQ(raw(ini, "S", "f"), "6");
  EXPECT_EQ(ini.sections()[0].items.size(), 6u);
}

TEST(IniRead, Only255CharactersOfALineCount) {
  // key "k", " = ", then the value fills the line up to character 255.
  std::string longValue(300, 'v');
  Ini ini = Ini::parse("[S]\nk = " + longValue + "\nnext = 1\n");
  EXPECT_EQ(raw(ini, "S", "k"), std::string(255 - 4, 'v'));
  EXPECT_EQ(raw(ini, "S", "next"), "1");
  // A quoted value cut in the middle keeps its opening quote.
  Ini q = Ini::parse("[S]\nk = \"" + longValue + "\"\n");
  EXPECT_EQ(raw(q, "S", "k"), "\"" + std::string(250, 'v'));
}

TEST(IniRead, CommentsBlankLinesAndLeadingWhiteSpace) {
  Ini ini = Ini::parse("  ; comment = 1\n[S]\n\t ;x = 2\n   y = 3 ; not a comment\n\n");
  EXPECT_EQ(raw(ini, "S", "x"), "<missing>");
  EXPECT_EQ(raw(ini, "S", "y"), "3 ; not a comment");
  EXPECT_EQ(raw(ini, "S", "; comment"), "<missing>");
}

TEST(IniRead, SectionHeaders) {
  Ini ini = Ini::parse(
      "[ First ]  \n a = 1\n"
      "[]\n b = 2\n"           // empty name: ignored, b stays in First
      "[Bad] text\n c = 3\n"   // text after "]": ignored, c stays in First
      "[x]y]\n d = 4\n"        // name is the text up to the last "]"
      "[NoClose = 5\n");       // no "]": an item with key "[NoClose"
  EXPECT_TRUE(ini.sectionExists("first"));
  EXPECT_FALSE(ini.sectionExists("Bad"));
  EXPECT_EQ(raw(ini, "First", "b"), "2");
  EXPECT_EQ(raw(ini, "First", "c"), "3");
  EXPECT_EQ(raw(ini, "x]y", "d"), "4");
  EXPECT_EQ(raw(ini, "x]y", "[NoClose"), "5");
}

TEST(IniRead, ItemsKeysValuesAndIgnoredLines) {
  Ini ini = Ini::parse(
      "before = 0\n"  // before the first section: ignored
      "[S]\n"
      "  key one   =   a = b  \n"
      "= novalue\n"
      "nokey =\n"
      "no equals sign\n");
  EXPECT_EQ(raw(ini, "S", "key one"), "a = b");
  EXPECT_EQ(raw(ini, "S", "nokey"), "<missing>");
  EXPECT_EQ(ini.sections().size(), 1u);
  EXPECT_EQ(ini.sections()[0].items.size(), 1u);
}

TEST(IniRead, QuotesRemovedOnceEscapesKept) {
  Ini ini = Ini::parse("[S]\na = \"x\\\"y\"\nb = \"\"\nc = \"\nd = \"\"\"\ne = x\"\n");
  EXPECT_EQ(raw(ini, "S", "a"), "x\\\"y");
  EXPECT_EQ(raw(ini, "S", "b"), "");
  EXPECT_EQ(raw(ini, "S", "c"), "\"");
  EXPECT_EQ(raw(ini, "S", "d"), "\"");
  EXPECT_EQ(raw(ini, "S", "e"), "x\"");
  std::string t;
  ini.getString("S", "a", t);
  EXPECT_EQ(t, "x\"y");
}

TEST(IniRead, EscapesResolvedWhenTakenAsText) {
  Ini ini = Ini::parse("[S]\nk = \"\\x41\\X4a\\x4G\\n\\r\\t\\q\\\\\\\"\"\n");
  std::string t;
  ASSERT_EQ(ini.getString("S", "k", t), tq::ini::kTaken);
  // \x41 -> A; \X is no hex escape -> X4a; \x4G -> x4G; n r t; \q -> q; \\ -> \; \" -> "
  EXPECT_EQ(t, "AX4ax4G\n\r\tq\\\"");
}

TEST(IniRead, FirstOccurrenceWinsForSectionsAndKeys) {
  Ini ini = Ini::parse("[Sweep]\nCount = 1\ncount = 2\n[SWEEP]\nCount = 3\nOther = 4\n");
  EXPECT_EQ(raw(ini, "sweep", "COUNT"), "1");
  EXPECT_EQ(raw(ini, "Sweep", "Other"), "<missing>");  // lives in the second, unused section
}

TEST(IniRead, NamesIgnoreCaseAndSurroundingWhiteSpace) {
  Ini ini = Ini::parse("[position]\n\tGEN1 start FREQ\t= 250\n");
  EXPECT_TRUE(ini.sectionExists("  Position "));
  EXPECT_EQ(raw(ini, "Position", " Gen1 Start Freq"), "250");
}

TEST(IniRead, ContinuationRunsAreJoined) {
  Ini ini = Ini::parse(
      "[Ana]\n"
      "VXI Path Line0001 = \"C:\\\\Program\"\n"
      "VXI Path Line0002 = \" Files\\\\\"\n"
      "Other Line0007 = \"VXI\"\n"  // numbers after the first are not compared
      "Fast = 1\n"
      "Lone Line0002 = \"z\"\n"     // no run starts at 2
      "K line1 = \"a\"\n"
      "K Line1 = \"b\"\n"           // numbered 1 again: a new run
      "K Line2 = \"c\"\n");
  std::string t;
  ASSERT_EQ(ini.getString("Ana", "VXI Path", t), tq::ini::kTaken);
  EXPECT_EQ(t, "C:\\Program Files\\VXI");
  EXPECT_EQ(raw(ini, "Ana", "Fast"), "1");
  EXPECT_EQ(raw(ini, "Ana", "K"), "a");  // first of the two "K" runs
  EXPECT_EQ(raw(ini, "Ana", "Lone Line0002"), "z");
  EXPECT_EQ(raw(ini, "Ana", "Other Line0007"), "<missing>");
}

TEST(IniRead, JoinedRunKeepsFileOrderForFirstOccurrence) {
  Ini ini = Ini::parse("[S]\nP = \"plain\"\nP Line1 = \"joined\"\n");
  EXPECT_EQ(raw(ini, "S", "P"), "plain");
  Ini ini2 = Ini::parse("[S]\nP Line1 = \"joined\"\nP = \"plain\"\n");
  EXPECT_EQ(raw(ini2, "S", "P"), "joined");
}

TEST(IniRead, WrittenTextReadsBack) {
  Ini w;
  w.putInt("Position", "x", -5);
  w.putDouble("Sweep", "d", 0.1);
  const std::string odd("q\"b\\s\tn\nr\rc\x01\xff", 13);
  w.putString("Gen1", "t", odd);
  w.putString("Gen1", "long", std::string(200, '"'));
  Ini r = Ini::parse(w.toText());
  int i = 0;
  double d = 0;
  std::string t, l;
  EXPECT_EQ(r.getInt("position", "X", i), tq::ini::kTaken);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(r.getDouble("Sweep", "d", d), tq::ini::kTaken);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(r.getString("Gen1", "t", t), tq::ini::kTaken);
  EXPECT_EQ(t, odd);
  EXPECT_EQ(r.getString("Gen1", "long", l), tq::ini::kTaken);
  EXPECT_EQ(l, std::string(200, '"'));
}

TEST(IniRead, MissingItemsReportMissing) {
  Ini ini = Ini::parse("[S]\na = 1\n");
  int i = 7;
  double d = 7;
  std::string t = "keep";
  EXPECT_EQ(ini.getInt("S", "b", i), tq::ini::kMissing);
  EXPECT_EQ(ini.getDouble("T", "a", d), tq::ini::kMissing);
  EXPECT_EQ(ini.getString("S", "b", t), tq::ini::kMissing);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(d, 7);
  EXPECT_EQ(t, "keep");
}

TEST(IniRead, ByteOrderMarkBeforeTheFirstSectionIsSkipped) {
  Ini ini = Ini::parse("\xEF\xBB\xBF[Position]\r\nx = 5\r\n");
  EXPECT_TRUE(ini.sectionExists("Position"));
  EXPECT_EQ(raw(ini, "Position", "x"), "5");
  // Only at the very start: the same bytes before a later header spoil that line.
  ini = Ini::parse("[A]\r\na = 1\r\n\xEF\xBB\xBF[B]\r\nb = 2\r\n");
  EXPECT_FALSE(ini.sectionExists("B"));
  EXPECT_EQ(raw(ini, "A", "b"), "2");
}
