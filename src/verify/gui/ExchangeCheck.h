#pragma once

#include "ami/AmiProtocol.h"
#include "app/DataWrite.h"
#include "verify/VerifyRun.h"

#include <QHash>
#include <QObject>
#include <QSet>

class AmiSession;
class AmiTerminal;
class ExchangeClient;
class Shell;
class TfrmVerify;
struct AmiMessage;

// "Did the exchange take it?" in the window: which data files were written
// since the exchange last reloaded them (the status-bar mark), what a reload
// from the console answered, and the comparison of the files with what the
// exchange runs, after a reload and on the number tab's button. Everything
// goes over the console's own session; results show in its terminal and in
// the list of differences.
class ExchangeCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 10000;

    ExchangeCheck(Shell *shell, AmiSession *session, AmiTerminal *terminal, QObject *parent = nullptr);
    ~ExchangeCheck() override;

    // Every number of the base and every context of the dialplan.
    void verifyAll();
    // The console sent a reload (its action carries actionId): its answer and
    // Reload event are said in the terminal, the mark goes for the files it
    // reads, and on success what was written since (the numbers the writes
    // named, the dialplan's contexts) is compared, asked again until it
    // matches or kPollMs pass.
    void reloadSent(AmiProtocol::Reload what, int actionId);
    bool isRunning() const;
    // The received lines the terminal shows: while questions of a comparison
    // are out, their answers (thousands of messages) are kept out of it, and
    // the other messages are shown whole once their empty line arrives.
    QList<QByteArray> forTerminal(const QList<QByteArray> &lines);
    TfrmVerify *dialog();
    // The files written since their last reload, by path.
    QStringList pendingFiles() const;

private:
    struct Pending {
        DataWrite::FileKind kind;
        // The numbers the writes named, each followed by '\n', in the order
        // they came: a write of 100 000 numbers appends their bytes, and
        // repeats are dropped only now and then (and at the reload).
        QByteArray numbers;
        qsizetype dropped = 0; // the size of numbers right after repeats were last dropped
        bool allNumbers = false; // a write that named no numbers (a whole-base operation)
    };
    // Drops the repeated numbers of p, the first of each kept.
    static void dropRepeats(Pending *p);
    struct Reload {
        AmiProtocol::Reload what;
        QByteArray id;
        QList<QByteArray> numbers; // written since the previous reload
        bool allNumbers = false;
        bool dialplan = false; // the dialplan was written since its previous reload
    };

    void written(const DataWrite::Request &request);
    void showPending();
    void takeMessage(const AmiMessage &message);
    // numbers: these numbers of the base; all: every one; contexts: every
    // context of the dialplan.
    void start(const QList<QByteArray> &numbers, bool all, bool contexts, int pollMs, bool showList);
    void finished(const VerifyResult &result);
    void note(const QString &text, bool error = false);

    Shell *m_shell;
    AmiSession *m_session;
    AmiTerminal *m_terminal;
    ExchangeClient *m_client;
    VerifyRun *m_run;
    TfrmVerify *m_dialog = nullptr;
    QHash<QString, Pending> m_pending;
    QList<Reload> m_reloads; // sent, answer not yet seen
    bool m_showList = false;
    QList<QByteArray> m_held; // lines of a message not yet complete, while filtering
};
