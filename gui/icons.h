// The program's icons, drawn from shapes at whatever size and pixel ratio they are shown.
#pragma once

#include <QIcon>

namespace wtev {

// The icon of a tool-bar command, of the frame (IDI_FRAME) or of a child (IDI_CHILD);
// a null icon for other numbers.
QIcon program_icon(int id);

}  // namespace wtev
