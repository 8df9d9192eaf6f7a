// How much the console adds to showing received text: 100 000 event lines
// arrive in chunks of random size. "taken in" is the console's own path (whole
// lines assembled, shown in the tab's terminal, scanned for the login result);
// "appending alone" puts the same chunks into a terminal widget and does
// nothing else. The console should stay within 3 times the bare append.
//
//   bench_ami_terminal [runs]      (default 7; prints medians and the ratio)
#include "BenchSupport.h"
#include "ConsoleWindow.h"

#include "ami/AmiSession.h"
#include "ami/gui/AmiTab.h"
#include "ami/gui/AmiTerminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr int kLines = 100000;
constexpr int kMaxChunk = 1460; // one TCP segment's worth of payload
constexpr double kLimit = 3.0;

// Ten-line events like those of a busy exchange, with a login answer and a
// challenge in the middle so the scan has something to find.
QByteArray eventText()
{
    QByteArray text;
    for (int n = 0; n * 10 < kLines; ++n) {
        if (n == kLines / 20)
            text += "Response: Success\r\nChallenge: 840188390\r\n\r\nResponse: Success\r\n"
                    "Message: Authentication accepted\r\n\r\nEvent: FullyBooted\r\nPrivilege: system,all\r\n"
                    "Status: Fully Booted\r\n\r\n";
        const QByteArray id = QByteArray::number(n);
        text += "Event: Newexten\r\nPrivilege: dialplan,all\r\nChannel: SIP/101-" + id
                + "\r\nChannelState: 6\r\nCallerIDNum: 101\r\nCallerIDName: \xd0\x9e\xd0\xbf\xd0\xb5\xd1\x80\xd0\xb0"
                  "\xd1\x82\xd0\xbe\xd1\x80\r\nContext: from-internal\r\nExtension: 2" + id
                + "\r\nApplication: Dial\r\n\r\n";
    }
    return text;
}

QList<QByteArray> randomChunks(const QByteArray &text, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype size = 1 + random.bounded(kMaxChunk);
        chunks.append(text.mid(at, size));
        at += size;
    }
    return chunks;
}

template <typename F>
double millis(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents(); // layout and painting that the appends left pending
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);

    ConsoleWindow window;
    if (!window.ok())
        return 2;
    Tfrm &frm = window.frm();
    AmiTab *tab = frm.amiTab;

    AmiTerminal bare(nullptr);
    bare.resize(tab->AMITerminal->size());
    bare.show();

    const QByteArray text = eventText();
    QList<double> taken, alone, ratios;
    for (int run = 0; run < runs; ++run) {
        const QList<QByteArray> chunks = randomChunks(text, 1000 + quint32(run));
        tab->AMITerminal->clear();
        frm.setStatusText(1, QString());
        bare.clear();
        QCoreApplication::processEvents();

        const double a = millis([&] {
            for (const QByteArray &chunk : chunks)
                bare.appendPlainText(QString::fromUtf8(chunk));
        });
        const double t = millis([&] {
            for (const QByteArray &chunk : chunks)
                tab->session()->AmiReceive(chunk);
        });
        if (frm.statusText(1) != QStringLiteral("Вход выполнен") || tab->session()->AmiChallenge() != "840188390"
            || tab->AMITerminal->blockCount() < kLines) {
            std::fprintf(stderr, "the console did not take the text in as it should\n");
            return 2;
        }
        alone.append(a);
        taken.append(t);
        ratios.append(t / a);
        std::printf("run %d: %lld chunks, appending alone %.1f ms, taken in %.1f ms, ratio %.2f\n", run + 1,
                    static_cast<long long>(chunks.size()), a, t, t / a);
    }

    const double ratio = BenchSupport::median(ratios);
    std::printf("%d event lines (%lld bytes), %d runs\n", kLines, static_cast<long long>(text.size()), runs);
    std::printf("median appending alone %.1f ms, median taken in %.1f ms, median ratio %.2f (limit %.1f): %s\n",
                BenchSupport::median(alone), BenchSupport::median(taken), ratio, kLimit, ratio <= kLimit ? "within" : "OVER");
    return ratio <= kLimit ? 0 : 1;
}
