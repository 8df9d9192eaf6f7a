/*
 * Ties file writes and reloads to comparisons with the exchange. Writes to the number base or the
 * dialplan are recorded per file as pending. reloadSent() moves the pending files a reload covers
 * into a Reload kept by its action id. takeMessage() matches the exchange's answer to that Reload
 * and, on success, starts a polling check of what was written. verifyAll() checks everything at
 * once with the list shown. While the client has questions out, forTerminal() holds terminal lines
 * back until an answer ends, so the client's own answers stay out of the terminal.
 */
#include "verify/gui/ExchangeCheck.h"

#include "ami/AmiSession.h"
#include "ami/gui/AmiTerminal.h"
#include "app/AppState.h"
#include "app/gui/BusyScope.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "dialplan/DialplanFile.h"
#include "peers/NumberBase.h"
#include "verify/ExchangeClient.h"
#include "verify/FileSide.h"
#include "verify/ReloadOutcome.h"
#include "verify/gui/TfrmVerify.h"

#include <QFileInfo>

ExchangeCheck::ExchangeCheck(Shell *shell, AmiSession *session, AmiTerminal *terminal, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
    , m_session(session)
    , m_terminal(terminal)
    , m_client(new ExchangeClient(session, this))
    , m_run(new VerifyRun(m_client, this))
{
    // Messages the client does not claim go to takeMessage, which looks for reload events and
    // answers among them.
    connect(m_client, &ExchangeClient::otherMessage, this, &ExchangeCheck::takeMessage);
    connect(m_run, &VerifyRun::finished, this, &ExchangeCheck::finished);
    connect(m_run, &VerifyRun::progress, this, [this](int done, int total) {
        if (m_dialog)
            m_dialog->showProgress(done, total);
    });
    // Writes may come from another thread; the mark is set on this one.
    DataWrite::setWriteListener([this](const DataWrite::Request &request) {
        QMetaObject::invokeMethod(this, [this, request] { written(request); }, Qt::QueuedConnection);
    });
}

ExchangeCheck::~ExchangeCheck()
{
    // The listener captures this object, so it is cleared before the object goes.
    DataWrite::setWriteListener({});
}

bool ExchangeCheck::isRunning() const
{
    return m_run->isRunning();
}

TfrmVerify *ExchangeCheck::dialog()
{
    // The dialog is made on first need and kept.
    if (!m_dialog) {
        m_dialog = new TfrmVerify(m_shell->mainWindow());
        connect(m_dialog, &TfrmVerify::againRequested, this, &ExchangeCheck::verifyAll);
        connect(m_dialog, &TfrmVerify::cancelRequested, m_run, &VerifyRun::cancel);
    }
    return m_dialog;
}

QStringList ExchangeCheck::pendingFiles() const
{
    QStringList files = m_pending.keys();
    files.sort();
    return files;
}

void ExchangeCheck::written(const DataWrite::Request &request)
{
    // Every write to the same path adds to one pending entry.
    Pending &p = m_pending[request.path];
    p.kind = request.kind;
    // A write naming no numbers, other than to the dialplan, stands for the whole file.
    if (request.numbers.isEmpty() && request.kind != DataWrite::FileKind::Dialplan)
        p.allNumbers = true;
    // Numbers are kept as one text with each followed by '\n', repeats included. dropRepeats runs
    // once the text exceeds four times its size after the last removal plus 4 MiB. Example: after
    // a removal leaving 1 MiB, the next one comes past 8 MiB.
    for (const QByteArray &number : request.numbers) {
        p.numbers += number;
        p.numbers += '\n';
    }
    // Repeats cost a few bytes each until there are many.
    if (p.numbers.size() > 4 * p.dropped + (qsizetype(1) << 22))
        dropRepeats(&p);
    showPending();
}

void ExchangeCheck::dropRepeats(Pending *p)
{
    // The views point into p->numbers, which stays unchanged until the kept text replaces it; the
    // first occurrence of each number keeps its place.
    QSet<QByteArrayView> seen;
    QByteArray kept;
    kept.reserve(p->numbers.size());
    // Each number ends in '\n', as written() adds it, so indexOf finds an end for every one.
    for (qsizetype from = 0; from < p->numbers.size();) {
        const qsizetype end = p->numbers.indexOf('\n', from);
        const QByteArrayView number = QByteArrayView(p->numbers).sliced(from, end - from);
        if (!seen.contains(number)) {
            seen.insert(number);
            kept += number;
            kept += '\n';
        }
        from = end + 1;
    }
    p->numbers = kept;
    // The size after removal is what written() measures growth against.
    p->dropped = kept.size();
}

void ExchangeCheck::showPending()
{
    QStringList names;
    // File names without their folders, in path order.
    for (const QString &path : pendingFiles())
        names.append(QFileInfo(path).fileName());
    m_shell->setReloadPendingText(names.isEmpty() ? QString()
                                                  : QStringLiteral("Изменения не применены на станции: ")
                                                        + names.join(QStringLiteral(", ")));
}

void ExchangeCheck::note(const QString &text, bool error)
{
    m_terminal->appendNote(error ? QStringLiteral("Ошибка: ") + text : text);
}

void ExchangeCheck::reloadSent(AmiProtocol::Reload what, int actionId)
{
    // The reload is remembered by its action id so that takeMessage() can match the answer.
    Reload reload{what, QByteArray::number(actionId), {}, false, false};
    // The mark goes with the reload: what is written from now on waits for the next one.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const bool dialplan = it->kind == DataWrite::FileKind::Dialplan;
        // A reload of everything covers every pending file, a dialplan reload covers only dialplan
        // files, and any other reload covers only the other files.
        const bool covered = what == AmiProtocol::Reload::All || (what == AmiProtocol::Reload::Dialplan) == dialplan;
        if (!covered) {
            ++it;
            continue;
        }
        reload.dialplan = reload.dialplan || dialplan;
        if (!dialplan) {
            reload.allNumbers = reload.allNumbers || it->allNumbers;
            // Repeats are dropped before the numbers are split out, so each number appears once in
            // the reload.
            dropRepeats(&*it);
            const QByteArray &numbers = it->numbers;
            for (qsizetype from = 0; from < numbers.size();) {
                const qsizetype end = numbers.indexOf('\n', from);
                reload.numbers.append(numbers.sliced(from, end - from));
                from = end + 1;
            }
        }
        it = m_pending.erase(it);
    }
    m_reloads.append(reload);
    showPending();
}

