// Utilities: duplicate-instance check, directories, launching programs and
// documents, pattern search, upper-casing, rounding.
#include "quit_signals.h"
#include "registry.h"
#include "ui/testing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace tqui {
namespace {

// The first instance's server, gone with the application object when that is
// deleted; and its socket file.
QPointer<QLocalServer> g_instanceServer;
std::string g_instanceSocket;

// Brings the shown top-level panels to the front.
void raiseOwnWindows() {
    for (auto& [h, p] : reg().panels) {
        if (p->parent != 0 || !p->outer || !p->outer->isVisible()) continue;
        p->outer->setWindowState(p->outer->windowState() & ~Qt::WindowMinimized);
        p->outer->raise();
        p->outer->activateWindow();
    }
}

QString instanceName(const char* key) {
    QString k = key && *key ? qstr(key) : QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    k.replace(QRegularExpression("[^A-Za-z0-9_.-]"), "_");
    return QString("tqui-%1-%2").arg(k).arg(static_cast<qulonglong>(getuid()));
}

// Finds a program the way a launcher would: a path as given, else the
// current directory, the executable's directory and PATH.
QString findProgram(const QString& program) {
    if (program.isEmpty()) return {};
    if (program.contains('/')) {
        QFileInfo fi(program);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    for (const QString& dir : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        QFileInfo fi(QDir(dir).filePath(program));
        if (fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(program);
}

}  // namespace
}  // namespace tqui

using namespace tqui;

int CheckForDuplicateAppInstance(int activateOther, int* isDuplicate, const char* key) {
    if (!isDuplicate) return UIE_BAD_VALUE;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    *isDuplicate = 0;
    const QString name = instanceName(key);
    {
        QLocalSocket sock;
        sock.connectToServer(name);
        if (sock.waitForConnected(500)) {
            *isDuplicate = 1;
            if (activateOther) {
                sock.write("raise\n");
                sock.waitForBytesWritten(500);
            }
            sock.disconnectFromServer();
            return 0;
        }
    }
    if (g_instanceServer) return 0;   // this process already listens
    QLocalServer::removeServer(name);  // a stale socket of an ended instance
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return 0;   // no second-instance detection, but the program runs
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                // Only a short, fixed request is honoured.
                QByteArray req = s->read(16);
                if (req.startsWith("raise")) raiseOwnWindows();
                s->disconnectFromServer();
            });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    g_instanceServer = server;
    g_instanceSocket = sstr(server->fullServerName());
    // A program's application object lives until the process ends, and the
    // server with it: its socket file is removed at exit. (One deleted before
    // removes its socket itself.)
    std::atexit([] {
        if (g_instanceServer && !g_instanceSocket.empty()) ::unlink(g_instanceSocket.c_str());
    });
    // Nor is it left behind by SIGTERM or SIGINT.
    removeSocketOnSignals(g_instanceSocket);
    return 0;
}

void tqui::test::EndInstance() {
    if (!g_instanceServer) return;
    delete g_instanceServer.data();  // closes and removes its socket
    if (!g_instanceSocket.empty()) ::unlink(g_instanceSocket.c_str());
    g_instanceSocket.clear();
    forgetSignalSocket();
}

int GetProjectDir(std::string* dir) {
    if (!dir) return UIE_BAD_VALUE;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    *dir = sstr(QCoreApplication::applicationDirPath());
    return 0;
}

int GetProjectDir(char* dir, std::size_t size) {
    std::string s;
    int r = GetProjectDir(&s);
    return r < 0 ? r : copyOut(s, dir, size);
}

int GetDir(std::string* dir) {
    if (!dir) return UIE_BAD_VALUE;
    *dir = sstr(QDir::currentPath());
    return 0;
}

int GetDir(char* dir, std::size_t size) {
    std::string s;
    int r = GetDir(&s);
    return r < 0 ? r : copyOut(s, dir, size);
}

int SetDir(const char* dir) {
    if (!dir || !QDir::setCurrent(qstr(dir))) return UIE_FILE_ERROR;
    return 0;
}

int LaunchExecutable(const std::string& program, const std::vector<std::string>& arguments) {
    QString path = findProgram(qstr(program));
    if (path.isEmpty()) return -2;
    QStringList args;
    for (const auto& a : arguments) args << qstr(a);
    if (testmode::on()) {
        std::string line = program;
        for (const auto& a : arguments) line += " " + a;
        testmode::recordLaunch(line);
        return 0;
    }
    return QProcess::startDetached(path, args) ? 0 : -1;
}

int LaunchExecutable(const char* commandLine) {
    if (!commandLine) return UIE_BAD_VALUE;
    QStringList words = QProcess::splitCommand(qstr(commandLine));
    if (words.isEmpty()) return -2;
    std::string program = sstr(words.takeFirst());
    std::vector<std::string> args;
    for (const QString& w : words) args.push_back(sstr(w));
    return LaunchExecutable(program, args);
}

int OpenDocumentInDefaultViewer(const char* pathOrUrl) {
    if (!pathOrUrl || !*pathOrUrl) return UIE_BAD_VALUE;
    // The desktop's opener picks the viewer; without it nothing can show the document.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return UIE_NO_VIEWER;
    if (testmode::on()) {
        testmode::recordOpen(pathOrUrl);
        return 0;
    }
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QUrl url = QUrl::fromUserInput(qstr(pathOrUrl), QDir::currentPath(), QUrl::AssumeLocalFile);
    return QProcess::startDetached(opener, {url.toString()}) ? 0 : UIE_NO_VIEWER;
}

int LaunchDefaultWebBrowser(const char* pathOrUrl) { return OpenDocumentInDefaultViewer(pathOrUrl); }

int FindPattern(const char* buffer, int startIndex, int numBytes, const char* pattern,
                int caseSensitive, int startFromRight) {
    if (!buffer || !pattern || startIndex < 0) return -1;
    std::size_t len = std::strlen(buffer);
    if (static_cast<std::size_t>(startIndex) > len) return -1;
    std::size_t avail = len - static_cast<std::size_t>(startIndex);
    std::size_t n = numBytes < 0 ? avail : std::min<std::size_t>(avail, static_cast<std::size_t>(numBytes));
    std::size_t plen = std::strlen(pattern);
    if (plen == 0 || plen > n) return -1;
    const char* base = buffer + startIndex;
    auto eq = [caseSensitive](char a, char b) {
        if (caseSensitive) return a == b;
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    auto matchAt = [&](std::size_t i) {
        for (std::size_t k = 0; k < plen; ++k)
            if (!eq(base[i + k], pattern[k])) return false;
        return true;
    };
    if (startFromRight) {
        for (std::size_t i = n - plen + 1; i-- > 0;)
            if (matchAt(i)) return static_cast<int>(i) + startIndex;
    } else {
        for (std::size_t i = 0; i + plen <= n; ++i)
            if (matchAt(i)) return static_cast<int>(i) + startIndex;
    }
    return -1;
}

void StringUpperCase(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

long RoundRealToNearestInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<long>::max();
    if (value <= -9.2e18) return std::numeric_limits<long>::min();
    return std::lround(value);
}
