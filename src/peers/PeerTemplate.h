#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Template files of the new-number dialog: seven lines, each ended by CR LF -
// password, context, codec, host, then nat, canreinvite and "number as user
// name" as "yes" or "no". The password line is sealed (TemplateSecret); a line
// that holds a password as typed loads as such.
namespace PeerTemplates {

struct PeerTemplate {
    QString password;
    QString context;
    QString codec;
    QString host;
    QString nat;
    QString canreinvite;
    QString numberAsUser;
};

constexpr int kTemplateLines = 7;

// Whether a yes/no value of a template turns its option on: any value but
// nothing and "no".
bool isOn(const QString &value);

// The file's bytes (UTF-8). A non-empty password is sealed with key.
QByteArray renderTemplate(const PeerTemplate &t, const QByteArray &key);

struct TemplateRead {
    // One value per line read, at most seven, in file order; the password
    // already opened. Fewer than seven means the file was short.
    QStringList values;
    // The password line was sealed but could not be opened (no key, another
    // user's key, or an altered line): the password is then empty.
    bool passwordUnreadable = false;
};
// key may be empty when there is none; a sealed line then counts as unreadable.
TemplateRead parseTemplate(const QByteArray &bytes, const QByteArray &key);

// Seals with the user's key (made on first use) and writes the file atomically.
bool SaveTemplate(const QString &path, const PeerTemplate &t, const QString &keyPath, QString *error);
// Reads the file; false when it cannot be read (*read then holds nothing).
bool LoadTemplate(const QString &path, const QString &keyPath, TemplateRead *read, QString *error);

} // namespace PeerTemplates