void ExchangeCheck::takeMessage(const AmiMessage &message)
{
    // Reload events are only noted; they start no check.
    if (const std::optional<ReloadOutcome::Outcome> event = ReloadOutcome::fromEvent(message)) {
        note(event->text, !event->success);
        return;
    }
    const QByteArray id = message.actionId();
    const auto it = std::find_if(m_reloads.begin(), m_reloads.end(), [&id](const Reload &r) { return r.id == id; });
    // Only an answer carrying Response with the action id of a sent reload is taken; other
    // messages are left alone.
    if (id.isEmpty() || it == m_reloads.end() || !message.has("Response"))
        return;
    // Copied before erasing, since the iterator's element goes with it.
    const Reload reload = *it;
    m_reloads.erase(it);
    ExchangeAnswer answer;
    answer.response = message;
    answer.ok = message.response().compare("Success", Qt::CaseInsensitive) == 0;
    const ReloadOutcome::Outcome outcome =
        ReloadOutcome::fromAnswer('"' + AmiProtocol::reloadCommand(reload.what) + '"', answer);
    note(outcome.text, !outcome.success);
    const bool written = reload.dialplan || reload.allNumbers || !reload.numbers.isEmpty();
    // A successful reload of written data starts a quiet check of those numbers that polls for
    // kPollMs. A failed reload starts none, and none starts while a run is going.
    if (outcome.success && written && !isRunning())
        start(reload.numbers, reload.allNumbers, reload.dialplan, kPollMs, false);
}

QList<QByteArray> ExchangeCheck::forTerminal(const QList<QByteArray> &lines)
{
    // With nothing held and no question out, lines pass through unchanged.
    if (m_held.isEmpty() && m_client->pending() == 0)
        return lines;
    QList<QByteArray> shown;
    for (const QByteArray &line : lines) {
        m_held.append(line);
        if (!line.isEmpty())
            continue;
        // A lone empty line is the end of an answer that has two (chan_sip's
        // SIPshowpeer, res_pjsip's errors).
        const bool ours = m_held.size() == 1
            || std::any_of(m_held.cbegin(), m_held.cend(),
                           [this](const QByteArray &l) { return m_client->isOwnIdLine(l); });
        // A block that is not the client's answer goes to the terminal whole; the client's own
        // blocks are dropped.
        if (!ours)
            shown += m_held;
        m_held.clear();
        // Once nothing is out, lines go straight through again.
        if (m_client->pending() == 0) {
            // Index of the line after this one, found from its place in the list's storage.
            const qsizetype done = &line - lines.constData() + 1;
            shown += lines.mid(done);
            break;
        }
    }
    return shown;
}

