#pragma once
// The real dialog with a stand-in crawl, for tests that need runs but no engines: each worker
// logs one line, then (unless told to end at once) stays until the run leaves the running
// state and the test opens the gate.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/quillmoth_dlg.h"
#include "quillmoth/ui/resource.h"
#include "testing/qt/widget_answers.h"

namespace testing_support {

class CTestDlg : public quillmoth::CQuillmothDlg {
  public:
    ~CTestDlg() override {
        // The stand-in crawl belongs to this class: no worker may still run it once it goes.
        m_bGateOpen = true;
        m_bEndAtOnce = true;
        if (GetRunState() != quillmoth::RUN_STATE_IDLE) {
            FinishRun();
        }
    }

    QPushButton* Button(int id) const { return static_cast<QPushButton*>(GetDlgItem(id)); }
    QLineEdit* Edit(int id) const { return static_cast<QLineEdit*>(GetDlgItem(id)); }
    QString Caption() const { return Button(quillmoth::IDC_BUTTON_DOWNLOAD)->text(); }
    QString ViewText() const { return m_editLog->toPlainText(); }
    // The button faces once the queued updates have arrived.
    bool Face(const QString& caption, bool downloadEnabled, bool browseEnabled) const {
        return Caption() == caption &&
               Button(quillmoth::IDC_BUTTON_DOWNLOAD)->isEnabled() == downloadEnabled &&
               Button(quillmoth::IDC_BUTTON_BROWSE)->isEnabled() == browseEnabled;
    }

    std::atomic<bool> m_bEndAtOnce{false};
    std::atomic<bool> m_bGateOpen{true};
    std::atomic<int> m_nCrawls{0};

  protected:
    std::int32_t Crawl(quillmoth::ENUM_SEARCH_ENGINE engine,
                       platform::CInternetSession& /*session*/,
                       const CStringW& /*engineFolder*/) override {
        ++m_nCrawls;
        CStringW line;
        line.Format(u"crawl %d", static_cast<int>(engine));
        AppendLog(line);
        if (m_bEndAtOnce) {
            return 0;
        }
        while (GetRunState() == quillmoth::RUN_STATE_RUNNING || !m_bGateOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }
};

// Every way to ask the window to close: the close box (and Alt+F4, which the window manager
// turns into the same request), Escape, and Enter where no push button has the focus.
struct CCloseRequest {
    const char* name;
    std::function<void(CTestDlg&)> request;
};

inline std::vector<CCloseRequest> CloseRequests() {
    return {
        {"close box", [](CTestDlg& dialog) { dialog.close(); }},
        {"Escape",
         [](CTestDlg& dialog) {
             QTest::keyClick(dialog.GetDlgItem(quillmoth::IDC_CHECK_BING), Qt::Key_Escape);
         }},
        {"Enter in the keyword box",
         [](CTestDlg& dialog) {
             QTest::keyClick(dialog.GetDlgItem(quillmoth::IDC_EDIT_KEYWORD), Qt::Key_Return);
         }},
        {"Enter on the keypad",
         [](CTestDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier); }},
    };
}

}  // namespace testing_support
