/*
 * Turns the exchange's reply to a reload into a success flag and a line of Russian text, from
 * either a Reload event or the direct answer to the reload request. numberModule names the module
 * whose reload reads the numbers' file.
 */
#include "verify/ReloadOutcome.h"

#include "verify/ExchangeClient.h"

namespace ReloadOutcome {

QByteArray numberModule(ExchangeForm::Driver driver)
{
    return driver == ExchangeForm::Driver::Pjsip ? QByteArray("res_pjsip.so") : QByteArray("chan_sip.so");
}

std::optional<Outcome> fromEvent(const AmiMessage &message)
{
    // Any other message is no reload outcome and yields nothing.
    if (message.event() != "Reload")
        return std::nullopt;
    const QString module = QString::fromUtf8(message.value("Module"));
    bool numeric = false;
    const int status = message.value("Status").toInt(&numeric);
    static const char *const meanings[] = {"успешно", "поставлена в очередь", "модуль не найден", "ошибка",
                                           "предыдущая перезагрузка ещё идёт", "модуль не инициализирован",
                                           "модуль не поддерживает перезагрузку"};
    // Status 0 to 6 is shown by its meaning; any other value, or a status that is no number, is
    // quoted as received.
    const QString meaning = numeric && status >= 0 && status <= 6
        ? QString::fromUtf8(meanings[status])
        : QStringLiteral("состояние «%1»").arg(QString::fromUtf8(message.value("Status")));
    Outcome outcome;
    // Only a numeric 0 or 1 is success, so a missing Status is a failure.
    outcome.success = numeric && (status == 0 || status == 1);
    outcome.text = outcome.success ? QStringLiteral("Перезагрузка %1: %2").arg(module, meaning)
                                   : QStringLiteral("Перезагрузка %1 не выполнена: %2 (Status %3)")
                                         .arg(module, meaning, QString::fromUtf8(message.value("Status")));
    return outcome;
}

Outcome fromAnswer(const QByteArray &what, const ExchangeAnswer &answer)
{
    Outcome outcome;
    const QString name = QString::fromUtf8(what);
    // A lost answer is a failure whatever ok says.
    if (answer.lost) {
        outcome.text = QStringLiteral("Перезагрузка %1: станция не ответила").arg(name);
        return outcome;
    }
    outcome.success = answer.ok;
    const QString message = QString::fromUtf8(answer.message());
    outcome.text = answer.ok ? QStringLiteral("Перезагрузка %1: станция ответила «%2»").arg(name, message)
                             : QStringLiteral("Перезагрузка %1 не выполнена: %2").arg(name, message);
    return outcome;
}

} // namespace ReloadOutcome
