// The list view of list files and of the message window, and the way from a message line to its source line.
#include "list_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <array>
#include <cstdio>

#include "commands.h"

namespace wtev {

namespace {

// Longer lines continue in the next item.
constexpr int kItemLength = 99;
// A list box's default tab stops fall every eight average characters.
constexpr int kTabWidth = 8;
// find_window_by_caption compares at most this many characters of a window's title, so a title of
// 100 characters matches a name made of its first 80.
constexpr int kCaptionLength = 80;

// Shared by all list windows. The pointer turns null by itself when the editor's widget is
// destroyed, so highlighted_view() cannot hand out a dead view. It holds the widget because
// QPointer needs a QObject, which SourceLineView is not.
QPointer<QWidget> g_highlighted;

}  // namespace

// Columns count from the start of text, so "ab\tc" becomes "ab", six spaces and "c" at column 8.
QString expand_tabs(const QString& text) {
    if (!text.contains('\t')) return text;
    QString out;
    for (QChar c : text) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // At least one space is added before the test, so a tab that already stands on a stop
        // moves on a full eight columns instead of vanishing.
        do out += ' ';
        while (out.size() % kTabWidth != 0);
    }
    return out;
}

namespace {

// Roles of an item: its text as read, and whether it goes on the line of the item before.
constexpr int kTextRole = Qt::UserRole;
// file_lines() joins an item with this mark to the line before it; without the mark a saved long
// line would fall apart at every 99 characters.
constexpr int kContinuesRole = Qt::UserRole + 1;
// The closing item is known by this mark and not by its text, so a line of the file that itself
// reads "---" is still saved.
constexpr int kClosingRole = Qt::UserRole + 2;

// The item shows the text with tabs widened, while kTextRole keeps it as read. Copying, parsing
// and saving use the role, so tabs survive. All roles are set before the item joins a list, so no
// itemChanged is emitted for them.
QListWidgetItem* make_item(const QString& text, bool continues = false) {
    auto* item = new QListWidgetItem(expand_tabs(text));
    item->setData(kTextRole, text);
    if (continues) item->setData(kContinuesRole, true);
    return item;
}

// The table of these rows is static and serves every list window, so run takes the window as its
// argument and captures nothing.
struct edit_row {
    int command;
    const char* text;
    const char* shortcut;  // shown beside the text
    void (*run)(ListWindow&);
};

}  // namespace

// For "main.asm(12) : error" text becomes "main.asm" and the result is 12. The words are matched
// in lower case. Text is already cut when the number fails to convert, so callers must look at the
// result before they use the name.
int parse_message_line(QString& text) {
    if (text.isEmpty()) return 0;
    if (!text.contains("error") && !text.contains("warning")) return 0;
    const int paren = text.indexOf('(');
    if (paren < 0) return 0;
    const QByteArray rest = text.mid(paren + 1).toLocal8Bit();
    text.truncate(paren);
    int line = 0;
    return std::sscanf(rest.constData(), "%d)", &line) == 1 ? line : 0;
}

// With several matching captions the child created first wins, whatever the current stacking. A
// null client gives null, which lets callers pass client() on unchecked.
QMdiSubWindow* find_window_by_caption(QMdiArea* client, const QString& name) {
    if (!client) return nullptr;
    for (QMdiSubWindow* child : client->subWindowList(QMdiArea::CreationOrder)) {
        if (child->windowTitle().left(kCaptionLength).compare(name, Qt::CaseInsensitive) == 0) return child;
    }
    return nullptr;
}

ListWindow::ListWindow(QWidget* parent) : QListWidget(parent) {
    // Listings and messages line up in columns, as in the editors.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setObjectName("List View");
    setAccessibleName("List View");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Built before the first load because it also connects itemChanged, which keeps kTextRole in
    // step with edited items.
    build_edit_menu();
    load_text(QByteArray());
}

ListWindow::~ListWindow() = default;

// Casts across from the widget to its other base class; a null pointer or a widget that is no
// source view gives null.
SourceLineView* ListWindow::highlighted_view() {
    return dynamic_cast<SourceLineView*>(g_highlighted.data());
}

// The closing item goes in first and the lines are then inserted from row 0, which pushes it to
// the end. Undo and the modified flag are reset last, so a load can neither be undone nor count as
// an edit.
void ListWindow::load_text(const QByteArray& text) {
    clear();
    QListWidgetItem* closing = make_item("---");
    closing->setData(kClosingRole, true);
    addItem(closing);
    QStringList lines;
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; the carriage returns go here and
    // the empty piece below. An empty text also splits into one empty piece, which is dropped as
    // well.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines << QString::fromLocal8Bit(line);
    }
    // The text's last newline ends its last line; it starts none.
    if (text.isEmpty() || text.endsWith('\n')) lines.removeLast();
    insert_lines(0, lines);
    undo_items_.clear();
    modified_ = false;
}

