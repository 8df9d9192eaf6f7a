/*
 * Turns a PeerTemplate into the bytes of a template file and back. renderTemplate puts the
 * password first, sealed with the key when it is non-empty, then the other six fields in their
 * declared order. parseTemplate reads at most kTemplateLines lines: it opens a sealed first line
 * with the key and decodes every other line in the one encoding detected for the whole file.
 * SaveTemplate loads a key only when there is a password to seal, and LoadTemplate only when the
 * bytes look sealed and the key file exists.
 */
#include "peers/PeerTemplate.h"

#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "peers/TemplateSecret.h"

#include <QFileInfo>

namespace PeerTemplates {

bool isOn(const QString &value)
{
    return !value.isEmpty() && value != QLatin1String("no");
}

QByteArray renderTemplate(const PeerTemplate &t, const QByteArray &key)
{
    // An empty password stays an empty first line, so such a template needs no key at all.
    const QByteArray password = t.password.isEmpty() ? QByteArray() : TemplateSecret::seal(t.password.toUtf8(), key);
    QList<QByteArray> lines = {password};
    for (const QString *value : {&t.context, &t.codec, &t.host, &t.nat, &t.canreinvite, &t.numberAsUser})
        lines.append(value->toUtf8());
    return TextFile::joinCrLf(lines);
}

TemplateRead parseTemplate(const QByteArray &bytes, const QByteArray &key)
{
    TemplateRead read;
    const QList<QByteArray> lines = TextFile::splitLines(bytes);
    // Files written by older programs may be Windows-1251; ours are UTF-8.
    const DisplayText::Encoding encoding = DisplayText::detect(bytes);
    for (qsizetype i = 0; i < lines.size() && i < kTemplateLines; ++i) {
        // Only the first line can be sealed. A sealed line that will not open still adds an empty
        // value, so each later value keeps its position in the list.
        if (i == 0 && TemplateSecret::isSealed(lines[0])) {
            QByteArray secret;
            if (TemplateSecret::open(lines[0], key, &secret)) {
                read.values.append(QString::fromUtf8(secret));
            } else {
                read.values.append(QString());
                read.passwordUnreadable = true;
            }
            continue;
        }
        read.values.append(DisplayText::decode(lines[i], encoding));
    }
    return read;
}

bool SaveTemplate(const QString &path, const PeerTemplate &t, const QString &keyPath, QString *error)
{
    QByteArray key;
    if (!t.password.isEmpty() && !TemplateSecret::loadKey(keyPath, true, &key, error))
        return false;
    return TextFile::writeAll(path, renderTemplate(t, key), error);
}

bool LoadTemplate(const QString &path, const QString &keyPath, TemplateRead *read, QString *error)
{
    QByteArray bytes;
    if (!TextFile::readAll(path, &bytes, error) || !TextFile::dropByteOrderMark(&bytes, error))
        return false;
    QByteArray key;
    // The outcome of loadKey is not checked and no error is passed, so a missing or bad key never
    // makes LoadTemplate return false.
    if (TemplateSecret::isSealed(bytes) && QFileInfo::exists(keyPath))
        TemplateSecret::loadKey(keyPath, false, &key, nullptr);
    *read = parseTemplate(bytes, key);
    return true;
}

} // namespace PeerTemplates
