/*
 * Supplies the helpers behind the window tests. They are a current directory switched to a
 * temporary one, a message-box handler that records texts and answers from a queue, and file
 * helpers.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

WorkDir::WorkDir()
    : m_previous(QDir::currentPath())
{
    // m_dir is declared before m_previous, so the temporary directory exists before the switch.
    // The destructor body restores the old path before the member destructor removes the
    // directory.
    QDir::setCurrent(m_dir.path());
}

WorkDir::~WorkDir()
{
    QDir::setCurrent(m_previous);
}

MessageLog::MessageLog()
{
    // The handler captures this, so the destructor must clear it before the log is gone.
    MessageBox::setHandler([this](MessageBox::Kind kind, const QString &text) {
        m_entries.append({kind, text});
        if (kind == MessageBox::Question)
            return m_answers.isEmpty() ? MessageBox::Choice0 : m_answers.takeFirst();
        // Kinds other than Question and Confirmation get Ok without taking from the queue.
        if (kind != MessageBox::Confirmation)
            return MessageBox::Ok;
        return m_answers.isEmpty() ? MessageBox::Yes : m_answers.takeFirst();
    });
}

MessageLog::~MessageLog()
{
    MessageBox::setHandler({});
}

QStringList MessageLog::texts() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out.append(e.text);
    return out;
}

namespace TestFiles {

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY2 returns from write on failure, so a failed open skips the write.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace TestFiles
