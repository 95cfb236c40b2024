// The Assemble command inside the frame: documents, settings and the message window.
#include "assemble_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "editor_view.h"
#include "error_marks.h"
#include "list_doc_view.h"
#include "mdi.h"
#include "message_box.h"
#include "profile.h"
#include "settings.h"

namespace wtev {

namespace {
// The settings the command reads are cut by the command itself; this only has to hold them.
constexpr size_t kValueRoom = 256;

// One name for one file however it was reached (links, "..", an include's search path).
QString file_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
}  // namespace

class FrameAssembleHost::document : public AssembleDocument {
public:
    explicit document(TFileDocument& doc) : doc_(doc) {}
    TFileDocument& doc() const { return doc_; }
    std::string title() const override { return doc_.title().toStdString(); }
    std::string path() const override { return QFile::encodeName(doc_.path()).toStdString(); }
    bool is_changed() const override { return doc_.is_dirty(); }
    bool commit() override { return doc_.commit(); }

private:
    TFileDocument& doc_;
};

FrameAssembleHost::FrameAssembleHost(TTevDocManager& docs, wtevasmMDIChild& child) : docs_(docs), child_(child) {}

FrameAssembleHost::~FrameAssembleHost() = default;

AssembleDocument* FrameAssembleHost::current_document() {
    TFileDocument* doc = docs_.current_document();
    if (!doc) return nullptr;
    current_ = std::make_unique<document>(*doc);
    return current_.get();
}

void FrameAssembleHost::save_as(AssembleDocument& doc) {
    docs_.save_as(static_cast<document&>(doc).doc());
}

std::string FrameAssembleHost::setting(const char* key, const char* fallback) {
    return profile_get_string(settings_path(), "General", key, fallback, kValueRoom);
}

void FrameAssembleHost::message_box(const std::string& text, const std::string& caption, Icon icon) {
    const QMessageBox::Icon shown = icon == Icon::Warning    ? QMessageBox::Warning
                                    : icon == Icon::Question ? QMessageBox::Question
                                                             : QMessageBox::Critical;
    show_message(docs_.dialog_parent(), QString::fromStdString(text), QString::fromStdString(caption), shown,
                 QMessageBox::Ok);
}

AssembleHost::Answer FrameAssembleHost::ask(const std::string& text, const std::string& caption) {
    switch (show_message(docs_.dialog_parent(), QString::fromStdString(text), QString::fromStdString(caption),
                         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

void FrameAssembleHost::show_messages(const std::string& text) {
    auto* client = qobject_cast<wtevasmMDIClient*>(child_.mdiArea());
    if (!client) return;
    ListWindowView* messages = nullptr;
    // The other windows, starting with the one after this child.
    std::vector<wtevasmMDIChild*> children = client->children();
    auto self = std::find(children.begin(), children.end(), &child_);
    size_t start = self == children.end() ? 0 : static_cast<size_t>(self - children.begin()) + 1;
    for (size_t i = 0; i < children.size(); ++i) {
        wtevasmMDIChild* other = children[(start + i) % children.size()];
        if (other == &child_) continue;
        if (other->windowTitle() != QLatin1String(kMessageTitle)) continue;
        messages = dynamic_cast<ListWindowView*>(&other->view());
        if (!messages) continue;
        if (other->isMinimized()) other->showNormal();
        client->setActiveSubWindow(other);
        break;
    }
    if (!messages) {
        TDocTemplate* tmpl = docs_.match_template(QStringLiteral("WUASMXXX.LST"));
        if (!tmpl) return;
        TFileDocument* doc = docs_.create_doc(*tmpl, QString(), false);
        doc->set_path(QStringLiteral("wtevasm.msg"));
        doc->set_title(QLatin1String(kMessageTitle));
        messages = dynamic_cast<ListWindowView*>(doc->view());
        if (!messages) return;
    }
    messages->load_text(QByteArray::fromStdString(text));
}

void FrameAssembleHost::mark_lines(const std::vector<line_diagnostic>& diagnostics) {
    std::vector<QString> keys;
    keys.reserve(diagnostics.size());
    for (const line_diagnostic& d : diagnostics) keys.push_back(file_key(QFile::decodeName(d.path.c_str())));
    for (TFileDocument* doc : docs_.documents()) {
        auto* editor = dynamic_cast<wtevasmEditView*>(doc->view());
        if (!editor) continue;
        const QString key = doc->path().isEmpty() ? QString() : file_key(doc->path());
        std::vector<line_message> lines;
        for (size_t i = 0; i < diagnostics.size(); ++i)
            if (!key.isEmpty() && keys[i] == key)
                lines.push_back({diagnostics[i].line, diagnostics[i].error, QString::fromStdString(diagnostics[i].text)});
        error_marks::of(*editor->document()).set(lines);
    }
}

}  // namespace wtev
