// Documents and the document manager: creation, the file dialogs and the file commands.
#include "documents.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "commands.h"
#include "message_box.h"

namespace wtev {

namespace {

const QString kAppName = QStringLiteral("wtevasm");

QString dialog_filter(const TDocTemplate& t) {
    return QString::fromLatin1(t.description()).section('(', 0, 0) + "(" + QString::fromLatin1(t.filter()) + ")";
}

}  // namespace

TView::TView(TFileDocument& doc) : doc_(doc) {
    doc.view_ = this;
}

TView::~TView() {
    if (doc_.view_ == this) doc_.view_ = nullptr;
    doc_.manager().view_destroyed(doc_);
}

TDocTemplate::TDocTemplate(const char* description, const char* filter, const char* default_ext, unsigned flags)
    : description_(description), filter_(filter), default_ext_(default_ext), flags_(flags) {}

bool TDocTemplate::matches(const QString& name) const {
    QRegularExpression re(QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(filter_)),
                          QRegularExpression::CaseInsensitiveOption);
    return re.match(QFileInfo(name).fileName()).hasMatch();
}

TFileDocument::TFileDocument(TTevDocManager& manager, TDocTemplate& tmpl) : manager_(manager), template_(tmpl) {}

TFileDocument::~TFileDocument() = default;

void TFileDocument::set_path(const QString& path) {
    path_ = path;
    set_title(QFileInfo(path).fileName());
}

void TFileDocument::set_title(const QString& title) {
    title_ = title;
    emit title_changed();
}

bool TFileDocument::is_dirty() const {
    return view_ && view_->is_modified();
}

bool TFileDocument::commit() {
    if (!view_) return false;
    if (path_.isEmpty()) return manager_.save_as(*this);
    if (!view_->save(path_)) return false;
    view_->set_modified(false);
    return true;
}

bool TFileDocument::revert() {
    return view_ && view_->load();
}

