// Error marks: the lines of a document that drew an error or warning at the last
// Assemble, held by text cursors so that they move with edits, and the margin beside
// an editor that shows them.
#pragma once

#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QWidget>
#include <vector>

class QTextBlock;
class QTextDocument;

namespace wtev {

// One message of a run about a line of this document (1-based).
struct line_message {
    int line = 0;
    bool error = true;  // else a warning
    QString text;
};

class error_marks : public QObject {
    Q_OBJECT
public:
    // One marked line: the cursor selects the line's text as it was marked, from its
    // first character that is not a blank.
    struct mark {
        QTextCursor where;
        bool error = false;  // an error among its messages; else warnings only
        QString messages;    // one per line, in the order raised
        bool had_text = false;
    };

    // The marks of doc, made on first use as a child of it.
    static error_marks& of(QTextDocument& doc);
    // Null when doc has never been marked.
    static error_marks* find(const QTextDocument& doc);

    // Puts marks on the lines named, replacing every earlier mark; lines past the end
    // are left out, messages on one line make one mark.
    void set(const std::vector<line_message>& messages);
    void clear() { set({}); }

    // Marks still on a line; one whose text was deleted is gone.
    std::vector<const mark*> marks() const;
    // The mark of block, or null.
    const mark* mark_of(const QTextBlock& block) const;
    // The wavy underlines of the marks, in colours readable on palette.
    QList<QTextEdit::ExtraSelection> underlines(const QPalette& palette) const;

signals:
    void changed();

private:
    explicit error_marks(QTextDocument& doc);
    QTextDocument& doc_;
    std::vector<mark> marks_;
};

// The colour of an error's or a warning's mark on palette's base.
QColor mark_colour(bool error, const QPalette& palette);

// A strip at the editor's left that shows a sign beside each marked line and the
// line's messages as its tooltip. A child of the editor; the editor leaves it room
// (viewport margins of width()) and calls place() when it is resized.
class mark_margin : public QWidget {
    Q_OBJECT
public:
    explicit mark_margin(QPlainTextEdit& editor);
    QSize sizeHint() const override;
    // Over the left edge of the editor's frame, beside the viewport.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The block at y of the viewport, and its top and height there.
    QTextBlock block_at(int y) const;
    void follow_marks();
    QPlainTextEdit& editor_;
};

}  // namespace wtev
