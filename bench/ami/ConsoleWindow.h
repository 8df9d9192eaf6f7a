#pragma once

#include "app/gui/Tfrm.h"

#include <QTemporaryDir>

#include <memory>

// The main window on its AMI tab, started in an empty local-mode folder, as
// the console benchmarks drive it. Its message boxes are answered with OK.
class ConsoleWindow
{
public:
    ConsoleWindow();
    bool ok() const { return m_frm != nullptr; }
    Tfrm &frm() { return *m_frm; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Tfrm> m_frm;
};
