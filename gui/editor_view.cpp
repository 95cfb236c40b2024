// The source editor view: loading and saving, typing rules, indicators and the line highlight.
#include "editor_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocumentFragment>

#include "commands.h"
#include "message_box.h"

namespace wtev {

// A plain-text editor that serves as a document's view and measures its text by the bytes its file
// will take. load works out the encoding and line ends and keeps them in utf8_ and crlf_; save
// writes with them, and file_bytes counts with them when a key or a paste is tested against the
// limit. Overtype typing first removes text, then lets the base class insert as usual. show_line
// sets highlight_line, paintEvent draws the bar from it, and gaining focus clears it. The typing
// mode and the font metrics are globals shared by the views.
int16_t insert_mode = 1;
int line_height = 0;
int char_width = 0;

namespace {

constexpr int kBackspace = 8;
constexpr int kReturn = 13;

void cannot(QWidget* parent, const char* what, const QString& path, const QString& reason) {
    show_message(parent, QStringLiteral("%1\n%2\n%3").arg(QString::fromLatin1(what), path, reason),
                 QStringLiteral("wtevasm"), QMessageBox::Warning, QMessageBox::Ok);
}

// The character a key press types, or 0 when it types none. Control characters
// other than Enter, Tab and Backspace type nothing (Ctrl+letter are commands).
int typed_char(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() != 1) return text.isEmpty() ? 0 : text.at(0).unicode();
    int c = text.at(0).unicode();
    if (c == kReturn || c == '\t' || c == kBackspace) return c;
    return c < 0x20 || c == 0x7f ? 0 : c;
}

}  // namespace

void report_too_large(QWidget* parent, const QString& path) {
    show_message(parent,
                 QStringLiteral("The file:\n%1\nis too large for the editor.\nUse the command line assembler or "
                                "include files instead.")
                     .arg(path),
                 QStringLiteral("Error"), QMessageBox::NoIcon, QMessageBox::Ok);
}

wtevasmEditView::wtevasmEditView(TFileDocument& doc) : TView(doc) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    QFontMetrics metrics(font);
    line_height = metrics.lineSpacing();
    char_width = metrics.maxWidth();
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(8 * metrics.horizontalAdvance(QLatin1Char(' ')));
    margin_ = new mark_margin(*this);
    setViewportMargins(margin_->sizeHint().width(), 0, 0, 0);
    setAccessibleName(doc.title());
    connect(&doc, &TFileDocument::title_changed, this, [this] { setAccessibleName(TView::doc().title()); });
    // Only the focused editor reports from here, so a cursor moved in a background editor does not
    // overwrite the position shown. goto_line and search report by themselves, focus or not.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (hasFocus()) update_position_indicators();
    });
    connect(this, &QPlainTextEdit::textChanged, &doc, &TFileDocument::changed);
}

int wtevasmEditView::menu_resource() const {
    return IDM_EDITVIEW;
}

// A refused or unreadable file leaves the old text, utf8_ and crlf_ in place, since nothing is
// assigned before the last check.
bool wtevasmEditView::load() {
    const QString path = doc().path();
    QWidget* parent = doc().manager().dialog_parent();
    QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        cannot(parent, "Unable to open document.", path, QStringLiteral("It is not a file."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cannot(parent, "Unable to open document.", path, file.errorString());
        return false;
    }
    // Read one byte more than allowed, so a file that grew since it was measured is caught too.
    QByteArray data = file.read(MAX_EDIT_FILE + 1);
    // A file of exactly 30000 bytes opens, one of 30001 is refused.
    if (file.size() > MAX_EDIT_FILE || data.size() > MAX_EDIT_FILE) {
        report_too_large(parent, path);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        cannot(parent, "Unable to open document.", path, file.errorString());
        return false;
    }
    // UTF-8 when the bytes are valid UTF-8, else one character per byte, so saving writes the same bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Being stateless, the decoder takes a sequence cut off at the end of the data as an error, so
    // such a file falls back to Latin-1.
    QString text = utf8.decode(data);
    utf8_ = !utf8.hasError();
    if (!utf8_) text = QString::fromLatin1(data);
    // One CRLF pair is enough to set crlf_, and save then writes every line end as CRLF. Until
    // then the editor holds plain '\n'.
    crlf_ = data.contains("\r\n");
    if (crlf_) text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(text);
    QPlainTextEdit::document()->setModified(false);
    return true;
}

bool wtevasmEditView::save(const QString& path) {
    QString text = toPlainText();
    if (crlf_) text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QByteArray data;
    if (utf8_) {
        data = text.toUtf8();
    } else {
        QStringEncoder latin1(QStringEncoder::Latin1);
        data = latin1.encode(text);
    }
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit. The tests run left to right, so a short write
    // never gets that far and the old file stays whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        cannot(doc().manager().dialog_parent(), "Unable to save document.", path, file.errorString());
        return false;
    }
    return true;
}

