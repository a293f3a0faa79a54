// SPDX-License-Identifier: MIT
#pragma once
// The application object: sets up Qt, runs the main window modally, and ends with it.

#include <QApplication>

namespace quillmoth {

class CQuillmothDlg;

class CQuillmothApp {
  public:
    CQuillmothApp(int& argc, char** argv);

    // Runs the main window until it closes; always false (there is no message loop after it).
    // `shown`, when given, is called with the window once it is built (tests and the
    // screenshot drive it from there).
    bool InitInstance(void (*shown)(CQuillmothDlg&) = nullptr);

    [[nodiscard]] QApplication& Application() { return m_app; }

  private:
    QApplication m_app;
};

}  // namespace quillmoth
