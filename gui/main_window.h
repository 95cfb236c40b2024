// The main frame: menu bar, accelerators, tool bar and status bar, placement and close check.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <map>
#include <vector>

#include "documents.h"

class QMenu;
class QToolBar;

namespace wtev {

class FindDialog;
class wtevasmApp;
class wtevasmMDIClient;

class TTevStatBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TTevStatBar(QWidget* parent);
    // Gadget IDT_LINE or IDT_COLUMN.
    void set_gadget_text(int id, const QString& text);
    // Both gadgets at once, as a view tells its position.
    void show_position(const QString& line, const QString& column);
    QString gadget_text(int id) const;
    // The idle pass: lock-key indicators from the keyboard, Overtype from insert_mode.
    void idle_action();
    QString indicator_text(int index) const;

private:
    std::vector<QLabel*> indicators_;  // Caps, Num, Scroll, Overtype
    QLabel* line_ = nullptr;
    QLabel* column_ = nullptr;
};

class wtevFrame : public QMainWindow, public command_target {
    Q_OBJECT
public:
    wtevFrame(wtevasmApp& app, wtevasmMDIClient* client);
    ~wtevFrame() override;
    // Places the frame as it was at the last close and shows it in that state.
    void show_placed();
    // Reopens the documents of the last run, then restores the current directory.
    void SetupWindow();
    // Asks the client, then saves the placement and the current directory whatever the answer.
    bool CanClose();

    wtevasmMDIClient* client() const { return client_; }
    TTevStatBar* status() const { return status_; }
    QToolBar* tool_bar() const { return tool_bar_; }
    // The editors' Find dialog, made when first asked for.
    FindDialog* find_dialog();
    // Every action that sends cmd: menu items, tool buttons, accelerators.
    std::vector<QAction*> actions_for(int cmd) const;
    // The popup menus of the menu bar with a title, as shown now.
    QMenu* popup(const QString& title) const;
    // Sends cmd along the command chain to the first target that serves it.
    void dispatch(int cmd);
    // Enables every command by the active window and merges its view's menus.
    void update_actions();
    // update_actions once the events being handled are done, after the idle pass when input asked for one.
    void schedule_update();

    std::optional<bool> command_enabled(int cmd) override;
    void command(int cmd) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The idle pass after input: indicators and command states.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<command_target*> command_chain() const;
    QAction* make_action(const char* text, int cmd);
    void build_menus();
    void build_tool_bar();
    void build_status_bar();
    void save_placement();
    void restore_placement();

    wtevasmApp& app_;
    wtevasmMDIClient* client_;
    TTevStatBar* status_ = nullptr;
    QToolBar* tool_bar_ = nullptr;
    std::multimap<int, QAction*> actions_;
    // Accelerators stay enabled; the command is checked when they fire.
    std::vector<QAction*> accelerators_;
    // The popups of each menu resource, by resource number.
    std::map<int, std::vector<QMenu*>> popups_;
    QAction* assemble_ = nullptr;
    // The active view's own popup while it is merged into the menu bar.
    QPointer<QMenu> merged_menu_;
    bool update_pending_ = false;
    // The next update also refreshes the status bar's indicators.
    bool idle_pending_ = false;
    FindDialog* find_ = nullptr;
};

// Show state of the frame for MainWnd/State: 1 normal, 2 minimized, 3 maximized.
int show_state(const QWidget& window);

}  // namespace wtev
