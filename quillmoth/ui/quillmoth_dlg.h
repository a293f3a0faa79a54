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

class CLogView;
class CRunEndNotice;
class CWindowPlacement;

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
    void SetRunButton(const CStringW& caption, bool enabled) override;
    void SetBrowseEnabled(bool enabled) override;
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

  private:
    void CreateControls();
    bool OnInitDialog();
    // Whether a close request may close the window now (asks first during a run).
    bool ConfirmClose();
    // The window's face of a run beyond its buttons, from the run button's caption as the run
    // sets it: the counting title from the start, the plain title and the notice at the end.
    void OnRunButtonCaption(const QString& caption);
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
    std::unique_ptr<CRunEndNotice> m_pNotice;
    CWindowPlacement* m_pPlacement = nullptr;
};

}  // namespace quillmoth
