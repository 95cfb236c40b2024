// The application object: start-up, the program-wide commands, help and the close check.
#include "app.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextBrowser>
#include <QUrl>

#include "about_dialog.h"
#include "commands.h"
#include "editor_view.h"
#include "icons.h"
#include "main_window.h"
#include "mdi.h"
#include "message_box.h"
#include "options_dialog.h"
#include "recovery.h"

// The help page lives in a static library, whose resources are not registered on their own.
static void init_resources() {
    Q_INIT_RESOURCE(wtevasm);
}

namespace wtev {

wtevasmApp::wtevasmApp() : doc_manager_(std::make_unique<TTevDocManager>(doc_templates())) {
    init_resources();
    insert_mode = 1;
}

wtevasmApp::~wtevasmApp() {
    delete help_.data();
    delete printer;
    // Views tell the document manager when they go, so the frame goes first.
    delete frame_;
}

void wtevasmApp::InitMainWindow() {
    auto* client = new wtevasmMDIClient(*doc_manager_, printer, printing);
    frame_ = new wtevFrame(*this, client);
    doc_manager_->set_dialog_parent(frame_);
    frame_->show_placed();
    frame_->SetupWindow();
    frame_->update_actions();
}

bool wtevasmApp::CanClose() {
    const bool answer = frame_->CanClose();
    if (answer && help_flag && help_) help_->close();
    return answer;
}

void wtevasmApp::open_files(const QStringList& paths) {
    for (const QString& path : paths) {
        if (TFileDocument* open = doc_manager_->find_document(path)) {
            if (wtevasmMDIChild* child = frame_->client()->child_of(*open)) frame_->client()->setActiveSubWindow(child);
            continue;
        }
        TDocTemplate* tmpl = doc_manager_->match_template(QStringLiteral("dummy.asm"));
        // A missing file gets the editor's own "Unable to open document." with the reason.
        if (tmpl) doc_manager_->create_doc(*tmpl, path);
    }
}

void wtevasmApp::start(const QStringList& paths) {
    InitMainWindow();
    open_files(paths);
    restore_recovered();
}

void wtevasmApp::restore_recovered() {
    TDocTemplate* editor_template = doc_manager_->templates().front();
    offer_recovered(frame_, scan_recovery(recovery_dir()), [&](const recovered_copy& copy) -> QTextDocument* {
        // Into the document's own editor when it is open or its file still reads, so that Save
        // goes where it went; the text on disk stays until the user saves. A second copy of one
        // file (two programs ended so) gets an editor of its own, not the first one's place.
        QString path = copy.path;
        TFileDocument* doc = path.isEmpty() ? nullptr : doc_manager_->find_document(path);
        if (doc && doc->is_dirty()) {
            doc = nullptr;
            path.clear();
        }
        if (!doc && !path.isEmpty() && QFileInfo(path).isFile()) doc = doc_manager_->create_doc(*editor_template, path);
        if (!doc) doc = doc_manager_->create_doc(*editor_template, path, false);
        auto* editor = doc ? dynamic_cast<QPlainTextEdit*>(doc->view()) : nullptr;
        return editor ? editor->document() : nullptr;
    });
}

int16_t wtevasmApp::show_help(const char* anchor) {
    if (!help_) {
        help_ = new QTextBrowser;
        help_->setAttribute(Qt::WA_DeleteOnClose);
        help_->setWindowTitle(QStringLiteral("wtevasm Help"));
        help_->setWindowIcon(program_icon(IDI_FRAME));
        help_->setAccessibleName(QStringLiteral("wtevasm Help"));
        help_->setOpenExternalLinks(false);
        help_->resize(720, 560);
    }
    QUrl url(QStringLiteral("qrc:/help/wtevasm.html"));
    if (anchor) url.setFragment(QString::fromLatin1(anchor));
    help_->setSource(url);
    if (help_->document()->isEmpty()) return 0;
    help_->show();
    help_->raise();
    help_->activateWindow();
    return 1;
}

std::optional<bool> wtevasmApp::command_enabled(int cmd) {
    switch (cmd) {
        case CM_HELPABOUT:
        case CM_OPTIONS:
        case CM_HELPCONTENTS:
        case CM_HELPUSING:
            return true;
        default:
            return std::nullopt;
    }
}

void wtevasmApp::command(int cmd) {
    switch (cmd) {
        case CM_HELPABOUT: {
            wtevasmAboutDlg dialog(frame_);
            dialog.exec();
            break;
        }
        case CM_OPTIONS: {
            tevOptionsDlg dialog(frame_);
            dialog.exec();
            break;
        }
        case CM_HELPCONTENTS:
            help_flag = show_help(nullptr);
            break;
        case CM_HELPUSING:
            help_flag = show_help("using-help");
            break;
    }
}

}  // namespace wtev
