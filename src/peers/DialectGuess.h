#pragma once

#include "peers/SipDriver.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// Which driver a number base plainly is written for, from its content: a
// PJSIP file has sections with "type = endpoint"; a chan_sip file has none and
// has number sections with "host =" or "secret =" lines. Nothing for a file
// that shows neither (an empty base, a file of templates).
namespace DialectGuess {

std::optional<SipDriver> looksLike(QByteArrayView content);
// Whether content has a "type = endpoint" line (what makes it look like
// PJSIP). Content of whole lines may be looked at piece by piece.
bool hasEndpointSection(QByteArrayView content);

// The driver the content looks like when it is not the chosen one.
std::optional<SipDriver> mismatch(QByteArrayView content, SipDriver chosen);

// What the user is told about a file loaded for one driver that looks like
// it is for the other: a line for the status bar, and the text of one box
// that says where to switch.
QString statusText(SipDriver looksLike);
QString boxText(const QString &fileName, SipDriver looksLike);

} // namespace DialectGuess
