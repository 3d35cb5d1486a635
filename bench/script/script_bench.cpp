// Script interpreter speed against Lua 5.4 and LuaJIT's interpreter
// ("luajit -joff", no compiler), on programs of several shapes, each written
// the same way in every language.
//
// The script side runs as users run it: the engine with its window and frame
// loop, the script in "script.txt" of a data folder. The script paces the
// frame rate to 30 first, so that rendering leaves the processor to the
// script thread, then times its work with its own `time` and reports
// "object 0 result(ms, value)". That command is not one the dispatcher knows:
// the drain stops at it and leaves it in the ring, where it is read.
// Both Lua interpreters run the same work timed the same way, on the wall
// clock from here (process start included, about a millisecond).
// On a shared machine the wall clock mostly measures the load, so every side
// is also timed by processor time of the work alone: the interpreter run on
// this thread outside the engine (this thread's processor time) against
// os.clock around the Lua work. Every run alternates the sides; each keeps
// its best times. The ratios are script ms / interpreter ms (below 1: the
// script engine is faster); rows come worst first by processor time against
// LuaJIT.
//
//   script_bench [runs per side] [program name ...]   (needs an X display)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "engine/main_loop.h"
#include "engine/script_runner.h"
#include "engine/startup.h"
#include "platform/platform.h"
#include "script/command_ring.h"
#include "script/interpreter.h"
#include "script/parser.h"

