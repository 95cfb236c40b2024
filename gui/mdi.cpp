// The MDI client and child: document windows, reopening and recording, Reload, window arrangement.
#include "mdi.h"

#include <strings.h>

#include <QCloseEvent>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app.h"
#include "assemble_host.h"
#include "commands.h"
#include "editor_view.h"
#include "icons.h"
#include "list_doc_view.h"
#include "main_window.h"
#include "message_box.h"
#include "printing.h"
#include "settings.h"

namespace wtev {

namespace {

// "path,left,top,right,bottom"; the four numbers are taken from the end, so a
// path that holds commas is read back whole.
bool parse_doc_entry(const std::string& entry, QString& path, QRect& rect) {
    // Fields are peeled off from the right, so "/a,b.asm,0,0,300,200" yields 200, 300, 0, 0 and
    // leaves "/a,b.asm" as the path.
    int numbers[4];
    size_t end = entry.size();
    for (int i = 3; i >= 0; --i) {
        // Starting at end - 1 passes over the comma consumed in the previous round; the test for 0
        // keeps the subtraction from wrapping.
        size_t comma = entry.rfind(',', end == 0 ? 0 : end - 1);
        if (comma == std::string::npos || end == 0) return false;
        std::string field = entry.substr(comma + 1, end - comma - 1);
        char* stop = nullptr;
        // strtol reports overflow through errno and does not clear it on success, so an old value
        // would reject a good number.
        errno = 0;
        long n = std::strtol(field.c_str(), &stop, 10);
        while (*stop == ' ' || *stop == '\t') ++stop;
        if (field.empty() || *stop || errno || n < -1000000 || n > 1000000) return false;
        numbers[i] = static_cast<int>(n);
        end = comma;
    }
    if (end == 0) return false;
    path = QString::fromStdString(entry.substr(0, end));
    // The stored right and bottom lie one past the last pixel, while this constructor takes the
    // last pixel itself: 10,10,310,210 becomes 300 by 200.
    rect = QRect(QPoint(numbers[0], numbers[1]), QPoint(numbers[2] - 1, numbers[3] - 1));
    return true;
}

}  // namespace

// Shrinks before moving, because std::clamp needs its upper bound to be no less than its lower
// one. In an area 800 wide starting at 0, a 300 wide rectangle at 900 moves to 799 - 300 + 1 =
// 500. An empty rect or area gives a null rectangle, which callers must check for.
QRect fit_rect(QRect rect, const QRect& area) {
    if (rect.width() <= 0 || rect.height() <= 0 || area.isEmpty()) return {};
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

wtevasmMDIChild::wtevasmMDIChild(TView& view) : view_(view) {
    setWidget(view.window());
    // Closing deletes the child, so pointers to it must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(program_icon(IDI_CHILD));
    TFileDocument& doc = view.doc();
    setWindowTitle(doc.title());
    connect(&doc, &TFileDocument::title_changed, this, [this] { setWindowTitle(view_.doc().title()); });
    // Queued, so the modal message opens from the event loop and not inside the edit that emitted
    // the signal.
    if (auto* editor = dynamic_cast<wtevasmEditView*>(&view))
        connect(editor, &wtevasmEditView::text_limit_reached, this, &wtevasmMDIChild::editor_full,
                Qt::QueuedConnection);
}

// Stores the rectangle itself, since remember_rect ignores a window that is not yet visible.
void wtevasmMDIChild::set_restored_rect(const QRect& rect) {
    if (isMaximized() || isMinimized()) showNormal();
    setGeometry(rect);
    restored_ = rect;
}

// Runs after every move, resize and state change; maximized, minimized and hidden geometry is
// filtered out so that restored_ keeps the last normal rectangle.
void wtevasmMDIChild::remember_rect() {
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
    // The view is asked first, and the document only if the view agrees. Ignoring the event keeps
    // the window open.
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

// An empty optional means the command is not served here, which leaves it to another target in the
// chain.
std::optional<bool> wtevasmMDIChild::command_enabled(int cmd) {
    if (cmd == CM_ASSEMBLE) return true;
    return std::nullopt;
}

void wtevasmMDIChild::command(int cmd) {
    if (cmd == CM_ASSEMBLE) cm_assemble();
}

void wtevasmMDIChild::cm_assemble() {
    TFileDocument& doc = view_.doc();
    FrameAssembleHost host(doc.manager().app(), *this);
    assemble_current_document(host);
}

wtevasmMDIClient::wtevasmMDIClient(wtevasmApp& app) : app_(app) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Documents"));
}

std::vector<wtevasmMDIChild*> wtevasmMDIClient::children() const {
    std::vector<wtevasmMDIChild*> list;
    // Creation order does not change as windows are activated, so the list stays oldest first.
    for (QMdiSubWindow* w : subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<wtevasmMDIChild*>(w)) list.push_back(child);
    return list;
}

wtevasmMDIChild* wtevasmMDIClient::active_child() const {
    // The current subwindow, unlike the active one, is still reported while the application is
    // inactive. The cast passes null through.
    return qobject_cast<wtevasmMDIChild*>(currentSubWindow());
}

wtevasmMDIChild* wtevasmMDIClient::child_of(const TFileDocument& doc) const {
    for (wtevasmMDIChild* child : children())
        if (&child->view().doc() == &doc) return child;
    return nullptr;
}

void wtevasmMDIClient::reopen_documents() {
    const int count = read_setting_int(setting::num_doc);
    // Every recorded document is opened through this one template, whatever its own extension.
    TDocTemplate* tmpl = app_.doc_manager().match_template(QStringLiteral("dummy.asm"));
    if (!tmpl) return;
    // Only the doc<k> keys present are visited, so a huge NumDoc costs nothing.
    for (int k : doc_entry_numbers()) {
        // Entries numbered above NumDoc are leftovers; a NumDoc of 0 therefore reopens nothing,
        // even if doc1 still exists.
        if (k > count) continue;
        const std::string entry = read_doc_entry(k);
        QString path;
        QRect rect;
        if (entry.empty() || !parse_doc_entry(entry, path, rect)) continue;
        QFileInfo info(path);
        if (!info.isFile() || !info.isReadable() || app_.doc_manager().find_document(path)) continue;
        // Actually opening the file catches cases where the permission check says readable but the
        // open fails.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) continue;
        if (info.size() > MAX_EDIT_FILE) {
            report_too_large(app_.main_window(), path);
            continue;
        }
        if (!app_.doc_manager().create_doc(*tmpl, path)) continue;
        // This relies on the new document's window being the active one once create_doc has
        // returned.
        wtevasmMDIChild* child = active_child();
        // A null result leaves the window at its default placement.
        QRect fitted = fit_rect(rect, viewport()->rect());
        if (child && fitted.isValid()) child->set_restored_rect(fitted);
    }
}

// Asks oldest first and stops at the first refusal, so agreed holds just the windows that said yes
// before it. Closing or recording follows either way; windows not in agreed are asked by their own
// closeEvent.
bool wtevasmMDIClient::CanClose() {
    bool answer = true;
    std::vector<wtevasmMDIChild*> agreed;
    for (wtevasmMDIChild* child : children()) {
        if (!child->view().can_close() || !child->view().doc().can_close()) {
            answer = false;
            break;
        }
        agreed.push_back(child);
    }
    if (strcasecmp(read_setting(setting::close_all).c_str(), "yes") == 0) {
        // A window that has just answered is not asked a second time.
        for (wtevasmMDIChild* child : agreed) child->close_confirmed = true;
        // The loop runs over a copy of the list, so windows leaving the client do not disturb it.
        for (wtevasmMDIChild* child : children()) child->close();
        write_setting_int(setting::num_doc, 0);
        return answer;
    }
    record_documents();
    return answer;
}

void wtevasmMDIClient::record_documents() {
    int n = 0;
    for (TFileDocument* doc : app_.doc_manager().documents()) {
        if (doc->title() == QLatin1String(kMessageTitle) || doc->path().isEmpty()) continue;
        // Skipped documents do not advance n, so the written entries stay numbered 1, 2, 3 without
        // gaps.
        if (doc->path().contains('\n') || doc->path().contains('\r')) continue;
        QRect rect;
        // Without a child the rectangle stays null and is written as 0,0,0,0; on reopening,
        // fit_rect rejects its zero width and the default placement is used.
        if (wtevasmMDIChild* child = child_of(*doc)) rect = child->restored_rect();
        ++n;
        char numbers[64];
        // Right and bottom are written as left + width and top + height, the form parse_doc_entry
        // expects. Four ints of up to 11 characters and four commas fit the buffer.
        std::snprintf(numbers, sizeof numbers, ",%d,%d,%d,%d", rect.left(), rect.top(), rect.left() + rect.width(),
                      rect.top() + rect.height());
        write_doc_entry(n, doc->path().toStdString() + numbers);
    }
    write_setting_int(setting::num_doc, n);
    // Blanks entries left by a longer earlier record: after five documents and now three, doc4 and
    // doc5 are emptied. The first empty entry or failed write ends the loop.
    for (int k = n + 1;; ++k) {
        if (read_doc_entry(k).empty()) break;
        if (!write_doc_entry(k, "")) break;
    }
}

void wtevasmMDIClient::cm_reload() {
    TFileDocument* doc = app_.doc_manager().current_document();
    if (!doc) {
        // With nothing to reload the command becomes Open, deferred until the current command has
        // returned to the event loop.
        QTimer::singleShot(0, app_.main_window(), [this] { app_.main_window()->dispatch(CM_FILEOPEN); });
        return;
    }
    if (doc->title().compare(QLatin1String(kMessageTitle), Qt::CaseInsensitive) == 0) return;
    // A new document has no file to come back to; its text stays.
    if (doc->path().isEmpty()) return;
    doc->revert();
}

// Vertical gives columns side by side, Horizontal gives stacked rows. The last window takes the
// division's remainder: three columns in 1000 pixels are 333, 333 and 334 wide. Minimized windows
// are left out.
void wtevasmMDIClient::tile(Qt::Orientation orientation) {
    std::vector<wtevasmMDIChild*> open;
    for (wtevasmMDIChild* child : children())
        if (!child->isMinimized()) open.push_back(child);
    // Also guards the divisions by n below.
    if (open.empty()) return;
    const QRect area = viewport()->rect();
    const int n = static_cast<int>(open.size());
    for (int i = 0; i < n; ++i) {
        open[i]->showNormal();
        if (orientation == Qt::Vertical) {
            int w = area.width() / n;
            open[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        } else {
            int h = area.height() / n;
            open[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        }
    }
}

// Lines the minimized windows up along the bottom edge in creation order, in a single row that
// does not wrap.
void wtevasmMDIClient::arrange_icons() {
    int x = 0;
    const int bottom = viewport()->height();
    for (wtevasmMDIChild* child : children()) {
        if (!child->isMinimized()) continue;
        QSize size = child->size();
        child->move(x, bottom - size.height());
        x += size.width();
    }
}

void wtevasmMDIClient::print() {
    wtevasmMDIChild* child = active_child();
    if (!child) return;
    // The pointer is passed by reference, as the call may create the printer or replace it.
    QPrinter& printer = application_printer(app_.printer);
    QStringList lines;
    if (auto* editor = dynamic_cast<wtevasmEditView*>(&child->view()))
        lines = editor->toPlainText().split(QLatin1Char('\n'));
    else if (auto* list = dynamic_cast<ListWindowView*>(&child->view()))
        lines = list->lines();
    // The job is named after the document; the client itself has no title of its own.
    APXPrintOut printout(child->view().doc().title(), printer, child->view().window(), lines);
    printout.report = [this](const QString& text) {
        show_message(app_.main_window(), text, QStringLiteral("Print Error"), QMessageBox::Critical, QMessageBox::Ok);
    };
    // print processes events while it runs, so other code can see this count above zero.
    ++app_.printing;
    printout.print(app_.main_window(), true);
    --app_.printing;
}

void wtevasmMDIClient::print_setup() {
    QPageSetupDialog dialog(&application_printer(app_.printer), this);
    dialog.exec();
}

std::optional<bool> wtevasmMDIClient::command_enabled(int cmd) {
    switch (cmd) {
        case CM_FILEPRINT:
        case CM_FILEPRINTERSETUP:
            return active_child() != nullptr;
        // Stays enabled without a document, because cm_reload then offers Open.
        case CM_RELOAD:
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
            tile(Qt::Vertical);
            break;
        case CM_TILECHILDRENHORIZ:
            tile(Qt::Horizontal);
            break;
        case CM_ARRANGEICONS:
            arrange_icons();
            break;
        case CM_CLOSECHILDREN:
            // Each window gets its own close event, so one whose check refuses stays open.
            closeAllSubWindows();
            break;
    }
}

}  // namespace wtev
