// What the dialplan editor adds to showing a big dialplan, and what the go-to
// adds to a plain byte search.
//
// Load: a 50 000-line dialplan goes into a dialplan editor with highlighting
// on, is styled to its end (folds included) and has its include lines
// checked; the floor puts the same bytes into a plain QScintilla editor
// without a lexer. Both editors are fresh, of the tab's size, shown and
// painted, and each is gone before the other loads; which goes first
// alternates. Times are the thread's processor time, so that other work on a
// shared machine counts against neither side. Limit: 2 times the floor.
// Go-to: in the tab, selecting the last context of the list and showing its
// header, against QByteArray::indexOf of "[name]" in the same bytes
// (reported). The first go-to after a load also styles the text up to the
// header: run 1 shows it.
//
//   bench_dialplan_editor [runs]      (default 7; prints medians and ratios)
#include "BenchSupport.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Tfrm.h"
#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kLines = 50000;
constexpr double kLimit = 2.0;

// Contexts of ten lines each, as an office exchange has them: extensions with
// variables, comments, includes (one in fifty naming a context that is not
// there) and a block comment now and then.
QByteArray dialplanText(QByteArray *lastContext)
{
    QByteArray text = "; Dialplan of the exchange\r\n[general]\r\nstatic=yes\r\nwriteprotect=no\r\n\r\n";
    int lines = 5;
    for (int n = 0; lines < kLines; ++n) {
        const QByteArray name = "dept-" + QByteArray::number(n);
        const QByteArray num = QByteArray::number(1000 + n);
        text += "[" + name + "]\r\n"
                "; \xd0\x9e\xd1\x82\xd0\xb4\xd0\xb5\xd0\xbb " + num + "\r\n"
                "include => " + (n % 50 == 49 ? "missing-" + num : "dept-" + QByteArray::number(n / 2)) + "\r\n"
                "exten => " + num + ",1,Answer()\r\n"
                "exten => " + num + ",n,Set(CALLERID(name)=${CALLERID(num)} " + num + ")\r\n"
                "exten => " + num + ",n,Dial(SIP/" + num + ",30,tT) ; to the desk\r\n"
                "exten => " + num + ",n,VoiceMail(" + num + "@default,u)\r\n"
                "exten => _" + num + "X.,1,Goto(dept-0,${EXTEN:4},1)\r\n"
                + (n % 20 == 0 ? "/* kept for the old\r\n   night service */\r\n" : "same => n,Wait(1)\r\nsame => n,Hangup()\r\n");
        lines += 10;
        *lastContext = name;
    }
    return text;
}

double threadMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The processor time of this thread: other work on a shared machine does not
// count against either side.
template <typename F>
double millis(F &&work)
{
    const double start = threadMillis();
    work();
    return threadMillis() - start;
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);

    QByteArray lastContext;
    const QByteArray text = dialplanText(&lastContext);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeFile(QStringLiteral("Vestaro.conf"), "client=off\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\n");
    writeFile(QStringLiteral("sip.conf"), "[100]\r\ncontext=dept-0\r\n");
    writeFile(QStringLiteral("extensions.conf"), text);
    MessageBox::setHandler([](MessageBox::Kind, const QString &) { return MessageBox::Ok; });

    Tfrm frm;
    frm.show();
    while (!frm.isStarted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    DialplanTab *tab = frm.dialplanTab;
    DialplanEditor *editor = tab->ExtMemo;
    tab->ToolButton28->click(); // highlighting on
    QCoreApplication::processEvents();
    if (editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) != text.size())
        return 2;

    QList<double> loads, floors, loadRatios, gotos, searches, gotoRatios;
    for (int run = 0; run < runs; ++run) {
        // Each editor fresh, of the tab's size, shown, and gone before the
        // other loads (so each finds the memory the last one gave back);
        // which one goes first alternates.
        const auto loadPlain = [&] {
            QsciScintilla plain;
            plain.setUtf8(true);
            plain.resize(editor->size());
            plain.show();
            QCoreApplication::processEvents();
            return millis([&] {
                plain.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                                    text.constData());
                plain.repaint();
            });
        };
        bool styled = false;
        bool checked = false;
        const auto loadOurs = [&] {
            DialplanEditor ours(nullptr);
            ours.setHighlighting(true);
            ours.resize(editor->size());
            ours.show();
            QCoreApplication::processEvents();
            const double time = millis([&] {
                ours.setFileBytes(text);
                ours.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
                ours.repaint();
            });
            styled = ours.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) == text.size();
            checked = !ours.hintAt(int(text.indexOf("missing-"))).isEmpty();
            return time;
        };
        double floor = 0;
        double load = 0;
        if (run % 2) {
            load = loadOurs();
            floor = loadPlain();
        } else {
            floor = loadPlain();
            load = loadOurs();
        }
        if (!styled || !checked) {
            std::fprintf(stderr, "the editor was not styled to its end or its includes were not checked\n");
            return 2;
        }

        editor->setCursorPosition(0, 0);
        editor->setFirstVisibleLine(0);
        tab->context_box->setCurrentIndex(tab->context_box->count() - 1);
        qsizetype found = -1;
        const double search = millis([&] { found = text.indexOf("[" + lastContext + "]"); });
        const double go = millis([&] { tab->GoToSelectedContext(); });
        if (tab->FoundPos != found || editor->selectedText() != QString::fromLatin1("[" + lastContext + "]")) {
            std::fprintf(stderr, "the go-to did not select the last context\n");
            return 2;
        }

        floors.append(floor);
        loads.append(load);
        loadRatios.append(load / floor);
        searches.append(search);
        gotos.append(go);
        gotoRatios.append(go / search);
        std::printf("run %d: plain load %.1f ms, editor load %.1f ms (ratio %.2f); indexOf %.3f ms, go-to %.3f ms "
                    "(ratio %.2f)\n",
                    run + 1, floor, load, load / floor, search, go, go / search);
    }

    const double ratio = BenchSupport::median(loadRatios);
    std::printf("%d lines (%lld bytes), %d runs\n", kLines, static_cast<long long>(text.size()), runs);
    std::printf("load: median plain %.1f ms, median editor %.1f ms, median ratio %.2f (limit %.1f): %s\n",
                BenchSupport::median(floors), BenchSupport::median(loads), ratio, kLimit, ratio <= kLimit ? "within" : "OVER");
    std::printf("go-to last context: median indexOf %.3f ms, median go-to %.3f ms, median ratio %.2f\n",
                BenchSupport::median(searches), BenchSupport::median(gotos), BenchSupport::median(gotoRatios));
    return ratio <= kLimit ? 0 : 1;
}
