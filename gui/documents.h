// Documents, their views and templates, and the document manager with its file dialogs.
// None of it knows a window: whoever shows the views listens to the manager's signals.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "commands.h"

class QMenu;

namespace wtev {

class TDocTemplate;
class TFileDocument;
class TTevDocManager;

// What every view of a document offers. The view is also its own window.
class TView : public command_target {
public:
    explicit TView(TFileDocument& doc);
    virtual ~TView();
    TFileDocument& doc() const { return doc_; }
    virtual QWidget* window() = 0;
    virtual const char* view_name() const = 0;
    // Menu resource merged into the frame while the view is active; 0 for none.
    virtual int menu_resource() const = 0;
    // A popup of the view's own, merged in the same place; null for none.
    virtual QMenu* own_menu() { return nullptr; }
    // Reads the document's file; false after telling the user why not.
    virtual bool load() = 0;
    // Writes the view's contents to path; false after telling the user why not.
    virtual bool save(const QString& path) = 0;
    virtual bool is_modified() const = 0;
    virtual void set_modified(bool modified) = 0;
    // The view's own close check, before the document's.
    virtual bool can_close() { return true; }

private:
    TFileDocument& doc_;
};

enum template_flag : unsigned {
    dtAutoDelete = 1,       // document deleted with its last view
    dtUpdateDir = 2,        // the template's directory follows the file dialog
    dtOverwritePrompt = 4,  // Save As asks before replacing a file
    dtReadOnly = 8,         // the dialog's read-only box starts ticked
};

class TDocTemplate {
public:
    TDocTemplate(const char* description, const char* filter, const char* default_ext, unsigned flags);
    virtual ~TDocTemplate() = default;
    const char* description() const { return description_; }
    const char* filter() const { return filter_; }
    const char* default_ext() const { return default_ext_; }
    unsigned flags() const { return flags_; }
    // The file dialog's last directory for this kind of document.
    QString directory;
    // True when the file name matches the filter, without regard to case.
    bool matches(const QString& name) const;
    virtual TView* construct_view(TFileDocument& doc) = 0;

private:
    const char* description_;
    const char* filter_;
    const char* default_ext_;
    unsigned flags_;
};

template <class Document, class View>
class TDocTemplateT : public TDocTemplate {
public:
    using TDocTemplate::TDocTemplate;
    TView* construct_view(TFileDocument& doc) override { return new View(doc); }
};

// A document that reads and writes one text file through its view.
class TFileDocument : public QObject {
    Q_OBJECT
public:
    TFileDocument(TTevDocManager& manager, TDocTemplate& tmpl);
    ~TFileDocument() override;
    TTevDocManager& manager() const { return manager_; }
    TDocTemplate& doc_template() const { return template_; }
    // Full file name; empty for a new document.
    const QString& path() const { return path_; }
    // File name without directory, or the generated name of a new document.
    const QString& title() const { return title_; }
    void set_path(const QString& path);
    void set_title(const QString& title);
    TView* view() const { return view_; }
    bool is_dirty() const;
    // Saves to the path, or asks for one when there is none; false when not saved.
    bool commit();
    // Reloads the view from the file; unsaved changes are dropped.
    bool revert();
    // Asks whether to save a changed document; false when the user cancels.
    bool can_close();

signals:
    void title_changed();
    // The view's contents were edited.
    void changed();

private:
    friend class TView;
    friend class TTevDocManager;
    TTevDocManager& manager_;
    TDocTemplate& template_;
    QString path_;
    QString title_;
    TView* view_ = nullptr;
};

// The document manager: the documents, newest first, and the file commands.
class TTevDocManager : public QObject, public command_target {
    Q_OBJECT
public:
    // The templates in the order the file dialog lists them; the first is for New.
    explicit TTevDocManager(std::vector<TDocTemplate*> templates);
    ~TTevDocManager() override;
    const std::vector<TDocTemplate*>& templates() const { return templates_; }
    const std::vector<TFileDocument*>& documents() const { return documents_; }
    // The document of the active view, or null.
    TFileDocument* current_document() const;
    // Tells which view is active; set by whoever shows the views.
    std::function<TView*()> active_view;
    // The window that owns the manager's and the views' dialogs and message boxes.
    QWidget* dialog_parent() const { return dialog_parent_; }
    void set_dialog_parent(QWidget* parent) { dialog_parent_ = parent; }
    TFileDocument* find_document(const QString& path) const;
    // The first template whose filter matches name, or null.
    TDocTemplate* match_template(const QString& name) const;
    // Creates a document with its view, announced by view_created. With load the file
    // at path is read (null when it cannot be); without it the view starts empty.
    TFileDocument* create_doc(TDocTemplate& tmpl, const QString& path, bool load = true);
    // Save As: asks for a name and saves under it; false when cancelled or failed.
    bool save_as(TFileDocument& doc);

    // The file dialog, with the rule that a name in use by another document is refused.
    // Returns the chosen full path, or empty when cancelled.
    QString select_path(bool save, TFileDocument* doc);
    // Replaces the dialog itself (tests); receives save and the starting directory.
    std::function<QString(bool save, const QString& dir)> file_prompt;

    std::optional<bool> command_enabled(int cmd) override;
    void command(int cmd) override;

signals:
    // A new document's view, to be put into a window of its own.
    void view_created(TView* view);
    // Open chose a document that is open already: its window comes forward.
    void already_open(TFileDocument* doc);
    // Close: the window of the document closes (and asks first when it has changed).
    void close_requested(TFileDocument* doc);

private:
    friend class TFileDocument;
    friend class TView;
    void view_destroyed(TFileDocument& doc);
    void open_file();
    void save_file();
    QString prompt(bool save, TDocTemplate*& chosen, TFileDocument* doc);

    std::vector<TDocTemplate*> templates_;
    QPointer<QWidget> dialog_parent_;
    std::vector<TFileDocument*> documents_;
    TDocTemplate* last_template_ = nullptr;
    int untitled_count_ = 0;
};

}  // namespace wtev
