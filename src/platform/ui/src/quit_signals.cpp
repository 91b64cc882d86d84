// SIGTERM and SIGINT. A handler may only do what is async-signal-safe, so it either
// writes one byte into a pipe, which a socket notifier turns into the program's own
// quit on the user-interface thread, or removes the instance socket by its path
// (stored before the handlers were installed) and ends the process with the
// signal's default action.
#include "quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "registry.h"
#include "ui/ui.h"

namespace tqui {
namespace {

char g_socketPath[4096] = {};              // "" = no socket to remove
volatile std::sig_atomic_t g_quitFd = -1;  // write end of the pipe; -1 = die at once
// Set by the first signal, which asks to quit. Signals sent together may be
// handled at the same time by different threads: exactly one of them finds
// the flag clear.
std::atomic_flag g_quitAsked = ATOMIC_FLAG_INIT;
int g_readFd = -1;
void (*g_quit)() = nullptr;

void onSignal(int sig) {
    const int savedErrno = errno;
    if (g_quitFd >= 0 && !g_quitAsked.test_and_set()) {
        const char c = 'q';
        [[maybe_unused]] const ssize_t n = ::write(g_quitFd, &c, 1);
        errno = savedErrno;
        return;
    }
    // No quit asked for, or a second signal while the program is still ending
    // (a popup open, an instrument that does not answer): end now.
    if (g_socketPath[0] != '\0') ::unlink(g_socketPath);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns
}

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGINT);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

void removeSocketOnSignals(const std::string& path) {
    if (path.size() >= sizeof g_socketPath) return;  // no socket path is that long
    std::memcpy(g_socketPath, path.c_str(), path.size() + 1);
    installHandlers();
}

void forgetSignalSocket() { g_socketPath[0] = '\0'; }

}  // namespace tqui

using namespace tqui;

int QuitOnTermSignals(void (*quit)()) {
    if (quit == nullptr) return UIE_BAD_VALUE;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    g_quit = quit;
    if (g_quitFd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return UIE_OUT_OF_MEMORY;
        g_readFd = fds[0];
        auto* notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char buf[16];
            while (::read(g_readFd, buf, sizeof buf) > 0) {
            }
            if (g_quit) g_quit();
        });
        g_quitFd = fds[1];
    }
    installHandlers();
    return 0;
}