namespace {

struct Program {
    const char* name;
    const char* script;  // the timed work; leaves its result in r
    const char* lua;     // the same work; leaves its result in r
    // The same work for LuaJIT where the Lua text uses what LuaJIT lacks
    // (floor division); null: the Lua text.
    const char* luajit = nullptr;
};

const Program programs[] = {
    {"float_loop", "r = 0; for (i = 0; i < 10000000; i++) r += i * 0.5;",
     "r = 0.0\n"
     "for i = 0, 9999999 do r = r + i * 0.5 end\n"},
    {"array_fill_sum",
     "array a[1000]; r = 0;"
     "for (k = 0; k < 10000; k++) {"
     "  for (j = 0; j < 1000; j++) a[j] = j;"
     "  r = 0; for (j = 0; j < 1000; j++) r += a[j]; }",
     "local a = {}\nr = 0\n"
     "for k = 1, 10000 do\n"
     "  for j = 1, 1000 do a[j] = j - 1 end\n"
     "  r = 0\n  for j = 1, 1000 do r = r + a[j] end\n"
     "end\n"},
    {"while_compound",
     "i = 0; x = 0; y = 0; r = 0;"
     "while (i < 4000000 && x >= 0 || y > 1000000000) {"
     "  if (x > 100 && y < 50) { x = x - 100; y = y + 3; } else { x = x + 7; y = y - 1; }"
     "  if (y < 0 || y > 200) y = 0;"
     "  r = r + x - y; i = i + 1; }",
     "local i, x, y = 0, 0, 0\nr = 0\n"
     "while (i < 4000000 and x >= 0) or y > 1000000000 do\n"
     "  if x > 100 and y < 50 then x = x - 100; y = y + 3 else x = x + 7; y = y - 1 end\n"
     "  if y < 0 or y > 200 then y = 0 end\n"
     "  r = r + x - y; i = i + 1\n"
     "end\n"},
    {"if_else_chain",
     "r = 0; i = 0;"
     "while (i < 3000000) {"
     "  k = i - int(i / 7) * 7;"
     "  if (k == 0) r = r + 1; else if (k == 1) r = r + 2; else if (k == 2) r = r - 1;"
     "  else if (k == 3) r = r + 5; else if (k == 4) r = r - 3; else r = r + 1;"
     "  i = i + 1; }",
     "r = 0\nlocal i = 0\n"
     "while i < 3000000 do\n"
     "  local k = i - (i // 7) * 7\n"
     "  if k == 0 then r = r + 1 elseif k == 1 then r = r + 2 elseif k == 2 then r = r - 1\n"
     "  elseif k == 3 then r = r + 5 elseif k == 4 then r = r - 3 else r = r + 1 end\n"
     "  i = i + 1\n"
     "end\n",
     "local floor = math.floor\nr = 0\nlocal i = 0\n"
     "while i < 3000000 do\n"
     "  local k = i - floor(i / 7) * 7\n"
     "  if k == 0 then r = r + 1 elseif k == 1 then r = r + 2 elseif k == 2 then r = r - 1\n"
     "  elseif k == 3 then r = r + 5 elseif k == 4 then r = r - 3 else r = r + 1 end\n"
     "  i = i + 1\n"
     "end\n"},
    {"nested_loops",
     "r = 0; i = 0;"
     "while (i < 300) { j = 0;"
     "  while (j < 300) { k = 0;"
     "    while (k < 60) { r = r + i * j - k; k = k + 1; }"
     "    j = j + 1; }"
     "  i = i + 1; }",
     "r = 0\nlocal i = 0\n"
     "while i < 300 do local j = 0\n"
     "  while j < 300 do local k = 0\n"
     "    while k < 60 do r = r + i * j - k; k = k + 1 end\n"
     "    j = j + 1 end\n"
     "  i = i + 1 end\n"},
    {"array_read_write",
     "array a[512]; array b[512]; j = 0;"
     "while (j < 512) { a[j] = j; b[j] = 511 - j; j = j + 1; }"
     "n = 0;"
     "while (n < 4000) { j = 1;"
     "  while (j < 512) { a[j] = a[j - 1] * 0.5 + b[j] * 0.25; b[j] = a[j] * 0.5 - b[j - 1] * 0.25 + 1; j = "
     "j + 1; }"
     "  n = n + 1; }"
     "r = a[511] + b[511];",
     "local a, b = {}, {}\nlocal j = 0\n"
     "while j < 512 do a[j] = j; b[j] = 511 - j; j = j + 1 end\n"
     "local n = 0\n"
     "while n < 4000 do j = 1\n"
     "  while j < 512 do a[j] = a[j - 1] * 0.5 + b[j] * 0.25; b[j] = a[j] * 0.5 - b[j - 1] * 0.25 + 1; j = j "
     "+ 1 end\n"
     "  n = n + 1 end\n"
     "r = a[511] + b[511]\n"},
    {"many_variables",
     "a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; h = 8; p = 9; q = 10; s = 11; u = 12; i = 0;"
     "while (i < 1500000) {"
     "  a = (b + c) * 0.5; b = (c + d) * 0.5 + 1; c = (d - e) * 0.5; d = (e + f) * 0.5 - 1;"
     "  e = (f + g) * 0.5; f = (g - h) * 0.5 + 2; g = (h + p) * 0.5; h = (p + q) * 0.5 - 2;"
     "  p = (q - s) * 0.5; q = (s + u) * 0.5 + 3; s = (u + a) * 0.5; u = (a - b) * 0.5 - 3;"
     "  i = i + 1; }"
     "r = a + b + c + d + e + f + g + h + p + q + s + u;",
     "local a, b, c, d, e, f, g, h, p, q, s, u = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12\nlocal i = 0\n"
     "while i < 1500000 do\n"
     "  a = (b + c) * 0.5; b = (c + d) * 0.5 + 1; c = (d - e) * 0.5; d = (e + f) * 0.5 - 1\n"
     "  e = (f + g) * 0.5; f = (g - h) * 0.5 + 2; g = (h + p) * 0.5; h = (p + q) * 0.5 - 2\n"
     "  p = (q - s) * 0.5; q = (s + u) * 0.5 + 3; s = (u + a) * 0.5; u = (a - b) * 0.5 - 3\n"
     "  i = i + 1 end\n"
     "r = a + b + c + d + e + f + g + h + p + q + s + u\n"},
    {"flattened_function",
     // clamp(lerp(x0, x1, t), lo, hi) and a step of a spring, inlined by hand
     "r = 0; px = 0; vx = 0; i = 0;"
     "while (i < 2000000) {"
     "  t = (i - int(i / 100) * 100) / 100; x0 = px; x1 = px + 10;"
     "  l = x0 + (x1 - x0) * t;"
     "  if (l < -50) c = -50; else { if (l > 50) c = 50; else c = l; }"
     "  f = -(px - c) * 0.2 - vx * 0.1; vx = vx + f * 0.016; px = px + vx * 0.016;"
     "  r = r + c; i = i + 1; }",
     "r = 0\nlocal px, vx, i = 0, 0, 0\n"
     "while i < 2000000 do\n"
     "  local t = (i - (i // 100) * 100) / 100; local x0 = px; local x1 = px + 10\n"
     "  local l = x0 + (x1 - x0) * t\n"
     "  local c\n"
     "  if l < -50 then c = -50 else if l > 50 then c = 50 else c = l end end\n"
     "  local f = -(px - c) * 0.2 - vx * 0.1; vx = vx + f * 0.016; px = px + vx * 0.016\n"
     "  r = r + c; i = i + 1 end\n",
     "local floor = math.floor\nr = 0\nlocal px, vx, i = 0, 0, 0\n"
     "while i < 2000000 do\n"
     "  local t = (i - floor(i / 100) * 100) / 100; local x0 = px; local x1 = px + 10\n"
     "  local l = x0 + (x1 - x0) * t\n"
     "  local c\n"
     "  if l < -50 then c = -50 else if l > 50 then c = 50 else c = l end end\n"
     "  local f = -(px - c) * 0.2 - vx * 0.1; vx = vx + f * 0.016; px = px + vx * 0.016\n"
     "  r = r + c; i = i + 1 end\n"},
    {"math_calls",
     "r = 0; i = 0;"
     "while (i < 1000000) { r = r + sin(i) * cos(i * 0.5) + sqrt(i) - atan(i * 0.001); i = i + 1; }",
     "local sin, cos, sqrt, atan = math.sin, math.cos, math.sqrt, math.atan\nr = 0\nlocal i = 0\n"
     "while i < 1000000 do r = r + sin(i) * cos(i * 0.5) + sqrt(i) - atan(i * 0.001); i = i + 1 end\n"},
    {"deep_expressions",
     "r = 0; i = 0; x = 1.5; y = 2.5;"
     "while (i < 1500000) {"
     "  r = r + ((x * (y + i) - (x + 1) * (y - 1)) / ((i + 1) * 0.5 + (x * y - 2) * (x + y)))"
     "        - ((i * 0.25 + x) * (y * 0.5 - x) + (x - y) * (x + y * (i - 3))) * 0.000001;"
     "  i = i + 1; }",
     "r = 0\nlocal i, x, y = 0, 1.5, 2.5\n"
     "while i < 1500000 do\n"
     "  r = r + ((x * (y + i) - (x + 1) * (y - 1)) / ((i + 1) * 0.5 + (x * y - 2) * (x + y)))\n"
     "        - ((i * 0.25 + x) * (y * 0.5 - x) + (x - y) * (x + y * (i - 3))) * 0.000001\n"
     "  i = i + 1 end\n"},
    {"primes_trial_division",
     "r = 0;"
     "for (n = 2; n <= 200000; n++) {"
     "  p = 1; for (d = 2; d * d <= n; d++) if (n % d == 0) { p = 0; d = n; }"
     "  r += p; }",
     "r = 0\n"
     "for n = 2, 200000 do\n"
     "  local p = 1\n  local d = 2\n"
     "  while d * d <= n do\n"
     "    if n % d == 0 then p = 0 break end\n"
     "    d = d + 1\n  end\n"
     "  r = r + p\n"
     "end\n"},
    // The shapes below are written as scene authors write them: compound
    // assignments and increments rather than spelled-out updates.
    {"compound_float_loop",
     "x = 0; y = 0; r = 0;"
     "for (i = 0; i < 5000000; i++) { x += i * 0.5; y -= x * 0.25; r += x - y; y *= 0.5; }",
     "local x, y = 0.0, 0.0\nr = 0.0\n"
     "for i = 0, 4999999 do x = x + i * 0.5; y = y - x * 0.25; r = r + (x - y); y = y * 0.5 end\n"},
    {"array_fill_sum_rep",
     "array a[1000]; total = 0;"
     "for (rep = 0; rep < 5000; rep++) {"
     "  for (j = 0; j < 1000; j++) a[j] = j * 0.5 + rep;"
     "  s = 0; for (j = 0; j < 1000; j++) s += a[j];"
     "  total += s; }"
     "r = total;",
     "local a = {}\nlocal total = 0.0\n"
     "for rep = 0, 4999 do\n"
     "  for j = 1, 1000 do a[j] = j * 0.5 + rep end\n"
     "  local s = 0.0\n  for j = 1, 1000 do s = s + a[j] end\n"
     "  total = total + s\n"
     "end\nr = total\n"},
    {"nested_array_loops",
     "array a[64]; array b[64]; array m[4096];"
     "for (i = 0; i < 64; i++) { a[i] = i * 0.25; b[i] = 64 - i; }"
     "for (rep = 0; rep < 600; rep++)"
     "  for (i = 0; i < 64; i++)"
     "    for (j = 0; j < 64; j++) m[i * 64 + j] += a[i] * b[j] * 0.001;"
     "r = m[4095] + m[100];",
     "local a, b, m = {}, {}, {}\n"
     "for i = 0, 63 do a[i + 1] = i * 0.25; b[i + 1] = 64 - i end\n"
     "for k = 1, 4096 do m[k] = 0.0 end\n"
     "for rep = 1, 600 do\n"
     "  for i = 0, 63 do\n"
     "    for j = 1, 64 do local k = i * 64 + j; m[k] = m[k] + a[i + 1] * b[j] * 0.001 end\n"
     "  end\n"
     "end\n"
     "r = m[4096] + m[101]\n"},
    {"if_chain_compound",
     "r = 0; n = 0;"
     "for (i = 0; i < 3000000; i++) {"
     "  k = i % 7;"
     "  if (k == 0) r += 3; else if (k == 1) r -= 1; else if (k < 4) { r += k; n++; }"
     "  else if (k == 4) r *= 0.5; else r += 2; }"
     "r += n;",
     "r = 0\nlocal n = 0\n"
     "for i = 0, 2999999 do\n"
     "  local k = i % 7\n"
     "  if k == 0 then r = r + 3 elseif k == 1 then r = r - 1 elseif k < 4 then r = r + k; n = n + 1\n"
     "  elseif k == 4 then r = r * 0.5 else r = r + 2 end\n"
     "end\n"
     "r = r + n\n"},
};

struct Timing {
    double ms = -1;  // -1: the run failed
    double value = 0;
    double cpuMs = -1;  // processor time of the work alone; -1: not measured
};

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
}

