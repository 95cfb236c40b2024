// The application object: documents, main window, help, and what all windows share.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <memory>

#include <QTextBrowser>

#include "doc_templates.h"

class QPrinter;

namespace wtev {

class wtevFrame;

class wtevasmApp : public QObject, public command_target {
    Q_OBJECT
public:
    wtevasmApp();
    ~wtevasmApp() override;

    // Builds the frame with its client, bars and menus, reopens the documents of the
    // last run and restores the placement; the frame is shown by the caller.
    void InitMainWindow();
    // The close check of the whole program; true when it may end.
    bool CanClose();
    // Opens each file in an editor; a file that cannot be read gets a message box.
    void open_files(const QStringList& paths);
    // Offers back the unsaved text of every wtevasm that ended without removing its
    // recovery copies, each in an editor marked changed.
    void restore_recovered();
    // What the program's entry does: the main window, the named files, then the recovered ones.
    void start(const QStringList& paths);

    wtevFrame* main_window() const { return frame_; }
    TTevDocManager& doc_manager() { return *doc_manager_; }

    // Print support: the printer once first needed, and the count of printouts running.
    QPrinter* printer = nullptr;
    int16_t printing = 0;
    // 1 after a help command opened the help page; the help window is closed at exit then.
    int16_t help_flag = 0;
    QTextBrowser* help_window() const { return help_.data(); }

    std::optional<bool> command_enabled(int cmd) override;
    void command(int cmd) override;

private:
    int16_t show_help(const char* anchor);

    std::unique_ptr<TTevDocManager> doc_manager_;
    wtevFrame* frame_ = nullptr;
    QPointer<QTextBrowser> help_;
};

}  // namespace wtev