bool wtevasmEditView::is_modified() const {
    return QPlainTextEdit::document()->isModified();
}

void wtevasmEditView::set_modified(bool modified) {
    QPlainTextEdit::document()->setModified(modified);
}

// Expects '\n' line ends. With crlf_ each costs one byte more: "é\n" counts 2 + 1 + 1 = 4 in UTF-8
// and 1 + 1 + 1 = 3 in Latin-1.
qsizetype wtevasmEditView::file_bytes(const QString& text) const {
    const qsizetype carriage_returns = crlf_ ? text.count(QLatin1Char('\n')) : 0;
    return (utf8_ ? text.toUtf8().size() : text.size()) + carriage_returns;
}

// In a file of exactly 30000 bytes a further ASCII letter gives 30001 and is refused, but typed
// over another it gives 30000 - 1 + 1 and is allowed.
bool wtevasmEditView::would_overflow(const QString& added, const QString& removed) const {
    // Counted as the file will hold it, so that what is saved opens again.
    return file_bytes(toPlainText()) - file_bytes(removed) + file_bytes(added) > MAX_EDIT_FILE;
}

// Reports the start of the selection, wherever the caret is. Start 12 in block number 4, which
// begins at 10, gives Ln 5, Col 3.
void wtevasmEditView::update_position_indicators() {
    const QTextCursor c = textCursor();
    const int start = c.selectionStart();
    const QTextBlock block = QPlainTextEdit::document()->findBlock(start);
    emit position_text(QStringLiteral("Ln %1").arg(block.blockNumber() + 1),
                       QStringLiteral("Col %1").arg(start - block.position() + 1));
}

bool wtevasmEditView::search(const search_data& what) {
    const bool found = find_next(*this, what);
    update_position_indicators();
    return found;
}

// Only clears the way: keyPressEvent then hands the key to the base class, which inserts at the
// cursor left here.
void wtevasmEditView::overtype(const QString& typed) {
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    const QTextBlock block = QPlainTextEdit::document()->findBlock(start);
    const int column = start - block.position() + 1;
    // block.length() counts the line break too: for "abc" it is 4, so behind the c column is 4 and
    // nothing is removed. Otherwise the break would go and the next line would join this one.
    if (column >= block.length()) return;  // at the end of the line typing inserts
    if (typed.at(0).unicode() == kReturn) {
        // The new line starts after the end of the current one.
        c.clearSelection();
        c.movePosition(QTextCursor::EndOfBlock);
        setTextCursor(c);
        return;
    }
    // setPosition drops any selection, so only its first character is replaced and the rest stays.
    c.setPosition(start);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setTextCursor(c);
}

void wtevasmEditView::keyPressEvent(QKeyEvent* event) {
    const int c = typed_char(event);
    if (c && c != kBackspace && !isReadOnly()) {
        // What the key takes away: the selection, or in overtype the character it replaces.
        const QTextCursor at = textCursor();
        const QTextBlock block = QPlainTextEdit::document()->findBlock(at.selectionStart());
        const int offset = at.selectionStart() - block.position();
        QString removed = at.selection().toPlainText();
        // The same end-of-line test as in overtype, where column is offset + 1. The two must
        // agree, or the size test would count a character that stays. A dot inserts even in
        // overtype mode.
        if (insert_mode == 0 && c != '.' && offset + 1 < block.length())
            removed = c == kReturn ? QString() : block.text().mid(offset, 1);
        // Enter arrives as '\r' but is stored as '\n', so it is counted that way. This test must
        // precede overtype, so that a refused key has removed nothing.
        if (would_overflow(c == kReturn ? QStringLiteral("\n") : event->text(), removed)) {
            emit text_limit_reached();
            update_position_indicators();
            return;
        }
        if (insert_mode == 0 && c != '.') overtype(event->text());
    }
    QPlainTextEdit::keyPressEvent(event);
    // Ctrl+Insert copies and Shift+Insert pastes; only the bare key switches the typing mode.
    constexpr Qt::KeyboardModifiers kNotBare = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (event->key() == Qt::Key_Insert && !(event->modifiers() & kNotBare)) {
        insert_mode = insert_mode ? 0 : 1;
        emit insert_mode_changed();
    }
    update_position_indicators();
}

