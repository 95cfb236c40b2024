// The MDI client and child: document windows, reopening and recording, Reload, window arrangement.
#include "mdi.h"

#include <strings.h>

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStyle>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "assemble_host.h"
#include "commands.h"
#include "editor_view.h"
#include "highlighter.h"
#include "icons.h"
#include "list_doc_view.h"
#include "message_box.h"
#include "printing.h"
#include "recovery.h"
#include "settings.h"

namespace wtev {

namespace {

// "path,left,top,right,bottom"; the four numbers are taken from the end, so a
// path that holds commas is read back whole.
bool parse_doc_entry(const std::string& entry, QString& path, QRect& rect) {
    int numbers[4];
    size_t end = entry.size();
    // Reads from the back: each pass takes the text after the last comma before end, then moves
    // end onto that comma. "a,b.asm,10,20,110,220" yields 220, 110, 20, 10 and leaves "a,b.asm" as
    // the path.
    for (int i = 3; i >= 0; --i) {
        size_t comma = entry.rfind(',', end == 0 ? 0 : end - 1);
        if (comma == std::string::npos || end == 0) return false;
        std::string field = entry.substr(comma + 1, end - comma - 1);
        char* stop = nullptr;
        errno = 0;
        long n = std::strtol(field.c_str(), &stop, 10);
        while (*stop == ' ' || *stop == '\t') ++stop;
        // errno catches a value too big for long, and the range check keeps the cast to int exact
        // and later sums of coordinates far from overflow.
        if (field.empty() || *stop || errno || n < -1000000 || n > 1000000) return false;
        numbers[i] = static_cast<int>(n);
        end = comma;
    }
    // An entry such as ",1,2,3,4" has four good numbers but no path.
    if (end == 0) return false;
    path = QString::fromStdString(entry.substr(0, end));
    // The stored right and bottom lie one past the rectangle, while QRect counts its last pixel as
    // inside. 10,20,110,220 becomes right 109 and bottom 219, so 100 wide and 200 high.
    rect = QRect(QPoint(numbers[0], numbers[1]), QPoint(numbers[2] - 1, numbers[3] - 1));
    return true;
}

// The n-th window steps down and right from the top left as an MDI frame cascades them,
// starting over where the next step would leave the client, so no new window lands off it.
void cascade_into(QWidget& child, QSize area, int n) {
    // The floor of 8 also keeps the divisions below from dividing by zero when a style reports no
    // title bar height.
    const int step = std::max(8, child.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int room_x = (area.width() - child.width()) / step;
    const int room_y = (area.height() - child.height()) / step;
    // The extra one counts the top left place itself. With step 25, a client of 800x600 and a
    // child of 600x450, the room is 8 and 6 steps, so there are 7 places and window 7 is back at
    // the corner. A child larger than the client gives negative room, which becomes a single
    // place.
    const int steps = std::max(0, std::min(room_x, room_y)) + 1;
    const int k = n % steps;
    child.move(k * step, k * step);
}

}  // namespace

// Shrinks first and moves second: std::clamp needs its upper bound not below its lower one, which
// holds only once the rectangle is no larger than area. In an area 800 wide from 0, a rectangle
// 300 wide at 700 moves to 500. An empty rectangle or area gives a null QRect, which callers
// detect with isValid.
QRect fit_rect(QRect rect, const QRect& area) {
    if (rect.width() <= 0 || rect.height() <= 0 || area.isEmpty()) return {};
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

// The child keeps a reference to the view, not a copy, so the view has to outlive every use of
// view_. Its window becomes the inner widget and is owned by this subwindow from then on.
wtevasmMDIChild::wtevasmMDIChild(TView& view) : view_(view) {
    setWidget(view.window());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(program_icon(IDI_CHILD));
    TFileDocument& doc = view.doc();
    setWindowTitle(doc.title());
    connect(&doc, &TFileDocument::title_changed, this, [this] { setWindowTitle(view_.doc().title()); });
    // Only editors have a text limit. The queued connection lets the keystroke that hit it finish
    // before the modal message opens.
    if (auto* editor = dynamic_cast<wtevasmEditView*>(&view))
        connect(editor, &wtevasmEditView::text_limit_reached, this, &wtevasmMDIChild::editor_full,
                Qt::QueuedConnection);
}

void wtevasmMDIChild::set_restored_rect(const QRect& rect) {
    // A maximized or minimized window must be back to normal first, or the geometry would be
    // applied to the wrong state.
    if (isMaximized() || isMinimized()) showNormal();
    setGeometry(rect);
    // Stored directly as well, because remember_rect ignores a window that is not visible yet.
    restored_ = rect;
}

void wtevasmMDIChild::remember_rect() {
    // While the window is maximized or minimized the last normal geometry stays in restored_, and
    // that is what record_documents saves. Move, resize and state events all lead here, each after
    // the base class has handled the event.
    if (!isMaximized() && !isMinimized() && isVisible()) restored_ = geometry();
}

void wtevasmMDIChild::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    remember_rect();
}

void wtevasmMDIChild::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    remember_rect();
}

void wtevasmMDIChild::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) remember_rect();
}

