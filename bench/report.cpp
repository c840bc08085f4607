// paddock-bench-report: turns one full paddock-bench run into
// bench/results.json and the table of docs/performance.md, and prints the
// table. ./paddock bench runs it; no script language needed on CI.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/report_lib.h"
#include "bench_build.h"  // generated: the compiler and build type

namespace {

namespace br = pd::benchreport;

// The same text serves both outcomes: main prints it to stdout for --help with exit code 0, and to
// stderr for a bad command line with exit code 2.
const char* const kUsage =
    "usage: paddock-bench-report --table bench/table.json --results OUT.json --names NAMES.txt\n"
    "                            --out bench/results.json [--docs docs/performance.md]\n"
    "  --results  paddock-bench --benchmark_out=OUT.json --benchmark_out_format=json\n"
    "  --names    paddock-bench --benchmark_list_tests=true\n"
    "  --docs     rewrite the table between the markers of this file\n";

// Returns 1 so that main can report and exit in one statement; bad usage exits with 2 instead.
int Fail(const std::string& what) {
    std::fprintf(stderr, "paddock-bench-report: %s\n", what.c_str());
    return 1;
}

// What `nproc` prints: the CPUs this process may run on.
int Nproc() {
    // The affinity mask counts only the CPUs granted to this process: under taskset with 4 of 16
    // it gives 4. If the call fails, for example because the machine has more CPUs than a
    // cpu_set_t can hold, the count of online CPUs stands in.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

// err must not be null here: the catch block writes through it without a check, unlike ReadFile.
// The path goes into the message because the parser knows only a position in the text.
bool ParseJson(const std::string& path, br::Json& out, std::string* err) {
    std::string text;
    if (!br::ReadFile(path, text, err)) return false;
    try {
        // JSON has no NaN or infinity, so one such counter in the benchmark output would make the
        // whole parse fail; they become null first.
        out = br::Json::parse(br::WithoutNonNumbers(text));
    } catch (const nlohmann::json::exception& e) {
        *err = path + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tablePath, resultsPath, namesPath, outPath, docsPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string* target = a == "--table"     ? &tablePath
                              : a == "--results" ? &resultsPath
                              : a == "--names"   ? &namesPath
                              : a == "--out"     ? &outPath
                              : a == "--docs"    ? &docsPath
                                                 : nullptr;
        // Help is tested before the target, which is null for -h and --help and would otherwise
        // lead to the usage error.
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!target || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        *target = argv[++i];
    }
    // Only --docs may be left out; WriteOutputs then writes just the results file.
    if (tablePath.empty() || resultsPath.empty() || namesPath.empty() || outPath.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::string err;
    br::Json tableJson, output;
    if (!ParseJson(tablePath, tableJson, &err) || !ParseJson(resultsPath, output, &err)) return Fail(err);
    br::Table table;
    if (!br::ParseTable(tableJson, table, &err)) return Fail(tablePath + ": " + err);
    std::string namesText;
    if (!br::ReadFile(namesPath, namesText, &err)) return Fail(err);
    std::vector<std::string> known;
    // One name per line. Empty lines are skipped, and a last line without a newline still counts
    // because the end of the text stands in for it.
    for (size_t at = 0; at < namesText.size();) {
        size_t nl = namesText.find('\n', at);
        if (nl == std::string::npos) nl = namesText.size();
        if (nl > at) known.push_back(namesText.substr(at, nl - at));
        at = nl + 1;
    }

    std::vector<br::Figure> figures;
    std::vector<std::string> warnings;
    // The figures keep pointers to the rows of table, so table has to stay alive and unchanged
    // until both Markdown and Results have run.
    if (!br::Evaluate(table, output, known, figures, warnings, &err)) return Fail(tablePath + ": " + err);
    for (const std::string& w : warnings) std::fprintf(stderr, "paddock-bench-report: %s\n", w.c_str());

    br::Machine machine;
    const br::Json context = output.value("context", br::Json::object());
    machine.date = context.value("date", std::string());
    machine.benchmarkLibrary = context.value("library_build_type", std::string());
    if (context.contains("load_avg") && context["load_avg"].is_array())
        for (const auto& v : context["load_avg"])
            if (v.is_number()) machine.loadAverage.push_back(v.get<double>());
    machine.nproc = Nproc();
    std::string cpuinfo;
    // A null err is allowed: an unreadable cpuinfo is no reason to fail the report.
    machine.cpu = br::ReadFile("/proc/cpuinfo", cpuinfo, nullptr) ? br::CpuModel(cpuinfo) : "unknown CPU";
    machine.compiler = PADDOCK_BENCH_COMPILER;
    machine.buildType = PADDOCK_BENCH_BUILD_TYPE;

    const std::string block = br::Markdown(figures, machine);
    // The replace handler turns invalid UTF-8, which an error message in the output might hold,
    // into a replacement character; the default handler would throw. Non-ASCII text such as µs
    // stays unescaped.
    const std::string results =
        br::Results(figures, machine, output).dump(2, ' ', false, br::Json::error_handler_t::replace) + "\n";
    // Writing comes before printing, so a table on stdout means that the files were written.
    if (!br::WriteOutputs(outPath, results, docsPath, block, &err)) return Fail(err);
    std::fputs(block.c_str(), stdout);
    return 0;
}
