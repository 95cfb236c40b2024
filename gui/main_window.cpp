// The main frame: menus, accelerators and tool bar from the command tables, the status
// bar, command routing and enabling, placement and current directory, the close check.
#include "main_window.h"

#include <unistd.h>

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <climits>
#include <filesystem>

#include "app.h"
#include "commands.h"
#include "editor_view.h"
#include "find_dialog.h"
#include "icons.h"
#include "keyboard_state.h"
#include "mdi.h"
#include "settings.h"

namespace wtev {

namespace {

// Builds the program's frame and keeps its menus, tool bar and status bar in step with the active
// window. Commands from the menu, tool bar and accelerator tables end in dispatch(), which walks
// command_chain() from the active view out to the application and lets the first target that knows
// the command decide. Changes of active window, clipboard or focus go through schedule_update(),
// which gathers them into one later pass of update_actions(). Placement and current directory are
// written in CanClose() and read back by show_placed() and SetupWindow().
constexpr int kStateNormal = 1;
constexpr int kStateMinimized = 2;
constexpr int kStateMaximized = 3;
// CurDir is read with an 80-byte buffer; a longer directory would come back cut.
constexpr size_t kCurDirMax = 79;

// These two tables and the array in idle_action() are matched by index, so an entry added or moved
// here needs the same change there.
const char* const kIndicators[] = {"CAPS", "NUM", "SCRL", "OVR"};
const char* const kIndicatorNames[] = {"Caps Lock", "Num Lock", "Scroll Lock", "Overtype"};

// Qt tells the accessibility bus of every set, so a text is only set when it differs.
void set_accessible_name(QWidget& widget, const QString& name) {
    if (widget.accessibleName() != name) widget.setAccessibleName(name);
}

void set_accessible_description(QWidget& widget, const QString& description) {
    if (widget.accessibleDescription() != description) widget.setAccessibleDescription(description);
}

QLabel* make_gadget(QWidget* parent, const char* name, int chars) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Room for the given number of zeros plus 6 pixels, so that the gadget keeps its width while
    // short texts come and go.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 6);
    label->setAccessibleName(QString::fromLatin1(name));
    return label;
}

// A label's accessible name is heard in place of its text, so a text gadget's name is
// its text while it shows one; its description always says what the gadget shows.
void show_text(QLabel& gadget, const QString& text) {
    gadget.setText(text);
    set_accessible_name(gadget, text.isEmpty() ? gadget.accessibleDescription() : text);
}

// The rectangle when some screen shows a usable part of it, else fitted into the primary screen.
QRect on_screen(const QRect& rect) {
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect common = screen->availableGeometry().intersected(rect);
        // A corner of at least 32 by 32 pixels is enough to keep the rectangle. On a single screen
        // 1920 wide, a window starting at x 1900 shows only 20 pixels and is fitted into the
        // primary screen instead.
        if (common.width() >= 32 && common.height() >= 32) return rect;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? fit_rect(rect, primary->availableGeometry()) : rect;
}

}  // namespace

int show_state(const QWidget& window) {
    // Qt can hold both states at once, for a maximized window that was then minimized; testing
    // this one first reports it as minimized.
    if (window.isMinimized()) return kStateMinimized;
    if (window.isMaximized()) return kStateMaximized;
    return kStateNormal;
}

TTevStatBar::TTevStatBar(QWidget* parent) : QStatusBar(parent) {
    setAccessibleName(QStringLiteral("Status bar"));
    for (size_t i = 0; i < std::size(kIndicators); ++i) {
        QLabel* label = make_gadget(this, kIndicatorNames[i], 4);
        label->setAlignment(Qt::AlignCenter);
        indicators_.push_back(label);
        addPermanentWidget(label);
    }
    auto* gap = new QWidget(this);
    gap->setFixedWidth(6);
    addPermanentWidget(gap);
    line_ = make_gadget(this, "Line", 6);
    line_->setObjectName(QStringLiteral("IDT_LINE"));
    column_ = make_gadget(this, "Column", 6);
    column_->setObjectName(QStringLiteral("IDT_COLUMN"));
    for (QLabel* gadget : {line_, column_}) {
        // The fixed name is kept as the description because show_text() replaces the name with the
        // current text, and goes back to the description when the text is empty.
        gadget->setAccessibleDescription(gadget->accessibleName());
        addPermanentWidget(gadget);
    }
    // The message gadget is the bar's own: the hint it shows is the bar's description.
    connect(this, &QStatusBar::messageChanged, this,
            [this](const QString& message) { set_accessible_description(*this, message); });
    // Gives the indicators their first texts, before any event has asked for them.
    idle_action();
}

