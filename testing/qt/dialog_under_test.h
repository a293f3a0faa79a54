// SPDX-License-Identifier: MIT
#pragma once
// The real dialog with a stand-in crawl, for tests that need runs but no engines: each worker
// logs one line and counts the pictures it was told to (saved and failed) in the run's
// progress, then (unless told to end at once) stays until the run leaves the running state and
// the test opens the gate.

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

#include <QTest>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/quillmoth_dlg.h"
#include "quillmoth/ui/resource.h"
#include "testing/qt/fresh_settings.h"
#include "testing/qt/widget_answers.h"
#include "testing/wide_text.h"

namespace testing_support {

// A button's text as the user reads it: without its accelerator ("下载(&D)" reads "下载").
inline QString ReadCaption(const QAbstractButton* button) {
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    return button->text().remove(accelerator);
}

class CTestDlg : private CFreshSettings, public quillmoth::CQuillmothDlg {
  public:
    // Stop answers at once; the tests of the double click set the dialog's own time back.
    CTestDlg() { m_nIgnoreAfterStart = std::chrono::milliseconds(0); }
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
    QString Caption() const { return ReadCaption(Button(quillmoth::IDC_BUTTON_DOWNLOAD)); }
    QString ViewText() const { return m_editLog->toPlainText(); }
    // The button faces once the queued updates have arrived.
    bool Face(const QString& caption, bool downloadEnabled, bool browseEnabled) const {
        return Caption() == caption &&
               Button(quillmoth::IDC_BUTTON_DOWNLOAD)->isEnabled() == downloadEnabled &&
               Button(quillmoth::IDC_BUTTON_BROWSE)->isEnabled() == browseEnabled;
    }

    std::atomic<bool> m_bEndAtOnce{false};
    std::atomic<bool> m_bEndNow{false};       // the waiting crawls end by themselves
    std::atomic<bool> m_bSlowPicture{false};  // each crawl has had a picture downloading for 6 s
    std::atomic<bool> m_bGateOpen{true};
    std::atomic<int> m_nCrawls{0};
    std::atomic<int> m_nSavedEach{0};   // pictures each crawl counts as saved
    std::atomic<int> m_nFailedEach{0};  // and as failed

  protected:
    std::int32_t Crawl(quillmoth::ENUM_SEARCH_ENGINE engine,
                       platform::CInternetSession& /*session*/,
                       const CStringW& engineFolder) override {
        ++m_nCrawls;
        CStringW line;
        line.Format(u"crawl %d", static_cast<int>(engine));
        AppendLog(line);
        for (int picture = 0; picture < m_nSavedEach + m_nFailedEach; ++picture) {
            const bool saved = picture < m_nSavedEach;
            if (saved) {
                // A saved picture is a file, so the run keeps its folders.
                std::ofstream(U8(engineFolder) + std::to_string(picture + 1) + "_a.jpg") << "jpg";
            }
            CountPicture(engine, saved ? quillmoth::PictureOutcome::kSaved
                                       : quillmoth::PictureOutcome::kFailed);
        }
        if (m_bSlowPicture) {
            m_clsActivity[engine].BeginPicture(
                1000, u"http://slow.example/1.jpg",
                quillmoth::CEngineActivity::Clock::now() - std::chrono::seconds(6));
        }
        if (m_bEndAtOnce) {
            return 0;
        }
        while ((GetRunState() == quillmoth::RUN_STATE_RUNNING && !m_bEndNow) || !m_bGateOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }
};

// What the dialog's menu offered when a test chose from it.
struct CMenuChoice {
    bool bShown = false;
    QStringList listEntries;  // the captions, separators left out
    bool bEnabled = false;    // the chosen entry could be chosen
};

// Opens the dialog's menu with a right click and chooses the entry captioned `text` with the
// Return key; a disabled or missing entry is not chosen and the menu is closed.
inline CMenuChoice ChooseMenuEntry(CTestDlg& dialog, const QString& text) {
    auto choice = std::make_shared<CMenuChoice>();
    auto watch = AnswerPopup([choice, text](QMenu* menu) {
        choice->bShown = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                choice->listEntries << action->text();
                if (action->text() == text) {
                    chosen = action;
                }
            }
        }
        choice->bEnabled = chosen != nullptr && chosen->isEnabled();
        if (choice->bEnabled) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    const QPoint inside(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, dialog.mapToGlobal(inside));
    QApplication::sendEvent(&dialog, &click);  // the menu runs until it is answered
    return *choice;
}

// Every way to ask the window to close: the close box (and Alt+F4, which the window manager
// turns into the same request) and Escape where no keyword is being typed. Enter is none: it
// presses the default button.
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
        {"Escape in the keyword box, not typed in",
         [](CTestDlg& dialog) {
             QTest::keyClick(dialog.GetDlgItem(quillmoth::IDC_EDIT_KEYWORD), Qt::Key_Escape);
         }},
    };
}

}  // namespace testing_support
