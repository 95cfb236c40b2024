// List documents: the list view tied to its document and to the editors it opens.
#include "list_doc_view.h"

#include <QMenu>
#include <QSaveFile>

#include "commands.h"
#include "message_box.h"

namespace wtev {

ListWindowView::ListWindowView(TFileDocument& doc) : TView(doc) {
    setAccessibleName(doc.title());
    connect(&doc, &TFileDocument::title_changed, this, [this] { setAccessibleName(TView::doc().title()); });
    // The status bar tells what the highlighted item of the Edit menu does, as in the frame's menus.
    edit_menu()->menuAction()->setStatusTip(QString::fromLatin1(hint_text(HINT_EDIT_MENU)));
    for (QAction* a : edit_menu()->actions())
        if (const char* hint = hint_text(a->data().toInt())) a->setStatusTip(QString::fromLatin1(hint));
    // A message line names the file as the assembler read it; the editor's caption
    // is exactly that name, so the next message line finds the window.
    TTevDocManager* manager = &doc.manager();
    open_source = [manager](const QString& name) {
        TDocTemplate* tmpl = manager->match_template(QStringLiteral("DUMMY.ASM"));
        if (!tmpl) return false;
        TFileDocument* opened = manager->create_doc(*tmpl, name);
        if (!opened) return false;
        opened->set_title(name);
        return true;
    };
}

bool ListWindowView::load() {
    if (load_file(doc().path())) return true;
    show_message(doc().manager().dialog_parent(), QStringLiteral("Unable to open document.\n%1").arg(doc().path()),
                 QStringLiteral("wtevasm"), QMessageBox::Warning, QMessageBox::Ok);
    return false;
}

bool ListWindowView::save(const QString& path) {
    QByteArray data;
    for (const QString& line : file_lines()) data += line.toLocal8Bit() + '\n';
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit()) return true;
    show_message(doc().manager().dialog_parent(),
                 QStringLiteral("Unable to save document.\n%1\n%2").arg(path, file.errorString()),
                 QStringLiteral("wtevasm"), QMessageBox::Warning, QMessageBox::Ok);
    return false;
}

QAction* ListWindowView::edit_action(int cmd) const {
    for (QAction* a : edit_menu()->actions())
        if (!a->isSeparator() && a->data().toInt() == cmd) return a;
    return nullptr;
}

std::optional<bool> ListWindowView::command_enabled(int cmd) {
    if (edit_action(cmd)) return edit_enabled(cmd);
    return std::nullopt;
}

void ListWindowView::command(int cmd) {
    if (QAction* a = edit_action(cmd); a && edit_enabled(cmd)) a->trigger();
}

}  // namespace wtev
