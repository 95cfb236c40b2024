// The MDI client, which keeps the document windows, and the MDI child around each view.
// The client puts every new view of the document manager into a child and passes on
// what the views tell (caret position, typing mode, Find, state) as signals of its own.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRect>
#include <cstdint>
#include <vector>

#include "documents.h"

class QPrinter;

namespace wtev {

class wtevasmMDIChild : public QMdiSubWindow, public command_target {
    Q_OBJECT
public:
    explicit wtevasmMDIChild(TView& view);
    TView& view() const { return view_; }
    // The rectangle the window has when neither maximized nor minimized, in the client.
    QRect restored_rect() const { return restored_; }
    void set_restored_rect(const QRect& rect);
    // The caption as last refreshed from the window.
    QString title() const { return windowTitle(); }

    std::optional<bool> command_enabled(int cmd) override;
    void command(int cmd) override;

    // Set when the close check has already been answered for this window.
    bool close_confirmed = false;

    // The Assemble command for this child's document.
    void cm_assemble();
    // The editor's text limit was reached while typing.
    void editor_full();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void remember_rect();
    TView& view_;
    QRect restored_;
};

class wtevasmMDIClient : public QMdiArea, public command_target {
    Q_OBJECT
public:
    // printer and printing are the application's: its printer, made on first need,
    // and the count of printouts running.
    wtevasmMDIClient(TTevDocManager& docs, QPrinter*& printer, int16_t& printing);
    ~wtevasmMDIClient() override;
    // The children, oldest first.
    std::vector<wtevasmMDIChild*> children() const;
    wtevasmMDIChild* active_child() const;
    // The child that shows doc, or null.
    wtevasmMDIChild* child_of(const TFileDocument& doc) const;
    // Reopens the documents recorded at the last exit, oldest first.
    void reopen_documents();
    // Asks every document, then records the open documents or closes all windows.
    bool CanClose();
    void cm_reload();
    // Print and Print Setup for the active child; printing to a file needs no printer installed.
    void print();
    void print_setup();

    std::optional<bool> command_enabled(int cmd) override;
    void command(int cmd) override;

signals:
    // The status bar's line and column texts from the view that has the focus.
    void position_text(const QString& line, const QString& column);
    // An editor switched insert_mode.
    void insert_mode_changed();
    // An editor's Find: the dialog is wanted, filled with the selected text.
    void find_asked(const QString& selected);
    // A view's selection, undo state or text changed, and with it what its commands can do.
    void view_state_changed();
    // A command for the command chain, sent once the events being handled are done.
    void command_posted(int cmd);

private:
    // Puts a new view into its own child, which becomes the active one.
    void add_view(TView* view);
    void bring_forward(TFileDocument* doc);
    void record_documents();
    void tile(Qt::Orientation orientation);
    void arrange_icons();
    TTevDocManager& docs_;
    QPrinter*& printer_;
    int16_t& printing_;
};

// Moves and sizes rect so that a usable part of it lies inside area.
QRect fit_rect(QRect rect, const QRect& area);

}  // namespace wtev
