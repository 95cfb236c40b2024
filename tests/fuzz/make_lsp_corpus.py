#!/usr/bin/env python3
"""make_lsp_corpus.py OUT_DIR: seeds the language server's fuzz corpus with client
sessions over the fuzz target's workspace /w: initialize, a source (each example, and
the workspace file's main source) opened with the includes they name, each
request of the server, a change, shutdown and exit."""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def request(id, method, params):
    return frame({"jsonrpc": "2.0", "id": id, "method": method, "params": params})


def notify(method, params):
    return frame({"jsonrpc": "2.0", "method": method, "params": params})


def doc(uri):
    return {"textDocument": {"uri": uri}}


def at(uri, line, character):
    return {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}


REQUESTS = [
    ("textDocument/definition", lambda u: at(u, 1, 20)),
    ("textDocument/references", lambda u: dict(at(u, 1, 20), context={"includeDeclaration": True})),
    ("textDocument/hover", lambda u: at(u, 1, 9)),
    ("textDocument/completion", lambda u: at(u, 2, 2)),
    ("textDocument/documentSymbol", doc),
    ("workspace/symbol", lambda u: {"query": ""}),
    ("textDocument/inlayHint", lambda u: dict(doc(u), range={"start": {"line": 0, "character": 0},
                                                             "end": {"line": 99, "character": 0}})),
    ("textDocument/semanticTokens/full", doc),
    ("textDocument/prepareRename", lambda u: at(u, 1, 1)),
    ("textDocument/rename", lambda u: dict(at(u, 1, 1), newName="begin")),
]

sources = {}
for name in ("echo.asm", "blink.asm", "tevdefs.inc"):
    with open(os.path.join(ROOT, "examples", name)) as f:
        sources[name] = f.read()
sources["main.asm"] = '.include "defs.inc"\nstart: ldi temp, LIMIT\n rjmp shared\n'
DEFS = ".equ LIMIT = 10\n.def temp = r16\n.macro m\nloop: rjmp loop\n.endm\nshared: m\n"

for index, (name, text) in enumerate(sorted(sources.items())):
    uri = "file:///w/" + name
    session = request(1, "initialize", {"rootUri": "file:///w", "capabilities": {}})
    session += notify("initialized", {})
    opened = {uri: text, "file:///w/defs.inc": DEFS, "file:///w/tevdefs.inc": sources["tevdefs.inc"]}
    for u, t in opened.items():
        session += notify("textDocument/didOpen",
                          {"textDocument": {"uri": u, "languageId": "tevasm", "version": 1, "text": t}})
    session += b"\x02"
    for id, (method, params) in enumerate(REQUESTS, start=2):
        session += request(id, method, params(uri))
    session += notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2}, "contentChanges": [
        {"range": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 3}}, "text": "x"}]})
    session += request(50, "textDocument/hover", at(uri, 1, 1))
    session += notify("textDocument/didClose", doc(uri))
    session += request(51, "shutdown", {}) + notify("exit", {})
    with open(os.path.join(out, "session_%d_%s" % (index, name)), "wb") as f:
        f.write(session)
