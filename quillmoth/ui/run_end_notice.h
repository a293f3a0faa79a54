// SPDX-License-Identifier: MIT
#pragma once
// The notice that a run has ended, for a user who is not looking at the window: a balloon on
// the program's notification-area icon (the library's ShowBalloonTip) where the desktop has a
// notification area, otherwise a desktop notification (the freedesktop notification service on
// the session bus). Nothing waits for the desktop; a desktop that offers neither shows nothing.
// Clicking the balloon or the desktop notification brings the owner's window forward. Window
// thread only.

#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/cstring.h"
#include "platform/notify_icon.h"
#include "quillmoth/harvest/run/harvest_run.h"

class QWidget;

namespace quillmoth {

class CRunEndNotice : public QObject {
    Q_OBJECT

  public:
    // `owner` names the icon; it must outlive the notice.
    explicit CRunEndNotice(QWidget* owner);
    // Takes the icon away again, if it is still there.
    ~CRunEndNotice();

    CRunEndNotice(const CRunEndNotice&) = delete;
    CRunEndNotice& operator=(const CRunEndNotice&) = delete;

    // Tells that the search for `keyword` has ended with the totals of `progress`. The icon
    // goes once its balloon has timed out.
    void Show(const CStringW& keyword, const RunProgress& progress);

    // How long a balloon stays up.
    static constexpr int kBalloonMilliseconds = 10000;

    // The event the tray posts the owner when its balloon is clicked (notify_icon.h).
    [[nodiscard]] static QEvent::Type BalloonClickedEvent();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    // The notification service's ActionInvoked signal: "default" is a click on the notice.
    void OnActionInvoked(uint id, const QString& action);

  private:
    void BringOwnerForward();
    void RemoveIcon();
    void SendDesktopNotification(const QString& title, const QString& text);

    QWidget* m_pOwner;
    uint m_nNotification = 0;  // the service's id of the last notice sent; 0 for none
    bool m_bListening = false;
    NOTIFYICONDATAW m_dataIcon{};
    bool m_bIconAdded = false;
    QTimer m_timerRemove;
};

// The notice's title: the search for `keyword` has ended ("搜索 “<keyword>”结束!"). A keyword
// too long for a balloon's title is cut, with an ellipsis.
[[nodiscard]] QString RunEndNoticeTitle(const CStringW& keyword);
// The notice's text: the saved and failed totals ("已下载 <saved> 张，失败 <failed> 张").
[[nodiscard]] QString RunEndNoticeText(const RunProgress& progress);

}  // namespace quillmoth
