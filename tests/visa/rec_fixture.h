// A recording session opened for a test: RM, one instrument session, log cleared.
#pragma once

#include <gtest/gtest.h>

#include "visa/recording.h"
#include "visa/visa.h"

class RecSession : public ::testing::Test {
 protected:
  void SetUp() override {
    visa::rec::start();
    ASSERT_EQ(visa::viOpenDefaultRM(&rm), visa::VI_SUCCESS);
    ASSERT_EQ(visa::viOpen(rm, "GPIB0::5::INSTR", visa::VI_NO_LOCK, 0, &vi), visa::VI_SUCCESS);
    visa::rec::clearLog();
  }
  void TearDown() override {
    visa::viClose(rm);
    visa::rec::stop();
  }
  visa::ViSession rm = 0;
  visa::ViSession vi = 0;
};
