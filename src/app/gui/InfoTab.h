#pragma once

#include <QWidget>

class QFrame;
class QPlainTextEdit;

// The "Информация" tab: the built-in help.
class InfoTab : public QWidget
{
    Q_OBJECT
public:
    explicit InfoTab(QWidget *parent);

    static QString helpText();

    QFrame *Panel1;
    QPlainTextEdit *Memo3;
};
