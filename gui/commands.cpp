// The frame's and the views' menus, the accelerators, the tool bar and the hint strings.
#include "commands.h"

#include <Qt>
#include <cstring>
#include <iterator>

namespace wtev {

namespace {

// clang-format off
constexpr menu_row kFrameMenu[] = {
    {"&File", HINT_FILE_MENU, CM_FILENEW, "&New\tCtrl+N", false},
    {nullptr, 0, CM_FILEOPEN, "&Open...\tCtrl+O", false},
    {nullptr, 0, CM_RELOAD, "&Reload", false},
    {nullptr, 0, CM_FILECLOSE, "&Close", false},
    {nullptr, 0, 0, nullptr, false},
    {nullptr, 0, CM_FILESAVE, "&Save\tCtrl+S", true},
    {nullptr, 0, CM_FILESAVEAS, "Save &As...", true},
    {nullptr, 0, 0, nullptr, false},
    {nullptr, 0, CM_FILEPRINT, "&Print...\tCtrl+P", true},
    {nullptr, 0, CM_FILEPRINTERSETUP, "Print Set&up...", true},
    {nullptr, 0, 0, nullptr, false},
    {nullptr, 0, CM_EXIT, "E&xit\tAlt+F4", false},
    {"&Edit", HINT_EDIT_MENU, CM_EDITUNDO, "&Undo\tAlt+BkSp", true},
    {nullptr, 0, 0, nullptr, false},
    {nullptr, 0, CM_EDITCUT, "Cu&t\tShift+Del", true},
    {nullptr, 0, CM_EDITCOPY, "&Copy\tCtrl+Ins", true},
    {nullptr, 0, CM_EDITPASTE, "&Paste\tShift+Ins", true},
    {nullptr, 0, 0, nullptr, false},
    {nullptr, 0, CM_EDITDELETE, "C&lear\tCtrl+Del", true},
    {"&Search", HINT_SEARCH_MENU, CM_EDITFIND, "&Find...", true},
    {nullptr, 0, CM_EDITFINDNEXT, "&Next\tF3", true},
    {"", 0, CM_ASSEMBLE, "&Assemble", false},
    {"", 0, CM_OPTIONS, "&Options...", false},
    {"&Window", HINT_WINDOW_MENU, CM_CASCADECHILDREN, "&Cascade", false},
    {nullptr, 0, CM_TILECHILDREN, "&Tile vertical", false},
    {nullptr, 0, CM_TILECHILDRENHORIZ, "Tile &horizontal", false},
    {nullptr, 0, CM_ARRANGEICONS, "Arrange &Icons", false},
    {nullptr, 0, CM_CLOSECHILDREN, "C&lose All", false},
    {"&Help", 0, CM_HELPCONTENTS, "&Contents", false},
    {nullptr, 0, CM_HELPUSING, "&Using help", false},
    {nullptr, 0, 0, nullptr, false},
    {nullptr, 0, CM_HELPABOUT, "&About...", false},
};
// clang-format on

// clang-format off
constexpr menu_row kEditViewMenu[] = {
    {"&Edit", HINT_EDIT_MENU, CM_EDITUNDO, "&Undo\tCtrl+Z", false},
    {nullptr, 0, 0, nullptr, false},
    {nullptr, 0, CM_EDITCUT, "&Cut\tCtrl+X", false},
    {nullptr, 0, CM_EDITCOPY, "C&opy\tCtrl+C", false},
    {nullptr, 0, CM_EDITPASTE, "&Paste\tCtrl+V", false},
    {nullptr, 0, CM_EDITDELETE, "&Delete\tDel", false},
    {nullptr, 0, CM_EDITCLEAR, "C&lear All\tCtrl+Del", false},
    {"&Search", HINT_SEARCH_MENU, CM_EDITFIND, "&Find...", false},
    {nullptr, 0, CM_EDITFINDNEXT, "&Next\tF3", false},
};
// clang-format on

// The first row for a key wins; the second Ctrl+Delete row is kept as the table has it.
// clang-format off
constexpr accelerator_row kAccelerators[] = {
    {Qt::ControlModifier, Qt::Key_S, CM_FILESAVE},
    {Qt::ControlModifier, Qt::Key_O, CM_FILEOPEN},
    {Qt::ControlModifier, Qt::Key_N, CM_FILENEW},
    {Qt::ControlModifier, Qt::Key_P, CM_FILEPRINT},
    {Qt::ControlModifier, Qt::Key_Delete, CM_EDITDELETE},
    {Qt::ShiftModifier, Qt::Key_Delete, CM_EDITCUT},
    {Qt::ControlModifier, Qt::Key_Insert, CM_EDITCOPY},
    {Qt::ShiftModifier, Qt::Key_Insert, CM_EDITPASTE},
    {Qt::ControlModifier, Qt::Key_Delete, CM_EDITCLEAR},
    {Qt::AltModifier, Qt::Key_Backspace, CM_EDITUNDO},
    {Qt::NoModifier, Qt::Key_F3, CM_EDITFINDNEXT},
};
// clang-format on

// clang-format off
constexpr int kToolbar[] = {
    CM_FILENEW, CM_FILEOPEN, CM_RELOAD, CM_FILESAVE, 0, CM_EDITCUT, CM_EDITCOPY, CM_EDITPASTE, 0,
    CM_EDITUNDO, 0, CM_EDITFIND, CM_EDITFINDNEXT, 0, CM_FILEPRINT,
};
// clang-format on

// clang-format off
constexpr hint_row kHints[] = {
    {CM_HELPABOUT, "About the wtevasm application"},
    {CM_HELPCONTENTS, "Help table of contents"},
    {CM_HELPUSING, "Help on using online help"},
    {CM_EXIT, "Quits wtevasmApp and prompts to save the documents"},
    {HINT_EDIT_MENU, "Edit operations"},
    {CM_EDITUNDO, "Reverses the last operation"},
    {CM_EDITCUT, "Cuts the selection and puts it on the Clipboard"},
    {CM_EDITCOPY, "Copies the selection and puts it on the Clipboard"},
    {CM_EDITPASTE, "Inserts the clipboard contents at the insertion point"},
    {CM_EDITDELETE, "Delete the selected text"},
    {CM_EDITCLEAR, "Clear the document"},
    {CM_FILENEW, "Creates a new document"},
    {CM_FILEOPEN, "Opens an existing document"},
    {CM_FILESAVE, "Saves this document"},
    {CM_FILESAVEAS, "Saves this document with a new name"},
    {CM_RELOAD, "Reload file in active window"},
    {CM_FILEPRINT, "Print this document"},
    {CM_FILEPRINTERSETUP, "Setup this document print characteristics"},
    {CM_FILECLOSE, "Close this document"},
    {HINT_SEARCH_MENU, "Search/replace operations"},
    {CM_EDITFIND, "Finds the specified text"},
    {CM_EDITFINDNEXT, "Finds the next match"},
    {HINT_WINDOW_MENU, "Window arrangement and selection"},
    {CM_CASCADECHILDREN, "Cascades open windows"},
    {CM_TILECHILDREN, "Tiles open windows"},
    {CM_ARRANGEICONS, "Arranges iconic windows along bottom"},
    {CM_CLOSECHILDREN, "Closes all open windows"},
    {HINT_FILE_MENU, "File/document operations"},
};
// clang-format on

// clang-format off
constexpr command_name_row kNames[] = {
    {CM_FILENEW, "New"},           {CM_FILEOPEN, "Open"},          {CM_RELOAD, "Reload"},
    {CM_FILESAVE, "Save"},         {CM_EDITCUT, "Cut"},            {CM_EDITCOPY, "Copy"},
    {CM_EDITPASTE, "Paste"},       {CM_EDITUNDO, "Undo"},          {CM_EDITFIND, "Find"},
    {CM_EDITFINDNEXT, "Find next"}, {CM_FILEPRINT, "Print"},
};
// clang-format on

}  // namespace

std::span<const menu_row> menu_resource(int id) {
    switch (id) {
        case IDM_FRAME:
            return kFrameMenu;
        case IDM_EDITVIEW:
            return kEditViewMenu;
        default:
            return {};
    }
}

bool is_view_popup(const char* title) {
    return title && (std::strcmp(title, "&Edit") == 0 || std::strcmp(title, "&Search") == 0);
}

std::span<const accelerator_row> accelerator_table() {
    return kAccelerators;
}

std::span<const int> toolbar_commands() {
    return kToolbar;
}

const char* hint_text(int number) {
    for (const hint_row& row : kHints)
        if (row.number == number) return row.text;
    return nullptr;
}

const char* command_name(int command) {
    for (const command_name_row& row : kNames)
        if (row.command == command) return row.name;
    return nullptr;
}

}  // namespace wtev
