// Message boxes, or the test's handler while one is set.
#include "message_box.h"

namespace wtev {

namespace {
message_handler& handler() {
    static message_handler h;
    return h;
}
}  // namespace

QMessageBox::StandardButton show_message(QWidget* parent, const QString& text, const QString& caption,
                                         QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    if (handler()) return handler()({text, caption, icon, buttons});
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void set_message_handler(message_handler h) {
    handler() = std::move(h);
}

}  // namespace wtev
