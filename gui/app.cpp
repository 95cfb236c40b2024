// The application object: start-up, the program-wide commands, help and the close check.
#include "app.h"

#include <algorithm>

#include <QFileInfo>
#include <QFontDatabase>
#include <QPrinter>
#include <QStyle>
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

// The help page lives in a static library, whose resources are not registered on their own.
static void init_resources() {
    Q_INIT_RESOURCE(wtevasm);
}

namespace wtev {

int16_t insert_mode = 1;
TTevStatBar* status_bar = nullptr;

wtevasmApp::wtevasmApp() : doc_manager_(std::make_unique<TTevDocManager>(*this)) {
    init_resources();
    insert_mode = 1;
}

wtevasmApp::~wtevasmApp() {
    delete help_.data();
    delete printer;
    // Views tell the document manager when they go, so the frame goes first.
    delete frame_;
    status_bar = nullptr;
}

void wtevasmApp::InitMainWindow() {
    auto* client = new wtevasmMDIClient(*this);
    frame_ = new wtevFrame(*this, client);
    frame_->show_placed();
    frame_->SetupWindow();
    frame_->update_actions();
}

bool wtevasmApp::CanClose() {
    const bool answer = frame_->CanClose();
    if (answer && help_flag && help_) help_->close();
    return answer;
}

namespace {

// The n-th window steps down and right from the top left as an MDI frame cascades them,
// starting over where the next step would leave the client, so no new window lands off it.
void cascade_into(QWidget& child, QSize area, int n) {
    const int step = std::max(8, child.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int room_x = (area.width() - child.width()) / step;
    const int room_y = (area.height() - child.height()) / step;
    const int steps = std::max(0, std::min(room_x, room_y)) + 1;
    const int k = n % steps;
    child.move(k * step, k * step);
}

}  // namespace

void wtevasmApp::view_created(TView& view) {
    wtevasmMDIClient* client = frame_ ? frame_->client() : nullptr;
    if (!client) return;
    // Every view, editor or list, shows the fixed-pitch font.
    view.window()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* child = new wtevasmMDIChild(view);
    client->addSubWindow(child);
    // A new window takes most of the client, as an MDI frame gives it by default.
    const QSize area = client->viewport()->size();
    if (area.width() > 200 && area.height() > 150) child->resize(area * 3 / 4);
    child->show();
    cascade_into(*child, area, int(client->subWindowList().size()) - 1);
    client->setActiveSubWindow(child);
    view.window()->setFocus();
    if (auto* editor = dynamic_cast<wtevasmEditView*>(&view)) {
        auto refresh = [this] { frame_->schedule_update(); };
        connect(editor, &QPlainTextEdit::selectionChanged, frame_, refresh);
        connect(editor, &QPlainTextEdit::undoAvailable, frame_, refresh);
        connect(editor, &QPlainTextEdit::textChanged, frame_, refresh);
    }
    frame_->schedule_update();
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
