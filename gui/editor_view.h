// The source editor: a plain-text view of a document with the size limit, position
// indicators, overtype typing and the line highlight the message window asks for.
#pragma once

#include <QPlainTextEdit>
#include <cstdint>

#include "documents.h"
#include "error_marks.h"
#include "find_dialog.h"
#include "list_view.h"

namespace wtev {

// Insert (1) or overtype (0) typing, for every editor view.
extern int16_t insert_mode;

// Largest file, in bytes, an editor opens; also the most characters it holds.
constexpr qint64 MAX_EDIT_FILE = 30000;
// Tells the user that the file at path is larger than MAX_EDIT_FILE.
void report_too_large(QWidget* parent, const QString& path);

// Text metrics of the editors' fixed-pitch font, set when an editor is made.
extern int line_height;
extern int char_width;

class wtevasmEditView : public QPlainTextEdit, public TView, public SourceLineView {
    Q_OBJECT
public:
    explicit wtevasmEditView(TFileDocument& doc);

    QWidget* window() override { return this; }
    const char* view_name() const override { return "Edit View"; }
    int menu_resource() const override;
    bool load() override;
    bool save(const QString& path) override;
    bool is_modified() const override;
    void set_modified(bool modified) override;

    // Scrolls 1-based line into view and draws the red bar over it, focus unchanged.
    void show_line(int line) override;
    // Caret to the start of 1-based line, selection empty.
    void goto_line(int line) override;
    void clear_highlight() override;
    int16_t highlight_line = 0;   // 1-based line under the bar, 0 for none
    int16_t highlight_phase = 0;  // alternates with every paint

    // Tells the caret's line and column through position_text.
    void update_position_indicators();
    // Selects the next match of search; the position follows. False when there is none.
    bool search(const search_data& search);
    // First and last line (0-based) the view shows.
    int first_visible_line() const;
    int last_visible_line() const;

    std::optional<bool> command_enabled(int cmd) override;
    void command(int cmd) override;

signals:
    // Typing or pasting would pass MAX_EDIT_FILE characters; the text stays as it was.
    void text_limit_reached();
    // "Ln %d" and "Col %d" of the caret, after every key, click, focus gain and move.
    void position_text(const QString& line, const QString& column);
    // The Insert key switched insert_mode.
    void insert_mode_changed();
    // Find: the dialog is wanted, filled with the selected text.
    void find_asked(const QString& selected);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The error marks' signs, left of the text.
    mark_margin* margin_ = nullptr;
    // Bytes the text takes in the document's file: its encoding and its line ends.
    qsizetype file_bytes(const QString& text) const;
    // True when replacing removed by added would make the file larger than MAX_EDIT_FILE.
    bool would_overflow(const QString& added, const QString& removed) const;
    void overtype(const QString& typed);
    bool utf8_ = true;
    bool crlf_ = false;
};

}  // namespace wtev
