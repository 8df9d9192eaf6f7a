#include "peers/gui/PeerFiles.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/MessageBox.h"
#include "peers/PeerBase.h"

namespace PeerFiles {

bool readBase(QWidget *parent, const QString &path, PeerBase::ParsedBase *base)
{
    QString reason;
    if (PeerBase::readBase(path, base, &reason))
        return true;
    MessageBox::error(parent, QStringLiteral("Не удается прочитать файл ") + BareFileName(path) + QStringLiteral(": ")
                          + reason);
    return false;
}

bool writeBase(QWidget *parent, const QString &path, const PeerBase::ParsedBase &base,
               const PeerBase::LineEdits &edits)
{
    QString reason;
    if (TextFile::writeAll(path, base.render(edits), &reason))
        return true;
    MessageBox::error(parent, QStringLiteral("Не удается записать файл ") + BareFileName(path) + QStringLiteral(": ")
                          + reason);
    return false;
}

bool encodeTyped(QWidget *parent, const QString &text, DisplayText::Encoding encoding, const QString &path,
                 QByteArray *out)
{
    bool lossless = true;
    const QByteArray bytes = DisplayText::encode(text, encoding, &lossless);
    if (lossless) {
        *out = bytes;
        return true;
    }
    QString refused;
    for (const QChar ch : text) {
        if (DisplayText::encode(QString(ch), encoding, &lossless), !lossless) {
            refused = ch;
            break;
        }
    }
    MessageBox::error(parent, QStringLiteral("Символ «") + refused + QStringLiteral("» нельзя записать в файл ")
                          + BareFileName(path) + QStringLiteral(": файл в кодировке Windows-1251."));
    return false;
}

} // namespace PeerFiles