// Paste and drop both come through here, so one test covers them.
void wtevasmEditView::insertFromMimeData(const QMimeData* source) {
    if (source->hasText() && would_overflow(source->text(), textCursor().selection().toPlainText())) {
        emit text_limit_reached();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void wtevasmEditView::mousePressEvent(QMouseEvent* event) {
    QPlainTextEdit::mousePressEvent(event);
    update_position_indicators();
}

void wtevasmEditView::focusInEvent(QFocusEvent* event) {
    clear_highlight();
    QPlainTextEdit::focusInEvent(event);
    update_position_indicators();
}

void wtevasmEditView::clear_highlight() {
    highlight_line = 0;
    highlight_phase = 0;
    viewport()->update();
}

int wtevasmEditView::first_visible_line() const {
    return firstVisibleBlock().blockNumber();
}

int wtevasmEditView::last_visible_line() const {
    return viewport()->height() / std::max(line_height, 1) + first_visible_line() - 1;
}

void wtevasmEditView::show_line(int line) {
    highlight_line = 0;
    const int first = first_visible_line();
    const int last = last_visible_line();
    QScrollBar* bar = verticalScrollBar();
    // Line index line - 1 is above the view when it is less than the first visible one.
    if (line - 1 < first)
        bar->setValue(bar->value() + line - first - 1);
    else if (last < line)
        bar->setValue(bar->value() + line - last);
    // Zero or a negative line becomes 0, no bar. A file of 30000 bytes has at most 30001 lines, so
    // its line numbers fit into int16_t.
    highlight_line = static_cast<int16_t>(std::clamp(line, 0, 0x7fff));
    viewport()->update();
}

// A number below 1 goes to the first line, one past the end to the last.
void wtevasmEditView::goto_line(int line) {
    QTextDocument* doc = QPlainTextEdit::document();
    QTextBlock block = doc->findBlockByNumber(std::max(line, 1) - 1);
    if (!block.isValid()) block = doc->lastBlock();
    QTextCursor c(block);
    setTextCursor(c);
    update_position_indicators();
}

void wtevasmEditView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    margin_->place();
}

void wtevasmEditView::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (highlight_line == 0) return;
    highlight_phase = highlight_phase ? 0 : 1;
    const int index = highlight_line - 1;
    if (index < first_visible_line() || index > last_visible_line()) return;
    const QTextBlock block = QPlainTextEdit::document()->findBlockByNumber(index);
    if (!block.isValid()) return;
    const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
    const QRect bar(0, static_cast<int>(line.top()), viewport()->width(), static_cast<int>(line.height()));
    QPainter painter(viewport());
    // The line goes under the bar in plain text, without its syntax colours, so that it shows as
    // black text on the editor's base does.
    painter.fillRect(bar, palette().color(QPalette::Base));
    QTextLayout::FormatRange plain;
    plain.start = 0;
    plain.length = block.length();
    plain.format.setForeground(palette().color(QPalette::Text));
    plain.format.setFontWeight(QFont::Normal);
    plain.format.setFontItalic(false);
    block.layout()->draw(&painter, line.topLeft(), {plain}, bar);
    // Pen OR inverted destination: red on white, and black text on the bar shows white.
    painter.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
    // Red comes out as 255 and the other channels inverted: FFFFFF becomes FF0000, 000000 becomes
    // FFFFFF. Inverting an already painted bar would undo this, so the line has to be drawn afresh
    // above first.
    painter.fillRect(bar, QColor(255, 0, 0));
}

// nullopt says that the view does not know the command, false that it cannot run now.
std::optional<bool> wtevasmEditView::command_enabled(int cmd) {
    const bool selection = textCursor().hasSelection();
    switch (cmd) {
        case CM_EDITUNDO:
            return QPlainTextEdit::document()->isUndoAvailable() && !isReadOnly();
        case CM_EDITCUT:
        case CM_EDITDELETE:
            return selection && !isReadOnly();
        case CM_EDITCOPY:
            return selection;
        case CM_EDITPASTE:
            return canPaste();
        case CM_EDITCLEAR:
            return !QPlainTextEdit::document()->isEmpty() && !isReadOnly();
        case CM_EDITFIND:
        case CM_EDITFINDNEXT:
            return true;
        default:
            return std::nullopt;
    }
}

// Does not ask command_enabled again, so the caller has to: a text cursor edits even a read-only
// editor.
void wtevasmEditView::command(int cmd) {
    switch (cmd) {
        case CM_EDITUNDO:
            undo();
            break;
        case CM_EDITCUT:
            cut();
            break;
        case CM_EDITCOPY:
            copy();
            break;
        case CM_EDITPASTE:
            paste();
            break;
        case CM_EDITDELETE:
            textCursor().removeSelectedText();
            break;
        // Removing through a cursor can be undone, while QPlainTextEdit::clear would drop the undo
        // history.
        case CM_EDITCLEAR: {
            QTextCursor c(QPlainTextEdit::document());
            c.select(QTextCursor::Document);
            c.removeSelectedText();
            break;
        }
        case CM_EDITFIND:
            emit find_asked(textCursor().selectedText());
            break;
        case CM_EDITFINDNEXT:
            if (last_search().what.isEmpty()) {
                command(CM_EDITFIND);
                break;
            }
            find_next(*this, last_search());
            break;
    }
    update_position_indicators();
}

}  // namespace wtev
