#pragma once
// The progress log's view: a read-only text view that any thread may feed.
//
// ResetText and AppendText may be called from any thread and never wait for the window thread.
// The text arrives as the log holds it, every line ending in CR LF; the view shows each CR LF as
// one line break. Updates are collected and applied on the window thread, at most every
// kMinimumFlushInterval, so a burst of lines costs one view update; once the window thread is
// idle the view shows everything fed so far, its last line scrolled into view.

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
