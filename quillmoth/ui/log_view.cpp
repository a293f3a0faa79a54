// SPDX-License-Identifier: MIT
#include "quillmoth/ui/log_view.h"

#include <QScrollBar>
#include <QTextCursor>

#include <utility>

namespace quillmoth {

namespace {

// Qt's text views break a line at CR and again at LF; the log's CR LF is one break.
QString ViewText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

CLogView::CLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_timerFlush.setSingleShot(true);
    connect(&m_timerFlush, &QTimer::timeout, this, &CLogView::Flush);
    m_clockLastFlush.start();
}

void CLogView::ResetText(const QString& text) {
    bool request = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_strPending = text;
        m_bPendingReset = true;
        request = !std::exchange(m_bFlushRequested, true);
    }
    if (request) {
        QMetaObject::invokeMethod(this, &CLogView::RequestFlush, Qt::QueuedConnection);
    }
}

void CLogView::AppendText(const QString& text) {
    bool request = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_strPending += text;
        request = !std::exchange(m_bFlushRequested, true);
    }
    if (request) {
        QMetaObject::invokeMethod(this, &CLogView::RequestFlush, Qt::QueuedConnection);
    }
}

void CLogView::RequestFlush() {
    const auto waited = std::chrono::milliseconds(m_clockLastFlush.elapsed());
    if (waited >= kMinimumFlushInterval) {
        Flush();
    } else if (!m_timerFlush.isActive()) {
        m_timerFlush.start(kMinimumFlushInterval - waited);
    }
}

void CLogView::Flush() {
    QString text;
    bool reset = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        text.swap(m_strPending);
        reset = std::exchange(m_bPendingReset, false);
        m_bFlushRequested = false;
    }
    m_timerFlush.stop();
    m_clockLastFlush.restart();
    if (!reset && text.isEmpty()) {
        return;
    }
    // Read before the text grows: a view the user has scrolled away from the end keeps its place
    // (the lines go in below it), one at the end keeps following. A new text always follows.
    const bool follow = reset || FollowsTheEnd();
    if (reset) {
        setPlainText(ViewText(text));
    } else {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(ViewText(text));
    }
    if (follow) {
        ShowTheEnd();
    }
}

void CLogView::ShowTheEnd() {
    // The caret goes to the end and is scrolled into view, as the log always shows its last line.
    // Once there it follows the text added at the end by itself; setting it again each time
    // would cost more the longer the log grows.
    if (!textCursor().atEnd()) {
        QTextCursor caret = textCursor();
        caret.movePosition(QTextCursor::End);
        setTextCursor(caret);
    }
    ensureCursorVisible();
    // The caret's line in view may leave the bar a line short of its end; the end it is, so that
    // the view still counts as following at the next update.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

bool CLogView::FollowsTheEnd() const {
    // The bar's range follows the text as it goes in, so between two updates the position
    // tells exactly whether the user has left the end.
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

}  // namespace quillmoth
