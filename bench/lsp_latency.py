#!/usr/bin/env python3
"""Benchmark of the language server: how soon after a change its diagnostics arrive.

    python3 bench/lsp_latency.py [SERVER] [ROUNDS]
        SERVER: the tevasm-lsp binary (default build/lsp/tevasm-lsp); ROUNDS: 30

Generates the dense 10,000-line project (a main file and three include files,
bench/gen_sources.py --dense) into bench/out/lsp, opens the main file and one include
in the server, then, round by round, puts a fault into the include and takes it out
again, timing each change until the include's diagnostics are published. The server
waits for the client to be quiet for 100 ms before it assembles; the figure that
counts is the time after that quiet time (median), target at most 20 ms.
It also prints the server's resident memory while the project is open, and after the
documents have been opened and closed 20 more times (it must not grow with them).
The exit status is 1 when the target is missed."""
import json
import os
import select
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
QUIET_MS = 100
TARGET_MS = 20


class Server:
    def __init__(self, binary, root):
        self.proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=root)
        self.buffer = b""
        self.next_id = 1

    def send(self, message):
        body = json.dumps(message).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.wait(lambda m: m.get("id") == self.next_id and "method" not in m)

    def wait(self, wanted, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            while True:
                end = self.buffer.find(b"\r\n\r\n")
                if end < 0:
                    break
                length = int(self.buffer[:end].split(b":")[1])
                if len(self.buffer) < end + 4 + length:
                    break
                message = json.loads(self.buffer[end + 4:end + 4 + length])
                self.buffer = self.buffer[end + 4 + length:]
                if wanted(message):
                    return message
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise TimeoutError("no answer from the server")
            self.buffer += os.read(self.proc.stdout.fileno(), 1 << 20)

    def memory_kib(self, field):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0


def diagnostics_for(uri):
    return lambda m: m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri


def main(argv):
    binary = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(ROOT, "build/lsp/tevasm-lsp"))
    rounds = int(argv[2]) if len(argv) > 2 else 30
    out = os.path.join(HERE, "out", "lsp")
    subprocess.run([sys.executable, os.path.join(HERE, "gen_sources.py"), "--dense", out, "10000"], check=True,
                   stdout=subprocess.DEVNULL)
    names = ["bench_dense_10k.asm", "bench_dense_10k_1.inc", "bench_dense_10k_2.inc", "bench_dense_10k_3.inc",
             "bench_defs.inc"]
    texts = {n: open(os.path.join(out, n)).read() for n in names}
    uris = {n: "file://" + os.path.join(out, n) for n in names}
    lines = sum(t.count("\n") for t in texts.values())

    server = Server(binary, out)
    server.request("initialize", {"processId": None, "rootUri": "file://" + out, "capabilities": {}})
    server.notify("initialized", {})

    def open_documents(version):
        for n in names[:2]:
            server.notify("textDocument/didOpen", {"textDocument": {
                "uri": uris[n], "languageId": "tevasm", "version": version, "text": texts[n]}})
        # A clean project publishes nothing: a request waits for its run instead.
        server.request("textDocument/documentSymbol", {"textDocument": {"uri": uris[names[1]]}})

    open_documents(1)
    include = uris[names[1]]
    fault = {"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},
             "text": "        ldi   r3, 1\n"}
    mend = {"range": {"start": {"line": 0, "character": 0}, "end": {"line": 1, "character": 0}}, "text": ""}
    latencies = []
    for version in range(2, 2 + 2 * rounds):
        change = fault if version % 2 == 0 else mend
        started = time.monotonic()
        server.notify("textDocument/didChange", {"textDocument": {"uri": include, "version": version},
                                                 "contentChanges": [change]})
        published = server.wait(diagnostics_for(include))
        latencies.append((time.monotonic() - started) * 1000)
        expected = 1 if change is fault else 0
        if len(published["params"]["diagnostics"]) != expected:
            print("unexpected diagnostics:", published["params"]["diagnostics"][:3])
            return 1
    open_rss = server.memory_kib("VmRSS")

    for version in range(100, 120):
        for n in names[:2]:
            server.notify("textDocument/didClose", {"textDocument": {"uri": uris[n]}})
        open_documents(version)
    again_rss = server.memory_kib("VmRSS")
    peak_rss = server.memory_kib("VmHWM")
    server.request("shutdown", {})
    server.notify("exit", {})
    server.proc.wait(timeout=10)

    median = statistics.median(latencies)
    after_quiet = median - QUIET_MS
    print(f"project: {lines} lines in {len(names)} files; {rounds * 2} changes")
    print(f"change to published diagnostics: median {median:.1f} ms, min {min(latencies):.1f}, "
          f"max {max(latencies):.1f} (quiet time {QUIET_MS} ms included)")
    print(f"after the quiet time: median {after_quiet:.1f} ms (target <= {TARGET_MS} ms)")
    print(f"resident memory: {open_rss} KiB with the project open, {again_rss} KiB after 20 more "
          f"close/open rounds, peak {peak_rss} KiB")
    ok = after_quiet <= TARGET_MS and again_rss <= open_rss * 1.25 + 1024
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
