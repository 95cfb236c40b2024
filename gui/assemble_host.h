// The Assemble command's view of the program: the current document, settings,
// message boxes and the message window.
#pragma once

#include <memory>

#include "assemble.h"

namespace wtev {

class TFileDocument;
class TTevDocManager;
class wtevasmMDIChild;

class FrameAssembleHost : public AssembleHost {
public:
    // child is the window the command came from; the message window is looked for among the others.
    FrameAssembleHost(TTevDocManager& docs, wtevasmMDIChild& child);
    ~FrameAssembleHost() override;

    AssembleDocument* current_document() override;
    void save_as(AssembleDocument& document) override;
    std::string setting(const char* key, const char* fallback) override;
    void message_box(const std::string& text, const std::string& caption, Icon icon) override;
    Answer ask(const std::string& text, const std::string& caption) override;
    void show_messages(const std::string& text) override;
    // Every open editor gets the marks of its own file, none when the run named none of its lines.
    void mark_lines(const std::vector<line_diagnostic>& diagnostics) override;

private:
    class document;
    TTevDocManager& docs_;
    wtevasmMDIChild& child_;
    std::unique_ptr<document> current_;
};

}  // namespace wtev
