// The bench report's logic on small hand-made benchmark outputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/report_lib.h"

namespace fs = std::filesystem;
namespace br = pd::benchreport;
using br::Json;

namespace {

// Checks the report from table parsing to written files: rows are parsed from JSON, values are
// extracted from benchmark output, figures are judged against their goals and shown as Markdown,
// and the result is spliced into a document. MakeRow wraps one row in a minimal table and sends it
// through ParseTable, so the tests use rows as the real parser builds them. Most tests loop over a
// table of cases and print the failing row or document. Only the document test touches the disk,
// in a temporary directory of its own.
br::Row MakeRow(const std::string& json) {
    br::Table t;
    std::string err;
    const Json j = {{"sections", {{{"title", "S"}, {"rows", {Json::parse(json)}}}}}};
    EXPECT_TRUE(br::ParseTable(j, t, &err)) << err;
    // An empty row is returned after a failed parse, so that the expectation above reports the
    // error instead of an index going out of range.
    return t.sections.empty() || t.sections[0].rows.empty() ? br::Row{} : t.sections[0].rows[0];
}

// Times convert from the entry's own `time_unit`: 1500 ns is 1.5 us, and 2 ms is 0.002 s. A
// counter ending in `_us` converts from microseconds, so 14.5 becomes 0.0145 in ms, while
// `allocs_max` has no unit and passes through unchanged.
TEST(BenchReport, ExtractsTimesAndCountersInTheRowsUnit) {
    const Json ns = Json::parse(R"({"name": "A", "real_time": 1500, "cpu_time": 900, "time_unit": "ns",
                                    "median_us": 14.5, "allocs_max": 3})");
    const Json ms = Json::parse(R"({"name": "B", "real_time": 2.5, "cpu_time": 2, "time_unit": "ms"})");
    struct Case {
        const Json* entry;
        const char* row;
        std::optional<double> want;
    } cases[] = {
        {&ns, R"({"label": "x", "benchmark": "A", "value": "real_time", "unit": "us"})", 1.5},
        {&ns, R"({"label": "x", "benchmark": "A", "value": "cpu_time", "unit": "ns"})", 900.0},
        {&ms, R"({"label": "x", "benchmark": "B", "value": "real_time", "unit": "us"})", 2500.0},
        {&ms, R"({"label": "x", "benchmark": "B", "value": "cpu_time", "unit": "s"})", 0.002},
        {&ns, R"({"label": "x", "benchmark": "A", "value": "median_us", "unit": "us"})", 14.5},
        {&ns, R"({"label": "x", "benchmark": "A", "value": "median_us", "unit": "ms"})", 0.0145},
        {&ns, R"({"label": "x", "benchmark": "A", "value": "allocs_max"})", 3.0},
        {&ns, R"({"label": "x", "benchmark": "A", "value": "allocs_median"})", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string err;
        const std::optional<double> got = br::Extract(*c.entry, MakeRow(c.row), &err);
        // This has to be an ASSERT: going on after a mismatch could dereference an empty `want`.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.row;
        // The name is fixed because one case alone expects no value; another such case would need
        // its own name checked here.
        if (got) EXPECT_NEAR(*got, *c.want, 1e-9) << c.row;
        else EXPECT_NE(err.find("allocs_median"), std::string::npos) << err;
    }
}

TEST(BenchReport, RowsThatDidNotRunSayWhyAndTyposAreErrors) {
    const Json output = Json::parse(R"({"benchmarks": [
        {"name": "Park/iterations:10", "run_type": "iteration", "real_time": 1, "time_unit": "ms", "median_us": 15},
        {"name": "Render", "run_type": "iteration", "real_time": 0, "time_unit": "ms",
         "error_occurred": true, "error_message": "no GL context: offscreen"}]})");
    // The names the binary offers, as opposed to those that ran. Store is known but absent from
    // the output, so its row is reported as not run. Stress is unknown but marked optional, so it
    // is excused as well, while the unknown "Prak" is an error.
    const std::vector<std::string> known = {"Park/iterations:10", "Render", "Store"};
    struct Case {
        const char* row;
        bool ran;
        // Empty when there is nothing to judge, either because the row has no `max` or because the
        // benchmark did not run. The frame figure of 15 meets a goal of 20 and misses one of 10.
        std::optional<bool> met;
        const char* reasonOrError;  // what the reason (or the error) mentions
        bool error;
    } cases[] = {
        {R"({"label": "frame", "benchmark": "Park/iterations:10", "value": "median_us", "unit": "us", "max": 20})",
         true, true, "", false},
        {R"({"label": "frame", "benchmark": "Park/iterations:10", "value": "median_us", "unit": "us", "max": 10})",
         true, false, "", false},
        {R"({"label": "frame", "benchmark": "Park/iterations:10", "value": "real_time", "unit": "ms"})", true,
         std::nullopt, "", false},
        {R"({"label": "draw", "benchmark": "Render", "value": "real_time", "unit": "ms", "max": 4})", false,
         std::nullopt, "no GL context", false},
        {R"({"label": "write", "benchmark": "Store", "value": "median_us", "unit": "us"})", false, std::nullopt,
         "not in this run", false},
        {R"({"label": "stress", "benchmark": "Stress", "value": "median_us", "optional": true})", false, std::nullopt,
         "not in paddock-bench", false},
        {R"({"label": "typo", "benchmark": "Prak/iterations:10", "value": "median_us"})", false, std::nullopt,
         "row \"typo\"", true},
        {R"({"label": "no counter", "benchmark": "Park/iterations:10", "value": "p99_us"})", false, std::nullopt,
         "p99_us", true},
    };
    for (const Case& c : cases) {
        br::Table table;
        table.sections.push_back({"S", {MakeRow(c.row)}});
        std::vector<br::Figure> figures;
        std::vector<std::string> warnings;
        std::string err;
        const bool ok = br::Evaluate(table, output, known, figures, warnings, &err);
        ASSERT_EQ(ok, !c.error) << c.row << ": " << err;
        if (c.error) {
            EXPECT_NE(err.find(c.reasonOrError), std::string::npos) << err;
            // After an error only the message is checked; the figures are not looked at.
            continue;
        }
        ASSERT_EQ(figures.size(), 1u);
        EXPECT_EQ(figures[0].ran, c.ran) << c.row;
        EXPECT_EQ(figures[0].met, c.met) << c.row;
        // Where the case expects no reason, the text is empty and find succeeds at position 0, so
        // this line then checks nothing.
        EXPECT_NE(figures[0].reason.find(c.reasonOrError), std::string::npos) << figures[0].reason;
        const std::string md = br::Markdown(figures, br::Machine{});
        // Tested in this order because `met` is also empty for a row that did not run; asking for
        // it first would expect the dash instead of the reason.
        const char* shown = !c.ran ? "| not run (" : !c.met ? " | — | " : *c.met ? " | met | " : " | **missed** | ";
        EXPECT_NE(md.find(shown), std::string::npos) << md;
    }
}