void wtevasmMDIChild::closeEvent(QCloseEvent* event) {
    // The view is asked before its document, and a refusal by either keeps the window open.
    // CanClose sets close_confirmed beforehand for windows that have agreed, which skips both
    // questions.
    if (!close_confirmed && (!view_.can_close() || !view_.doc().can_close())) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void wtevasmMDIChild::editor_full() {
    show_message(this,
                 QStringLiteral("You have reached the maximum number of characters in this editor.\nUse the "
                                "command line assembler or include files instead."),
                 QString(), QMessageBox::NoIcon, QMessageBox::Ok);
}

std::optional<bool> wtevasmMDIChild::command_enabled(int cmd) {
    if (cmd == CM_ASSEMBLE) return true;
    // No value means the command is not served here, as opposed to false, which means served but
    // disabled.
    return std::nullopt;
}

void wtevasmMDIChild::command(int cmd) {
    if (cmd == CM_ASSEMBLE) cm_assemble();
}

void wtevasmMDIChild::cm_assemble() {
    FrameAssembleHost host(view_.doc().manager(), *this);
    assemble_current_document(host);
}

wtevasmMDIClient::wtevasmMDIClient(TTevDocManager& docs, QPrinter*& printer, int16_t& printing)
    : docs_(docs), printer_(printer), printing_(printing) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Documents"));
    // The manager learns the active view through this callback, which captures the client; the
    // destructor has to clear it again.
    docs.active_view = [this]() -> TView* {
        wtevasmMDIChild* child = active_child();
        return child ? &child->view() : nullptr;
    };
    connect(&docs, &TTevDocManager::view_created, this, &wtevasmMDIClient::add_view);
    connect(&docs, &TTevDocManager::already_open, this, &wtevasmMDIClient::bring_forward);
    // Goes through close(), so a request from the manager meets the same checks in closeEvent as a
    // click on the close button.
    connect(&docs, &TTevDocManager::close_requested, this, [this](TFileDocument* doc) {
        if (wtevasmMDIChild* child = child_of(*doc)) child->close();
    });
}

wtevasmMDIClient::~wtevasmMDIClient() {
    // The callback holds a pointer to this client and must not be called once the client is gone.
    docs_.active_view = nullptr;
}