bool TFileDocument::can_close() {
    if (!is_dirty()) return true;
    auto answer = show_message(manager_.dialog_parent(),
                               QStringLiteral("The document has been changed.\n\nDo you want to save the changes?"),
                               title_, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return commit();
}

TTevDocManager::TTevDocManager(std::vector<TDocTemplate*> templates) : templates_(std::move(templates)) {}

TTevDocManager::~TTevDocManager() = default;

TFileDocument* TTevDocManager::current_document() const {
    TView* view = active_view ? active_view() : nullptr;
    return view ? &view->doc() : nullptr;
}

TFileDocument* TTevDocManager::find_document(const QString& path) const {
    if (path.isEmpty()) return nullptr;
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (TFileDocument* doc : documents_)
        if (!doc->path().isEmpty() && QFileInfo(doc->path()).absoluteFilePath() == wanted) return doc;
    return nullptr;
}

TDocTemplate* TTevDocManager::match_template(const QString& name) const {
    for (TDocTemplate* t : templates_)
        if (t->matches(name)) return t;
    return nullptr;
}

TFileDocument* TTevDocManager::create_doc(TDocTemplate& tmpl, const QString& path, bool load) {
    auto* doc = new TFileDocument(*this, tmpl);
    if (path.isEmpty()) {
        doc->title_ = QStringLiteral("Untitled%1").arg(++untitled_count_);
    } else {
        doc->path_ = QFileInfo(path).absoluteFilePath();
        doc->title_ = QFileInfo(path).fileName();
    }
    documents_.insert(documents_.begin(), doc);
    TView* view = tmpl.construct_view(*doc);
    if (load && !path.isEmpty() && !view->load()) {
        delete view;  // takes the document with it
        return nullptr;
    }
    emit view_created(view);
    return doc;
}

void TTevDocManager::view_destroyed(TFileDocument& doc) {
    auto it = std::find(documents_.begin(), documents_.end(), &doc);
    if (it == documents_.end()) return;
    documents_.erase(it);
    delete &doc;
}

QString TTevDocManager::prompt(bool save, TDocTemplate*& chosen, TFileDocument* doc) {
    if (!last_template_) last_template_ = doc ? &doc->doc_template() : templates_.front();
    QString dir = last_template_->directory;
    if (doc && !doc->path().isEmpty()) dir = QFileInfo(doc->path()).absolutePath();
    if (file_prompt) {
        chosen = last_template_;
        QString name = file_prompt(save, dir);
        if (!name.isEmpty()) {
            if (TDocTemplate* t = match_template(name)) chosen = t;
        }
        return name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
    }
    QStringList filters;
    for (TDocTemplate* t : templates_) filters << dialog_filter(*t);
    QFileDialog dialog(dialog_parent_, save ? QStringLiteral("Save As") : QStringLiteral("Open"), dir);
    // Qt's own dialog matches the filters without regard to case, as the templates mean.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(dialog_filter(*last_template_));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        dialog.setDefaultSuffix(QString::fromLatin1(last_template_->default_ext()).toLower());
        if (!(last_template_->flags() & dtOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (doc) dialog.selectFile(doc->title());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    int index = filters.indexOf(dialog.selectedNameFilter());
    chosen = index >= 0 ? templates_[static_cast<size_t>(index)] : last_template_;
    return QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
}

QString TTevDocManager::select_path(bool save, TFileDocument* doc) {
    TDocTemplate* chosen = nullptr;
    QString path = prompt(save, chosen, doc);
    if (path.isEmpty()) return path;
    last_template_ = chosen;
    if (chosen->flags() & dtUpdateDir) chosen->directory = QFileInfo(path).absolutePath();
    TFileDocument* open = find_document(path);
    if (!open) return path;
    if (open == current_document()) {
        open->commit();
        return path;
    }
    show_message(dialog_parent_, QStringLiteral("Name is in use by another buffer"), QStringLiteral("ERROR"),
                 QMessageBox::NoIcon, QMessageBox::Ok);
    return {};
}

bool TTevDocManager::save_as(TFileDocument& doc) {
    QString path = select_path(true, &doc);
    if (path.isEmpty() || !doc.view()) return false;
    if (!doc.view()->save(path)) return false;
    doc.set_path(path);
    doc.view()->set_modified(false);
    return true;
}

void TTevDocManager::open_file() {
    QString path = select_path(false, nullptr);
    if (path.isEmpty()) return;
    if (TFileDocument* doc = find_document(path)) {
        emit already_open(doc);
        return;
    }
    TDocTemplate* tmpl = match_template(path);
    create_doc(tmpl ? *tmpl : *last_template_, path);
}

void TTevDocManager::save_file() {
    TFileDocument* doc = current_document();
    if (!doc) return;
    if (!doc->path().isEmpty() && !doc->is_dirty()) {
        show_message(dialog_parent_, QStringLiteral("The document has not been changed."), kAppName,
                     QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    doc->commit();
}

std::optional<bool> TTevDocManager::command_enabled(int cmd) {
    switch (cmd) {
        case CM_FILENEW:
        case CM_FILEOPEN:
            return true;
        case CM_FILESAVE:
        case CM_FILESAVEAS:
        case CM_FILECLOSE:
            return current_document() != nullptr;
        default:
            return std::nullopt;
    }
}

void TTevDocManager::command(int cmd) {
    switch (cmd) {
        case CM_FILENEW:
            create_doc(*templates_.front(), QString());
            break;
        case CM_FILEOPEN:
            open_file();
            break;
        case CM_FILESAVE:
            save_file();
            break;
        case CM_FILESAVEAS:
            if (TFileDocument* doc = current_document()) save_as(*doc);
            break;
        case CM_FILECLOSE:
            if (TFileDocument* doc = current_document()) emit close_requested(doc);
            break;
    }
}

}  // namespace wtev
