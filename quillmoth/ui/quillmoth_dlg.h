#pragma once
// The main window: engine boxes, keyword, save folder, the Download/Stop button and the log.
// It holds the run record (CHarvestRun) and is the run's front end on the window thread.
//
// Shown, the window places itself wholly on its screen at any scale, and again once the window
// manager has put its frame around it (its title bar stays reachable even where the screen is
// smaller than the window).
//
// Close requests (the close box, Alt+F4, Enter and Escape) go through one check: during a run
// the user is asked whether to stop it, and on Yes the run is finished and the window closes;
// while a run is stopping the request is ignored; while idle the window closes. The about box
// is the first entry of the dialog's own menu (right click on the dialog), also on Alt+A; the
// menu's 打开保存目录 opens the last run's folder with the desktop's opener (OpenFolder), and is
// disabled until the first run has started.
//
// While a run goes on, the window title counts its pictures over all engines ("Quillmoth —
// 已下载 %d 张，失败 %d 张", updated at most kTitleUpdatesPerSecond times a second) and reads
// "Quillmoth" again once the run has ended. A run that ends while no window of the program is
// active is told of by CRunEndNotice.
//
// Threads: the widgets are touched on the window thread only. The front-end calls of the run
// (IRunFrontEnd) may come from workers; they hand their update to the window thread as a queued
// call and never wait for it.

#include <QDialog>
#include <QIcon>

#include <map>
#include <memory>

#include "platform/cstring.h"
#include "quillmoth/harvest/run/harvest_run.h"
#include "quillmoth/harvest/run/run_front_end.h"

class QCheckBox;
class QMenu;
class QAction;
class QTimer;

namespace quillmoth {

// Captions of the Download/Stop button: idle (or ended), running, stopping.
inline constexpr const char16_t* kCaptionDownload = u"下载";
inline constexpr const char16_t* kCaptionStop = u"停止";
inline constexpr const char16_t* kCaptionStopping = u"正在停止..";

class CLogView;
class CRunEndNotice;

class CQuillmothDlg : public QDialog, public CHarvestRun, public IRunFrontEnd {
    Q_OBJECT

  public:
    static constexpr int kTitleUpdatesPerSecond = 5;

    explicit CQuillmothDlg(QWidget* parent = nullptr);
    ~CQuillmothDlg() override;

    // The control with the given id (1004 to 1013), or null.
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
    bool IsEngineTicked(ENUM_SEARCH_ENGINE engine) override;
    void WaitUntil(const std::function<bool()>& ended) override;

    QCheckBox* m_chkEngine[SEARCH_ENGINE_COUNT] = {};
    CLogView* m_editLog = nullptr;
    QIcon m_hIcon;

  public slots:
    void accept() override;
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    bool OnInitDialog();
    // Whether a close request may close the window now (asks first during a run).
    bool ConfirmClose();
    // Moves the window so that its frame lies in its screen's available area; a frame larger
    // than the area keeps its top left corner, where the title bar starts, in the area.
    void KeepOnScreen();
    // The window's face of a run, on the window thread: the buttons, the counting title from
    // the start, the plain title and the notice at the end.
    void ShowRunState(const RunState& state);
    void ShowRunProgress();
    // Whether the user is looking at the program: this window or one of its own is active.
    [[nodiscard]] bool IsLookedAt() const;

    std::map<int, QWidget*> m_mapControls;
    QMenu* m_menuSystem = nullptr;
    QAction* m_actAbout = nullptr;
    QAction* m_actOpenFolder = nullptr;
    CStringW m_strRunFolder;      // of the last run started
    CStringW m_strRunSaveFolder;  // the save folder it was started in
    QTimer* m_timerTitle = nullptr;
    // The phase the window shows (the run's own may be ahead of it while an update is queued):
    // what the Download/Stop button does when pressed.
    RunPhase m_nShownPhase = RunPhase::kIdle;
    std::unique_ptr<CRunEndNotice> m_pNotice;
};

}  // namespace quillmoth