// Ids other than these two are ignored.
void TTevStatBar::set_gadget_text(int id, const QString& text) {
    if (id == IDT_LINE) show_text(*line_, text);
    if (id == IDT_COLUMN) show_text(*column_, text);
}

void TTevStatBar::show_position(const QString& line, const QString& column) {
    set_gadget_text(IDT_LINE, line);
    set_gadget_text(IDT_COLUMN, column);
}

QString TTevStatBar::gadget_text(int id) const {
    if (id == IDT_LINE) return line_->text();
    if (id == IDT_COLUMN) return column_->text();
    return {};
}

QString TTevStatBar::indicator_text(int index) const {
    return indicators_.at(static_cast<size_t>(index))->text();
}

void TTevStatBar::idle_action() {
    const bool on[] = {lock_key_on(lock_key::caps), lock_key_on(lock_key::num), lock_key_on(lock_key::scroll),
                       insert_mode == 0};
    for (size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i]->setText(on[i] ? QString::fromLatin1(kIndicators[i]) : QString());
        set_accessible_description(*indicators_[i], on[i] ? QStringLiteral("on") : QStringLiteral("off"));
    }
}

// The status bar must exist before the connections below, which name it as receiver. The closing
// update_actions() needs the actions built and already asks the client, the document manager and
// the application about each command.
wtevFrame::wtevFrame(wtevasmApp& app, wtevasmMDIClient* client) : app_(app), client_(client) {
    setWindowTitle(QStringLiteral("wtevasm"));
    setWindowIcon(program_icon(IDI_FRAME));
    setCentralWidget(client);
    build_menus();
    build_tool_bar();
    build_status_bar();
    connect(client, &QMdiArea::subWindowActivated, this, [this] { schedule_update(); });
    connect(client, &wtevasmMDIClient::view_state_changed, this, [this] { schedule_update(); });
    connect(client, &wtevasmMDIClient::command_posted, this, &wtevFrame::dispatch);
    connect(client, &wtevasmMDIClient::find_asked, this, [this](const QString& selected) {
        find_dialog()->start(selected);
    });
    connect(client, &wtevasmMDIClient::position_text, status_, &TTevStatBar::show_position);
    connect(client, &wtevasmMDIClient::insert_mode_changed, status_, &TTevStatBar::idle_action);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { schedule_update(); });
    qApp->installEventFilter(this);
    update_actions();
}

wtevFrame::~wtevFrame() {
    // The client's windows go after the frame's own part; nothing may reach back into it meanwhile.
    disconnect(client_, nullptr, this, nullptr);
    // The bar receives two of the client's signals directly, and disconnecting the frame does not
    // cover those.
    disconnect(client_, nullptr, status_, nullptr);
    qApp->removeEventFilter(this);
}

QAction* wtevFrame::make_action(const char* text, int cmd) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setData(cmd);
    if (const char* hint = hint_text(cmd)) action->setStatusTip(QString::fromLatin1(hint));
    connect(action, &QAction::triggered, this, [this, cmd] { dispatch(cmd); });
    // One command can have several actions, such as a menu item and a tool button. Each is entered
    // under the same number, so update_actions() enables them together.
    actions_.emplace(cmd, action);
    return action;
}