// The list keeps its old content when the file cannot be opened, since load_text clears it only
// after that.
bool ListWindow::load_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    load_text(file.readAll());
    return true;
}

void ListWindow::insert_lines(int row, const QStringList& lines) {
    for (const QString& line : lines) {
        // The test for 0 gives an empty line its one item. A line of 250 characters makes items of
        // 99, 99 and 52, the last two marked as continuing; one of exactly 99 makes a single item.
        for (int from = 0; from == 0 || from < line.size(); from += kItemLength)
            insertItem(row++, make_item(line.mid(from, kItemLength), from > 0));
    }
}

// Pieces of a long line stay separate entries here, and the text comes from the role, with its
// tabs.
QStringList ListWindow::lines() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << item(i)->data(kTextRole).toString();
    return out;
}

QStringList ListWindow::file_lines() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem* it = item(i);
        if (it->data(kClosingRole).toBool()) continue;
        // A continuing item with no line before it, as when the items above were deleted, starts a
        // line of its own.
        if (it->data(kContinuesRole).toBool() && !out.isEmpty())
            out.back() += it->data(kTextRole).toString();
        else
            out << it->data(kTextRole).toString();
    }
    return out;
}

// Climbs the parents to the MDI child that holds this list; null while the list stands outside an
// MDI area.
QMdiArea* ListWindow::client() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* child = qobject_cast<QMdiSubWindow*>(w)) return child->mdiArea();
    }
    return nullptr;
}

SourceLineView* ListWindow::view_of(QMdiSubWindow* window) const {
    return window ? dynamic_cast<SourceLineView*>(window->widget()) : nullptr;
}

// Unlike jump(), this opens no file and leaves the focus in the list. The old bar is cleared
// before anything can return, so moving to a line without a position also removes it.
void ListWindow::preview() {
    if (SourceLineView* old = highlighted_view()) old->clear_highlight();
    g_highlighted = nullptr;
    if (!currentItem()) return;
    // A copy, because parse_message_line cuts the string it is given.
    QString text = currentItem()->data(kTextRole).toString();
    const int line = parse_message_line(text);
    if (line <= 0) return;
    QMdiSubWindow* window = find_window_by_caption(client(), text);
    SourceLineView* view = view_of(window);
    if (!view) return;
    view->show_line(line);
    g_highlighted = window->widget();
}

void ListWindow::jump() {
    if (!currentItem()) return;
    QString text = currentItem()->data(kTextRole).toString();
    const int line = parse_message_line(text);
    if (line <= 0) return;
    QMdiSubWindow* window = find_window_by_caption(client(), text);
    if (!window) {
        if (!open_source || !open_source(text)) return;
        // The callback reports just success, so the new window has to be looked up again, and its
        // caption must equal the name.
        window = find_window_by_caption(client(), text);
        if (!window) return;
    }
    SourceLineView* view = view_of(window);
    if (!view) return;
    // The window is activated and focused before the caret moves, so the view is already the one
    // in use when goto_line updates the position.
    window->mdiArea()->setActiveSubWindow(window);
    window->widget()->setFocus();
    view->goto_line(line);
}

// Empty texts clear the line and column that an editor may have left in the status bar.
void ListWindow::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    emit position_text(QString(), QString());
}

void ListWindow::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    // The bar stays visible until that editor repaints or gains the focus.
    g_highlighted = nullptr;
}

void ListWindow::mousePressEvent(QMouseEvent* event) {
    // The base class runs first because it makes the clicked item current, and preview() reads the
    // current item.
    QListWidget::mousePressEvent(event);
    preview();
}

void ListWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    jump();
}

void ListWindow::keyPressEvent(QKeyEvent* event) {
    // Enter is taken here and not passed on to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        jump();
        return;
    }
    QListWidget::keyPressEvent(event);
    // The base class has moved the current item by now, so the preview shows the line arrived at,
    // not the one left.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) preview();
}

bool ListWindow::edit_enabled(int command) const {
    switch (command) {
        case CM_EDITUNDO:
            return !undo_items_.empty();
        case CM_EDITCUT:
        case CM_EDITCOPY:
        case CM_EDITDELETE:
        case CM_EDITEDIT:
            return currentItem() != nullptr;
        case CM_EDITPASTE:
            return !QApplication::clipboard()->text().isEmpty();
        case CM_EDITCLEAR:
            return count() > 0;
        default:
            return true;
    }
}

