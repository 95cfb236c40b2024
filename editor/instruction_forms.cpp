// The forms of each instruction and their encodings, as the encoder makes them.
#include "instruction_forms.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "context.h"
#include "encoder.h"
#include "expressions.h"
#include "messages.h"
#include "reader.h"
#include "streams.h"

namespace tev::editor {

namespace {

// How the manual writes an operand and its field, and the operand texts that fill the
// field with zeros and with ones.
struct operand_text {
    const char* shown;
    char letter;  // 0: no field of its own (a pointer form)
    const char* zeros;
    const char* ones;
};

// The forms a step can take; most have one.
std::vector<operand_text> step_forms(tev::operand_steps::Step step, tev::OperandClass op_class, bool first) {
    using namespace tev::operand_steps;
    // Each case gives the text shown in the help, the letter for the layout, and two operand texts
    // that differ in every bit of the field. mnemonic_forms finds the field by comparing the two
    // encodings, so the pair must span it: r16 to r31 covers the four bits of a high register.
    switch (step) {
        case REG_RD:
            // One step serves operands in either place, so the place decides the name: the first
            // operand is shown as Rd, a later one as Rr.
            return {first ? operand_text{"Rd", 'd', "r0", "r31"} : operand_text{"Rr", 'r', "r0", "r31"}};
        case REG_RR:
            return {{"Rr", 'r', "r0", "r31"}};
        case REG_RD_HIGH:
            return {{"Rd", 'd', "r16", "r31"}};
        case REG_RR_HIGH:
            return {{"Rr", 'r', "r16", "r31"}};
        case REG_RD_MID:
            return {{"Rd", 'd', "r16", "r23"}};
        case REG_RR_MID:
            return {{"Rr", 'r', "r16", "r23"}};
        case BIT_FIELD3:
            return {op_class == tev::OP_SBIT_BRANCH ? operand_text{"s", 's', "0", "7"}
                                                    : operand_text{"b", 'b', "0", "7"}};
        case BIT_FIELD3_HIGH:
            return {{"s", 's', "0", "7"}};
        case IMM8:
            return {{"K", 'K', "0", "255"}};
        case IMM6:
            return {{"K", 'K', "0", "63"}};
        case IO6:
            return {{"A", 'A', "0", "63"}};
        case IO5:
            return {{"A", 'A', "0", "31"}};
        case POINTER:
            // A pointer form has the same text for zeros and ones. Its choice shows up as fixed
            // bits, so each pointer becomes a form of its own.
            return {{"X", 0, "x", "x"}, {"X+", 0, "x+", "x+"}, {"-X", 0, "-x", "-x"},
                    {"Y", 0, "y", "y"}, {"Y+", 0, "y+", "y+"}, {"-Y", 0, "-y", "-y"},
                    {"Z", 0, "z", "z"}, {"Z+", 0, "z+", "z+"}, {"-Z", 0, "-z", "-z"}};
        case DISP:
            return {{"Y+q", 'q', "y+0", "y+63"}, {"Z+q", 'q', "z+0", "z+63"}};
        case LPM_Z:
            return {{"Z", 0, "z", "z"}, {"Z+", 0, "z+", "z+"}};
        case PAIR_FIRST:
            // Pairs are named by their even register. r24 to r30 are four pairs, a field of two
            // bits; r0 to r30 are sixteen, a field of four.
            return {op_class == tev::OP_WPAIR_K6 ? operand_text{"Rd", 'd', "r24", "r30"}
                                                 : operand_text{"Rd", 'd', "r0", "r30"}};
        case PAIR_SECOND:
            return {{"Rr", 'r', "r0", "r30"}};
        case ADDR16:
            return {{"k", 'k', "0", "65535"}};
        case JUMP22:
            // 0x3fffff is 22 ones, more than one word holds, so this field is looked for in both
            // words of the encoding.
            return {{"k", 'k', "0", "0x3fffff"}};
        // The field holds the distance from the instruction minus one: pc+1 gives zeros.
        case BRANCH7:
        case RJUMP12:
            // pc is a distance of 0, minus one gives -1, which is all ones in two's complement at
            // either field width.
            return {{"k", 'k', "pc+1", "pc"}};
        default:
            // An empty list leaves the product in mnemonic_forms with nothing to grow from, so a
            // class with such a step gets no form with operands.
            return {};
    }
}

// The words of one statement, assembled at 0x100 as pass 2 does it.
struct encoded {
    // word2 counts only when words is 2.
    uint16_t word = 0, word2 = 0;
    int words = 1;
};

// One context serves many statements: the tables are entered once, and encode() sets the line,
// scan position and counter anew each time. The context keeps the address of sink_, so the object
// must stay where it was built and is passed by reference.
class Assembler {
public:
    Assembler() : ctx_(std::make_unique<tev::asm_context>()) {
        // Whatever the core prints on these channels ends in memory, and nothing here reads it
        // back.
        for (int ch : {tev::CH_LIST, tev::CH_CONSOLE, tev::CH_MESSAGES}) ctx_->io_channel[ch] = &sink_;
        ctx_->include_stack[0].name = "manual";
        ctx_->pass = 2;
        if (tev::expr_init_functions(*ctx_) != tev::ST_OK || tev::instr_table_init(*ctx_) != tev::ST_OK)
            throw std::runtime_error("the core's tables cannot be entered");
    }

