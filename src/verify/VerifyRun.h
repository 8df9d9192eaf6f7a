#pragma once

#include "verify/Comparison.h"
#include "verify/Expected.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class ExchangeClient;

// What to compare with the exchange.
struct VerifyRequest {
    ExchangeForm::Driver driver = ExchangeForm::Driver::ChanSip;
    QList<Verify::ExpectedNumber> numbers;
    QList<Verify::ExpectedContext> contexts;
    // Ask again what still differs, every kPollIntervalMs, until everything
    // matches or this much time has passed (0: ask once). A reload that runs
    // on after its answer (chan_sip's) has then had the time to finish.
    int pollMs = 0;
};

struct VerifyResult {
    // In the order of the request: numbers, then contexts.
    QList<Verify::Difference> differences;
    int numbersMatching = 0;
    int numbersDiffering = 0;
    int contextsMatching = 0;
    int contextsDiffering = 0;
    bool cancelled = false;
    bool matches() const { return !cancelled && differences.isEmpty(); }
    // "Сверка: 118 номеров совпадают, 2 расходятся" (and the contexts when
    // there were any).
    QString summary() const;
};

// One comparison of files and exchange: every number and context asked
// through the client (many questions out at a time), the answers compared as
// they come, and what differs asked again while the polling time lasts.
class VerifyRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 500;

    explicit VerifyRun(ExchangeClient *client, QObject *parent = nullptr);

    void start(const VerifyRequest &request);
    bool isRunning() const { return m_running; }
    // Ends the run now; finished() follows with cancelled set.
    void cancel();

signals:
    // Answers taken of the current round, and how many it asks.
    void progress(int done, int total);
    void finished(const VerifyResult &result);

private:
    void askRound();
    void answered();
    void finish(bool cancelled);

    ExchangeClient *m_client;
    VerifyRequest m_request;
    // The differences of each number and context, from its last answer.
    QList<QList<Verify::Difference>> m_numberDiffs;
    QList<QList<Verify::Difference>> m_contextDiffs;
    int m_outstanding = 0;
    int m_roundTotal = 0;
    int m_generation = 0; // answers of a cancelled run are ignored
    bool m_running = false;
    QElapsedTimer m_clock;
    QTimer m_pollTimer;
};
