// Runs the real dialog for a screenshot: points the folder box at a folder, starts a harvest
// (the engine hosts come from the environment, normally the engine simulator), stops it after a
// few seconds as a confirmed Stop would, and saves the window as a PNG once the summary shows.
//
//     quillmoth-screenshot OUTPUT.png SAVE_FOLDER [SECONDS]

#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/quillmoth_app.h"
#include "quillmoth/ui/quillmoth_dlg.h"
#include "quillmoth/ui/resource.h"

using quillmoth::CQuillmothApp;
using quillmoth::CQuillmothDlg;
using quillmoth::IDC_BUTTON_DOWNLOAD;
using quillmoth::IDC_EDIT_SAVE_PATH;

namespace {

QString g_strOutput;
QString g_strFolder;
int g_nMilliseconds = 3000;
bool g_bSaved = false;

CStringW Wide(const QString& text) {
    return CStringW(reinterpret_cast<const char16_t*>(text.utf16()));
}

void Drive(CQuillmothDlg& dialog) {
    dialog.SetDlgItemText(IDC_EDIT_SAVE_PATH, Wide(g_strFolder));
    QTimer::singleShot(500, &dialog, [&dialog] {
        static_cast<QPushButton*>(dialog.GetDlgItem(IDC_BUTTON_DOWNLOAD))->click();
    });
    QTimer::singleShot(500 + g_nMilliseconds, &dialog, [&dialog] {
        dialog.FinishRun();
        // Let the queued captions and the last log lines reach the widgets before the shot.
        QTimer::singleShot(300, &dialog, [&dialog] {
            dialog.m_editLog->Flush();
            g_bSaved = dialog.grab().save(g_strOutput, "PNG");
            dialog.done(0);
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png SAVE_FOLDER [SECONDS]\n", argv[0]);
        return 2;
    }
    CQuillmothApp app(argc, argv);
    g_strOutput = QString::fromLocal8Bit(argv[1]);
    g_strFolder = QString::fromLocal8Bit(argv[2]);
    if (argc > 3) {
        g_nMilliseconds = static_cast<int>(std::atof(argv[3]) * 1000);
    }
    app.InitInstance(Drive);
    if (!g_bSaved) {
        std::fprintf(stderr, "%s: the window could not be saved\n", argv[0]);
        return 1;
    }
    return 0;
}