    encoded encode(const std::string& line) {
        tev::asm_context& ctx = *ctx_;
        std::snprintf(ctx.line_buffer, sizeof ctx.line_buffer, "%s", line.c_str());
        ctx.scan_pos = 0;
        ctx.cseg_counter = 0x100;
        tev::token mnemonic, next;
        // The encoder expects the mnemonic's text and the first token after it, already scanned.
        // For a statement without operands that token is the end of the line.
        tev::scan_token(ctx, mnemonic);
        tev::scan_token(ctx, next);
        const int status = tev::instr_encode(ctx, mnemonic.text, next, 0, 0, 0);
        // A good status is not enough: text left after the operands or a range still pending also
        // refuses the statement. The exception ends the work on the whole mnemonic.
        if (status != tev::ST_OK || next.kind != tev::TK_END || ctx.instr_range.pending)
            throw std::runtime_error("\"" + line + "\" does not assemble: " + tev::message_text(status));
        return {ctx.instr_word, ctx.instr_word2, ctx.instr_two_words ? 2 : 1};
    }

private:
    std::unique_ptr<tev::asm_context> ctx_;
    tev::MemoryStream sink_{std::make_shared<std::string>()};
};

// "0000 11rd dddd rrrr": the fixed bits, and each field's letter where its bits lie.
std::string layout(uint16_t fixed, const std::vector<std::pair<uint16_t, char>>& fields) {
    std::string out;
    for (int bit = 15; bit >= 0; --bit) {
        // The all-zeros encoding supplies the digit, and a field's letter replaces it where the
        // mask has a bit. Were two masks to share a bit, the later field would win.
        char c = (fixed >> bit & 1) ? '1' : '0';
        for (const auto& [mask, letter] : fields)
            if (mask >> bit & 1) c = letter;
        out += c;
        // A space follows bits 12, 8 and 4, but not bit 0, so a word is four groups of four.
        if (bit % 4 == 0 && bit) out += ' ';
    }
    return out;
}

// Every form of one mnemonic: one per choice of pointer, displacement base or lpm form.
void mnemonic_forms(Assembler& assembler, const tev::mnemonic_row& m, std::vector<instruction_form>& rows) {
    using namespace tev::operand_steps;
    std::vector<std::vector<operand_text>> choices;  // per operand
    bool optional = false;
    for (Step step : tev::kClassSteps[m.op_class].steps) {
        if (step == END) break;
        if (step == OPTIONAL_OPERANDS) optional = true;
        if (step == COMMA || step == OPTIONAL_OPERANDS) continue;
        // choices is still empty at the first operand, which is how step_forms learns to call it
        // Rd. Commas never get here, so the index in choices is the operand's index.
        choices.push_back(step_forms(step, m.op_class, choices.empty()));
    }
    // The single empty form is the seed of the product: without it nothing would grow, and a class
    // without operands keeps it as its one form. One register choice and nine pointers make 1 x 9
    // = 9 forms.
    std::vector<std::vector<operand_text>> forms{{}};
    for (const auto& options : choices) {
        std::vector<std::vector<operand_text>> grown;
        for (const auto& form : forms)
            for (const operand_text& o : options) {
                grown.push_back(form);
                grown.back().push_back(o);
            }
        forms = grown;
    }
    // The form without operands goes in front, so it is listed before those with operands.
    if (optional) forms.insert(forms.begin(), std::vector<operand_text>{});
    for (const auto& form : forms) {
        // Writes the statement with the operand at index `ones` at its ones text and the others at
        // zeros; -1 matches no index. For ldd with Rd and Y+q, index 1 gives "ldd r0,y+63".
        auto statement = [&](int ones) {
            std::string line = m.name;
            for (size_t i = 0; i < form.size(); ++i)
                line += std::string(i ? "," : " ") + (static_cast<int>(i) == ones ? form[i].ones : form[i].zeros);
            return line;
        };
        const encoded zeros = assembler.encode(statement(-1));
        std::vector<std::pair<uint16_t, char>> fields, fields2;
        std::string operands;
        for (size_t i = 0; i < form.size(); ++i) {
            operands += (i ? ", " : "") + std::string(form[i].shown);
            if (!form[i].letter) continue;
            // Only one operand changes at a time, so each bit that differs from the zeros belongs
            // to that operand.
            const encoded ones = assembler.encode(statement(static_cast<int>(i)));
            // For add, zeros give 0x0c00 and Rd at r31 gives 0x0df0; their difference 0x01f0 marks
            // the five d bits. Rr at r31 gives 0x0e0f and the mask 0x020f, hence "0000 11rd dddd
            // rrrr".
            fields.emplace_back(static_cast<uint16_t>(ones.word ^ zeros.word), form[i].letter);
            fields2.emplace_back(static_cast<uint16_t>(ones.word2 ^ zeros.word2), form[i].letter);
        }
        if (zeros.words != m.words)
            throw std::runtime_error(std::string(m.name) + " gives " + std::to_string(zeros.words) +
                                     " words, the first pass counts " + std::to_string(m.words));
        instruction_form f;
        f.operands = operands;
        f.layouts.push_back(layout(zeros.word, fields));
        if (zeros.words == 2) f.layouts.push_back(layout(zeros.word2, fields2));
        rows.push_back(std::move(f));
    }
}

}  // namespace

// Each call builds a context and enters the core's tables again, so a caller that asks often
// should keep the result, as forms_of does.
std::vector<instruction_form> instruction_forms(const mnemonic_row& m) {
    Assembler assembler;
    std::vector<instruction_form> forms;
    mnemonic_forms(assembler, m, forms);
    return forms;
}

}  // namespace tev::editor
