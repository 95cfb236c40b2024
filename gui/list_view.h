// The list view of list files and of the message window, and the way from a message line to its source line.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace wtev {

// The text with its tabs widened to the default stops, every eight columns.
QString expand_tabs(const QString& text);

// Title of the document that shows a run's messages.
inline constexpr const char* kMessageTitle = "Message";

// The line number of a diagnostic line ("file(12) : error : ..."), with text cut to
// the file name before the '('; 0 when the line names no position.
int parse_message_line(QString& text);

// The first MDI child whose caption equals name, without regard to case.
QMdiSubWindow* find_window_by_caption(QMdiArea* client, const QString& name);

// An editor a message line can point into.
class SourceLineView {
public:
    virtual ~SourceLineView() = default;
    // Scrolls line (1-based) into view and draws the highlight bar over it; the focus stays.
    virtual void show_line(int line) = 0;
    // Caret to the start of line, empty selection; the status bar follows.
    virtual void goto_line(int line) = 0;
    virtual void clear_highlight() = 0;
};

// One item per line of a text file, a closing "---" item; lines over 99 characters
// continue in the next item. A click or Up/Down on a diagnostic line highlights its
// source line; Enter or a double click goes there.
class ListWindow : public QListWidget {
    Q_OBJECT
public:
    explicit ListWindow(QWidget* parent = nullptr);
    ~ListWindow() override;

    // Fills the list with the lines of text.
    void load_text(const QByteArray& text);
    // Fills it with the lines of a file; false when the file cannot be read.
    bool load_file(const QString& path);
    // The lines as the list shows them, the closing item included.
    QStringList lines() const;
    // The lines as a file holds them: continued lines joined, the closing item left out.
    QStringList file_lines() const;
    // Whether an edit changed the lines since they were loaded.
    bool modified() const { return modified_; }
    void set_modified(bool modified) { modified_ = modified; }

    // The editor that a message window last highlighted a line in; none at start,
    // and none once that editor is gone.
    static SourceLineView* highlighted_view();
    // Opens a source file under exactly this name in a new editor; false when it cannot.
    std::function<bool(const QString& name)> open_source;

    // The view's Edit menu, for the frame to show while the view is active.
    QMenu* edit_menu() const { return edit_menu_; }
    // Whether an item command of that menu has something to work on now.
    bool edit_enabled(int command) const;

    void preview();
    void jump();

signals:
    // The status bar's line and column texts; a list has no caret position.
    void position_text(const QString& line, const QString& column);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMdiArea* client() const;
    SourceLineView* view_of(QMdiSubWindow* window) const;
    void build_edit_menu();
    // Keeps the items for Undo; changes tells that the edit about to be made changes them.
    void remember_for_undo(bool changes = true);
    void insert_lines(int row, const QStringList& lines);

    QMenu* edit_menu_ = nullptr;
    std::vector<std::unique_ptr<QListWidgetItem>> undo_items_;
    bool modified_ = false;
};

}  // namespace wtev
