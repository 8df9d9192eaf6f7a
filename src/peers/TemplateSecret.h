#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The password line of a template file is never stored as typed: it is sealed
// (encrypted and authenticated) with a random key of the user's own, kept in
// the user's configuration folder and readable by that user only. A sealed
// line is marked, so a line that holds a password as typed still reads as one.
namespace TemplateSecret {

// <generic configuration folder>/Vestaro/template.key
QString defaultKeyPath();

// Reads the key at path. With create, makes a new random key there (folder
// mode 0700, file mode 0600) when there is none yet.
bool loadKey(const QString &path, bool create, QByteArray *key, QString *error);

bool isSealed(QByteArrayView line);
// The marked line that holds the secret; its length does not tell the
// secret's length for secrets of up to 31 bytes.
QByteArray seal(const QByteArray &secret, const QByteArray &key);
// False when the line is not sealed with this key or has been altered.
bool open(QByteArrayView line, const QByteArray &key, QByteArray *secret);

} // namespace TemplateSecret
