// Builders pass on the first negative status of the ui layer.
#include <gtest/gtest.h>

#include "panel_expect.h"
#include "quanrelsrc/builders.h"
#include "ui/ui.h"

namespace {

using Failure = pt::UiTest;

TEST_F(Failure, UnknownParentPanel) {
  constexpr int kNoPanel = 987654;
  using Builder = int (*)(int);
  const Builder builders[] = {BuildR, BuildP, BuildD, BuildMS, BuildKR,
                              BuildKA, BuildKA61, BuildKY, BuildDKM, BuildM};
  for (Builder b : builders) {
    const int st = b(kNoPanel);
    EXPECT_LT(st, 0);
    EXPECT_EQ(st, UIE_PANEL_NOT_FOUND);
  }
}

}  // namespace
