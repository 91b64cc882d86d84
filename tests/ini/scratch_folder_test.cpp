// The tests' scratch folders: under $TMPDIR when it names a folder, under /tmp when
// it is unset or empty; removed with what is in them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"
#include "tmpdir.h"

namespace {

// Sets TMPDIR (or unsets it) for its lifetime.
class TmpdirAs {
 public:
  explicit TmpdirAs(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value) ::setenv("TMPDIR", value->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  ~TmpdirAs() {
    if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TmpdirAs(const TmpdirAs&) = delete;
  TmpdirAs& operator=(const TmpdirAs&) = delete;

 private:
  std::optional<std::string> old_;
};

// A test's folder is made in parent and goes with its holder.
void expectScratchIn(const std::string& parent) {
  std::string made;
  {
    testutil::TmpDir dir;
    made = dir.dir();
    EXPECT_EQ(made.rfind(parent + "/tqtest.", 0), 0u) << made;
    EXPECT_TRUE(std::filesystem::is_directory(made)) << made;
    testutil::spit(dir.path("a.txt"), "x");
  }
  EXPECT_FALSE(made.empty());
  EXPECT_FALSE(std::filesystem::exists(made)) << made;
  const std::string plain = testtmp::make("tqplain.");
  EXPECT_EQ(plain.rfind(parent + "/tqplain.", 0), 0u) << plain;
  EXPECT_TRUE(std::filesystem::is_directory(plain)) << plain;
  std::error_code ec;
  std::filesystem::remove_all(plain, ec);
}

TEST(ScratchFolder, GoesUnderTmpdir) {
  const std::string outer = testtmp::make("tqscratch.");
  ASSERT_FALSE(outer.empty());
  {
    TmpdirAs env(outer);
    expectScratchIn(outer);
  }
  EXPECT_TRUE(std::filesystem::is_empty(outer));
  std::filesystem::remove_all(outer);
}

TEST(ScratchFolder, GoesUnderTmpWhenTmpdirIsEmptyOrUnset) {
  for (const std::optional<std::string>& value : {std::optional<std::string>(""), std::optional<std::string>()}) {
    SCOPED_TRACE(value ? "TMPDIR empty" : "TMPDIR unset");
    TmpdirAs env(value);
    expectScratchIn("/tmp");
  }
}

}  // namespace
