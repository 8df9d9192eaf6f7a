#pragma once

#include <QByteArrayView>

namespace ConfigCheck {

// Whether text matches the extended regular expression of a "(+key=pattern)"
// filter, as Asterisk's reader matches it (regcomp, REG_EXTENDED). A pattern
// the C library cannot compile in bounded memory and time matches nothing,
// as one it refuses does.
bool filterMatches(QByteArrayView pattern, QByteArrayView text);

} // namespace ConfigCheck