// Must run before the edit. It clones every item with its roles and flags and replaces the
// snapshot before, so there is one step to go back.
void ListWindow::remember_for_undo(bool changes) {
    undo_items_.clear();
    for (int i = 0; i < count(); ++i) undo_items_.emplace_back(item(i)->clone());
    if (changes) modified_ = true;
}

void ListWindow::build_edit_menu() {
    // The item commands of a list of lines; each edit can be undone once.
    static const std::array<edit_row, 8> kEditRows = {{
        {CM_EDITUNDO, "&Undo", "Ctrl+Z",
         [](ListWindow& w) {
             if (w.undo_items_.empty()) return;
             // The snapshot is moved out first because remember_for_undo overwrites undo_items_
             // with the present list. A second Undo therefore brings back what the first took
             // away.
             std::vector<std::unique_ptr<QListWidgetItem>> before = std::move(w.undo_items_);
             w.remember_for_undo();
             w.clear();
             // The list takes ownership of each added item, so the unique_ptr has to let go of it.
             for (auto& item : before) w.addItem(item.release());
         }},
        {CM_EDITCUT, "&Cut", "Ctrl+X",
         [](ListWindow& w) {
             if (!w.currentItem()) return;
             QApplication::clipboard()->setText(w.currentItem()->data(kTextRole).toString());
             w.remember_for_undo();
             // takeItem hands the item over to the caller, so it must be deleted here.
             delete w.takeItem(w.currentRow());
         }},
        {CM_EDITCOPY, "C&opy", "Ctrl+C",
         [](ListWindow& w) {
             if (w.currentItem()) QApplication::clipboard()->setText(w.currentItem()->data(kTextRole).toString());
         }},
        {CM_EDITPASTE, "&Paste", "Ctrl+V",
         [](ListWindow& w) {
             const QString text = QApplication::clipboard()->text();
             if (text.isEmpty()) return;
             w.remember_for_undo();
             // The current row is -1 without a current item; the text then goes in at the top,
             // otherwise above the current item.
             w.insert_lines(std::max(0, w.currentRow()), text.split('\n'));
         }},
        {CM_EDITDELETE, "&Delete", "Del",
         [](ListWindow& w) {
             if (!w.currentItem()) return;
             w.remember_for_undo();
             delete w.takeItem(w.currentRow());
         }},
        {CM_EDITADD, "&Add Item", "Ins",
         [](ListWindow& w) {
             w.remember_for_undo();
             auto* item = make_item(QString());
             // List items are not editable by default, and editItem opens no editor without this
             // flag.
             item->setFlags(item->flags() | Qt::ItemIsEditable);
             w.insertItem(std::max(0, w.currentRow()), item);
             w.setCurrentItem(item);
             w.editItem(item);
         }},
        {CM_EDITEDIT, "&Edit Item", "Enter",
         [](ListWindow& w) {
             QListWidgetItem* item = w.currentItem();
             if (!item) return;
             // Changed only once the edited text differs.
             w.remember_for_undo(false);
             // Puts the original tabs back for editing. This must come before setFlags, which
             // emits itemChanged: with the widened text still shown, the handler below would take
             // the spaces for an edit and store them.
             item->setText(item->data(kTextRole).toString());
             item->setFlags(item->flags() | Qt::ItemIsEditable);
             w.editItem(item);
         }},
        {CM_EDITCLEAR, "C&lear All", "Ctrl+Del",
         [](ListWindow& w) {
             // The closing item goes too; Undo restores it with the rest.
             w.remember_for_undo();
             w.clear();
         }},
    }};
    edit_menu_ = new QMenu("&Edit", this);
    connect(edit_menu_, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : edit_menu_->actions())
            if (!a->isSeparator()) a->setEnabled(edit_enabled(a->data().toInt()));
    });
    for (const edit_row& row : kEditRows) {
        // The key is only text after the tab, shown in the menu's shortcut column; no shortcut is
        // set on the action.
        QAction* action = edit_menu_->addAction(QString(row.text) + '\t' + row.shortcut);
        action->setData(row.command);
        connect(action, &QAction::triggered, this, [this, run = row.run] { run(*this); });
        if (row.command == CM_EDITUNDO) edit_menu_->addSeparator();
    }
    // An edited item keeps the text typed into it.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // This also ends the recursion: setData below emits itemChanged again, and by then both
        // texts are equal.
        if (item->data(kTextRole).toString() == item->text()) return;
        item->setData(kTextRole, item->text());
        modified_ = true;
    });
}

}  // namespace wtev
