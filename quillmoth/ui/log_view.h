// SPDX-License-Identifier: MIT
#pragma once
// The progress log's view: a read-only text view that any thread may feed.
//
// ResetText and AppendText may be called from any thread and never wait for the window thread.
// The text arrives as the log holds it, every line ending in CR LF; the view shows each CR LF as
// one line break. Updates are collected and applied on the window thread, at most every
// kMinimumFlushInterval, so a burst of lines costs one view update; once the window thread is
// idle the view shows everything fed so far.
//
// Where it scrolls: while its vertical scroll position is at the end (as it is until the user
// scrolls), every update leaves the last line in view, scrolled to the left as the caret at the
// end stands. Once the user has scrolled away from the end, appended lines go in below without
// moving the view; when the user scrolls back to the end, the view follows again. A reset
// always shows the new text's last line. Long lines wrap at the view's width, so nothing of a
// line is out of sight sideways.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

#include <chrono>
#include <mutex>

namespace quillmoth {

class CLogView : public QPlainTextEdit {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kMinimumFlushInterval{25};

    explicit CLogView(QWidget* parent = nullptr);

    // The view's whole text becomes `text`.
    void ResetText(const QString& text);
    // `text` is added at the end of the view.
    void AppendText(const QString& text);

    // Applies what is pending at once (window thread only).
    void Flush();

    // Whether the view's scroll position is at the end, so that the next lines are followed.
    [[nodiscard]] bool FollowsTheEnd() const;

    // Shows the last line, so that the view follows the end again (window thread only).
    void ShowTheEnd();

  private:
    void RequestFlush();  // window thread: flush now or once the interval has passed

    std::mutex m_mutex;  // the pending fields
    QString m_strPending;
    bool m_bPendingReset = false;
    bool m_bFlushRequested = false;

    QTimer m_timerFlush;
    QElapsedTimer m_clockLastFlush;
};

}  // namespace quillmoth
