/*
 * Runs one comparison in rounds. start() seeds every number and context as unanswered. askRound()
 * sends a question for each item that still differs, and each answer replaces that item's
 * differences. answered() then either ends the run or schedules another round through the
 * single-shot poll timer. m_generation ties each answer callback to its run, and finish() sums the
 * differences into a VerifyResult.
 */
#include "verify/VerifyRun.h"

#include "verify/ExchangeClient.h"

VerifyRun::VerifyRun(ExchangeClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    // Single-shot, so each round is scheduled only after the previous one has fully answered.
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &VerifyRun::askRound);
}

void VerifyRun::start(const VerifyRequest &request)
{
    // A run still going is cancelled first, which emits finished() for it.
    if (m_running)
        cancel();
    m_request = request;
    m_numberDiffs = QList<QList<Verify::Difference>>(request.numbers.size());
    m_contextDiffs = QList<QList<Verify::Difference>>(request.contexts.size());
    // Before the first answer everything counts as not yet known to match.
    for (qsizetype i = 0; i < request.numbers.size(); ++i)
        m_numberDiffs[i] = {{request.numbers[i].number, "номер", Verify::kPresent, Verify::kNoAnswer}};
    for (qsizetype i = 0; i < request.contexts.size(); ++i)
        m_contextDiffs[i] = {{'[' + request.contexts[i].name + ']', "контекст", Verify::kPresent, Verify::kNoAnswer}};
    m_running = true;
    // The generation bump makes callbacks of any earlier run return without touching the new
    // lists.
    ++m_generation;
    m_clock.start();
    askRound();
}

void VerifyRun::askRound()
{
    QList<qsizetype> numbers;
    QList<qsizetype> contexts;
    // Only items whose last differences are non-empty are asked again; matched items keep their
    // empty list.
    for (qsizetype i = 0; i < m_numberDiffs.size(); ++i) {
        if (!m_numberDiffs[i].isEmpty())
            numbers.append(i);
    }
    for (qsizetype i = 0; i < m_contextDiffs.size(); ++i) {
        if (!m_contextDiffs[i].isEmpty())
            contexts.append(i);
    }
    // Counted before the first question: without a connection the answers
    // come back at once, inside ask().
    m_roundTotal = m_outstanding = int(numbers.size() + contexts.size());
    // Nothing left to ask ends the run; this is also what happens on an empty request.
    if (m_outstanding == 0) {
        finish(false);
        return;
    }
    const int generation = m_generation;
    const ExchangeForm::Driver driver = m_request.driver;
    const bool sip = driver == ExchangeForm::Driver::ChanSip;
    for (const qsizetype i : std::as_const(numbers)) {
        const QByteArray &number = m_request.numbers[i].number;
        m_client->ask(sip ? ExchangeClient::sipShowPeer(number) : ExchangeClient::pjsipShowEndpoint(number),
                      sip ? QByteArray() : QByteArray(ExchangeClient::kEndpointListEnd),
                      [this, i, generation, driver](const ExchangeAnswer &answer) {
                          if (generation != m_generation)
                              return;
                          // The answer's differences replace the placeholder or the previous
                          // round's, so a matching answer empties the list.
                          m_numberDiffs[i] = Verify::compareNumber(driver, m_request.numbers[i], answer);
                          answered();
                      });
    }
    for (const qsizetype i : std::as_const(contexts)) {
        m_client->ask(ExchangeClient::showDialPlan(m_request.contexts[i].name), ExchangeClient::kDialplanListEnd,
                      [this, i, generation](const ExchangeAnswer &answer) {
                          if (generation != m_generation)
                              return;
                          m_contextDiffs[i] = Verify::compareContext(m_request.contexts[i], answer);
                          answered();
                      });
    }
}

void VerifyRun::answered()
{
    --m_outstanding;
    emit progress(m_roundTotal - m_outstanding, m_roundTotal);
    if (m_outstanding > 0)
        return;
    const auto differs = [](const QList<Verify::Difference> &d) { return !d.isEmpty(); };
    const bool anyDiffers = std::any_of(m_numberDiffs.cbegin(), m_numberDiffs.cend(), differs)
        || std::any_of(m_contextDiffs.cbegin(), m_contextDiffs.cend(), differs);
    // Another round starts only when its interval still fits in pollMs. Example: with pollMs 3000,
    // a round ending at 2400 ms schedules one more, while one ending at 2600 ms finishes. With
    // pollMs 0 the run always finishes after the first round.
    if (anyDiffers && m_clock.elapsed() + kPollIntervalMs <= m_request.pollMs) {
        m_pollTimer.start();
        return;
    }
    finish(false);
}

void VerifyRun::cancel()
{
    if (!m_running)
        return;
    // Drops the client's outstanding questions before finishing as cancelled.
    m_client->cancelAll();
    finish(true);
}

void VerifyRun::finish(bool cancelled)
{
    m_pollTimer.stop();
    m_running = false;
    // Any answer that still arrives after this is ignored by its generation check.
    ++m_generation;
    VerifyResult result;
    result.cancelled = cancelled;
    for (const QList<Verify::Difference> &d : std::as_const(m_numberDiffs)) {
        // Items still holding the "no answer" placeholder count as differing.
        result.differences += d;
        (d.isEmpty() ? result.numbersMatching : result.numbersDiffering)++;
    }
    for (const QList<Verify::Difference> &d : std::as_const(m_contextDiffs)) {
        result.differences += d;
        (d.isEmpty() ? result.contextsMatching : result.contextsDiffering)++;
    }
    emit finished(result);
}

namespace {

// The Russian form of a noun after a count: 1 номер, 2 номера, 5 номеров.
QString counted(int n, const char *one, const char *few, const char *many)
{
    // Example: 21 takes one; 23 takes few; 12 and 112 take many (tens 11 to 14); 25 takes many.
    const int tens = n % 100;
    const int last = n % 10;
    const char *form = (tens >= 11 && tens <= 14) ? many : last == 1 ? one : (last >= 2 && last <= 4) ? few : many;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(form);
}

QString agreeing(int n, const char *singular, const char *plural)
{
    // Example: 1 and 21 take the singular; 11 and 2 take the plural.
    return QString::fromUtf8(n % 10 == 1 && n % 100 != 11 ? singular : plural);
}

QString pair(int matching, int differing, const char *one, const char *few, const char *many)
{
    return counted(matching, one, few, many) + QLatin1Char(' ') + agreeing(matching, "совпадает", "совпадают")
        + QStringLiteral(", ") + QString::number(differing) + QLatin1Char(' ')
        + agreeing(differing, "расходится", "расходятся");
}

} // namespace

QString VerifyResult::summary() const
{
    QString text = QStringLiteral("Сверка: ") + pair(numbersMatching, numbersDiffering, "номер", "номера", "номеров");
    // Contexts appear only when the run had any.
    if (contextsMatching + contextsDiffering > 0)
        text += QStringLiteral("; ") + pair(contextsMatching, contextsDiffering, "контекст", "контекста", "контекстов");
    if (cancelled)
        text += QStringLiteral(" (прервана)");
    return text;
}
