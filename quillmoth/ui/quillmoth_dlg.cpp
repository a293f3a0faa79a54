#include "quillmoth/ui/quillmoth_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <thread>

#include "brasswick.h"
#include "platform/known_folder.h"
#include "quillmoth/ui/about_dlg.h"
#include "quillmoth/ui/app_icon.h"
#include "quillmoth/ui/dialog_template.h"
#include "quillmoth/ui/dialog_units.h"
#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/message_box.h"
#include "quillmoth/ui/resource.h"
#include "quillmoth/ui/run_end_notice.h"
#include "quillmoth/ui/window_placement.h"

namespace quillmoth {

using platform::CSIDL_DESKTOP;
using platform::SHGetSpecialFolderPathW;

namespace {

constexpr int kPathUnits = 260;
constexpr auto kWaitPoll = std::chrono::milliseconds(5);

QString ToQString(const CStringW& text) {
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

CStringW ToCString(const QString& text) {
    return CStringW(reinterpret_cast<const char16_t*>(text.utf16()));
}

const QString kTitle = QStringLiteral("Quillmoth");

}  // namespace

CQuillmothDlg::CQuillmothDlg(QWidget* parent) : QDialog(parent), m_hIcon(AppIcon()) {
    SetFrontEnd(this);
    setObjectName(QStringLiteral("IDD_QUILLMOTH_DIALOG"));
    setWindowTitle(kTitle);
    // Caption, system menu and close box; no minimise or maximise box; not resizable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    CreateControls();
    OnInitDialog();
}

CQuillmothDlg::~CQuillmothDlg() {
    // The record outlives the widgets by a moment (it is a base); nothing may reach them then.
    SetFrontEnd(nullptr);
}

void CQuillmothDlg::CreateControls() {
    const CDialogUnits units(font());
    setFixedSize(units.X(310), units.Y(233));
    TemplateControls made = CreateTemplateControls(this, units);
    m_mapControls = std::move(made.mapById);
    m_editLog = made.pLog;
    for (int engine = 0; engine < SEARCH_ENGINE_COUNT; ++engine) {
        m_chkEngine[engine] = static_cast<QCheckBox*>(GetDlgItem(IDC_CHECK_BAIDU + engine));
    }
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_BUTTON_BROWSE)), &QPushButton::clicked, this,
            &CQuillmothDlg::OnBnClickedBrowse);
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_BUTTON_DOWNLOAD)), &QPushButton::clicked, this,
            &CQuillmothDlg::OnBnClickedDownload);
}

bool CQuillmothDlg::OnInitDialog() {
    // The window managers of this platform take no entries into the window menu, so the about
    // entry heads the dialog's own menu and has its mnemonic as a shortcut.
    m_menuSystem = new QMenu(this);
    m_actAbout = m_menuSystem->addAction(QStringLiteral("关于 Quillmoth(&A)..."));
    m_actAbout->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    m_actAbout->setShortcutContext(Qt::WindowShortcut);
    addAction(m_actAbout);
    connect(m_actAbout, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    m_menuSystem->addSeparator();
    m_actOpenFolder = m_menuSystem->addAction(QStringLiteral("打开保存目录"));
    m_actOpenFolder->setEnabled(false);  // until there is a run folder
    connect(m_actOpenFolder, &QAction::triggered, this, &CQuillmothDlg::OnOpenSaveFolder);
    setWindowIcon(m_hIcon);
    m_timerTitle = new QTimer(this);
    m_timerTitle->setInterval(1000 / kTitleUpdatesPerSecond);
    connect(m_timerTitle, &QTimer::timeout, this, &CQuillmothDlg::ShowRunProgress);
    m_pNotice = std::make_unique<CRunEndNotice>(this);
    m_pPlacement = new CWindowPlacement(this);

    char16_t desktop[kPathUnits] = {};
    if (SHGetSpecialFolderPathW(HwndFromWidget(this), desktop, CSIDL_DESKTOP, FALSE)) {
        SetDlgItemText(IDC_EDIT_SAVE_PATH, CStringW(desktop));
    }
    // The run record starts idle with zero counters (CHarvestRun's own initial values).
    for (QCheckBox* box : m_chkEngine) {
        box->setChecked(true);
    }
    SetDlgItemText(IDC_EDIT_KEYWORD, CStringW(u"树莓派"));
    m_chkEngine[0]->setFocus();
    return true;
}

QWidget* CQuillmothDlg::GetDlgItem(int id) const {
    const auto found = m_mapControls.find(id);
    return found != m_mapControls.end() ? found->second : nullptr;
}

CStringW CQuillmothDlg::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return ToCString(edit->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return ToCString(button->text());
    }
    if (auto* view = qobject_cast<QPlainTextEdit*>(widget)) {
        return ToCString(view->toPlainText());
    }
    return CStringW();
}

