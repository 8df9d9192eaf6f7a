#pragma once

#include "app/gui/FileDialog.h"
#include "app/gui/MessageBox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A fresh temporary directory that is the current working directory while the
// object lives.
class WorkDir
{
public:
    WorkDir();
    ~WorkDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Answers every message box instead of a person and keeps what they said.
// Confirmations and questions are answered from the queue (Yes, or the first
// button of a question, when it is empty).
class MessageLog
{
public:
    struct Entry {
        MessageBox::Kind kind;
        QString text;
    };

    MessageLog();
    ~MessageLog();

    void answerNext(MessageBox::Answer answer) { m_answers.append(answer); }
    const QList<Entry> &entries() const { return m_entries; }
    QStringList texts() const;
    int count() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
    QList<MessageBox::Answer> m_answers;
};

namespace TestFiles {
void write(const QString &path, const QByteArray &bytes);
QByteArray read(const QString &path);
} // namespace TestFiles
