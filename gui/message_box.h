// Message boxes of the program, behind one function that tests can answer instead of a user.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace wtev {

struct message_request {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Shows the box modally over parent and returns the button pressed.
QMessageBox::StandardButton show_message(QWidget* parent, const QString& text, const QString& caption,
                                         QMessageBox::Icon icon = QMessageBox::NoIcon,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// While set, the handler answers every box instead of showing it.
using message_handler = std::function<QMessageBox::StandardButton(const message_request&)>;
void set_message_handler(message_handler handler);

}  // namespace wtev
