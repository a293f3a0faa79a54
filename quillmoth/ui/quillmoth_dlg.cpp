#include "quillmoth/ui/quillmoth_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "brasswick.h"
#include "platform/known_folder.h"
#include "quillmoth/ui/about_dlg.h"
#include "quillmoth/ui/app_icon.h"
#include "quillmoth/ui/dialog_units.h"
#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/message_box.h"
#include "quillmoth/ui/resource.h"
#include "quillmoth/ui/run_end_notice.h"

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

// The controls in template order, which is also the tab order.
struct ControlTemplate {
    enum Kind { CHECK_BOX, EDIT, GROUP_BOX, PUSH_BUTTON, STATIC_TEXT, KEYWORD_EDIT, LOG_EDIT };
    int id;
    Kind kind;
    const char16_t* text;
    int x, y, width, height;
    const char* name;
};

constexpr ControlTemplate kControls[] = {
    {IDC_CHECK_BAIDU, ControlTemplate::CHECK_BOX, u"百度", 40, 28, 28, 10, "IDC_CHECK_BAIDU"},
    {IDC_CHECK_BING, ControlTemplate::CHECK_BOX, u"必应", 88, 28, 28, 10, "IDC_CHECK_BING"},
    {IDC_CHECK_SOGOU, ControlTemplate::CHECK_BOX, u"搜狗", 136, 28, 28, 10, "IDC_CHECK_SOGOU"},
    {IDC_CHECK_360, ControlTemplate::CHECK_BOX, u"360", 184, 28, 28, 10, "IDC_CHECK_360"},
    {IDC_EDIT_SAVE_PATH, ControlTemplate::EDIT, u"", 22, 99, 235, 12, "IDC_EDIT_SAVE_PATH"},
    {0, ControlTemplate::GROUP_BOX, u"搜索引擎（多选）", 15, 15, 279, 31, "IDC_GROUP_ENGINES"},
    {IDC_BUTTON_BROWSE, ControlTemplate::PUSH_BUTTON, u"浏览...", 261, 95, 30, 18,
     "IDC_BUTTON_BROWSE"},
    {0, ControlTemplate::GROUP_BOX, u"保存目录", 15, 84, 279, 36, "IDC_GROUP_SAVE_PATH"},
    {IDC_BUTTON_DOWNLOAD, ControlTemplate::PUSH_BUTTON, kCaptionDownload, 237, 176, 54, 30,
     "IDC_BUTTON_DOWNLOAD"},
    {0, ControlTemplate::STATIC_TEXT, u"关键字：", 22, 61, 28, 8, "IDC_STATIC_KEYWORD"},
    {IDC_EDIT_KEYWORD, ControlTemplate::KEYWORD_EDIT, u"", 55, 60, 100, 12, "IDC_EDIT_KEYWORD"},
    {IDC_EDIT_LOG, ControlTemplate::LOG_EDIT, u"", 15, 123, 213, 102, "IDC_EDIT_LOG"},
    {0, ControlTemplate::GROUP_BOX, u"", 15, 46, 279, 33, "IDC_GROUP_KEYWORD"},
};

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
    QWidget* previous = nullptr;
    std::vector<QWidget*> frames;
    for (const ControlTemplate& control : kControls) {
        const QString text = QString::fromUtf16(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlTemplate::CHECK_BOX:
                widget = new QCheckBox(text, this);
                break;
            case ControlTemplate::EDIT: {
                auto* edit = new QLineEdit(this);
                edit->setReadOnly(true);
                widget = edit;
                break;
            }
            case ControlTemplate::KEYWORD_EDIT: {
                auto* edit = new QLineEdit(this);
                edit->setAlignment(Qt::AlignCenter);
                widget = edit;
                break;
            }
            case ControlTemplate::GROUP_BOX:
                widget = new QGroupBox(text, this);
                // The frame's top edge runs through the middle of its title, as a dialog
                // template's group box draws it, whatever the widget style does.
                widget->setStyleSheet(QStringLiteral(
                    "QGroupBox { border: 1px solid palette(mid); border-radius: 3px;"
                    " margin-top: 0.6em; }"
                    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                    " left: 6px; padding: 0 2px; }"));
                // A frame only: it neither takes the focus nor the clicks meant for the
                // controls it frames.
                widget->setAttribute(Qt::WA_TransparentForMouseEvents);
                frames.push_back(widget);
                break;
            case ControlTemplate::PUSH_BUTTON: {
                auto* button = new QPushButton(text, this);
                button->setAutoDefault(false);  // no button is the default one
                button->setDefault(false);
                widget = button;
                break;
            }
            case ControlTemplate::STATIC_TEXT:
                widget = new QLabel(text, this);
                break;
            case ControlTemplate::LOG_EDIT:
                m_editLog = new CLogView(this);
                widget = m_editLog;
                break;
        }
        widget->setObjectName(QString::fromLatin1(control.name));
        widget->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
        if (control.id != 0) {
            widget->setProperty("controlId", control.id);
            m_mapControls[control.id] = widget;
            widget->setFocusPolicy(Qt::StrongFocus);  // a tab stop
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    for (QWidget* frame : frames) {
        frame->lower();
    }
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
    if (m_nShownPhase == RunPhase::kIdle || m_nShownPhase == RunPhase::kEnded) {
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
    } else if (m_nShownPhase == RunPhase::kRunning) {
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
    if (event->spontaneous()) {
        return;
    }
    KeepOnScreen();
    // A window manager puts its frame around the window once it is mapped, keeping the
    // window's own place: the title bar can then stand above the screen. The frame is known
    // when the window is first exposed.
    if (frameGeometry() == geometry() && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
    }
}

bool CQuillmothDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && isVisible()) {
        windowHandle()->removeEventFilter(this);
        KeepOnScreen();
    }
    return QDialog::eventFilter(watched, event);
}

void CQuillmothDlg::KeepOnScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    // Until the window manager has framed the window, its place is asked for as the frame's:
    // the manager then puts the frame there, title bar included. Asked for as the window's, it
    // would keep the window there and put the title bar above it, and Qt may not learn of the
    // frame at all, since the window does not move.
    if (frame == geometry() && windowHandle() != nullptr) {
        windowHandle()->setFramePosition(QPoint(x, y));
    } else if (x != frame.left() || y != frame.top()) {
        move(x, y);  // a window's position is its frame's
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

void CQuillmothDlg::OnRunState(const RunState& state) {
    QMetaObject::invokeMethod(
        this, [this, state] { ShowRunState(state); }, Qt::QueuedConnection);
}

void CQuillmothDlg::ShowRunState(const RunState& state) {
    auto* button = static_cast<QPushButton*>(GetDlgItem(IDC_BUTTON_DOWNLOAD));
    m_nShownPhase = state.phase;
    switch (state.phase) {
        case RunPhase::kIdle:
            break;
        case RunPhase::kRunning:
            button->setText(ToQString(kCaptionStop));
            button->setEnabled(true);
            ShowRunProgress();
            m_timerTitle->start();
            break;
        case RunPhase::kStopping:
            button->setText(ToQString(kCaptionStopping));
            button->setEnabled(false);
            break;
        case RunPhase::kEnded:
            button->setText(ToQString(kCaptionDownload));
            button->setEnabled(true);
            m_timerTitle->stop();
            setWindowTitle(kTitle);
            if (isVisible() && !IsLookedAt()) {
                m_pNotice->Show(m_strKeyword, state.totals);
            }
            GetDlgItem(IDC_BUTTON_BROWSE)->setEnabled(true);
            break;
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
