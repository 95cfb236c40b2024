// The protocol's numbers, and reading the parameters of a message: a missing or mistyped
// member is an error answer.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tev::lsp {

using json = nlohmann::json;

// JSON-RPC and protocol error codes.
enum ErrorCode : int {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    SERVER_NOT_INITIALIZED = -32002,
    REQUEST_FAILED = -32803,
};

// Kinds the protocol numbers.
enum DiagnosticSeverity : int { SEVERITY_ERROR = 1, SEVERITY_WARNING = 2, SEVERITY_INFORMATION = 3 };
enum MessageType : int { MESSAGE_WARNING = 2, MESSAGE_INFO = 3 };
enum TextDocumentSyncKind : int { SYNC_INCREMENTAL = 2 };
enum CompletionItemKind : int {
    COMPLETION_FUNCTION = 3,
    COMPLETION_VARIABLE = 6,
    COMPLETION_VALUE = 12,
    COMPLETION_KEYWORD = 14,
    COMPLETION_CONSTANT = 21,
};
enum SymbolKind : int {
    SYMBOL_NAMESPACE = 3,
    SYMBOL_METHOD = 6,
    SYMBOL_FIELD = 8,
    SYMBOL_FUNCTION = 12,
    SYMBOL_VARIABLE = 13,
    SYMBOL_CONSTANT = 14,
    SYMBOL_KEY = 20,
};

// Thrown by a handler; the dispatcher answers the request with it.
struct RpcError {
    int code;
    std::string text;
};

[[noreturn]] inline void bad_params(const std::string& text) { throw RpcError{INVALID_PARAMS, text}; }

inline const json& member(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) bad_params(std::string("missing \"") + key + "\"");
    return object.at(key);
}

inline std::string string_member(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_string()) bad_params(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

inline long long integer_member(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_number_integer()) bad_params(std::string("\"") + key + "\" is not an integer");
    return value.get<long long>();
}

// The member at a JSON pointer, or null when any step of it is missing or no object:
// optional capabilities are read without an error for an odd shape.
inline const json* find_path(const json& root, const char* pointer) {
    const json* at = &root;
    std::string_view rest(pointer);
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the '/' before each name
        const std::string name(rest.substr(0, rest.find('/')));
        rest.remove_prefix(name.size());
        if (!at->is_object() || !at->contains(name)) return nullptr;
        at = &(*at)[name];
    }
    return at;
}

inline std::string document_uri(const json& params) { return string_member(member(params, "textDocument"), "uri"); }

}  // namespace tev::lsp