void wtevFrame::build_menus() {
    QAction*& assemble = assemble_;
    // The frame's rows go first: they yield the Assemble action, in front of which the edit view's
    // popups are then inserted.
    for (int resource : {IDM_FRAME, IDM_EDITVIEW}) {
        QMenu* menu = nullptr;
        for (const menu_row& row : menu_resource(resource)) {
            // An empty popup text marks a command that sits on the menu bar itself. A null one
            // continues the popup opened by an earlier row, so such a row may not come first.
            if (row.popup && !*row.popup) {
                QAction* action = make_action(row.text, row.command);
                menuBar()->addAction(action);
                if (row.command == CM_ASSEMBLE) assemble = action;
                continue;
            }
            if (row.popup) {
                menu = new QMenu(QString::fromLatin1(row.popup), this);
                if (const char* hint = hint_text(row.popup_hint))
                    menu->menuAction()->setStatusTip(QString::fromLatin1(hint));
                connect(menu, &QMenu::aboutToShow, this, &wtevFrame::update_actions);
                if (resource == IDM_FRAME) {
                    menuBar()->addMenu(menu);
                } else {
                    menuBar()->insertMenu(assemble, menu);
                    // Hidden until update_actions() finds an active view that asks for this
                    // resource.
                    menu->menuAction()->setVisible(false);
                }
                popups_[resource].push_back(menu);
            }
            // A row that opens a popup also carries its first item, so it comes through here as
            // well. Command 0 is a separator.
            if (!row.command) {
                menu->addSeparator();
                continue;
            }
            QAction* action = make_action(row.text, row.command);
            action->setEnabled(!row.grayed);
            menu->addAction(action);
        }
    }
    // The window list, as the MDI frame keeps it under the Window menu.
    if (QMenu* window = popup(QStringLiteral("&Window"))) {
        QAction* list_start = window->addSeparator();
        list_start->setVisible(false);
        connect(window, &QMenu::aboutToShow, this, [this, window, list_start] {
            const QList<QAction*> all = window->actions();
            // The list is built afresh at each opening: whatever follows the separator is deleted,
            // which also takes it out of the menu. The copy in all keeps the indexes steady
            // meanwhile.
            for (qsizetype i = all.indexOf(list_start) + 1; i < all.size(); ++i) delete all[i];
            int n = 0;
            for (wtevasmMDIChild* child : client_->children()) {
                ++n;
                // The first nine windows get their digit as a mnemonic, as in "&3 name"; from 10
                // on the number is plain, since a mnemonic is a single key.
                QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(child->windowTitle())
                                      : QStringLiteral("%1 %2").arg(n).arg(child->windowTitle());
                QAction* pick = window->addAction(text);
                pick->setCheckable(true);
                pick->setChecked(child == client_->active_child());
                // The child is the context of the connection, so an entry left over from a closed
                // window can no longer call into it.
                connect(pick, &QAction::triggered, child, [this, child] { client_->setActiveSubWindow(child); });
            }
            list_start->setVisible(n > 0);
        });
    }
    // Accelerators: the first row for a key wins.
    std::vector<QKeySequence> taken;
    for (const accelerator_row& row : accelerator_table()) {
        QKeySequence key(QKeyCombination(Qt::KeyboardModifiers(row.modifiers), Qt::Key(row.key)));
        // Two actions with the same shortcut would be ambiguous to Qt, and neither would be
        // triggered.
        if (std::find(taken.begin(), taken.end(), key) != taken.end()) continue;
        taken.push_back(key);
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setData(row.command);
        // These actions stay out of actions_ and so are not disabled by update_actions();
        // dispatch() asks whether the command is enabled when the key is pressed.
        connect(action, &QAction::triggered, this, [this, cmd = row.command] { dispatch(cmd); });
        addAction(action);
        accelerators_.push_back(action);
    }
    // Alt+- opens the active window's own menu (restore, move, size, minimize, maximize, close),
    // so those are in reach of the keyboard as well.
    auto* window_menu = new QAction(this);
    window_menu->setShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_Minus)));
    connect(window_menu, &QAction::triggered, this, [this] {
        if (wtevasmMDIChild* child = client_->active_child()) child->showSystemMenu();
    });
    addAction(window_menu);
}

void wtevFrame::build_tool_bar() {
    tool_bar_ = new QToolBar(QStringLiteral("Tool bar"), this);
    tool_bar_->setObjectName(QStringLiteral("toolbar%1").arg(IDW_TOOLBAR));
    tool_bar_->setMovable(false);
    tool_bar_->setFloatable(false);
    for (int cmd : toolbar_commands()) {
        // A 0 in the command list stands for a separator.
        if (!cmd) {
            tool_bar_->addSeparator();
            continue;
        }
        QAction* action = make_action(command_name(cmd), cmd);
        action->setIcon(program_icon(cmd));
        action->setIconText(QString::fromLatin1(command_name(cmd)));
        action->setToolTip(QString::fromLatin1(command_name(cmd)));
        tool_bar_->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, tool_bar_);
}

void wtevFrame::build_status_bar() {
    status_ = new TTevStatBar(this);
    setStatusBar(status_);
}