// Repetitions of one benchmark: the median is the figure and the goal check,
// the least and greatest repetition its spread.
TEST(BenchReport, RepetitionsGiveTheMedianAndTheSpread) {
    // The values tell the choices apart: the median of 12, 30 and 14 is 14, the mean would be
    // about 18.7, and the middle one in file order is 30. The aggregate entry must not count as a
    // fourth repetition.
    const Json output = Json::parse(R"({"benchmarks": [
        {"name": "Park", "run_type": "iteration", "repetition_index": 0, "real_time": 1, "time_unit": "ms", "median_us": 12},
        {"name": "Park", "run_type": "iteration", "repetition_index": 1, "real_time": 1, "time_unit": "ms", "median_us": 30},
        {"name": "Park", "run_type": "iteration", "repetition_index": 2, "real_time": 1, "time_unit": "ms", "median_us": 14},
        {"name": "Park_median", "run_type": "aggregate", "real_time": 1, "time_unit": "ms", "median_us": 14}]})");
    br::Table table;
    table.sections.push_back(
        {"S", {MakeRow(R"({"label": "frame", "benchmark": "Park", "value": "median_us", "unit": "us", "max": 20})")}});
    std::vector<br::Figure> figures;
    std::vector<std::string> warnings;
    std::string err;
    ASSERT_TRUE(br::Evaluate(table, output, {"Park"}, figures, warnings, &err)) << err;
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].value, 14.0);
    EXPECT_EQ(figures[0].low, 12.0);
    EXPECT_EQ(figures[0].high, 30.0);
    // Judged by the median: the slowest repetition, 30, is over the goal of 20 and does not fail
    // it.
    EXPECT_EQ(figures[0].met, std::optional<bool>(true));
    const std::string md = br::Markdown(figures, br::Machine{});
    EXPECT_NE(md.find("| 14.0 µs [12.0–30.0, 3 runs] | met |"), std::string::npos) << md;
    EXPECT_EQ(br::Results(figures, br::Machine{}, output)["rows"][0]["spread"], Json::parse("[12.0, 30.0]"));
    // The spread of a counter that is 0 every time comes out as NaN, which is no JSON.
    const Json cv = Json::parse(br::WithoutNonNumbers(
        R"({"name": "Park_cv", "allocs": NaN, "x": -nan, "y": inf, "label": "NaN", "median_us": 14})"));
    EXPECT_TRUE(cv["allocs"].is_null() && cv["x"].is_null() && cv["y"].is_null());
    // The same letters inside a quoted string must survive, so the replacement has to tell strings
    // from bare values.
    EXPECT_EQ(cv["label"], "NaN");
    EXPECT_EQ(cv["median_us"], 14);
}

