// SPDX-License-Identifier: MIT
#include "quillmoth/ui/quillmoth_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <thread>

#include "brasswick.h"
#include "platform/known_folder.h"
#include "quillmoth/ui/about_dlg.h"
#include "quillmoth/ui/app_icon.h"
#include "quillmoth/ui/collector_options.h"
#include "quillmoth/ui/dialog_settings.h"
#include "quillmoth/ui/dialog_units.h"
#include "quillmoth/ui/engine_progress_panel.h"
#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/message_box.h"
#include "quillmoth/ui/resource.h"
#include "quillmoth/ui/run_end_notice.h"
#include "quillmoth/ui/run_texts.h"
#include "quillmoth/ui/save_folder_check.h"
#include "quillmoth/ui/window_placement.h"

namespace quillmoth {

using platform::CSIDL_DESKTOP;
using platform::CSIDL_MYPICTURES;
using platform::SHGetSpecialFolderPathW;

namespace {

// Length in char16_t units of the folder buffers in DefaultSaveFolder and OnBnClickedBrowse. Both
// buffers start zero-filled, so they read as empty text until a call writes into them.
constexpr int kPathUnits = 260;
// Serves twice in WaitUntil, as the timer's interval and as the plain sleep, so an ended run is
// noticed about 5 ms late at worst while the thread is free.
constexpr auto kWaitPoll = std::chrono::milliseconds(5);
constexpr int kSectionGapUnits = 3;

QString ToQString(const CStringW& text) {
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

// Only a pointer is handed over, so the copy can end nowhere but at the first null character;
// utf16() guarantees one after the text. ToQString passes the length instead.
CStringW ToCString(const QString& text) {
    return CStringW(reinterpret_cast<const char16_t*>(text.utf16()));
}

const QString kTitle = QStringLiteral("Quillmoth");
// A function and not a constant: translate() looks the text up at each call, while a namespace
// constant would be filled before main() could install a translator. kTitle is not translated, so
// it can be one.
QString StopQuestion() {
    return QCoreApplication::translate("quillmoth::CQuillmothDlg", "是否需要停止下载？");
}

// The button's caption for the run's, with its accelerator.
QString RunButtonText(const CStringW& caption) {
    if (caption == CStringW(kCaptionDownload)) {
        return QCoreApplication::translate("quillmoth::CQuillmothDlg", "下载(&D)");
    }
    if (caption == CStringW(kCaptionStop)) {
        return QCoreApplication::translate("quillmoth::CQuillmothDlg", "停止(&T)");
    }
    if (caption == CStringW(kCaptionStopping)) {
        return QCoreApplication::translate("quillmoth::CQuillmothDlg", "正在停止..");
    }
    // A caption other than the three known ones is shown as it came, untranslated and without an
    // accelerator.
    return ToQString(caption);
}

// The folder a new user's pictures go to: the pictures folder, else the desktop folder.
CStringW DefaultSaveFolder(QWidget* owner) {
    char16_t folder[kPathUnits] = {};
    // The desktop is asked for only when the pictures folder can't be had. If both calls fail the
    // result is empty, the save box stays blank, and CheckRunInput refuses a run until a folder is
    // entered.
    if (SHGetSpecialFolderPathW(HwndFromWidget(owner), folder, CSIDL_MYPICTURES, FALSE) ||
        SHGetSpecialFolderPathW(HwndFromWidget(owner), folder, CSIDL_DESKTOP, FALSE)) {
        return CStringW(folder);
    }
    return CStringW();
}

}  // namespace

CQuillmothDlg::CQuillmothDlg(QWidget* parent) : QDialog(parent), m_hIcon(AppIcon()) {
    SetFrontEnd(this);
    setObjectName(QStringLiteral("IDD_QUILLMOTH_DIALOG"));
    setWindowTitle(kTitle);
    // Caption, system menu, maximise and close box; resizable from its least size on.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // Has to come before CreateControls, which derives the dialog units from font(); every
    // position and least size computed later scales with them.
    setFont(DialogFont());
    // CreateControls fills m_mapControls and creates the options panel. OnInitDialog uses both
    // without null checks, so the two calls can't change places.
    CreateControls();
    OnInitDialog();
}

CQuillmothDlg::~CQuillmothDlg() {
    // The record outlives the widgets by a moment (it is a base); nothing may reach them then.
    SetFrontEnd(nullptr);
}

void CQuillmothDlg::CreateControls() {
    m_pUnits = std::make_unique<CDialogUnits>(font());
    m_clsControls = CreateTemplateControls(this, *m_pUnits);
    // A copy, because the loop below adds the option controls to it. m_clsControls stays as the
    // template made it, and LayOut passes that one on, so the options are placed by their own
    // panel.
    m_mapControls = m_clsControls.mapById;
    m_editLog = m_clsControls.pLog;
    for (int engine = 0; engine < SEARCH_ENGINE_COUNT; ++engine) {
        // Relies on the engine boxes having consecutive ids in the order of ENUM_SEARCH_ENGINE:
        // engine 0 is IDC_CHECK_BAIDU itself, engine 2 is that id plus 2. The cast is unchecked,
        // so a gap in the ids would leave a null or wrongly typed pointer here.
        m_chkEngine[engine] = static_cast<QCheckBox*>(GetDlgItem(IDC_CHECK_BAIDU + engine));
    }
    m_pOptions = new CCollectorOptions(this);
    // Hidden explicitly, since a child that isn't would appear together with the dialog, and
    // UpdateSections reserves height for each section that isHidden() doesn't rule out. The same
    // goes for the progress panel below.
    m_pOptions->hide();
    m_pProgress = new CEngineProgressPanel(this);
    m_pProgress->hide();
    for (QWidget* control : m_pOptions->findChildren<QWidget*>()) {
        if (control->property("controlId").isValid()) {
            m_mapControls[control->property("controlId").toInt()] = control;
        }
    }
    // The options come right after the button that unfolds them.
    QWidget::setTabOrder(Button(IDC_BUTTON_OPTIONS), m_pOptions->FirstControl());
    // setTabOrder() puts its second widget right behind its first, so these calls form a chain
    // that has to be built from front to back.
    QWidget::setTabOrder(m_pOptions->LastControl(), Button(IDC_BUTTON_DOWNLOAD));
    QWidget::setTabOrder(Button(IDC_BUTTON_DOWNLOAD), Button(IDC_BUTTON_OPEN_FOLDER));
    QWidget::setTabOrder(Button(IDC_BUTTON_OPEN_FOLDER), m_editLog);

    QPushButton* options = Button(IDC_BUTTON_OPTIONS);
    options->setCheckable(true);
    // Connected to toggled and not to clicked, so that setChecked() in OnInitDialog unfolds a
    // remembered section along the same path as the user's click.
    connect(options, &QPushButton::toggled, this, [this](bool shown) {
        m_pOptions->setVisible(shown);
        UpdateSections();
    });
    connect(Button(IDC_BUTTON_BROWSE), &QPushButton::clicked, this,
            &CQuillmothDlg::OnBnClickedBrowse);
    connect(Button(IDC_BUTTON_DOWNLOAD), &QPushButton::clicked, this,
            &CQuillmothDlg::OnBnClickedDownload);
    connect(Button(IDC_BUTTON_OPEN_FOLDER), &QPushButton::clicked, this,
            &CQuillmothDlg::OnOpenSaveFolder);
    Button(IDC_BUTTON_DOWNLOAD)->setDefault(true);
    Button(IDC_BUTTON_DOWNLOAD)->setText(RunButtonText(kCaptionDownload));

    auto* toEnd = new QAction(this);
    toEnd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    toEnd->setShortcutContext(Qt::WindowShortcut);
    addAction(toEnd);
    connect(toEnd, &QAction::triggered, m_editLog, &CLogView::ShowTheEnd);
    auto* toLog = new QAction(this);
    toLog->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    toLog->setShortcutContext(Qt::WindowShortcut);
    addAction(toLog);
    connect(toLog, &QAction::triggered, this,
            [this] { m_editLog->setFocus(Qt::ShortcutFocusReason); });

    // Both sections are hidden at this point, so this sets the least size without any section
    // height and the window starts at exactly that size. Options remembered as unfolded add their
    // height later, from OnInitDialog.
    UpdateSections();
    resize(minimumSize());
}

bool CQuillmothDlg::OnInitDialog() {
    // The window managers of this platform take no entries into the window menu, so the about
    // entry heads the dialog's own menu and has its mnemonic as a shortcut.
    m_menuSystem = new QMenu(this);
    m_actAbout = m_menuSystem->addAction(
        QCoreApplication::translate("quillmoth::CQuillmothDlg", "关于 Quillmoth(&A)..."));
    m_actAbout->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    m_actAbout->setShortcutContext(Qt::WindowShortcut);
    // An action that sits only in a closed popup menu doesn't get its shortcut; as an action of
    // the dialog too, it answers to Alt+A at any time.
    addAction(m_actAbout);
    connect(m_actAbout, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    m_menuSystem->addSeparator();
    m_actOpenFolder = m_menuSystem->addAction(
        QCoreApplication::translate("quillmoth::CQuillmothDlg", "打开保存目录"));
    m_actOpenFolder->setEnabled(false);  // until there is a run folder
    Button(IDC_BUTTON_OPEN_FOLDER)->setEnabled(false);
    connect(m_actOpenFolder, &QAction::triggered, this, &CQuillmothDlg::OnOpenSaveFolder);
    setWindowIcon(m_hIcon);
    m_timerTitle = new QTimer(this);
    // With 5 updates a second this gives 1000 / 5 = 200 ms. The division is in whole numbers, so a
    // rate above 1000 would turn into an interval of 0.
    m_timerTitle->setInterval(1000 / kTitleUpdatesPerSecond);
    connect(m_timerTitle, &QTimer::timeout, this, &CQuillmothDlg::ShowRunProgress);
    m_pNotice = std::make_unique<CRunEndNotice>(this);
    m_pPlacement = new CWindowPlacement(this);

    const DialogSettings settings = LoadDialogSettings();
    SetDlgItemText(IDC_EDIT_SAVE_PATH, settings.strSaveFolder.isEmpty()
                                           ? DefaultSaveFolder(this)
                                           : ToCString(settings.strSaveFolder));
    m_pOptions->Load(settings);
    // Emits toggled only if the value changes: true unfolds the options and grows the window,
    // false leaves the folded start state alone. The options are loaded first, so they unfold with
    // their values in place.
    Button(IDC_BUTTON_OPTIONS)->setChecked(settings.bOptionsShown);
    // The run record starts idle with zero counters (CHarvestRun's own initial values).
    for (QCheckBox* box : m_chkEngine) {
        box->setChecked(true);
    }
    // Setting the text from code leaves the box unmodified, so Escape still closes the window
    // until the user edits the word (see keyPressEvent).
    SetDlgItemText(IDC_EDIT_KEYWORD, CStringW(u"树莓派"));
    GetDlgItem(IDC_EDIT_KEYWORD)->setFocus();
    return true;
}

// The cast is unchecked and callers use the result directly, so the id must belong to an existing
// push button.
QPushButton* CQuillmothDlg::Button(int id) const {
    return static_cast<QPushButton*>(GetDlgItem(id));
}

QWidget* CQuillmothDlg::GetDlgItem(int id) const {
    const auto found = m_mapControls.find(id);
    return found != m_mapControls.end() ? found->second : nullptr;
}

// Tries the control types in turn. An unknown id gives a null widget, which qobject_cast passes
// through as null, so the result is empty text. A button's text comes back with its accelerator
// mark, as in 下载(&D).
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
        // setText() leaves the cursor at the end, which would scroll a long path out of view at
        // its start.
        edit->setCursorPosition(0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(ToQString(text));
    }
}

void CQuillmothDlg::OnSysCommand(unsigned id) {
    // The low four bits are ignored, so 0x1234 would be compared as 0x1230; IDM_ABOUTBOX itself
    // must have those bits clear to match.
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CQuillmothDlg::OnBnClickedBrowse() {
    char16_t folder[kPathUnits] = {};
    const QString prompt = tr("请选择保存图片的位置：");
    // A result of 0 leaves both the box and the stored settings as they were.
    if (ChooseDirPath(HwndFromWidget(this), folder,
                      reinterpret_cast<const char16_t*>(prompt.utf16())) != 0) {
        SetDlgItemText(IDC_EDIT_SAVE_PATH, CStringW(folder));
        StoreSettings();
    }
}

// The checks form one chain, so the first that fails supplies the message and the later ones don't
// run. ReadOptions writes m_clsRules and m_nParallel during its check, so these may already be new
// when the folder is then refused; keyword and save path are taken over only once everything has
// passed.
bool CQuillmothDlg::CheckRunInput() {
    // Only the keyword is trimmed, so one made of blanks counts as missing. The folder is taken
    // literally, as blanks can be part of a path.
    const QString keyword = ToQString(GetDlgItemText(IDC_EDIT_KEYWORD)).trimmed();
    const QString folder = ToQString(GetDlgItemText(IDC_EDIT_SAVE_PATH));
    QString refusal;
    if (folder.isEmpty() || keyword.isEmpty()) {
        refusal = QCoreApplication::translate("quillmoth::CQuillmothDlg",
                                              "请填写搜索关键字和保存图片文件夹路径！");
    } else if (std::none_of(std::begin(m_chkEngine), std::end(m_chkEngine),
                            [](const QCheckBox* box) { return box->isChecked(); })) {
        refusal =
            QCoreApplication::translate("quillmoth::CQuillmothDlg", "请至少勾选一个搜索引擎！");
    } else if (!RunFolderNameFits(ToCString(keyword))) {
        refusal = QCoreApplication::translate("quillmoth::CQuillmothDlg",
                                              "关键字太长：文件夹名称最多 %1 字节，请缩短关键字！")
                      .arg(kLongestFolderName);
    } else if (const QString wrong = m_pOptions->ReadOptions(&m_clsRules, &m_nParallel);
               !wrong.isEmpty()) {
        refusal = wrong;
    } else if (const QString reason = SaveFolderUnusableReason(folder); !reason.isEmpty()) {
        // The two-text form of arg() fills both places in one pass. With chained calls, a folder
        // named "a%2b" would have the reason inserted into its name.
        refusal = QCoreApplication::translate("quillmoth::CQuillmothDlg",
                                              "保存目录无法写入：%1，原因是：%2")
                      .arg(folder, reason);
    }
    if (!refusal.isEmpty()) {
        QuillmothMessageBox(this, refusal, MESSAGE_BUTTONS_OK);
        return false;
    }
    m_strKeyword = ToCString(keyword);
    m_strSavePath = ToCString(folder);
    return true;
}

// The run's state decides what a click means, not the caption, which follows later through a
// queued call.
void CQuillmothDlg::OnBnClickedDownload() {
    switch (GetRunState()) {
        case RUN_STATE_IDLE: {
            if (!CheckRunInput()) {
                return;
            }
            StoreSettings();
            // Locked before StartRun, so that the boxes IsEngineTicked reads can't be changed by
            // the user during the run. ShowRunEnd unlocks them.
            SetInputsEnabled(false);
            m_clockStarted.start();
            // Kept aside because StartRun replaces m_strSavePath with the run folder.
            // OnOpenSaveFolder falls back on this copy, and CheckRunInput reads the box afresh at
            // the next start, so run folders don't nest.
            const CStringW saveFolder = m_strSavePath;
            StartRun();
            m_strRunFolder = m_strSavePath;  // the run folder, from now until the next run
            m_strRunSaveFolder = saveFolder;
            m_actOpenFolder->setEnabled(true);
            Button(IDC_BUTTON_OPEN_FOLDER)->setEnabled(true);
            break;
        }
        case RUN_STATE_RUNNING:
            // With the default of 500 ms, a click 180 ms after the start is dropped and one at 500
            // ms asks the question.
            if (m_clockStarted.elapsed() < m_nIgnoreAfterStart.count()) {
                return;  // the second click of a double click
            }
            if (AskToStop()) {
                FinishRun();
            }
            break;
        default:
            break;  // stopping: the button is disabled anyway
    }
}

bool CQuillmothDlg::AskToStop() {
    // The state is read after the answer, since the run can end while the box is open; a late Yes
    // then must not finish a run that is already over. m_pStopQuestion lets ShowRunEnd reach the
    // open box.
    return QuillmothMessageBox(this, StopQuestion(), MESSAGE_BUTTONS_YES_NO, &m_pStopQuestion) ==
               IDYES &&
           GetRunState() == RUN_STATE_RUNNING;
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
    // The opener may outlast the window, so the task holds a guarded pointer and its own copy of
    // the folder instead of this.
    QPointer<CQuillmothDlg> self(this);
    QThreadPool::globalInstance()->start([folder, self] {
        if (OpenFolder(folder) == ERROR_SUCCESS) {
            return;
        }
        // Posted to the application object, which doesn't depend on the dialog still existing. The
        // guarded pointer is tested only inside the queued call, on the window thread, where the
        // dialog can't be destroyed between the test and its use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [folder, self] {
                if (self != nullptr) {
                    QuillmothMessageBox(self,
                                        QCoreApplication::translate("quillmoth::CQuillmothDlg",
                                                                    "无法打开保存目录：%1")
                                            .arg(ToQString(folder)),
                                        MESSAGE_BUTTONS_OK);
                }
            },
            Qt::QueuedConnection);
    });
}

bool CQuillmothDlg::ConfirmClose() {
    switch (GetRunState()) {
        case RUN_STATE_RUNNING:
            if (!AskToStop()) {
                return false;
            }
            FinishRun();
            return true;
        // Event loops keep running while a run winds down, so a close request can arrive in the
        // middle of it; letting it through would close the window under the unfinished run.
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

// QDialog turns a close event into reject(), so the close box and Alt+F4 arrive here as Escape
// does. If the window is still visible afterwards, QDialog ignores the event and it stays open.
void CQuillmothDlg::reject() {
    if (ConfirmClose()) {
        QDialog::reject();
    }
}

// Both accept() and reject() of QDialog end here, so whatever was changed since the last start is
// stored on either way out.
void CQuillmothDlg::done(int result) {
    StoreSettings();
    QDialog::done(result);
}

void CQuillmothDlg::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so it has to count as plain too.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The push button with the focus, else the default one; Enter never closes the window.
        auto* pressed = qobject_cast<QPushButton*>(focusWidget());
        if (pressed == nullptr) {
            pressed = Button(IDC_BUTTON_DOWNLOAD);
        }
        // A disabled button, such as the one shown while stopping, makes Enter do nothing; the key
        // is still consumed and doesn't reach QDialog's own handling.
        if (pressed->isEnabled() && pressed->isVisible()) {
            pressed->click();
        }
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        const auto* keyword = static_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_KEYWORD));
        if (keyword->hasFocus() && keyword->isModified()) {
            return;  // the user is typing a keyword
        }
        reject();
        return;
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
    // Centres the icon, with an odd remainder rounded up: width 101 and side 32 give (101 - 32 +
    // 1) / 2 = 35.
    const int x = (width() - side + 1) / 2;
    const int y = (height() - side + 1) / 2;
    m_hIcon.paint(&painter, x, y, side, side);
}

void CQuillmothDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; the user's chosen place must survive those.
    if (!event->spontaneous()) {
        m_pPlacement->OnShown();
    }
}

void CQuillmothDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void CQuillmothDlg::UpdateSections() {
    const int gap = m_pUnits->Y(kSectionGapUnits);
    int height = 0;
    for (QWidget* section :
         {static_cast<QWidget*>(m_pOptions), static_cast<QWidget*>(m_pProgress)}) {
        // isHidden() and not !isVisible(): before the dialog is shown no child is visible, yet an
        // unfolded section must already count.
        if (!section->isHidden()) {
            height += section->sizeHint().height() + gap;
        }
    }
    // The height before the least size changes: a raised least size grows the window itself.
    const int target = this->height() + height - m_nSectionsHeight;
    // Replaced only after target has used the old value. A window 400 high that gains sections of
    // 90 gets 400 + 90 - 0 = 490, and folding them gives 490 + 0 - 90 = 400 again.
    m_nSectionsHeight = height;
    const QSize least = TemplateMinimumSize(*m_pUnits, height);
    setMinimumSize(least);
    // The log keeps its height where the window can grow or shrink with the sections.
    if (!isMaximized() && !isFullScreen()) {
        resize(width(), std::max(least.height(), target));
    }
    // Needed besides resizeEvent: if the size stays the same or the window isn't shown yet,
    // resize() sends no event at once and the controls would keep their old places.
    LayOut();
}