// Made at the first request and kept, so the signal is connected once.
FindDialog* wtevFrame::find_dialog() {
    if (!find_) {
        find_ = new FindDialog(this);
        connect(find_, &FindDialog::find_requested, this, [this] {
            // The active child is looked up at each press, since the modeless dialog stays open
            // while the user changes windows. A child whose view is no editor is passed over.
            wtevasmMDIChild* child = client_->active_child();
            if (!child) return;
            if (auto* editor = dynamic_cast<wtevasmEditView*>(&child->view())) editor->search(last_search());
        });
    }
    return find_;
}

std::vector<QAction*> wtevFrame::actions_for(int cmd) const {
    std::vector<QAction*> list;
    auto [from, to] = actions_.equal_range(cmd);
    for (auto it = from; it != to; ++it) list.push_back(it->second);
    for (QAction* a : accelerators_)
        if (a->data().toInt() == cmd) list.push_back(a);
    return list;
}

// Compares the title with its ampersand, and skips hidden popups, so a view's popup is not found
// while it is out of use.
QMenu* wtevFrame::popup(const QString& title) const {
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->isVisible() && a->text() == title) return a->menu();
    return nullptr;
}

// The order is the precedence: the innermost target comes first and can answer a command before
// the outer ones see it. Without an active child the chain starts at the client.
std::vector<command_target*> wtevFrame::command_chain() const {
    std::vector<command_target*> chain;
    if (wtevasmMDIChild* child = client_->active_child()) {
        chain.push_back(&child->view());
        chain.push_back(child);
    }
    chain.push_back(client_);
    chain.push_back(&app_.doc_manager());
    chain.push_back(const_cast<wtevFrame*>(this));
    chain.push_back(&app_);
    return chain;
}

void wtevFrame::dispatch(int cmd) {
    for (command_target* target : command_chain()) {
        std::optional<bool> enabled = target->command_enabled(cmd);
        // No value means the target does not know the command, and the next is asked. A value of
        // false ends the walk too, so a command disabled by the view is not carried out further
        // out.
        if (!enabled) continue;
        if (*enabled) target->command(cmd);
        // No target is touched after the command has run, as it may have closed the window that
        // the chain began with.
        break;
    }
    schedule_update();
}

void wtevFrame::schedule_update() {
    if (update_pending_) return;
    update_pending_ = true;
    // A zero timer fires once control is back in the event loop, so requests made until then share
    // this one pass.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a request made during the pass gets a pass of its own.
        update_pending_ = false;
        // Set by eventFilter() alone; updates asked for by other means leave the indicators as
        // they are.
        if (idle_pending_) {
            idle_pending_ = false;
            status_->idle_action();
        }
        update_actions();
    });
}

void wtevFrame::update_actions() {
    const std::vector<command_target*> chain = command_chain();
    for (auto& [cmd, action] : actions_) {
        // A command that no target knows stays disabled.
        bool enabled = false;
        for (command_target* target : chain)
            if (std::optional<bool> state = target->command_enabled(cmd)) {
                enabled = *state;
                break;
            }
        action->setEnabled(enabled);
    }
    // The active view's menus stand in place of the frame's Edit and Search menus.
    wtevasmMDIChild* child = client_->active_child();
    const int view_menu = child ? child->view().menu_resource() : 0;
    QMenu* own = child ? child->view().own_menu() : nullptr;
    // The menu bar is changed only when the view's own menu differs from the one merged in, not at
    // each pass.
    if (own != merged_menu_) {
        if (merged_menu_) menuBar()->removeAction(merged_menu_->menuAction());
        merged_menu_ = own;
        if (own) menuBar()->insertMenu(assemble_, own);
    }
    for (auto& [resource, menus] : popups_)
        for (QMenu* menu : menus) {
            if (resource == IDM_FRAME) {
                // The frame's own versions show only while the active view brings neither a menu
                // resource nor a menu. The list view has resource 0 but its own Edit menu, so they
                // are hidden for it.
                if (is_view_popup(menu->title().toLatin1().constData()))
                    menu->menuAction()->setVisible(view_menu == 0 && !own);
            } else {
                menu->menuAction()->setVisible(resource == view_menu);
            }
        }
}

