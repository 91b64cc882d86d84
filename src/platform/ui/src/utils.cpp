// Utilities: duplicate-instance check, directories, launching programs and
// documents, pattern search, upper-casing, rounding.
#include "quit_signals.h"
#include "registry.h"
#include "ui/testing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Openers started and not yet seen ending, with what to do when one fails;
// looked at from the event loop while there are any.
struct Opener {
    pid_t pid;
    std::function<void()> onFailure;
};
std::vector<Opener>& openers() {
    static std::vector<Opener> v;
    return v;
}
QPointer<QTimer> g_openerTimer;

// The opener's exit status for a document that does not exist: the document's
// business, not a viewer that is missing.
constexpr int kOpenerNoDocument = 2;

// Forgets each watched opener that has ended, and runs onFailure of those
// that ended with a failure (an exit status other than 0 and
// kOpenerNoDocument, or a signal).
void lookAtOpeners() {
    std::vector<std::function<void()>> failed;
    auto& list = openers();
    for (auto it = list.begin(); it != list.end();) {
        int status = 0;
        const pid_t got = ::waitpid(it->pid, &status, WNOHANG);
        if (got == 0 || (got < 0 && errno == EINTR)) {
            ++it;
            continue;
        }
        // Ended; or, when waitpid fails otherwise, not ours to wait for.
        const bool ok = got < 0 || (WIFEXITED(status) && (WEXITSTATUS(status) == 0 ||
                                                          WEXITSTATUS(status) == kOpenerNoDocument));
        if (!ok && it->onFailure) failed.push_back(std::move(it->onFailure));
        it = list.erase(it);
    }
    if (list.empty() && g_openerTimer) g_openerTimer->stop();
    // Last: a failure may show a popup, whose event loop comes back here.
    for (auto& f : failed) f();
}

// Starts the opener on a document without waiting for it, and watches it.
bool startOpener(const QString& opener, const QString& document, std::function<void()> onFailure) {
    QByteArray program = QFile::encodeName(opener);
    QByteArray argument = document.toUtf8();
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The opener starts with the default signal handling and none blocked.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none, deflt;
    sigemptyset(&none);
    sigemptyset(&deflt);
    sigaddset(&deflt, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &deflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int st = posix_spawn(&pid, program.constData(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (st != 0) return false;
    openers().push_back(Opener{pid, std::move(onFailure)});
    if (!g_openerTimer) {
        g_openerTimer = new QTimer(QCoreApplication::instance());
        g_openerTimer->setInterval(50);
        QObject::connect(g_openerTimer, &QTimer::timeout, g_openerTimer, lookAtOpeners);
    }
    g_openerTimer->start();
    return true;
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

int OpenDocumentInDefaultViewer(const char* pathOrUrl, std::function<void()> onFailure) {
    if (!pathOrUrl || !*pathOrUrl) return UIE_BAD_VALUE;
    // The desktop's opener picks the viewer; without it nothing can show the document.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return UIE_NO_VIEWER;
    if (testmode::on()) {
        testmode::recordOpen(pathOrUrl);
        if (!testmode::runOpener()) return 0;
    }
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QUrl url = QUrl::fromUserInput(qstr(pathOrUrl), QDir::currentPath(), QUrl::AssumeLocalFile);
    // The opener hands the document to a viewer and ends, or ends with a
    // failure when it finds none: its end is watched from the event loop,
    // as it may also stay until the viewer closes.
    return startOpener(opener, url.toString(), std::move(onFailure)) ? 0 : UIE_NO_VIEWER;
}

int tqui::test::OpenersRunning() { return static_cast<int>(openers().size()); }

int LaunchDefaultWebBrowser(const char* pathOrUrl, std::function<void()> onFailure) {
    return OpenDocumentInDefaultViewer(pathOrUrl, std::move(onFailure));
}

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