void CQuillmothDlg::LayOut() {
    LayOutTemplateControls(m_clsControls, *m_pUnits, size(), m_nSectionsHeight);
    const int gap = m_pUnits->Y(kSectionGapUnits);
    const int left = m_pUnits->X(kSectionsLeftUnits);
    // The margin the template leaves to the right of a section. With a width of 300 units, a left
    // edge of 7 and a section width of 280 it would be 13; holding both margins fixed lets the
    // sections widen with the window.
    const int right = m_pUnits->X(kTemplateWidthUnits - kSectionsLeftUnits - kSectionsWidthUnits);
    int top = m_pUnits->Y(kSectionsTopUnits);
    for (QWidget* section :
         {static_cast<QWidget*>(m_pOptions), static_cast<QWidget*>(m_pProgress)}) {
        if (!section->isHidden()) {
            const int height = section->sizeHint().height();
            section->setGeometry(left, top, width() - left - right, height);
            // Must add up to the same sum as in UpdateSections, or the sections and the controls
            // below them would overlap or drift apart.
            top += height + gap;
        }
    }
}

void CQuillmothDlg::StoreSettings() const {
    DialogSettings settings;
    // Read from the box, since m_strSavePath names the run folder once a run has started.
    settings.strSaveFolder = ToQString(GetDlgItemText(IDC_EDIT_SAVE_PATH));
    settings.bOptionsShown = Button(IDC_BUTTON_OPTIONS)->isChecked();
    m_pOptions->Store(&settings);
    SaveDialogSettings(settings);
}

