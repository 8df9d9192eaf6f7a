#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// A file's values in the form the exchange reports them over the manager
// interface, so that the two compare as text. Each follows what Asterisk does
// when it reads the option and when it prints it back.
namespace ExchangeForm {

enum class Driver { ChanSip, Pjsip };

// "callerid": split as Asterisk splits it (a quoted name, a number in <>, a
// bare phone number with its blanks, brackets and dashes dropped) and joined
// as the driver prints it: chan_sip always as "name" <number> (empty parts
// kept); PJSIP as "name" <number>, a lone name or number, or "<unknown>".
QByteArray callerId(const QByteArray &value, Driver driver);
// What the driver prints without a callerid line.
QByteArray noCallerId(Driver driver);

// One "allow" or "disallow" line's value.
struct CodecLine {
    bool allow = true;
    QByteArray value;
};
// The codec list as the exchange prints it, "(ulaw|alaw)" or "(nothing)":
// `start` in order, then each line applied (a codec already in the list keeps
// its place, "disallow=all" empties it, ":20" framing is not shown). Empty
// (nothing to compare) when "allow=all" is among the lines: the list then
// depends on the codecs the exchange has loaded.
std::optional<QByteArray> codecs(const QList<QByteArray> &start, const QList<CodecLine> &lines);
// The codecs a chan_sip peer starts from before [general]'s lines.
QList<QByteArray> chanSipDefaultCodecs();

// "Y" or "N", as chan_sip prints a flag.
QByteArray flag(bool on);

} // namespace ExchangeForm
