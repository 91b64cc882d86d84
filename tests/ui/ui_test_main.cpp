// Test runner: one application object on the offscreen platform, test mode on.
#include "ui/testing.h"
#include "ui/ui.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

namespace {
// The offscreen platform reports window actions it cannot do; they are expected here.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (msg.startsWith("This plugin does not support") || msg.startsWith("QStandardPaths:")) return;
    if (type != QtDebugMsg) fprintf(stderr, "%s\n", qPrintable(msg));
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietHandler);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InitUserInterface(argc, argv);
    tqui::test::SetTestMode(true);
    return RUN_ALL_TESTS();
}
