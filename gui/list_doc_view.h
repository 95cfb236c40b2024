// The list view as the view of a list document: loading from the document's file,
// its Edit menu in the frame, and opening the sources its message lines name.
#pragma once

#include "documents.h"
#include "list_view.h"

namespace wtev {

class ListWindowView : public ListWindow, public TView {
    Q_OBJECT
public:
    explicit ListWindowView(TFileDocument& doc);

    QWidget* window() override { return this; }
    const char* view_name() const override { return "List View"; }
    int menu_resource() const override { return 0; }
    QMenu* own_menu() override { return edit_menu(); }
    bool load() override;
    // Writes the lines, the closing item left out, as the file they came from had them.
    bool save(const QString& path) override;
    bool is_modified() const override { return modified(); }
    void set_modified(bool modified) override { ListWindow::set_modified(modified); }

    std::optional<bool> command_enabled(int cmd) override;
    void command(int cmd) override;

private:
    QAction* edit_action(int cmd) const;
};

}  // namespace wtev
