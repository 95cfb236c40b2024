// The document templates, each pairing a file filter with the view that shows such a file.
#include "doc_templates.h"

#include "editor_view.h"
#include "list_doc_view.h"

namespace wtev {

namespace {

TDocTemplateT<TFileDocument, wtevasmEditView> asm_template("Assembler Files (*.ASM)", "*.ASM", "ASM",
                                                           dtAutoDelete | dtUpdateDir | dtOverwritePrompt);
TDocTemplateT<TFileDocument, ListWindowView> list_template("List Files (*.LST)", "*.LST", "LST",
                                                           dtAutoDelete | dtUpdateDir | dtReadOnly);

}  // namespace

const std::vector<TDocTemplate*>& doc_templates() {
    static const std::vector<TDocTemplate*> templates = {&asm_template, &list_template};
    return templates;
}

}  // namespace wtev
