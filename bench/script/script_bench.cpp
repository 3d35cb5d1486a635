// Script interpreter speed against Lua 5.4. Four programs run through the
// real runner (parse, translation, script thread; no rendering) and, side by
// side, through the lua5.4 interpreter. Both sides are timed in processor
// time (the script side as the process's CPU time over the run, Lua with
// os.clock), so that other load on the machine does not tilt the ratio.
// Each side keeps its best of several runs; the table at the end gives the
// ratio script / Lua (below 1 means the script engine is faster).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "dispatch/registry.h"
#include "engine/engine.h"
#include "engine/script_runner.h"
#include "platform/platform.h"
#include "script/command.h"

namespace {

struct Program {
    const char* name;
    const char* script;  // ends by sending its result as "object 0 result(value)"
    const char* lua;     // prints its result
};

const Program programs[] = {
    {"float_loop", "x = 0; for (i = 0; i < 10000000; i++) x += i * 0.5; object 0 result(x);",
     "local x = 0.0\n"
     "for i = 0, 9999999 do x = x + i * 0.5 end\n"
     "result = x\n"},
    {"array_fill_sum",
     "array a[1000]; s = 0;"
     "for (k = 0; k < 10000; k++) {"
     "  for (j = 0; j < 1000; j++) a[j] = j;"
     "  s = 0; for (j = 0; j < 1000; j++) s += a[j]; }"
     "object 0 result(s);",
     "local a = {}\nlocal s = 0\n"
     "for k = 1, 10000 do\n"
     "  for j = 1, 1000 do a[j] = j - 1 end\n"
     "  s = 0\n  for j = 1, 1000 do s = s + a[j] end\n"
     "end\n"
     "result = s\n"},
    {"sin_sqrt_calls", "s = 0; for (i = 0; i < 1000000; i++) s += sin(i) + sqrt(i); object 0 result(s);",
     "local sin, sqrt = math.sin, math.sqrt\nlocal s = 0.0\n"
     "for i = 0, 999999 do s = s + sin(i) + sqrt(i) end\n"
     "result = s\n"},
    {"primes_trial_division",
     "count = 0;"
     "for (n = 2; n <= 200000; n++) {"
     "  p = 1; for (d = 2; d * d <= n; d++) if (n % d == 0) { p = 0; d = n; }"
     "  count += p; }"
     "object 0 result(count);",
     "local count = 0\n"
     "for n = 2, 200000 do\n"
     "  local p = 1\n  local d = 2\n"
     "  while d * d <= n do\n"
     "    if n % d == 0 then p = 0 break end\n"
     "    d = d + 1\n  end\n"
     "  count = count + p\n"
     "end\n"
     "result = count\n"},
};

struct Best {
    double script = 0;
    double lua = 0;
    double scriptResult = 0;
    std::string luaResult;
};
std::map<std::string, Best> best;

float lastResult = 0;

int captureResult(Engine&, Command& c, int32_t& out) {
    out = 0;
    lastResult = c.args[0];
    return 0;
}

std::string makeFolder() {
    char folder[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return folder;
}

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds from the start of the runner (parse included) to the end
// of the script thread; the waiting main thread adds next to nothing.
double runScriptOnce(const Program& p) {
    std::string folder = makeFolder();
    std::string path = folder + "/script.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(p.script, f);
    std::fclose(f);
    auto e = std::make_unique<Engine>();
    std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", folder.c_str());
    double start = cpuSeconds();
    ScriptRunner* runner = startScriptRunner(*e);
    ScriptRun* run = runner->run;
    while (!scriptRunDone(run)) platformSleep(1);
    double seconds = cpuSeconds() - start;
    e->clock = runner->nextDrain;
    drainCommands(*runner, captureResult);
    removeScriptRunner(*e);
    std::remove(path.c_str());
    rmdir(folder.c_str());
    return seconds;
}

// Seconds of CPU time Lua reports for the program; the result text in *result.
double runLuaOnce(const Program& p, std::string* result) {
#ifdef TESSARK_LUA
    std::string folder = makeFolder();
    std::string path = folder + "/program.lua";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f,
                 "local t0 = os.clock()\n%s\nio.write(string.format('%%.9f %%.17g', os.clock() - "
                 "t0, result))\n",
                 p.lua);
    std::fclose(f);
    std::string command = std::string(TESSARK_LUA) + " " + path;
    FILE* pipe = popen(command.c_str(), "r");
    char line[256] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe)) std::abort();
    pclose(pipe);
    std::remove(path.c_str());
    rmdir(folder.c_str());
    double seconds = std::strtod(line, nullptr);
    const char* space = std::strchr(line, ' ');
    *result = space ? space + 1 : "";
    return seconds;
#else
    (void)p;
    *result = "lua5.4 not found";
    return 0;
#endif
}

void keepBest(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}

void scriptBench(benchmark::State& state, const Program* p) {
    for (auto _ : state) {
        double seconds = runScriptOnce(*p);
        state.SetIterationTime(seconds);
        keepBest(best[p->name].script, seconds);
    }
    best[p->name].scriptResult = lastResult;
}

void luaBench(benchmark::State& state, const Program* p) {
    std::string result;
    for (auto _ : state) {
        double seconds = runLuaOnce(*p, &result);
        state.SetIterationTime(seconds);
        keepBest(best[p->name].lua, seconds);
    }
    best[p->name].luaResult = result;
}

}  // namespace

int main(int argc, char** argv) {
    for (const Program& p : programs) {
        benchmark::RegisterBenchmark((std::string("script/") + p.name).c_str(), scriptBench, &p)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("lua54/") + p.name).c_str(), luaBench, &p)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-24s %12s %12s %8s   %s\n", "program", "script ms", "lua5.4 ms", "ratio",
                "results (script / lua)");
    for (const Program& p : programs) {
        auto found = best.find(p.name);
        if (found == best.end()) continue;
        const Best& b = found->second;
        double ratio = b.lua > 0 ? b.script / b.lua : 0;
        std::printf("%-24s %12.1f %12.1f %8.2f   %.9g / %s\n", p.name, b.script * 1000, b.lua * 1000, ratio,
                    b.scriptResult, b.luaResult.c_str());
    }
    return 0;
}