void wtevasmMDIClient::add_view(TView* view) {
    QWidget* window = view->window();
    // Every view, editor or list, shows the fixed-pitch font.
    window->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Wired before the window shows, so that its first focus gain already reaches the status bar.
    if (auto* editor = dynamic_cast<wtevasmEditView*>(view)) {
        connect(editor, &wtevasmEditView::position_text, this, &wtevasmMDIClient::position_text);
        connect(editor, &wtevasmEditView::insert_mode_changed, this, &wtevasmMDIClient::insert_mode_changed);
        connect(editor, &wtevasmEditView::find_asked, this, &wtevasmMDIClient::find_asked);
        connect(editor, &QPlainTextEdit::selectionChanged, this, &wtevasmMDIClient::view_state_changed);
        connect(editor, &QPlainTextEdit::undoAvailable, this, &wtevasmMDIClient::view_state_changed);
        connect(editor, &QPlainTextEdit::textChanged, this, &wtevasmMDIClient::view_state_changed);
        // Colours from the project the document is the main source of; a copy of the unsaved
        // text survives a crash. Both follow the document's name.
        auto* colours = new source_highlighter(*editor->document(), editor->palette());
        auto* recovery = new document_recovery(*editor->document());
        TFileDocument* doc = &view->doc();
        // Shared by the first call and the signal. It uses colours as well as recovery, but the
        // connection ends only with recovery, so colours must live at least as long.
        auto name = [colours, recovery, doc] {
            colours->set_project(doc->path());
            recovery->set_name(doc->path(), doc->title());
        };
        // The signal reports only later changes, so the present name is set by hand.
        name();
        connect(doc, &TFileDocument::title_changed, recovery, name);
    } else if (auto* list = dynamic_cast<ListWindowView*>(view)) {
        connect(list, &ListWindow::position_text, this, &wtevasmMDIClient::position_text);
    }
    auto* child = new wtevasmMDIChild(*view);
    addSubWindow(child);
    // A new window takes most of the client, as an MDI frame gives it by default.
    const QSize area = viewport()->size();
    // An 800x600 client gives a 600x450 window. In a very small client the window keeps its own
    // default size instead.
    if (area.width() > 200 && area.height() > 150) child->resize(area * 3 / 4);
    child->show();
    // Comes after the resize because the number of cascade places depends on the child's size. The
    // child is already in the list, hence the minus one: the first window gets index 0 and the top
    // left corner.
    cascade_into(*child, area, int(subWindowList().size()) - 1);
    setActiveSubWindow(child);
    window->setFocus();
    // The set of enabled commands depends on which child is active, and that has just changed.
    emit view_state_changed();
}

void wtevasmMDIClient::bring_forward(TFileDocument* doc) {
    if (doc->view()) doc->view()->window()->setFocus();
    if (wtevasmMDIChild* child = child_of(*doc)) setActiveSubWindow(child);
}

std::vector<wtevasmMDIChild*> wtevasmMDIClient::children() const {
    std::vector<wtevasmMDIChild*> list;
    // Creation order stays the same whichever window is activated, so the close check, tiling and
    // icon order do not depend on the stacking.
    for (QMdiSubWindow* w : subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<wtevasmMDIChild*>(w)) list.push_back(child);
    return list;
}

wtevasmMDIChild* wtevasmMDIClient::active_child() const {
    // currentSubWindow still names the child when the application is not the active one, where
    // activeSubWindow would give null.
    return qobject_cast<wtevasmMDIChild*>(currentSubWindow());
}

wtevasmMDIChild* wtevasmMDIClient::child_of(const TFileDocument& doc) const {
    for (wtevasmMDIChild* child : children())
        if (&child->view().doc() == &doc) return child;
    return nullptr;
}

