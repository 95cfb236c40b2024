// Command numbers and the resource tables built from them: menus, accelerators, tool bar, hints.
#pragma once

#include <optional>
#include <span>

namespace wtev {

enum command : int {
    CM_ASSEMBLE = 101,
    CM_OPTIONS = 102,
    CM_HELPABOUT = 2009,
    CM_HELPCONTENTS = 2010,
    CM_HELPUSING = 2011,
    CM_EXIT = 24310,
    CM_EDITUNDO = 24321,
    CM_EDITCUT = 24322,
    CM_EDITCOPY = 24323,
    CM_EDITPASTE = 24324,
    CM_EDITDELETE = 24325,
    CM_EDITCLEAR = 24326,
    CM_EDITADD = 24327,
    CM_EDITEDIT = 24328,
    CM_FILENEW = 24331,
    CM_FILEOPEN = 24332,
    CM_FILESAVE = 24333,
    CM_FILESAVEAS = 24334,
    CM_RELOAD = 24336,
    CM_FILEPRINT = 24337,
    CM_FILEPRINTERSETUP = 24338,
    CM_FILECLOSE = 24339,
    CM_EDITFIND = 24351,
    CM_EDITFINDNEXT = 24353,
    CM_CASCADECHILDREN = 24361,
    CM_TILECHILDREN = 24362,
    CM_TILECHILDRENHORIZ = 24363,
    CM_ARRANGEICONS = 24364,
    CM_CLOSECHILDREN = 24365,
};

// A window or object in the command chain the frame walks: the active view, its MDI
// child, the MDI client, the document manager, the frame and the application, in that order.
class command_target {
public:
    virtual ~command_target() = default;
    // Empty when this target does not serve cmd; else whether cmd is enabled now.
    virtual std::optional<bool> command_enabled(int cmd) = 0;
    virtual void command(int cmd) = 0;
};

// Hint numbers of the popup menus themselves.
constexpr int HINT_FILE_MENU = 65535;
constexpr int HINT_EDIT_MENU = 24320;
constexpr int HINT_SEARCH_MENU = 24350;
constexpr int HINT_WINDOW_MENU = 24360;

// Status-bar gadgets, the tool bar's window and the menu resources.
constexpr int IDT_LINE = 103;
constexpr int IDT_COLUMN = 104;
constexpr int IDW_TOOLBAR = 32041;
constexpr int IDM_FRAME = 100;
constexpr int IDM_EDITVIEW = 32581;
constexpr int IDI_FRAME = 1001;
constexpr int IDI_CHILD = 1002;

// One menu row: a popup title starts a popup (its further rows have popup null);
// command 0 is a separator; popup "" marks an item of the menu bar itself.
struct menu_row {
    const char* popup;  // title of a popup that starts here
    int popup_hint;     // hint number of that popup, 0 for none
    int command;
    const char* text;  // item text; a tab separates the shortcut text
    bool grayed;
};

struct accelerator_row {
    int modifiers;  // Qt::KeyboardModifier bits
    int key;        // Qt::Key
    int command;
};

struct hint_row {
    int number;
    const char* text;
};

// Short names of the commands for tool tips and accessible names of tool buttons.
struct command_name_row {
    int command;
    const char* name;
};

// Rows of a menu resource: frame 100, editor view 32581; empty for others.
std::span<const menu_row> menu_resource(int id);
// Top-level rows (popup titles and top-level items) that the view menus replace.
bool is_view_popup(const char* title);
std::span<const accelerator_row> accelerator_table();
// Tool bar left to right; 0 is a separator.
std::span<const int> toolbar_commands();
// The hint text of a command or popup, or null when it has none.
const char* hint_text(int number);
const char* command_name(int command);

}  // namespace wtev
