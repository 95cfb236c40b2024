// The state of one assembly run.
#include "context.h"

namespace tev {

asm_context::asm_context() = default;

int32_t& asm_context::counter() {
    switch (current_segment) {
    case Segment::Data: return dseg_counter;
    case Segment::Eeprom: return eseg_counter;
    default: return cseg_counter;
    }
}

}  // namespace tev
