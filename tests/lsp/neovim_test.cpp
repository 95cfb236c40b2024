// End to end with a real client: a headless Neovim starts tevasm-lsp on a copy of
// examples/echo.asm with a typo, and its greeting moved into an include file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "lsp_client.h"

namespace {

using namespace lsptest;

// Each step writes "name<TAB>what it saw" to the result file.
constexpr const char* SCRIPT = R"lua(
local dir, out = os.getenv('TEV_DIR'), io.open(os.getenv('TEV_OUT'), 'w')
local function record(name, value) out:write(name, '\t', tostring(value):gsub('\n', '\\n'), '\n') out:flush() end
local ok, err = pcall(function()
  vim.cmd('edit ' .. dir .. '/echo.asm')
  local buf = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({ name = 'tevasm', cmd = { os.getenv('TEV_LSP') }, root_dir = dir })
  vim.lsp.buf_attach_client(buf, client)

  local started = vim.loop.hrtime()
  vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 10)
  local d = vim.diagnostic.get(buf)[1]
  record('diagnostic', d and (d.lnum + 1 .. ': ' .. d.message) or 'none')
  record('diagnostic_ms', math.floor((vim.loop.hrtime() - started) / 1e6))

  -- "puts  hello": the label is an argument of a macro call
  vim.api.nvim_win_set_cursor(0, { 38, 14 })
  vim.lsp.buf.definition()
  vim.wait(10000, function() return vim.api.nvim_buf_get_name(0):match('greeting%.inc$') ~= nil end, 10)
  local cursor = vim.api.nvim_win_get_cursor(0)
  record('definition', vim.fn.fnamemodify(vim.api.nvim_buf_get_name(0), ':t') .. ':' .. cursor[1] .. ':' .. cursor[2])

  vim.cmd('buffer ' .. buf)
  vim.api.nvim_win_set_cursor(0, { 34, 9 })  -- "ldi   temp, low(RAM_END)"
  local answers = vim.lsp.buf_request_sync(buf, 'textDocument/hover', vim.lsp.util.make_position_params(), 10000)
  local text = 'none'
  for _, answer in pairs(answers or {}) do
    if answer.result then text = answer.result.contents.value or vim.inspect(answer.result.contents) end
  end
  record('hover', text)
end)
if not ok then record('error', err) end
out:close()
vim.cmd('qa!')
)lua";

// Splits at the first tab, so a value may itself contain tabs. Newlines arrive already escaped by
// the script, which keeps one result per line. A file that can't be opened gives an empty map, and
// the lookups with at() then throw, which fails the test.
std::map<std::string, std::string> read_results(const fs::path& file) {
    std::map<std::string, std::string> results;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) results[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return results;
}

// A file that can't be read comes back as an empty string; for echo.asm the ASSERT_NE checks on
// the expected text then stop the test.
std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Neovim, DiagnosticDefinitionAndHover) {
    if (system("command -v nvim >/dev/null 2>&1") != 0) GTEST_SKIP() << "nvim is not installed";
    Workspace workspace;
    std::string echo = slurp(fs::path(TEVASM_SOURCE_DIR) / "examples/echo.asm");
    const std::string greeting = "hello:  .db   \"Hello from echo\", 13, 10, 0\n";
    const std::string typo_from = "        rjmp  loop\n\n; send";
    // Both texts must be present before the replacements: replace() given npos as its position
    // would throw instead of naming what is missing from the example.
    ASSERT_NE(echo.find(greeting), std::string::npos);
    ASSERT_NE(echo.find(typo_from), std::string::npos);
    echo.replace(echo.find(greeting), greeting.size(), ".include \"greeting.inc\"\n");
    echo.replace(echo.find(typo_from), typo_from.size(), "        rjmp  lop\n\n; send");
    workspace.write("echo.asm", echo);
    workspace.write("tevdefs.inc", slurp(fs::path(TEVASM_SOURCE_DIR) / "examples/tevdefs.inc"));
    workspace.write("greeting.inc", "; the greeting\n" + greeting);
    workspace.write("test.lua", SCRIPT);

    const fs::path results = workspace.root() / "results";
    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the child and the server it starts see these variables; the
        // test process keeps its own environment.
        setenv("TEV_DIR", workspace.path("").c_str(), 1);
        setenv("TEV_OUT", results.c_str(), 1);
        setenv("TEV_LSP", TEVASM_LSP_BINARY, 1);
        // Neovim keeps its state (and the client's log) in the scratch directory.
        setenv("XDG_STATE_HOME", workspace.path("state").c_str(), 1);
        setenv("XDG_DATA_HOME", workspace.path("data").c_str(), 1);
        setenv("XDG_CACHE_HOME", workspace.path("cache").c_str(), 1);
        // The script is named by a relative path below, so the child has to be in the workspace
        // first. _exit ends the child without running the test process's exit handlers or flushing
        // its copied output buffers.
        if (chdir(workspace.path("").c_str()) != 0) _exit(127);
        execlp("nvim", "nvim", "--headless", "--clean", "-n", "-i", "NONE", "-u", "test.lua",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // Longer than the script's three waits of 10 seconds together, so a server that doesn't answer
    // normally shows up as a wrong result rather than as a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits without WNOHANG this time, to reap the killed child before the test gives up.
            waitpid(pid, &status, 0);
            FAIL() << "nvim hung";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::map<std::string, std::string> seen = read_results(results);
    // The streamed at("error") is evaluated only when the assertion fails, that is when the key
    // exists, so it doesn't throw on a good run.
    ASSERT_EQ(seen.count("error"), 0u) << seen.at("error");
    EXPECT_EQ(seen.at("diagnostic"), "44: Undefined variable referenced") << "after " << seen.at("diagnostic_ms") << " ms";
    // Neovim counts cursor rows from 1 and columns from 0: row 2, column 0 is the start of the
    // label.
    EXPECT_EQ(seen.at("definition"), "greeting.inc:2:0");
    const std::string hover = seen.at("hover");
    EXPECT_NE(hover.find("ldi"), std::string::npos) << hover;
    EXPECT_NE(hover.find("Rd, K"), std::string::npos) << hover;
    std::printf("diagnostic shown %s ms after the client attached\n", seen.at("diagnostic_ms").c_str());
}

}  // namespace