void CQuillmothDlg::SetDlgItemText(int id, const CStringW& text) {
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(ToQString(text));
        edit->setCursorPosition(0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(ToQString(text));
    }
}

void CQuillmothDlg::OnSysCommand(unsigned id) {
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CQuillmothDlg::OnBnClickedBrowse() {
    char16_t folder[kPathUnits] = {};
    if (ChooseDirPath(HwndFromWidget(this), folder, u"请选择保存图片的位置：") != 0) {
        SetDlgItemText(IDC_EDIT_SAVE_PATH, CStringW(folder));
    }
}

void CQuillmothDlg::OnBnClickedDownload() {
    const CStringW caption = GetDlgItemText(IDC_BUTTON_DOWNLOAD);
    if (caption == CStringW(kCaptionDownload)) {
        m_strKeyword = GetDlgItemText(IDC_EDIT_KEYWORD);
        m_strSavePath = GetDlgItemText(IDC_EDIT_SAVE_PATH);
        if (m_strSavePath.GetLength() == 0 || m_strKeyword.GetLength() == 0) {
            QuillmothMessageBox(this, QStringLiteral("请填写搜索关键字和保存图片文件夹路径！"),
                                MESSAGE_BUTTONS_OK);
            return;
        }
        bool anyEngine = false;
        for (QCheckBox* box : m_chkEngine) {
            anyEngine = anyEngine || box->isChecked();
        }
        if (!anyEngine) {
            QuillmothMessageBox(this, QStringLiteral("请至少勾选一个搜索引擎！"),
                                MESSAGE_BUTTONS_OK);
            return;
        }
        GetDlgItem(IDC_BUTTON_BROWSE)->setEnabled(false);
        const CStringW saveFolder = m_strSavePath;
        StartRun();
        m_strRunFolder = m_strSavePath;  // the run folder, from now until the next run
        m_strRunSaveFolder = saveFolder;
        m_actOpenFolder->setEnabled(true);
    } else if (caption == CStringW(kCaptionStop)) {
        if (QuillmothMessageBox(this, QStringLiteral("是否需要停止下载？"),
                                MESSAGE_BUTTONS_YES_NO) == IDYES) {
            FinishRun();
        }
    }
}

void CQuillmothDlg::OnOpenSaveFolder() {
    if (m_strRunFolder.IsEmpty()) {
        return;
    }
    // A run that saved nothing leaves no folder behind: the save folder is where its pictures
    // would have been. An opener may run until the file manager it started ends; the window
    // must not wait.
    const CStringW folder =
        QFileInfo(ToQString(m_strRunFolder)).isDir() ? m_strRunFolder : m_strRunSaveFolder;
    QPointer<CQuillmothDlg> self(this);
    QThreadPool::globalInstance()->start([folder, self] {
        if (OpenFolder(folder) == ERROR_SUCCESS) {
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [folder, self] {
                if (self != nullptr) {
                    QuillmothMessageBox(
                        self, QStringLiteral("无法打开保存目录：%1").arg(ToQString(folder)),
                        MESSAGE_BUTTONS_OK);
                }
            },
            Qt::QueuedConnection);
    });
}

bool CQuillmothDlg::ConfirmClose() {
    switch (GetRunState()) {
        case RUN_STATE_RUNNING:
            if (QuillmothMessageBox(this, QStringLiteral("是否需要停止下载？"),
                                    MESSAGE_BUTTONS_YES_NO) != IDYES) {
                return false;
            }
            FinishRun();
            return true;
        case RUN_STATE_STOPPING:
            return false;
        default:
            return true;
    }
}

void CQuillmothDlg::accept() {
    if (ConfirmClose()) {
        QDialog::accept();
    }
}

void CQuillmothDlg::reject() {
    if (ConfirmClose()) {
        QDialog::reject();
    }
}

void CQuillmothDlg::keyPressEvent(QKeyEvent* event) {
    // As the dialog manager does: Enter presses the push button that has the focus; elsewhere it
    // is the dialog's OK command, which (with no default button) goes to the close check.
    // Escape reaches reject() through the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            if (focused != nullptr && focused->isEnabled() && focused->isVisible()) {
                focused->click();
            } else {
                accept();
            }
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void CQuillmothDlg::paintEvent(QPaintEvent* event) {
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const int x = (width() - side + 1) / 2;
    const int y = (height() - side + 1) / 2;
    m_hIcon.paint(&painter, x, y, side, side);
}

void CQuillmothDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_pPlacement->OnShown();
    }
}

void CQuillmothDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_menuSystem->exec(event->globalPos());
}

void CQuillmothDlg::ResetLogView(const CStringW& text) {
    m_editLog->ResetText(ToQString(text));
}

void CQuillmothDlg::AppendLogView(const CStringW& text) {
    m_editLog->AppendText(ToQString(text));
}

void CQuillmothDlg::SetRunButton(const CStringW& caption, bool enabled) {
    QMetaObject::invokeMethod(
        this,
        [this, caption = ToQString(caption), enabled] {
            auto* button = static_cast<QPushButton*>(GetDlgItem(IDC_BUTTON_DOWNLOAD));
            button->setText(caption);
            button->setEnabled(enabled);
            OnRunButtonCaption(caption);
        },
        Qt::QueuedConnection);
}

void CQuillmothDlg::OnRunButtonCaption(const QString& caption) {
    if (caption == ToQString(kCaptionStop)) {
        ShowRunProgress();
        m_timerTitle->start();
    } else if (caption == ToQString(kCaptionDownload)) {
        m_timerTitle->stop();
        setWindowTitle(kTitle);
        // The progress keeps the finished run's totals until the next run starts, which can
        // only happen after this, on this thread.
        if (isVisible() && !IsLookedAt()) {
            m_pNotice->Show(m_strKeyword, GetRunProgress());
        }
    }
}

void CQuillmothDlg::ShowRunProgress() {
    // The counts read as the notice at the end tells them.
    const QString title = kTitle + QStringLiteral(" — ") + RunEndNoticeText(GetRunProgress());
    if (title != windowTitle()) {
        setWindowTitle(title);
    }
}

bool CQuillmothDlg::IsLookedAt() const {
    // The window's message boxes, the about box and the picker are windows of their own.
    for (const QWidget* window = QApplication::activeWindow(); window != nullptr;
         window = window->parentWidget()) {
        if (window == this) {
            return true;
        }
    }
    return false;
}

void CQuillmothDlg::SetBrowseEnabled(bool enabled) {
    QMetaObject::invokeMethod(
        this, [this, enabled] { GetDlgItem(IDC_BUTTON_BROWSE)->setEnabled(enabled); },
        Qt::QueuedConnection);
}

bool CQuillmothDlg::IsEngineTicked(ENUM_SEARCH_ENGINE engine) {
    return m_chkEngine[engine]->isChecked();
}

void CQuillmothDlg::WaitUntil(const std::function<bool()>& ended) {
    if (ended()) {
        return;
    }
    // A local event loop: the workers' queued view updates keep being shown while we wait.
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended()) {
            loop.quit();
        }
    });
    poll.start(kWaitPoll);
    while (!ended()) {
        loop.exec();
        if (!ended()) {
            // The application is quitting and its event loops return at once; the workers need
            // nothing from this thread to end, so plain waiting is enough.
            std::this_thread::sleep_for(kWaitPoll);
        }
    }
}

}  // namespace quillmoth