// Runs the program in the engine; the time is what the script measured.
Timing runScriptOnce(const Program& p, const std::string& folder) {
    std::string text =
        std::string("scene wantfps(30); t0 = time;\n") + p.script + "\nobject 0 result(time - t0, r);\n";
    if (!writeFile(folder + "/script.txt", text) || !createEngine((folder + "/").c_str())) return {};
    Engine& e = *engine;
    ScriptRun* run = e.scriptRunner ? e.scriptRunner->run : nullptr;
    while (run && e.running && !scriptRunDone(run)) runMainLoopPass();
    Timing t;
    if (run && scriptRunDone(run)) {
        // The script's last command is the one before the producer's position.
        const Command& c = commandRing.slots[(commandRing.writeIndex + ringCapacity - 1) % ringCapacity];
        if (std::strcmp(c.name, "result") == 0) t = Timing{c.args[0], c.args[1]};
    }
    destroyEngine();
    return t;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the program's work on this thread, outside the engine, and times it
// by this thread's processor time: what the interpreter costs, whatever else
// the machine runs meanwhile.
Timing runScriptDirect(const Program& p) {
    ParsedScript* script = parseScriptText(p.script, std::strlen(p.script));
    if (!script || script->errors != 0 || !script->root) {
        delete script;
        return {};
    }
    ScriptMachine* machine = createMachine(*script);
    ScriptHooks hooks;
    double start = threadCpuMs();
    RunEnd end = runScript(*machine, hooks);
    double ms = threadCpuMs() - start;
    Symbol* r = lookupSymbol(*script, "r", nullptr);
    Timing t;
    if (end == RunEnd::finished) t = Timing{ms, r ? r->value : 0, ms};
    destroyMachine(machine);
    delete script;
    return t;
}

// Runs a Lua text with the given interpreter command; wall milliseconds,
// process start included, the same way for Lua 5.4 and LuaJIT, and the
// processor time of the work alone by os.clock.
Timing runLuaOnce(const char* interpreter, const char* program, const std::string& folder) {
    if (!interpreter) return {};
    std::string path = folder + "/program.lua";
    std::string text = std::string("local t0 = os.clock()\n") + program +
                       "\nio.write(string.format('%.9f %.17g', (os.clock() - t0) * 1000, r))\n";
    if (!writeFile(path, text)) return {};
    std::string command = std::string(interpreter) + " " + path;
    auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    char line[256] = {};
    bool read = pipe && std::fgets(line, sizeof line, pipe);
    if (pipe) pclose(pipe);
    auto end = std::chrono::steady_clock::now();
    if (!read) return {};
    char* rest = nullptr;
    double cpu = std::strtod(line, &rest);
    return Timing{std::chrono::duration<double, std::milli>(end - start).count(), std::strtod(rest, nullptr),
                  cpu};
}

// Keeps the best wall time and, on its own, the best processor time.
void keepBest(Timing& best, const Timing& t) {
    if (t.ms >= 0 && (best.ms < 0 || t.ms < best.ms)) {
        double cpu = best.cpuMs;
        best = t;
        best.cpuMs = cpu;
    }
    if (t.cpuMs >= 0 && (best.cpuMs < 0 || t.cpuMs < best.cpuMs)) best.cpuMs = t.cpuMs;
}

#ifdef TESSARK_LUA
const char* const lua54Command = TESSARK_LUA;
#else
const char* const lua54Command = nullptr;
#endif
#ifdef TESSARK_LUAJIT
const char* const luajitCommand = TESSARK_LUAJIT " -joff";
#else
const char* const luajitCommand = nullptr;
#endif

struct Row {
    const Program* program;
    Timing script, direct, lua, luajit;
    // script ms / the interpreter's ms on the wall clock and in processor
    // time; 0: not measured
    double vsLua = 0, vsLuajit = 0, cpuVsLua = 0, cpuVsLuajit = 0;
};

double ratio(double script, double other) { return script >= 0 && other > 0 ? script / other : 0; }

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    if (runs < 1) runs = 1;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::string folder = pattern;

    std::vector<Row> rows;
    for (const Program& p : programs) {
        bool chosen = argc <= 2;
        for (int i = 2; i < argc; ++i) chosen = chosen || std::strcmp(argv[i], p.name) == 0;
        if (!chosen) continue;
        Row row{&p, {}, {}, {}, {}};
        for (int r = 0; r < runs; ++r) {
            keepBest(row.script, runScriptOnce(p, folder));
            keepBest(row.direct, runScriptDirect(p));
            keepBest(row.lua, runLuaOnce(lua54Command, p.lua, folder));
            keepBest(row.luajit, runLuaOnce(luajitCommand, p.luajit ? p.luajit : p.lua, folder));
        }
        row.vsLua = ratio(row.script.ms, row.lua.ms);
        row.vsLuajit = ratio(row.script.ms, row.luajit.ms);
        row.cpuVsLua = ratio(row.direct.cpuMs, row.lua.cpuMs);
        row.cpuVsLuajit = ratio(row.direct.cpuMs, row.luajit.cpuMs);
        rows.push_back(row);
        std::fprintf(stderr, "%s done\n", p.name);
    }
    // Worst first: by the processor-time ratio to LuaJIT's interpreter.
    std::sort(rows.begin(), rows.end(),
              [](const Row& x, const Row& y) { return x.cpuVsLuajit > y.cpuVsLuajit; });
    std::printf("%-22s | %-44s | %-44s | %s\n", "", "wall ms: script in the engine, Lua processes",
                "processor ms: the work alone", "results");
    std::printf("%-22s | %8s %8s %8s %8s %8s | %8s %8s %8s %8s %8s | %s\n", "program", "script", "lua5.4",
                "jit-off", "vs lua", "vs jit", "script", "lua5.4", "jit-off", "vs lua", "vs jit",
                "script / lua5.4 / luajit");
    double worst[4] = {};
    for (const Row& row : rows) {
        double ratios[4] = {row.vsLua, row.vsLuajit, row.cpuVsLua, row.cpuVsLuajit};
        for (int i = 0; i < 4; ++i) worst[i] = std::max(worst[i], ratios[i]);
        std::printf(
            "%-22s | %8.1f %8.1f %8.1f %8.2f %8.2f | %8.1f %8.1f %8.1f %8.2f %8.2f | %.9g / %.9g / %.9g\n",
            row.program->name, row.script.ms, row.lua.ms, row.luajit.ms, row.vsLua, row.vsLuajit,
            row.direct.cpuMs, row.lua.cpuMs, row.luajit.cpuMs, row.cpuVsLua, row.cpuVsLuajit,
            row.script.value, row.lua.value, row.luajit.value);
    }
    std::printf(
        "worst ratio: wall %.2f of Lua 5.4, %.2f of LuaJIT -joff; processor %.2f of Lua 5.4, %.2f of "
        "LuaJIT -joff\n",
        worst[0], worst[1], worst[2], worst[3]);
    std::filesystem::remove_all(folder);
    return 0;
}