std::optional<bool> wtevFrame::command_enabled(int cmd) {
    // CM_EXIT is the one command the frame answers; for others the chain goes on to the
    // application.
    if (cmd == CM_EXIT) return true;
    return std::nullopt;
}

void wtevFrame::command(int cmd) {
    if (cmd == CM_EXIT) close();
}

// Installed on the application, so it sees the events of dialogs and editors too. It only takes
// note of them and passes each on to the base class.
bool wtevFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Repeats sent while a key is held down are not presses and are not counted.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) note_key_press(static_cast<QKeyEvent*>(event)->key());
            [[fallthrough]];
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::WindowActivate:
        case QEvent::FocusIn:
            // Typing also changes the text, which asks for an update too: one pass serves both.
            idle_pending_ = true;
            schedule_update();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void wtevFrame::SetupWindow() {
    // Documents are reopened before the current directory is changed below.
    client_->reopen_documents();
    // Longer values than the buffer holds would name another directory once cut; they are left alone.
    std::string dir = read_setting(setting::cur_dir, 4096);
    if (!dir.empty() && dir.size() <= kCurDirMax) {
        std::error_code ec;
        // With the error code a directory that no longer exists raises no exception, and the
        // current one stays.
        std::filesystem::current_path(dir, ec);
    }
}

void wtevFrame::restore_placement() {
    const int left = read_setting_int(setting::main_left);
    const int top = read_setting_int(setting::main_top);
    const int right = read_setting_int(setting::main_right);
    // A right or bottom edge of -1 means that no placement was saved; the geometry set by
    // show_placed() then stands.
    if (right == -1) return;
    const int bottom = read_setting_int(setting::main_bottom);
    if (bottom == -1) return;
    // The subtraction is done in long long because two stored ints can be further apart than an
    // int can hold.
    const long long width = static_cast<long long>(right) - left, height = static_cast<long long>(bottom) - top;
    // Empty, reversed or absurdly large rectangles are refused before the narrowing casts below.
    if (width <= 0 || height <= 0 || width > 100000 || height > 100000) return;
    // The screen that the window was saved on may be gone or have changed size, hence the check.
    setGeometry(on_screen(QRect(left, top, static_cast<int>(width), static_cast<int>(height))));
}

void wtevFrame::save_placement() {
    // This is the rectangle a maximized or minimized window returns to, so its size is not lost
    // while the state is saved beside it.
    QRect rect = normalGeometry();
    if (!rect.isValid()) rect = geometry();
    write_setting_int(setting::main_state, show_state(*this));
    write_setting_int(setting::main_left, rect.left());
    write_setting_int(setting::main_top, rect.top());
    // The edge is stored as one past the last pixel, unlike QRect::right(). Left 100 and width 800
    // give 900, and restore_placement() gets 900 - 100 = 800 back.
    write_setting_int(setting::main_right, rect.left() + rect.width());
    write_setting_int(setting::main_bottom, rect.top() + rect.height());
}

void wtevFrame::show_placed() {
    // Without a saved placement the frame takes a good part of the screen, as a first window does.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // On an available area of 1920 by 1080 this gives 1440 by 810.
        resize(available.size() * 3 / 4);
        move(available.center() - rect().center());
    }
    // Comes after the default size, which it replaces only when usable values were saved.
    restore_placement();
    // The state is read apart from the rectangle, so a maximized frame still has a normal geometry
    // to go back to. Values other than these two show it normally.
    switch (read_setting_int(setting::main_state)) {
        case kStateMinimized:
            showMinimized();
            break;
        case kStateMaximized:
            showMaximized();
            break;
        default:
            show();
            break;
    }
    if (layout()) layout()->activate();
}

// Placement and directory are saved whatever the client answers, so a refused close writes them as
// well.
bool wtevFrame::CanClose() {
    const bool answer = client_->CanClose();
    save_placement();
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    // An empty string is written when the directory cannot be told or is longer than 79 bytes.
    // SetupWindow() skips an empty value and leaves the current directory alone.
    write_setting(setting::cur_dir, ec || dir.size() > kCurDirMax ? std::string() : dir);
    return answer;
}

// Asks the application's CanClose() rather than the frame's own. An ignored event keeps the window
// open; CM_EXIT comes this way too, through close().
void wtevFrame::closeEvent(QCloseEvent* event) {
    if (app_.CanClose())
        event->accept();
    else
        event->ignore();
}

}  // namespace wtev