void ExchangeCheck::verifyAll()
{
    // A check needs the AMI session; without it the user is told and nothing starts.
    if (!m_session->isConnected()) {
        MessageBox::warning(m_shell->mainWindow(),
                            QStringLiteral("Нет входа в AMI: подключитесь к станции на вкладке «Asterisk AMI»."));
        return;
    }
    if (isRunning())
        return;
    // Asks every number of the base and every context once, with no polling and with the list
    // shown.
    start({}, true, true, 0, true);
}

void ExchangeCheck::start(const QList<QByteArray> &numbers, bool all, bool contexts, int pollMs, bool showList)
{
    // Reading the files' values of 100 000 numbers takes a moment: the window
    // paints meanwhile and takes no input.
    const BusyScope busy;
    const AppState &s = m_shell->state();
    VerifyRequest request;
    request.driver = s.Settings.sipDriver == SipDriver::Pjsip ? ExchangeForm::Driver::Pjsip
                                                               : ExchangeForm::Driver::ChanSip;
    request.pollMs = pollMs;
    // Numbers are read only when the base has a file and some numbers are wanted.
    if (!s.SipFileName.isEmpty() && (all || !numbers.isEmpty())) {
        PeerBase::ParsedBase base;
        DisplayText::Encoding encoding;
        QString error;
        if (PeerBase::ParsedBase::read(s.SipFileName, &base, &encoding, &error)) {
            QList<QByteArray> asked;
            QSet<QByteArray> seen;
            const auto add = [&](const QByteArray &number) {
                // A number is asked once, and only when the base has a section of that name, so
                // unknown names from a write are left out.
                if (!seen.contains(number) && base.firstSectionNamed(number) >= 0) {
                    seen.insert(number);
                    asked.append(number);
                }
            };
            if (all) {
                // With all set, every number the base lists is asked first, then any given ones
                // not already added.
                for (const QByteArrayView number : PeerBase::NumberBase(base, s.Settings.sipDriver).numbers())
                    add(number.toByteArray());
            }
            for (const QByteArray &number : numbers)
                add(number);
            // The tick keeps the window painting during long reads.
            request.numbers =
                Verify::expectedNumbers(request.driver, base, asked, [] { BusyScope::keepPainting(); });
        } else {
            note(QStringLiteral("%1 не прочитан: %2").arg(s.SipFileName, error), true);
        }
    }
    DialplanFile::Contents dialplan;
    // A dialplan file that fails to read leaves the contexts empty here.
    if (contexts && !s.DialplanFileName.isEmpty() && DialplanFile::read(s.DialplanFileName, &dialplan))
        request.contexts = Verify::dialplanContexts(dialplan.data);

    m_showList = showList;
    const QString what = QStringLiteral("Сверка со станцией: номеров %1, контекстов %2…")
                             .arg(request.numbers.size())
                             .arg(request.contexts.size());
    note(what);
    // An existing dialog shows each new start even when the list was not asked for; only showList
    // opens it.
    if (showList || m_dialog)
        dialog()->showStarted(what);
    if (showList)
        dialog()->show();
    m_run->start(request);
}

void ExchangeCheck::finished(const VerifyResult &result)
{
    // What was held back for want of its end goes to the terminal now.
    if (!m_held.isEmpty())
        m_terminal->appendLines(std::exchange(m_held, {}));
    // The summary is noted as an error whenever the result does not match, cancelled runs
    // included.
    note(result.summary(), !result.matches());
    // A quiet check that matches ends here; a mismatch, or a check asked for with its list, shows
    // the dialog.
    if (!m_showList && !m_dialog && result.matches())
        return;
    dialog()->showResult(result);
    // Only a mismatch brings the dialog to the front.
    if (!result.matches()) {
        dialog()->show();
        dialog()->raise();
    }
}
