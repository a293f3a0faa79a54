// SPDX-License-Identifier: MIT
#pragma once
// The notice that a run has ended, for a user who is not looking at the window: a balloon on
// the program's notification-area icon (the library's ShowBalloonTip) where the desktop has a
// notification area, otherwise a desktop notification (the freedesktop notification service on
// the session bus). Nothing waits for the desktop; a desktop that offers neither shows nothing.
// Window thread only.

#include <QString>
#include <QTimer>

#include "platform/cstring.h"
#include "platform/notify_icon.h"
#include "quillmoth/harvest/run/harvest_run.h"

class QWidget;

namespace quillmoth {

class CRunEndNotice {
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

  private:
    void RemoveIcon();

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
