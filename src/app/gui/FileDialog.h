#pragma once

#include <QString>

#include <functional>

class QWidget;

// Open and save dialogs, always Qt's own (so accessibility tools see them), with
// a test seam that answers instead of a person.
class FileDialog
{
public:
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter);
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, const QString &defaultSuffix = QString());

    // Test seam: while set, the handler's answer is used (an empty text means
    // the dialog was cancelled). An empty handler restores the real dialogs.
    enum Kind { Open, Save };
    using Handler = std::function<QString(Kind kind, const QString &caption)>;
    static void setHandler(Handler handler);
};
