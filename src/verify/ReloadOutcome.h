#pragma once

#include "verify/AmiMessage.h"
#include "verify/ExchangeForm.h"

#include <QString>
#include <optional>

struct ExchangeAnswer;

// What a reload did, from the exchange's own words: the answer to the Reload
// action, and the Reload event every module reload raises (Module, Status).
namespace ReloadOutcome {

// The module whose reload reads the driver's file, and the dialplan's.
QByteArray numberModule(ExchangeForm::Driver driver);
inline constexpr char kDialplanModule[] = "pbx_config.so";

struct Outcome {
    bool success = false;
    QString text; // for the console and standard error, in Russian
};

// A Reload event (nothing for another message): status 0 and 1 (queued) are
// success, the others are said by their meaning.
std::optional<Outcome> fromEvent(const AmiMessage &message);
// The answer to a reload: the Reload action's or a console command's.
Outcome fromAnswer(const QByteArray &what, const ExchangeAnswer &answer);

} // namespace ReloadOutcome