void wtevasmMDIClient::reopen_documents() {
    const int count = read_setting_int(setting::num_doc);
    // The name serves only to pick the template for assembler sources; no such file has to exist.
    // Every recorded document is reopened with this template.
    TDocTemplate* tmpl = docs_.match_template(QStringLiteral("dummy.asm"));
    if (!tmpl) return;
    // Only the doc<k> keys present are visited, so a huge NumDoc costs nothing.
    for (int k : doc_entry_numbers()) {
        // An entry numbered above NumDoc is left over from a longer list. With NumDoc 0 nothing is
        // reopened.
        if (k > count) continue;
        const std::string entry = read_doc_entry(k);
        QString path;
        QRect rect;
        if (entry.empty() || !parse_doc_entry(entry, path, rect)) continue;
        QFileInfo info(path);
        if (!info.isFile() || !info.isReadable() || docs_.find_document(path)) continue;
        QFile probe(path);
        // Permission flags do not prove that a file can be opened, so it is tried before a window
        // is made for it.
        if (!probe.open(QIODevice::ReadOnly)) continue;
        if (info.size() > MAX_EDIT_FILE) {
            report_too_large(window(), path);
            continue;
        }
        if (!docs_.create_doc(*tmpl, path)) continue;
        // add_view has made the new window active while create_doc ran, so the active child is the
        // one just opened.
        wtevasmMDIChild* child = active_child();
        // The client may be smaller than when the place was recorded. If no usable rectangle
        // results, the window keeps its cascaded place.
        QRect fitted = fit_rect(rect, viewport()->rect());
        if (child && fitted.isValid()) child->set_restored_rect(fitted);
    }
}

bool wtevasmMDIClient::CanClose() {
    bool answer = true;
    std::vector<wtevasmMDIChild*> agreed;
    for (wtevasmMDIChild* child : children()) {
        if (!child->view().can_close() || !child->view().doc().can_close()) {
            // The first refusal ends the questions; later windows are not asked in this loop.
            answer = false;
            break;
        }
        agreed.push_back(child);
    }
    if (strcasecmp(read_setting(setting::close_all).c_str(), "yes") == 0) {
        // A window that has just answered is not asked a second time.
        for (wtevasmMDIChild* child : agreed) child->close_confirmed = true;
        // children() returns a list of its own, so windows leaving the client do not disturb the
        // loop.
        for (wtevasmMDIChild* child : children()) child->close();
        // Makes the next reopen_documents skip whatever entries are still stored.
        write_setting_int(setting::num_doc, 0);
        return answer;
    }
    record_documents();
    return answer;
}

void wtevasmMDIClient::record_documents() {
    int n = 0;
    for (TFileDocument* doc : docs_.documents()) {
        // The message window and documents never saved have no file to reopen.
        if (doc->title() == QLatin1String(kMessageTitle) || doc->path().isEmpty()) continue;
        if (doc->path().contains('\n') || doc->path().contains('\r')) continue;
        QRect rect;
        // Without a child the rectangle stays null and is written as 0,0,0,0. Read back it has
        // zero width, so fit_rect rejects it and the document opens at its default place.
        if (wtevasmMDIChild* child = child_of(*doc)) rect = child->restored_rect();
        // Counted only after the filters, so the entries are numbered from 1 without gaps.
        ++n;
        char numbers[64];
        // Writes right and bottom as one past the edge, the form parse_doc_entry expects: left 10
        // and width 100 give 110.
        std::snprintf(numbers, sizeof numbers, ",%d,%d,%d,%d", rect.left(), rect.top(), rect.left() + rect.width(),
                      rect.top() + rect.height());
        write_doc_entry(n, doc->path().toStdString() + numbers);
    }
    write_setting_int(setting::num_doc, n);
    // Clears entries left from a longer list. It stops at the first empty one, which relies on the
    // numbering having no gaps, and also when a write fails.
    for (int k = n + 1;; ++k) {
        if (read_doc_entry(k).empty()) break;
        if (!write_doc_entry(k, "")) break;
    }
}

void wtevasmMDIClient::cm_reload() {
    TFileDocument* doc = docs_.current_document();
    if (!doc) {
        // With nothing to reload, the command turns into File Open. The timer sends it after the
        // current command has returned.
        QTimer::singleShot(0, this, [this] { emit command_posted(CM_FILEOPEN); });
        return;
    }
    if (doc->title().compare(QLatin1String(kMessageTitle), Qt::CaseInsensitive) == 0) return;
    // A new document has no file to come back to; its text stays.
    if (doc->path().isEmpty()) return;
    doc->revert();
}