void CQuillmothDlg::SetInputsEnabled(bool enabled) {
    for (QCheckBox* box : m_chkEngine) {
        box->setEnabled(enabled);
    }
    for (const int id :
         {IDC_EDIT_KEYWORD, IDC_EDIT_SAVE_PATH, IDC_BUTTON_BROWSE, IDC_BUTTON_OPTIONS}) {
        GetDlgItem(id)->setEnabled(enabled);
    }
    m_pOptions->setEnabled(enabled);
    if (enabled) {
        // Clears the mark of an edited keyword after a run, so that Escape is a close request
        // again.
        static_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_KEYWORD))->setModified(false);
    }
}

void CQuillmothDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_menuSystem->exec(event->globalPos());
}

void CQuillmothDlg::ResetLogView(const CStringW& text) {
    // The first line of a run, from StartRun on this thread once the run folder is named.
    m_editLog->ResetText(QCoreApplication::translate("quillmoth::CQuillmothDlg", "图片保存到：%1\n")
                             .arg(ToQString(m_strSavePath)) +
                         ToQString(text));
}

void CQuillmothDlg::AppendLogView(const CStringW& text) {
    m_editLog->AppendText(ToQString(text));
}

void CQuillmothDlg::OnRunState(const RunState& state) {
    // Always queued, even from the window thread, so the caller carries on first and the states
    // are shown in the order they were posted. The state is captured by value because the
    // reference may be gone by then, and Qt drops the call if the dialog is destroyed.
    QMetaObject::invokeMethod(
        this, [this, state] { ShowRunState(state); }, Qt::QueuedConnection);
}

