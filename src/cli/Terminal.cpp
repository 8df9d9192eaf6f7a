/*
 * Asks one question on the controlling terminal and reads the answer a byte at a time until a
 * newline or the end of input. With echo off, an EchoOff object lives only around the read loop.
 * It saves the terminal's settings into file-scope globals, turns echo off and installs a handler
 * for interrupting signals that puts the settings back. Its destructor restores the settings and
 * the earlier handlers, so echo returns before the descriptor is closed. Because that state is
 * global, only one EchoOff can be in effect at a time.
 */
#include "cli/Terminal.h"

#include <cerrno>
#include <memory>
#include <utility>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace Terminal {

namespace {

// The terminal whose echo is off, and its settings before; the signal handler
// puts them back.
volatile sig_atomic_t g_fd = -1;
// Written before g_fd is set and only read while g_fd is not negative, so the handler never
// applies settings that were not saved.
termios g_saved;

// Puts the saved settings back, then re-raises the signal with its default action, so the process
// ends or stops as that signal would make it.
void restoreAndDie(int signal)
{
    if (g_fd >= 0)
        tcsetattr(g_fd, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class EchoOff
{
public:
    explicit EchoOff(int fd)
    {
        // When the settings cannot be read, g_fd stays -1: no handlers are installed, echo is not
        // touched and the destructor does nothing.
        if (tcgetattr(fd, &g_saved) != 0)
            return;
        termios quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Keeps echoing the newline, so the cursor moves on after the hidden answer.
        quiet.c_lflag |= ECHONL;
        // Set before the handlers go in, so a signal that arrives right after installation already
        // finds the terminal to restore.
        g_fd = fd;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
            m_previous[m_count++] = {s, std::signal(s, restoreAndDie)};
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (g_fd < 0)
            return;
        tcsetattr(g_fd, TCSAFLUSH, &g_saved);
        g_fd = -1;
        for (int i = 0; i < m_count; ++i)
            std::signal(m_previous[i].first, m_previous[i].second);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    std::pair<int, void (*)(int)> m_previous[5];
    int m_count = 0;
};

} // namespace

bool ask(const QString &prompt, bool echo, QByteArray *answer, QString *error)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("нет терминала, чтобы спросить");
        return false;
    }
    const QByteArray text = prompt.toUtf8();
    if (::write(fd, text.constData(), size_t(text.size())) < 0) {
        // Nothing useful to do: the read below tells whether the terminal works.
    }
    answer->clear();
    bool gotLine = false;
    {
        std::unique_ptr<EchoOff> quiet(echo ? nullptr : new EchoOff(fd));
        char c = 0;
        for (;;) {
            // A read cut short by a signal is retried. End of input or a read error ends the
            // answer with what was typed so far.
            const ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (c == '\n') {
                gotLine = true;
                break;
            }
            answer->append(c);
        }
    }
    ::close(fd);
    // Drops the carriage return left by a terminal that sends CR LF.
    if (answer->endsWith('\r'))
        answer->chop(1);
    // An empty line ended by Enter is a valid empty answer. Failure is only end of input with
    // nothing typed.
    if (!gotLine && answer->isEmpty()) {
        *error = QStringLiteral("ответ не введён");
        return false;
    }
    return true;
}

} // namespace Terminal
