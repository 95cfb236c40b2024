// The program's two kinds of document: assembler sources in editors, list files in list views.
#pragma once

#include <vector>

#include "documents.h"

namespace wtev {

// The assembler template first, then the list template, as registered.
const std::vector<TDocTemplate*>& doc_templates();

}  // namespace wtev