// The first row fails for its misspelt key, since a counter without a unit parses in the tests
// above. The second fails because `real_time` is given no unit.
TEST(BenchReport, TableMistakesNameTheRow) {
    for (const char* row : {R"({"label": "frame", "benchmark": "P", "value": "median_us", "optinal": true})",
                            R"({"label": "frame", "benchmark": "P", "value": "real_time"})"}) {
        br::Table t;
        std::string err;
        const Json j = {{"sections", {{{"title", "S"}, {"rows", {Json::parse(row)}}}}}};
        EXPECT_FALSE(br::ParseTable(j, t, &err)) << row;
        EXPECT_NE(err.find("row \"frame\""), std::string::npos) << err;
    }
}

// The filter matches any name that contains it, so it must be narrow enough to leave the others
// out. "Routines/owners:100" also begins the 10000 name and needs the closing `$`, while the
// longer name needs nothing. The iteration suffix is dropped; "Agents" keeps its slash to exclude
// AgentsWithRepath, and "Park" stands alone.
TEST(BenchReport, FilterPicksOneBenchmark) {
    const std::vector<std::string> known = {"Routines/owners:10000", "Routines/owners:100", "Agents/iterations:1000",
                                            "AgentsWithRepath", "Park/iterations:6000"};
    EXPECT_EQ(br::FilterFor("Routines/owners:10000", known), "Routines/owners:10000");
    EXPECT_EQ(br::FilterFor("Routines/owners:100", known), "Routines/owners:100$");
    EXPECT_EQ(br::FilterFor("Agents/iterations:1000", known), "Agents/");
    EXPECT_EQ(br::FilterFor("Park/iterations:6000", known), "Park");
}

// Owns a fresh directory for one case and removes it with its contents when the case ends, also
// when an ASSERT returns early.
struct TempDir {
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "paddock-report-XXXXXX").string();
        // mkdtemp replaces the six X's in place, which is why it gets a writable string.
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        fs::remove_all(path, ec);
    }
    std::string path;
};

// The document must hold exactly one begin marker followed by one end marker. Then only the text
// between them is replaced; with no markers, an unclosed block, the markers reversed or two pairs,
// the write is refused.
TEST(BenchReport, DocRewriteKeepsTheHandWrittenParts) {
    const std::string begin = br::kBeginMarker, end = br::kEndMarker;
    const std::string block = "Measured on a day.\n\n| What |\n|---|\n";
    struct Case {
        std::string doc;
        std::optional<std::string> want;
    } cases[] = {
        {"# Perf\nintro\n" + begin + "\nold table\n" + end + "\n## Browser\nnotes\n",
         "# Perf\nintro\n" + begin + "\n" + block + "\n" + end + "\n## Browser\nnotes\n"},
        {"# Perf\nno markers at all\n", std::nullopt},
        {"# Perf\n" + begin + "\nold table, never closed\n", std::nullopt},
        {"# Perf\n" + end + "\n" + begin + "\n", std::nullopt},
        {"# Perf\n" + begin + "\n" + end + "\n" + begin + "\n" + end + "\n", std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string docs = dir.path + "/performance.md", results = dir.path + "/results.json";
        std::string err, before, after;
        ASSERT_TRUE(br::WriteFileAtomically(docs, c.doc, &err)) << err;
        const bool ok = br::WriteOutputs(results, "{}\n", docs, block, &err);
        ASSERT_EQ(ok, c.want.has_value()) << c.doc << err;
        ASSERT_TRUE(br::ReadFile(docs, after, &err));
        // A refused document must be left byte for byte as it was, so the expected text falls back
        // to the input.
        EXPECT_EQ(after, c.want.value_or(c.doc));
        // The results file goes with the document: a refusal must leave neither a new document nor
        // new results.
        EXPECT_EQ(fs::exists(results), ok);
        if (!ok) EXPECT_NE(err.find("performance.md"), std::string::npos) << err;
        // Once more: the same table gives the same file.
        if (ok) {
            ASSERT_TRUE(br::WriteOutputs(results, "{}\n", docs, block, &err)) << err;
            ASSERT_TRUE(br::ReadFile(docs, before, &err));
            EXPECT_EQ(before, after);
        }
        // Success leaves the document and the results, a refusal the document alone, so a higher
        // count means a leftover.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), ok ? 2 : 1)
            << "a temporary file was left behind";
    }
}

}  // namespace
