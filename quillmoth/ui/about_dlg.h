// SPDX-License-Identifier: MIT
#pragma once
// The about box: the program's icon, its name and version, and an OK button that closes it.

#include <QDialog>

class QPushButton;

namespace quillmoth {

class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* OkButton() const { return m_btnOk; }

  private:
    QPushButton* m_btnOk;
};

}  // namespace quillmoth
