// SPDX-License-Identifier: MIT
#pragma once
// The main window: engine boxes, keyword, save folder, the collector's options (folded away
// until 收集选项 unfolds them), the Download/Stop button, 打开文件夹 and the log. It holds the
// run record (CHarvestRun) and is the run's front end on the window thread.
//
// The window can be resized and maximised; the log takes the room it gains (dialog_template.h).
// Shown, it places itself wholly on its screen at any scale (CWindowPlacement).
//
// Keys. 下载 is the default button: Enter starts a run from the keyword box (or wherever no
// other push button has the focus), and never closes the window. Escape is a close request,
// except while a keyword is being typed (the keyword box has the focus and was edited), when it
// does nothing. The keyword box has the focus at start and comes first in the tab order; every
// control has an accelerator. Ctrl+End shows the end of the log and follows it again.
//
// Close requests (the close box, Alt+F4, Escape) go through one check: during a run the user
// is asked whether to stop it, and on Yes the run is finished and the window closes; while a
// run is stopping the request is ignored; while idle the window closes. The stop question
// closes itself (answered No) when the run ends meanwhile. A click on Stop within
// kIgnoreAfterStart of the start (the second click of a double click) does nothing.
//
// A run starts only with a keyword that is not blank, whose run folder's name fits a file
// system's name length, with at least one engine ticked, collector options the command line
// would take, and a save folder that can be written in; otherwise a message box says why and
// nothing changes. While it goes on, the engine boxes, keyword, folder and options are
// disabled. The log's first line names the run folder; at the end the log shows its end even
// if it was scrolled up, and 打开文件夹 (or the menu's 打开保存目录) opens the last run's folder.
//
// The about box is the first entry of the dialog's own menu (right click on the dialog), also
// on Alt+A. While a run goes on, the window title counts its pictures over all engines
// ("Quillmoth — 已下载 %d 张，失败 %d 张", updated at most kTitleUpdatesPerSecond times a
// second) and reads "Quillmoth" again once the run has ended. A run that ends while no window
// of the program is active is told of by CRunEndNotice. The save folder and the collector's
// options are remembered between starts (dialog_settings.h); without a remembered folder it is
// the user's pictures folder, else the desktop folder.
//
// Threads: the widgets are touched on the window thread only. The front-end calls of the run
// (IRunFrontEnd) may come from workers; they hand their update to the window thread as a queued
// call and never wait for it.

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "platform/cstring.h"
#include "quillmoth/harvest/run/harvest_run.h"
#include "quillmoth/harvest/run/run_front_end.h"
#include "quillmoth/ui/dialog_template.h"

class QCheckBox;
class QMenu;
class QMessageBox;
class QAction;
class QPushButton;
class QTimer;

namespace quillmoth {

// Captions of the Download/Stop button: idle (or ended), running, stopping; shown with their
// accelerators.
inline constexpr const char16_t* kCaptionDownload = u"下载";
inline constexpr const char16_t* kCaptionStop = u"停止";
inline constexpr const char16_t* kCaptionStopping = u"正在停止..";

class CCollectorOptions;
class CEngineProgressPanel;
class CDialogUnits;
class CLogView;
class CRunEndNotice;
class CWindowPlacement;

class CQuillmothDlg : public QDialog, public CHarvestRun, public IRunFrontEnd {
    Q_OBJECT

  public:
    static constexpr int kTitleUpdatesPerSecond = 5;
    static constexpr std::chrono::milliseconds kIgnoreAfterStart{500};

    explicit CQuillmothDlg(QWidget* parent = nullptr);
    ~CQuillmothDlg() override;

    // The control with the given id (1004 to 1020), or null.
    [[nodiscard]] QWidget* GetDlgItem(int id) const;
    [[nodiscard]] CStringW GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const CStringW& text);

    // The dialog's own menu; its first entry opens the about box.
    [[nodiscard]] QMenu* SystemMenu() const { return m_menuSystem; }
    [[nodiscard]] QIcon OnQueryDragIcon() const { return m_hIcon; }

    // Handlers, as the buttons and the menu call them.
    void OnSysCommand(unsigned id);
    void OnBnClickedBrowse();
    void OnBnClickedDownload();
    // Opens the last run's folder; the opener is waited for off the window thread, and a
    // failure is shown in a message box.
    void OnOpenSaveFolder();

    // IRunFrontEnd.
    void ResetLogView(const CStringW& text) override;
    void AppendLogView(const CStringW& text) override;
    void OnRunState(const RunState& state) override;
    [[nodiscard]] bool WantsFailureReasons() const override { return true; }
    bool IsEngineTicked(ENUM_SEARCH_ENGINE engine) override;
    void WaitUntil(const std::function<bool()>& ended) override;

    QCheckBox* m_chkEngine[SEARCH_ENGINE_COUNT] = {};
    CLogView* m_editLog = nullptr;
    CCollectorOptions* m_pOptions = nullptr;
    CEngineProgressPanel* m_pProgress = nullptr;  // shown from the first run on
    QIcon m_hIcon;
    // How long Stop stays deaf after a start (kIgnoreAfterStart; tests may shorten it).
    std::chrono::milliseconds m_nIgnoreAfterStart = kIgnoreAfterStart;

  public slots:
    void accept() override;
    void reject() override;
    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CreateControls();
    bool OnInitDialog();
    [[nodiscard]] QPushButton* Button(int id) const;
    // Whether a close request may close the window now (asks first during a run).
    bool ConfirmClose();
    // The stop question; true on Yes. It closes itself, answered No, when the run ends.
    bool AskToStop();
    // The input checks before a run; false (after the message box) when one refuses.
    bool CheckRunInput();
    // The window's face of a run, on the window thread: the buttons, the counting title, the
    // engines' progress and the inputs disabled from the start; at the end the plain title,
    // the inputs back, the end line and the notice.
    void ShowRunState(const RunState& state);
    // The title's counts and the engines' rows, as the run stands now.
    void ShowRunProgress();
    void ShowRunEnd(const RunState& state);
    // Whether the user is looking at the program: this window or one of its own is active.
    [[nodiscard]] bool IsLookedAt() const;
    void SetInputsEnabled(bool enabled);
    // The sections between the save folder and the log, after one was shown or hidden.
    void UpdateSections();
    void LayOut();
    void StoreSettings() const;

    std::unique_ptr<CDialogUnits> m_pUnits;
    TemplateControls m_clsControls;
    int m_nSectionsHeight = 0;
    std::map<int, QWidget*> m_mapControls;
    QMenu* m_menuSystem = nullptr;
    QAction* m_actAbout = nullptr;
    QAction* m_actOpenFolder = nullptr;
    CStringW m_strRunFolder;                // of the last run started
    CStringW m_strRunSaveFolder;            // the save folder it was started in
    std::optional<std::int32_t> m_nRunMax;  // the maximum the shown run was started with
    QElapsedTimer m_clockStarted;           // since the last start
    QPointer<QMessageBox> m_pStopQuestion;
    QTimer* m_timerTitle = nullptr;
    std::unique_ptr<CRunEndNotice> m_pNotice;
    CWindowPlacement* m_pPlacement = nullptr;
};

}  // namespace quillmoth
