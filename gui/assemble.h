// The Assemble command: names and options for the active document, one core run, the message text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wtev {

// The names of one run, all in the document's directory.
struct assemble_names {
    std::string source, program, listing, object, eeprom;
};

// What the command needs of the document it assembles.
class AssembleDocument {
public:
    virtual ~AssembleDocument() = default;
    virtual std::string title() const = 0;
    // Full file name; empty for a document that was never saved.
    virtual std::string path() const = 0;
    virtual bool is_changed() const = 0;
    // Saves the document; false when that failed.
    virtual bool commit() = 0;
};

// A diagnostic of the run about one line of a file, for marking that line in an editor.
struct line_diagnostic {
    std::string path;  // absolute, the file as the run opened it
    int32_t line = 0;
    bool error = true;  // else a warning
    std::string text;   // the message alone, without place and kind
};

// What the command needs of the program around it: documents, settings, message boxes
// and the message window.
class AssembleHost {
public:
    enum class Icon { Warning, Error, Question };
    enum class Answer { Yes, No, Cancel };

    virtual ~AssembleHost() = default;
    // The document whose view has the focus; none when no document is open.
    virtual AssembleDocument* current_document() = 0;
    // Runs Save As for the document; it may be cancelled.
    virtual void save_as(AssembleDocument& document) = 0;
    // A value of section General of the settings file, or the default when missing.
    virtual std::string setting(const char* key, const char* fallback) = 0;
    virtual void message_box(const std::string& text, const std::string& caption, Icon icon) = 0;
    // Yes/No/Cancel with the question icon.
    virtual Answer ask(const std::string& text, const std::string& caption) = 0;
    // Finds or creates the message window and loads it with the run's messages.
    virtual void show_messages(const std::string& text) = 0;
    // The lines the run's diagnostics name, in the order raised; marks of earlier runs go.
    virtual void mark_lines(const std::vector<line_diagnostic>& diagnostics) { (void)diagnostics; }
};

// What one command did, for its callers and tests.
enum class AssembleOutcome { NoDocument, Refused, Cancelled, Failed, Assembled };

// Runs the Assemble command for the host's current document. A run leaves the
// document's directory current and touches no file but the source and its outputs.
AssembleOutcome assemble_current_document(AssembleHost& host);

}  // namespace wtev
