// Semantic tokens: the editor library's token classes in the protocol's encoding.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "positions.h"
#include "token_classes.h"

namespace tev::lsp {

// The legend's token type names, in order.
std::vector<const char*> semantic_token_types();

// Five numbers per token (line and column relative to the token before, length, type,
// no modifiers) for every classed token of `text`.
std::vector<uint32_t> semantic_tokens(std::string_view text, const editor::known_names* known, Encoding encoding);

}  // namespace tev::lsp