void wtevasmMDIClient::tile(Qt::Orientation orientation) {
    std::vector<wtevasmMDIChild*> open;
    for (wtevasmMDIChild* child : children())
        if (!child->isMinimized()) open.push_back(child);
    if (open.empty()) return;
    const QRect area = viewport()->rect();
    const int n = static_cast<int>(open.size());
    for (int i = 0; i < n; ++i) {
        // A maximized window has to leave that state before it can take its share of the client.
        open[i]->showNormal();
        if (orientation == Qt::Vertical) {
            int w = area.width() / n;
            // The last column takes the rounding remainder: three windows across 1000 pixels get
            // 333, 333 and 334.
            open[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        } else {
            int h = area.height() / n;
            open[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        }
    }
}

void wtevasmMDIClient::arrange_icons() {
    int x = 0;
    const int bottom = viewport()->height();
    for (wtevasmMDIChild* child : children()) {
        if (!child->isMinimized()) continue;
        QSize size = child->size();
        // Icons stand on the bottom edge in a row from the left, each starting where the one
        // before it ended.
        child->move(x, bottom - size.height());
        x += size.width();
    }
}

void wtevasmMDIClient::print() {
    wtevasmMDIChild* child = active_child();
    if (!child) return;
    QPrinter& printer = application_printer(printer_);
    // Stays empty for a view that is neither an editor nor a list.
    QStringList lines;
    if (auto* editor = dynamic_cast<wtevasmEditView*>(&child->view()))
        lines = editor->toPlainText().split(QLatin1Char('\n'));
    else if (auto* list = dynamic_cast<ListWindowView*>(&child->view()))
        lines = list->lines();
    // The job is named after the document; the client itself has no title of its own.
    APXPrintOut printout(child->view().doc().title(), printer, child->view().window(), lines);
    printout.report = [this](const QString& text) {
        show_message(window(), text, QStringLiteral("Print Error"), QMessageBox::Critical, QMessageBox::Ok);
    };
    // A count rather than a flag, raised for exactly as long as print runs, so the application can
    // tell that a printout is under way.
    ++printing_;
    printout.print(window(), true);
    --printing_;
}

void wtevasmMDIClient::print_setup() {
    // This is the same printer object that print uses, so the page settings chosen here apply to
    // the next printout.
    QPageSetupDialog dialog(&application_printer(printer_), this);
    dialog.exec();
}

std::optional<bool> wtevasmMDIClient::command_enabled(int cmd) {
    switch (cmd) {
        case CM_FILEPRINT:
        case CM_FILEPRINTERSETUP:
            return active_child() != nullptr;
        case CM_RELOAD:
            // Enabled even without a document, since cm_reload then offers File Open.
            return true;
        case CM_CASCADECHILDREN:
        case CM_TILECHILDREN:
        case CM_TILECHILDRENHORIZ:
        case CM_ARRANGEICONS:
        case CM_CLOSECHILDREN:
            return !children().empty();
        default:
            return std::nullopt;
    }
}

void wtevasmMDIClient::command(int cmd) {
    switch (cmd) {
        case CM_RELOAD:
            cm_reload();
            break;
        case CM_FILEPRINT:
            print();
            break;
        case CM_FILEPRINTERSETUP:
            print_setup();
            break;
        case CM_CASCADECHILDREN:
            cascadeSubWindows();
            break;
        case CM_TILECHILDREN:
            // Vertical puts the windows side by side in columns; Horizontal stacks them in rows.
            tile(Qt::Vertical);
            break;
        case CM_TILECHILDRENHORIZ:
            tile(Qt::Horizontal);
            break;
        case CM_ARRANGEICONS:
            arrange_icons();
            break;
        case CM_CLOSECHILDREN:
            // Each child gets its own close event and may refuse, so some windows can remain open.
            closeAllSubWindows();
            break;
    }
}

}  // namespace wtev
