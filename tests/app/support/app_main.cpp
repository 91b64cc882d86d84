// Test runner of the application tests: one Qt application object on the
// offscreen platform, the ui layer's test mode, the in-process simulator and
// instrument waits that cost no time.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "sim/inprocess.h"
#include "support/app_fixture.h"
#include "tqdevlib/power.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {
// The offscreen platform reports window actions it cannot do; they are expected here.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (msg.startsWith("This plugin does not support") || msg.startsWith("QStandardPaths:")) return;
  if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietHandler);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  InitUserInterface(argc, argv);
  tqui::test::SetTestMode(true);
  sim::installInProcess();
  setenv("TQVISA_SIM", "process", 1);
  tq::setPace(apptest::fastPace());
  return RUN_ALL_TESTS();
}