void CQuillmothDlg::ShowRunState(const RunState& state) {
    QPushButton* button = Button(IDC_BUTTON_DOWNLOAD);
    switch (state.phase) {
        case RunPhase::kIdle:
            break;
        case RunPhase::kRunning:
            button->setText(RunButtonText(kCaptionStop));
            button->setEnabled(true);
            // Kept for the run's whole display, since the next CheckRunInput may rewrite
            // m_clsRules.
            m_nRunMax = m_clsRules.maxSaved;
            // Shown and filled before UpdateSections, which skips hidden sections and measures the
            // panel by its size hint.
            m_pProgress->show();
            ShowRunProgress();
            UpdateSections();  // the rows of this run's engines
            m_timerTitle->start();
            break;
        case RunPhase::kStopping:
            button->setText(RunButtonText(kCaptionStopping));
            button->setEnabled(false);
            break;
        case RunPhase::kEnded:
            button->setText(RunButtonText(kCaptionDownload));
            button->setEnabled(true);
            ShowRunEnd(state);
            break;
    }
}

void CQuillmothDlg::ShowRunEnd(const RunState& state) {
    // Stopped first, so no later tick can put the counting title back over the plain one.
    m_timerTitle->stop();
    setWindowTitle(kTitle);
    m_pProgress->ShowRows(ProgressRowsOf(state, m_nRunMax));
    if (QMessageBox* question = m_pStopQuestion.data()) {
        question->done(0);  // the run it asked about has ended
    }
    SetInputsEnabled(true);
    // Disabling controls during the run may have left the focus nowhere or on a disabled one. A
    // focus on a usable control, such as the log, is left alone.
    if (focusWidget() == nullptr || !focusWidget()->isEnabled()) {
        GetDlgItem(IDC_EDIT_KEYWORD)->setFocus();
    }
    const QString folder = ToQString(m_strRunFolder);
    m_editLog->AppendText(RunEndLine(state, folder, QFileInfo(folder).isDir()) +
                          QStringLiteral("\n"));
    m_editLog->Flush();
    m_editLog->ShowTheEnd();
    // A minimised window still counts as visible, so its user gets the notice; a closed one gives
    // none.
    if (isVisible() && !IsLookedAt()) {
        m_pNotice->Show(m_strKeyword, state.totals);
    }
}

void CQuillmothDlg::ShowRunProgress() {
    const RunState state = CurrentRunState();
    // The counts read as the notice at the end tells them.
    const QString title = kTitle + QStringLiteral(" — ") + RunEndNoticeText(state.totals);
    // Most ticks may find the same counts; the window system is bothered only when the text
    // differs.
    if (title != windowTitle()) {
        setWindowTitle(title);
    }
    m_pProgress->ShowRows(ProgressRowsOf(state, m_nRunMax));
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

// The value indexes the array directly, so it must lie from 0 to SEARCH_ENGINE_COUNT - 1.
bool CQuillmothDlg::IsEngineTicked(ENUM_SEARCH_ENGINE engine) {
    return m_chkEngine[engine]->isChecked();
}

// The predicate is called repeatedly, so it must be cheap and free of side effects. User input is
// delivered during the wait as well, so handlers of this dialog can run before it returns.
void CQuillmothDlg::WaitUntil(const std::function<bool()>& ended) {
    if (ended()) {
        return;
    }
    // A local event loop: the workers' queued view updates keep being shown while we wait.
    QEventLoop loop;
    QTimer poll;
    // The lambda refers to locals of this call. The timer is declared after the loop and thus
    // destroyed before it, so no tick can reach a dead loop.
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
