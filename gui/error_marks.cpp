// Error marks of a document and the margin that shows them beside an editor.
#include "error_marks.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <map>

namespace wtev {

// Keeps the messages for a document's lines as text cursors, so that the marks move with the text
// as it is edited, and shows them beside and under that text. The marks object is a child of the
// document and dies with it. set replaces the marks and emits changed; the margin then renews the
// wavy underlines and repaints its signs. Tooltips over the margin and over the text look up the
// same marks by block.
error_marks::error_marks(QTextDocument& doc) : QObject(&doc), doc_(doc) {}

// Looks before it creates, so a document has one marks object. Painting and tooltips use find
// instead, which creates nothing.
error_marks& error_marks::of(QTextDocument& doc) {
    if (error_marks* marks = find(doc)) return *marks;
    return *new error_marks(doc);
}

error_marks* error_marks::find(const QTextDocument& doc) {
    return doc.findChild<error_marks*>(QString(), Qt::FindDirectChildrenOnly);
}

void error_marks::set(const std::vector<line_message>& messages) {
    marks_.clear();
    std::map<int, size_t> by_line;
    for (const line_message& message : messages) {
        const QTextBlock block = doc_.findBlockByNumber(message.line - 1);
        if (message.line < 1 || !block.isValid()) continue;
        auto [at, fresh] = by_line.try_emplace(message.line, marks_.size());
        if (fresh) {
            // The wave runs under the statement, not under the blanks before it.
            const QString text = block.text();
            qsizetype first = 0;
            while (first < text.size() && text.at(first).isSpace()) ++first;
            mark m;
            m.where = QTextCursor(block);
            m.where.setPosition(block.position() + int(first));
            // The anchor stays at the first non-blank character: in "  mov" the selection covers
            // "mov". A blank line gets an empty selection.
            m.where.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            m.had_text = first < text.size();
            marks_.push_back(m);
        }
        mark& m = marks_[at->second];
        m.error = m.error || message.error;
        if (!m.messages.isEmpty()) m.messages += QLatin1Char('\n');
        // As the message window words them, without the place it already shows.
        m.messages += (message.error ? QLatin1String("error : ") : QLatin1String("warning : ")) + message.text;
    }
    emit changed();
}

// A mark whose text has been deleted is left out; one set on a blank line never had text and
// stays. The pointers lead into marks_ and hold only until the next set.
std::vector<const error_marks::mark*> error_marks::marks() const {
    std::vector<const mark*> live;
    for (const mark& m : marks_)
        if (!m.had_text || m.where.hasSelection()) live.push_back(&m);
    return live;
}

// Compares the block where the mark is now, not the line it was set for, so lines inserted above
// do no harm. If joined lines bring two marks together, the one set first wins.
const error_marks::mark* error_marks::mark_of(const QTextBlock& block) const {
    for (const mark* m : marks())
        if (doc_.findBlock(m->where.selectionStart()) == block) return m;
    return nullptr;
}

QList<QTextEdit::ExtraSelection> error_marks::underlines(const QPalette& palette) const {
    QList<QTextEdit::ExtraSelection> list;
    for (const mark* m : marks()) {
        // A blank line has nothing to underline, but the margin still shows its sign.
        if (!m->where.hasSelection()) continue;
        QTextEdit::ExtraSelection underline;
        underline.cursor = m->where;
        underline.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        underline.format.setUnderlineColor(mark_colour(m->error, palette));
        list << underline;
    }
    return list;
}

QColor mark_colour(bool error, const QPalette& palette) {
    // A base colour in the darker half of the lightness range gets the brighter shades, so that
    // the marks stand out.
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    if (error) return dark ? QColor(255, 105, 97) : QColor(200, 0, 0);
    return dark ? QColor(240, 190, 70) : QColor(170, 105, 0);
}

mark_margin::mark_margin(QPlainTextEdit& editor) : QWidget(&editor), editor_(editor) {
    setAccessibleName(QStringLiteral("Error marks"));
    // The filter lets eventFilter see the tooltips over the text, which go to the viewport and not
    // to this widget.
    editor.viewport()->installEventFilter(this);
    connect(&editor, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int) { update(); });
    connect(&error_marks::of(*editor.document()), &error_marks::changed, this, &mark_margin::follow_marks);
    // The document may have marks already, for which no changed signal will come.
    follow_marks();
}

// The editor reserves this width as its viewport margin and place uses it too, so the strip and
// the widget match.
QSize mark_margin::sizeHint() const {
    return {editor_.fontMetrics().height(), 0};
}

void mark_margin::place() {
    const QRect area = editor_.contentsRect();
    setGeometry(area.left(), area.top(), sizeHint().width(), area.height());
}

void mark_margin::follow_marks() {
    const error_marks& marks = error_marks::of(*editor_.document());
    // Replaces the editor's whole list of extra selections, so any set elsewhere are lost here.
    editor_.setExtraSelections(marks.underlines(editor_.palette()));
    int errors = 0, warnings = 0;
    for (const error_marks::mark* m : marks.marks()) ++(m->error ? errors : warnings);
    setAccessibleDescription(QStringLiteral("Lines with errors: %1, with warnings only: %2").arg(errors).arg(warnings));
    update();
}

QTextBlock mark_margin::block_at(int y) const {
    return editor_.cursorForPosition(QPoint(0, y)).block();
}

void mark_margin::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const error_marks* marks = error_marks::find(*editor_.document());
    if (!marks || marks->marks().empty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The margin and the viewport share their top, so the viewport's lines are the margin's.
    for (QTextBlock block = block_at(0); block.isValid(); block = block.next()) {
        const QRect line = editor_.cursorRect(QTextCursor(block));
        // Blocks run downwards, so the first one below the margin ends the loop.
        if (line.top() > height()) break;
        const error_marks::mark* m = marks->mark_of(block);
        if (!m || !block.isVisible()) continue;
        const qreal size = std::min<qreal>(width(), line.height()) * 0.6;
        const QRectF sign((width() - size) / 2, line.top() + (line.height() - size) / 2, size, size);
        painter.setBrush(mark_colour(m->error, editor_.palette()));
        // A disc for errors and a triangle for warnings, so the two differ in shape as well as
        // colour.
        if (m->error) {
            painter.drawEllipse(sign);
            continue;
        }
        QPainterPath triangle;
        triangle.moveTo(sign.center().x(), sign.top());
        triangle.lineTo(sign.bottomRight());
        triangle.lineTo(sign.bottomLeft());
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
}

bool mark_margin::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const error_marks* marks = error_marks::find(*editor_.document());
    const error_marks::mark* m = marks ? marks->mark_of(block_at(help->pos().y())) : nullptr;
    if (m)
        QToolTip::showText(help->globalPos(), m->messages, this);
    else
        QToolTip::hideText();
    // Handled even without a mark, so the request does not go on to the editor.
    return true;
}

bool mark_margin::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the editor is being destroyed its viewport is not to be asked for.
    if (event->type() != QEvent::ToolTip || watched != editor_.viewport()) return false;
    // Over the text the messages show wherever the line is marked, not only under the wave.
    const auto* help = static_cast<QHelpEvent*>(event);
    const error_marks* marks = error_marks::find(*editor_.document());
    const error_marks::mark* m = marks ? marks->mark_of(editor_.cursorForPosition(help->pos()).block()) : nullptr;
    // Returning false leaves the event to the editor's own handling.
    if (!m) return false;
    QToolTip::showText(help->globalPos(), m->messages, editor_.viewport());
    return true;
}

}  // namespace wtev
