// SPDX-License-Identifier: MIT
#include "quillmoth/ui/run_end_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

#include "brasswick.h"

namespace quillmoth {

namespace {

// The balloon's title field holds 63 units; the title's own text around the keyword takes 8.
constexpr int kKeywordUnits = NOTIFY_INFO_TITLE_UNITS - 1 - 8;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

// The icon record is tied to the owner's window, and its callback message is the number of the
// event type that eventFilter compares with. The filter sits on the owner because that is where
// the click event arrives; without it a balloon click would go unanswered.
CRunEndNotice::CRunEndNotice(QWidget* owner) : m_pOwner(owner) {
    m_dataIcon.hWnd = HwndFromWidget(owner);
    m_dataIcon.uID = 1;
    m_dataIcon.uCallbackMessage = static_cast<UINT>(BalloonClickedEvent());
    owner->installEventFilter(this);
    m_timerRemove.setSingleShot(true);
    QObject::connect(&m_timerRemove, &QTimer::timeout, [this] { RemoveIcon(); });
}

CRunEndNotice::~CRunEndNotice() {
    RemoveIcon();
}

void CRunEndNotice::Show(const CStringW& keyword, const RunProgress& progress) {
    const QString title = RunEndNoticeTitle(keyword);
    const QString text = RunEndNoticeText(progress);
    // A second notice within the first one's ten seconds finds the icon still there and reuses it,
    // so NIM_ADD is sent once for each NIM_DELETE.
    if (!m_bIconAdded) {
        m_dataIcon.uFlags = NIF_MESSAGE;  // the balloon sets its own flags
        m_bIconAdded = Shell_NotifyIconW(NIM_ADD, &m_dataIcon) != FALSE;
    }
    if (m_bIconAdded && ShowBalloonTip(&m_dataIcon, reinterpret_cast<const char16_t*>(text.utf16()),
                                       reinterpret_cast<const char16_t*>(title.utf16()),
                                       kBalloonMilliseconds, NIIF_INFO) != 0) {
        // Starting a running timer starts it over, so an icon that is reused stays the full time
        // of the newer balloon.
        m_timerRemove.start(kBalloonMilliseconds);
        return;
    }
    // Reached when the icon could not be added or the balloon was not shown. An icon without a
    // balloon must not stay behind, since no timer would take it away.
    RemoveIcon();
    SendDesktopNotification(title, text);
}

// The freedesktop notification service's Notify call, with a default action so that a click
// on the notice is told back; nothing waits for its answer.
void CRunEndNotice::SendDesktopNotification(const QString& title, const QString& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // One subscription serves all later notices. A failed connect leaves the flag false, so the
    // next notice tries again.
    if (!m_bListening) {
        m_bListening = bus.connect(QString(), kPath, kService, QStringLiteral("ActionInvoked"),
                                   this, SLOT(OnActionInvoked(uint, QString)));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    const QStringList actions{QStringLiteral("default"), QStringLiteral("显示")};
    // The order and types are those of Notify's signature. The second argument is the id to
    // replace: 0 asks for a new notice, a kept id replaces the previous one. The last, -1, leaves
    // the expiry time to the service.
    call << QGuiApplication::applicationDisplayName() << m_nNotification
         << QStringLiteral("quillmoth") << title << text << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answered) {
                const QDBusPendingReply<uint> reply = *answered;
                // An error, such as no service on the bus, leaves the earlier id as it was.
                if (reply.isValid()) {
                    m_nNotification = reply.value();
                }
                answered->deleteLater();
            });
}

void CRunEndNotice::OnActionInvoked(uint id, const QString& action) {
    // The signal also reports clicks on other programs' notices, so the id must match. Until an
    // answer has come m_nNotification is 0, which must match nothing.
    if (id != 0 && id == m_nNotification && action == QStringLiteral("default")) {
        BringOwnerForward();
    }
}

QEvent::Type CRunEndNotice::BalloonClickedEvent() {
    // registerEventType hands out a new number at each call; the static keeps one for the whole
    // process, so sender and filter agree.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool CRunEndNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pOwner && event->type() == BalloonClickedEvent()) {
        BringOwnerForward();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CRunEndNotice::BringOwnerForward() {
    QWidget* window = m_pOwner->window();
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void CRunEndNotice::RemoveIcon() {
    m_timerRemove.stop();
    // The timer, the destructor and the fallback in Show all come here, with or without an icon.
    if (m_bIconAdded) {
        (void)Shell_NotifyIconW(NIM_DELETE, &m_dataIcon);
        m_bIconAdded = false;
    }
}

QString RunEndNoticeTitle(const CStringW& keyword) {
    QString shown = QString::fromUtf16(keyword.GetString(), keyword.GetLength());
    if (shown.size() > kKeywordUnits) {
        // One unit is kept free for the ellipsis: with a limit of 55, a keyword of 56 units keeps
        // 54. If the 54th is the first half of a surrogate pair, 53 are kept.
        int kept = kKeywordUnits - 1;
        if (shown.at(kept - 1).isHighSurrogate()) {
            --kept;  // a character is cut whole
        }
        shown = shown.left(kept) + QChar(0x2026);
    }
    return QStringLiteral("搜索 “%1”结束!").arg(shown);
}

QString RunEndNoticeText(const RunProgress& progress) {
    return QStringLiteral("已下载 %1 张，失败 %2 张").arg(progress.saved).arg(progress.failed);
}

}  // namespace quillmoth
