// SPDX-License-Identifier: MIT
// Runs the real dialog for a screenshot: points the folder box at a folder, starts a harvest
// (the engine hosts come from the environment, normally the engine simulator), and saves a PNG.
//
//     quillmoth-screenshot OUTPUT.png SAVE_FOLDER [SECONDS]
//         stops the run after SECONDS (default 3) as a confirmed Stop would, and saves the
//         window with its log once the summary shows.
//     quillmoth-screenshot --progress OUTPUT.png SAVE_FOLDER [SECONDS]
//         with the collector's options unfolded and each engine's maximum at 40 (so that the
//         engines' progress shows its bars), after SECONDS scrolls the log up with its scroll bar
//         as a reader would, lets more lines arrive, and saves the screen under the window's
//         frame (title bar included,
//         when a window manager draws one) while the run goes on; then stops the run and
//         closes two seconds later. It prints "WINDOW <id>" once the window is shown, so that
//         a script can read the title the desktop shows, and fails when the log view moved.

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/quillmoth_app.h"
#include "quillmoth/ui/quillmoth_dlg.h"
#include "quillmoth/ui/resource.h"

using quillmoth::CLogView;
using quillmoth::CQuillmothApp;
using quillmoth::CQuillmothDlg;
using quillmoth::IDC_BUTTON_DOWNLOAD;
using quillmoth::IDC_BUTTON_OPTIONS;
using quillmoth::IDC_EDIT_MAX;
using quillmoth::IDC_EDIT_SAVE_PATH;

namespace {

constexpr int kStartMs = 500;
constexpr int kReadingMs = 1200;  // new lines arrive while the user reads higher up
constexpr int kIdleShownMs = 2000;
constexpr int kLinesScrolledUp = 18;
constexpr const char* kMaxPerEngine = "40";

QString g_strOutput;
QString g_strFolder;
int g_nMilliseconds = 3000;
bool g_bProgress = false;
bool g_bSaved = false;
bool g_bViewStayed = true;

CStringW Wide(const QString& text) {
    return CStringW(reinterpret_cast<const char16_t*>(text.utf16()));
}

void ClickDownload(CQuillmothDlg& dialog) {
    static_cast<QPushButton*>(dialog.GetDlgItem(IDC_BUTTON_DOWNLOAD))->click();
}

// As a reader does who clicks the scroll bar's up arrow a few times.
void ScrollUp(CLogView& view, int lines) {
    for (int line = 0; line < lines; ++line) {
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
}

// The finished run: the window itself, its log ending in the summary.
void DriveFinished(CQuillmothDlg& dialog) {
    QTimer::singleShot(kStartMs + g_nMilliseconds, &dialog, [&dialog] {
        dialog.FinishRun();
        // Let the queued captions and the last log lines reach the widgets before the shot.
        QTimer::singleShot(300, &dialog, [&dialog] {
            dialog.m_editLog->Flush();
            g_bSaved = dialog.grab().save(g_strOutput, "PNG");
            dialog.done(0);
        });
    });
}

// The run in progress, as the desktop shows it.
void DriveProgress(CQuillmothDlg& dialog) {
    std::printf("WINDOW %llu\n", static_cast<unsigned long long>(dialog.winId()));
    std::fflush(stdout);
    QTimer::singleShot(kStartMs + g_nMilliseconds, &dialog, [&dialog] {
        CLogView& view = *dialog.m_editLog;
        view.Flush();
        ScrollUp(view, kLinesScrolledUp);
        const int position = view.verticalScrollBar()->value();
        const int lines = view.document()->blockCount();
        QTimer::singleShot(kReadingMs, &dialog, [&dialog, position, lines] {
            CLogView& later = *dialog.m_editLog;
            later.Flush();
            g_bViewStayed = later.verticalScrollBar()->value() == position &&
                            later.document()->blockCount() > lines;
            const QRect frame = dialog.frameGeometry();
            g_bSaved = dialog.screen()
                           ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                           .save(g_strOutput, "PNG");
            dialog.FinishRun();
            QTimer::singleShot(kIdleShownMs, &dialog, [&dialog] { dialog.done(0); });
        });
    });
}

void Drive(CQuillmothDlg& dialog) {
    dialog.SetDlgItemText(IDC_EDIT_SAVE_PATH, Wide(g_strFolder));
    if (g_bProgress) {
        static_cast<QPushButton*>(dialog.GetDlgItem(IDC_BUTTON_OPTIONS))->setChecked(true);
        static_cast<QLineEdit*>(dialog.GetDlgItem(IDC_EDIT_MAX))
            ->setText(QString::fromLatin1(kMaxPerEngine));
    }
    QTimer::singleShot(kStartMs, &dialog, [&dialog] { ClickDownload(dialog); });
    if (g_bProgress) {
        // The window id exists once the window is shown, which happens inside the modal loop.
        QTimer::singleShot(0, &dialog, [&dialog] { DriveProgress(dialog); });
    } else {
        DriveFinished(dialog);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--progress") == 0) {
        g_bProgress = true;
        first = 2;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s [--progress] OUTPUT.png SAVE_FOLDER [SECONDS]\n", argv[0]);
        return 2;
    }
    CQuillmothApp app(argc, argv);
    g_strOutput = QString::fromLocal8Bit(argv[first]);
    g_strFolder = QString::fromLocal8Bit(argv[first + 1]);
    if (argc > first + 2) {
        g_nMilliseconds = static_cast<int>(std::atof(argv[first + 2]) * 1000);
    }
    app.InitInstance(Drive);
    if (!g_bSaved) {
        std::fprintf(stderr, "%s: the window could not be saved\n", argv[0]);
        return 1;
    }
    if (!g_bViewStayed) {
        std::fprintf(stderr, "%s: the log view moved while the user read higher up\n", argv[0]);
        return 1;
    }
    return 0;
}
