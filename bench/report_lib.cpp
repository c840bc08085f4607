/*
 * Turns a JSON table of goals and the JSON output of a benchmark run into one figure per table
 * row, and renders the figures as Markdown and as JSON. ParseTable checks the rows, then Evaluate
 * finds the runs of each row's benchmark, converts their values through Extract and picks a filter
 * to reproduce them. A Figure points at its Row, so the Table must outlive the figures unchanged.
 * Functions that can fail return false or an empty optional and leave the message in err.
 * WriteOutputs prepares the new document before it writes either file.
 */
#include "bench/report_lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace pd::benchreport {

namespace {

// Fills both the Goal cell of a row with neither goal nor max and the Met cell of a figure that
// was not judged.
const char* const kNoGoal = "—";

// Nanoseconds in one of the unit; 0 for a unit that is not a time.
double TimeUnit(const std::string& unit) {
    // ParseTable rejects a time row whose unit gives 0 here, while Extract takes 0 to mean that
    // there is nothing to convert.
    if (unit == "ns") return 1.0;
    if (unit == "us" || unit == "µs") return 1e3;
    if (unit == "ms") return 1e6;
    if (unit == "s") return 1e9;
    return 0.0;
}

// The unit a counter's name ends in (median_us: "us"), if any.
std::string CounterUnit(const std::string& counter) {
    // The underscore is part of the match, so "median_ns" does not count as ending in "_s". The
    // name must be longer than the suffix, and u + 1 drops the underscore from the result.
    for (const char* u : {"_ns", "_us", "_ms", "_s"}) {
        const size_t n = std::strlen(u);
        if (counter.size() > n && counter.compare(counter.size() - n, n, u) == 0) return u + 1;
    }
    return {};
}

bool IsTime(const std::string& value) { return value == "real_time" || value == "cpu_time"; }

// Tables and JSON output show "µs", while the row itself keeps the "us" it was given.
std::string Printed(const std::string& unit) { return unit == "us" ? "µs" : unit; }

std::string Number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// With one decimal, 12.36 becomes 123.6, then 124, then 12.4. Evaluate stores figures rounded this
// way, so the JSON carries the same precision as the Markdown.
double Rounded(double v, int decimals) {
    const double p = std::pow(10.0, decimals);
    return std::round(v * p) / p;
}

// Escapes the pipes that would otherwise end a Markdown table cell: "a|b" becomes "a\|b". The step
// of 2 passes both the new backslash and the pipe; a smaller one would find the same pipe again
// and never finish.
std::string Cell(std::string s) {
    for (size_t i = 0; (i = s.find('|', i)) != std::string::npos; i += 2) s.insert(i, "\\");
    return s;
}

std::string RowName(const Section& s, const Row& r) { return "row \"" + r.label + "\" (" + s.title + ")"; }

// Takes a copy because sorting must not reorder the caller's values. The list must not be empty.
// An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Returns false so that a caller can fail in one statement, and accepts a null err. The message is
// taken by value, so it may be built from the old *err, as WriteOutputs does.
bool Fail(std::string* err, std::string what) {
    if (err) *err = std::move(what);
    return false;
}

}  // namespace

std::string WithoutNonNumbers(const std::string& text) {
    // Only a value right after a colon is matched, with its sign: "x": -nan becomes "x": null. The
    // group puts the colon and its spaces back. Extract later refuses the null as not a number,
    // but only if a row asks for that counter.
    static const std::regex kNonNumber(R"((:\s*)-?(NaN|nan|inf|Infinity)\b)");
    return std::regex_replace(text, kNonNumber, "$1null");
}

// Stops at the first problem, so after a failure out may hold the sections read before it and
// should not be used.
bool ParseTable(const Json& j, Table& out, std::string* err) {
    out = {};
    if (!j.is_object() || !j.contains("sections") || !j["sections"].is_array())
        return Fail(err, "the table needs a \"sections\" list");
    // A key outside this set is an error; otherwise a misspelt "optional" or "max" would silently
    // leave the default in place.
    static const std::set<std::string> kKeys = {"label",    "goal", "benchmark", "value", "unit",
                                                "decimals", "max",  "optional",  "filter"};
    for (const Json& js : j["sections"]) {
        Section s;
        if (!js.is_object() || !js.contains("title") || !js["title"].is_string() || !js.contains("rows") ||
            !js["rows"].is_array())
            return Fail(err, "every section needs a \"title\" and a \"rows\" list");
        s.title = js["title"].get<std::string>();
        for (const Json& jr : js["rows"]) {
            Row r;
            if (!jr.is_object()) return Fail(err, "a row of \"" + s.title + "\" is not an object");
            r.label = jr.value("label", std::string());
            // Built before the other checks so that each later message can name the row and its
            // section.
            const std::string where = RowName(s, r);
            for (const auto& [key, v] : jr.items())
                if (!kKeys.count(key)) return Fail(err, where + ": unknown key \"" + key + "\"");
            try {
                r.benchmark = jr.value("benchmark", std::string());
                r.value = jr.value("value", std::string());
                r.unit = jr.value("unit", std::string());
                r.decimals = jr.value("decimals", 1);
                r.optional = jr.value("optional", false);
                r.filter = jr.value("filter", std::string());
                // No default is given: an absent max leaves the limit unset, and the figure is
                // then measured but never judged.
                if (jr.contains("max")) r.max = jr["max"].get<double>();
                r.goal = jr.value("goal", std::string());
            } catch (const nlohmann::json::exception& e) {
                return Fail(err, where + ": " + e.what());
            }
            if (r.label.empty() || r.benchmark.empty() || r.value.empty())
                return Fail(err, where + ": needs \"label\", \"benchmark\" and \"value\"");
            // Only the two time fields need a time unit. A counter may have any unit or none,
            // since Extract then passes its value through.
            if (IsTime(r.value) && TimeUnit(r.unit) == 0.0)
                return Fail(err, where + ": a time needs \"unit\" ns, us, ms or s");
            if (r.decimals < 0 || r.decimals > 6) return Fail(err, where + ": \"decimals\" is 0 to 6");
            // A goal text is made only when the table gives none: max 5 with unit us and one
            // decimal reads "≤ 5.0 µs". A written goal changes just the wording, as the verdict
            // still comes from max.
            if (r.goal.empty())
                r.goal =
                    r.max ? "≤ " + Number(*r.max, r.decimals) + (r.unit.empty() ? "" : " " + Printed(r.unit)) : kNoGoal;
            s.rows.push_back(std::move(r));
        }
        out.sections.push_back(std::move(s));
    }
    return true;
}

std::optional<double> Extract(const Json& entry, const Row& row, std::string* err) {
    const auto it = entry.find(row.value);
    // This also catches a counter that was NaN or infinite in the output and became null before
    // parsing.
    if (it == entry.end() || !it->is_number()) {
        Fail(err, "benchmark \"" + row.benchmark + "\" reports no " + (IsTime(row.value) ? "" : "counter ") + "\"" +
                      row.value + "\"");
        return std::nullopt;
    }
    const double v = it->get<double>();
    // Times come in the benchmark's own unit; counters named *_us and so on in theirs.
    const std::string from = IsTime(row.value) ? entry.value("time_unit", std::string("ns")) : CounterUnit(row.value);
    // A counter median_us of 1500 in a row with unit ms gives 1500 * 1e3 / 1e6 = 1.5. If either
    // side is not a time, the number is returned unscaled.
    const double fromNs = TimeUnit(from), toNs = TimeUnit(row.unit);
    if (fromNs == 0.0 || toNs == 0.0) return v;
    return v * fromNs / toNs;
}

std::string FilterFor(const std::string& name, const std::vector<std::string>& known) {
    // Without the segments that only say how it runs, the name reads as typed.
    static const std::regex kHow("/(iterations|repeats|threads|min_time|min_warmup_time):[^/]*$|/(manual|real)_time$");
    std::string base = name, prev;
    // One pass strips only the last such segment, so it repeats until nothing changes:
    // "BM_A/8/iterations:100/real_time" loses "/real_time", then "/iterations:100", and leaves
    // "BM_A/8".
    while (prev != base) {
        prev = base;
        base = std::regex_replace(base, kHow, "");
    }
    // With the name missing from the list there is nothing to test a filter against, so the short
    // form is returned as it is.
    if (std::find(known.begin(), known.end(), name) == known.end()) return base;
    // Tries the shortest form first. With BM_A/1 and BM_A/10 known, "BM_A/1" matches both, so
    // "BM_A/1$" is taken. If segments were stripped, a "/" closes the base instead: "BM_A/1/"
    // matches BM_A/1/real_time but not BM_A/10/real_time.
    for (const std::string& f : {base, base + (base == name ? "$" : "/"), "^" + name + "$"}) {
        bool alone = true;
        try {
            const std::regex re(f, std::regex::extended);
            // A candidate passes only if it finds the wanted name and none of the others; a search
            // counts a match anywhere in a name, not just a whole one.
            for (const std::string& k : known) alone = alone && (k == name) == std::regex_search(k, re);
        } catch (const std::regex_error&) {
            // A name may hold characters that make an invalid expression; that rules out the
            // candidate, not the row.
            alone = false;
        }
        if (alone) return f;
    }
    // No candidate singles the benchmark out, so the full name is the closest filter left.
    return name;
}

// Adds one figure per row in table order, including rows that did not run. It fails for a required
// benchmark that is not known, or for a run that lacks the value its row asks for.
bool Evaluate(const Table& table, const Json& output, const std::vector<std::string>& known, std::vector<Figure>& out,
              std::vector<std::string>& warnings, std::string* err) {
    out.clear();
    if (!output.is_object() || !output.contains("benchmarks") || !output["benchmarks"].is_array())
        return Fail(err, "the benchmark output has no \"benchmarks\" list");
    // The pointers lead into output, which stays unchanged while this function runs. Aggregate
    // entries such as mean or stddev are left out, as they would distort the median; an entry
    // without run_type counts as a normal run.
    std::map<std::string, std::vector<const Json*>> runs;  // repetitions share a name
    for (const Json& b : output["benchmarks"])
        if (b.is_object() && b.value("run_type", std::string("iteration")) == "iteration")
            runs[b.value("name", std::string())].push_back(&b);
    const std::set<std::string> exists(known.begin(), known.end());
    std::set<std::string> warned;

    for (const Section& s : table.sections)
        for (const Row& r : s.rows) {
            Figure f;
            f.row = &r;
            f.section = s.title;
            // A filter written in the table wins over the computed one and is not tested against
            // the known names.
            f.filter = r.filter.empty() ? FilterFor(r.benchmark, known) : r.filter;
            const auto found = runs.find(r.benchmark);
            // A name that is not in the list at all suggests a stale or misspelt table, so it
            // fails unless the row is optional. A listed benchmark without results, as after a
            // filtered run, only marks the row as not run.
            if (!exists.count(r.benchmark)) {
                if (!r.optional)
                    return Fail(err, RowName(s, r) + ": paddock-bench has no benchmark \"" + r.benchmark + "\"");
                f.reason = "not in paddock-bench yet";
                // Several rows can read different values of one benchmark; the set keeps that to a
                // single warning.
                if (warned.insert(r.benchmark).second)
                    warnings.push_back("\"" + r.benchmark +
                                       "\" is not in paddock-bench; its optional rows say not run");
            } else if (found == runs.end()) {
                f.reason = "not in this run";
            } else {
                std::vector<double> values;
                for (const Json* b : found->second) {
                    // One failed or skipped repetition voids the whole row. Dropping the values
                    // gathered so far keeps the figure from being marked as run on partial data.
                    if (b->value("error_occurred", false) || b->value("skipped", false)) {
                        f.reason = b->value("error_message", b->value("skip_message", std::string("skipped")));
                        values.clear();
                        break;
                    }
                    std::string why;
                    const std::optional<double> v = Extract(*b, r, &why);
                    if (!v) return Fail(err, RowName(s, r) + ": " + why);
                    values.push_back(*v);
                }
                if (!values.empty()) {
                    f.ran = true;
                    f.value = Rounded(Median(values), r.decimals);
                    f.low = Rounded(*std::min_element(values.begin(), values.end()), r.decimals);
                    f.high = Rounded(*std::max_element(values.begin(), values.end()), r.decimals);
                    f.repetitions = int(values.size());
                    // Judged on the unrounded median: with a max of 5 and one decimal, 5.04 is
                    // missed although it prints as 5.0. Without a max, met stays unset.
                    if (r.max) f.met = Median(values) <= *r.max;
                }
            }
            out.push_back(std::move(f));
        }
    return true;
}

std::string CpuModel(const std::string& cpuinfo) {
    std::istringstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        // The line is repeated for each CPU on x86, and the first usable one is returned. A line
        // without a colon or with nothing after it is passed over.
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        if (start == std::string::npos) continue;
        return line.substr(start, line.find_last_not_of(" \t") + 1 - start);
    }
    return "unknown CPU";
}

namespace {

std::string MeasuredOn(const Machine& m) {
    // The first ten characters of an ISO timestamp are its year, month and day; a shorter or empty
    // date is used whole.
    std::string line = "Measured on " + m.date.substr(0, 10) + " by `./paddock bench`: " + std::to_string(m.nproc) +
                       " cores (`nproc`), " + m.cpu + ", " + m.compiler + ", build type " + m.buildType;
    if (!m.loadAverage.empty()) line += ", load average " + Number(m.loadAverage[0], 1) + " at the start";
    if (!m.benchmarkLibrary.empty()) line += " (libbenchmark itself is a " + m.benchmarkLibrary + " build)";
    return line + ".";
}

std::string Measured(const Figure& f) {
    const Row& r = *f.row;
    if (!f.ran) {
        std::string why = f.reason;
        // Keeps the table cell short: 57 bytes and three dots make 60. Results stores the full
        // reason.
        if (why.size() > 60) why = why.substr(0, 57) + "...";
        return why.empty() ? "not run" : "not run (" + why + ")";
    }
    std::string s = Number(f.value, r.decimals);
    if (!r.unit.empty()) s += " " + Printed(r.unit);
    // A benchmark time is already an average over the iterations of one run, hence "mean", even
    // though the figure is the median across repetitions.
    if (IsTime(r.value)) s += r.value == "cpu_time" ? " (mean CPU)" : " (mean)";
    // The range appears only for repeated runs, for example "12.3 µs (mean) [11.9–12.8, 5 runs]".
    if (f.repetitions > 1)
        s += " [" + Number(f.low, r.decimals) + "–" + Number(f.high, r.decimals) + ", " +
             std::to_string(f.repetitions) + " runs]";
    return s;
}

std::string Reproduce(const std::string& filter) {
    // A filter made only of these characters can be pasted into a shell as it is. Others, such as
    // the "$" or "^" that FilterFor may add, get single quotes so the shell leaves them alone.
    const bool plain = filter.find_first_not_of(
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_/:.,-") == std::string::npos;
    return "`./paddock bench --benchmark_filter=" + (plain ? filter : "'" + filter + "'") + "`";
}

const char* ResultWord(const Figure& f) {
    if (!f.ran) return "not run";
    // Tests whether a verdict exists, not what it says; the verdict itself is read on the next
    // line.
    if (!f.met) return "measured";
    return *f.met ? "met" : "missed";
}

}  // namespace

std::string Markdown(const std::vector<Figure>& figures, const Machine& machine) {
    std::string md = MeasuredOn(machine) + "\n\n";
    md += "| What | Goal | Measured | Met | Reproduce |\n|---|---|---|---|---|\n";
    const std::string* section = nullptr;
    for (const Figure& f : figures) {
        // A heading row is added whenever the section title changes. This relies on the figures
        // arriving in table order, as Evaluate produces them.
        if (!section || *section != f.section) {
            section = &f.section;
            md += "| **" + Cell(f.section) + "** | | | | |\n";
        }
        // A row that did not run and a row without a max both get the dash here; the Measured cell
        // tells them apart.
        const char* met = !f.met ? kNoGoal : *f.met ? "met" : "**missed**";
        md += "| " + Cell(f.row->label) + " | " + Cell(f.row->goal) + " | " + Cell(Measured(f)) + " | " + met + " | " +
              Reproduce(f.filter) + " |\n";
    }
    return md;
}

Json Results(const std::vector<Figure>& figures, const Machine& machine, const Json& output) {
    Json j;
    j["date"] = machine.date;
    Json m;
    m["nproc"] = machine.nproc;
    m["cpu"] = machine.cpu;
    m["compiler"] = machine.compiler;
    m["build_type"] = machine.buildType;
    m["benchmark_library_build"] = machine.benchmarkLibrary;
    m["load_average"] = machine.loadAverage;
    j["machine"] = m;
    Json rows = Json::array();
    for (const Figure& f : figures) {
        Json r;
        r["section"] = f.section;
        r["label"] = f.row->label;
        r["goal"] = f.row->goal;
        r["benchmark"] = f.row->benchmark;
        // A row that did not run keeps the key with null, so a reader cannot take it for a
        // measured zero. Its spread is left out, and a reason is given instead.
        r["value"] = f.ran ? Json(f.value) : Json(nullptr);
        if (f.ran) r["spread"] = {f.low, f.high};
        r["repetitions"] = f.repetitions;
        r["unit"] = Printed(f.row->unit);
        r["result"] = ResultWord(f);
        if (!f.ran) r["reason"] = f.reason;
        rows.push_back(r);
    }
    j["rows"] = rows;
    // The raw entries go along with the figures, so values that no table row uses are kept too.
    j["benchmarks"] = output.value("benchmarks", Json::array());
    return j;
}

std::optional<std::string> ReplaceBetweenMarkers(const std::string& doc, const std::string& block, std::string* err) {
    const std::string begin = kBeginMarker, end = kEndMarker;
    const size_t b = doc.find(begin);
    if (b == std::string::npos) {
        Fail(err, "no line " + begin);
        return std::nullopt;
    }
    // The search starts at the begin marker, so an end marker before it does not count as its
    // partner.
    const size_t e = doc.find(end, b);
    if (e == std::string::npos) {
        Fail(err, "no line " + end + " after " + begin);
        return std::nullopt;
    }
    // Rejects a second begin marker, a second end marker after the pair, and an end marker ahead
    // of it, since the text to replace would then be ambiguous.
    if (doc.find(begin, b + 1) != std::string::npos || doc.find(end, e + 1) != std::string::npos || doc.find(end) < b) {
        Fail(err, "the bench table markers appear more than once");
        return std::nullopt;
    }
    // Both markers stay in place, so the next run finds them again, and the same block yields an
    // identical document.
    return doc.substr(0, b + begin.size()) + "\n" + block + "\n" + doc.substr(e);
}

bool ReadFile(const std::string& path, std::string& out, std::string* err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(err, "cannot read " + path);
    std::ostringstream s;
    // Reads to the end of the stream instead of asking for a size, since files under /proc report
    // a size of 0. An empty file gives an empty string and still succeeds.
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* err) {
    // The temporary file sits in the target's directory, because rename can only replace a file
    // within one filesystem. mkstemp fills in the X characters in place.
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return Fail(err, "cannot create a file beside " + path + ": " + std::strerror(errno));
    // The new file keeps the old one's permissions (mkstemp makes it 0600).
    struct stat st;
    fchmod(fd, stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644);
    size_t done = 0;
    // write may take only part of the data, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool ok = done == content.size() && fsync(fd) == 0;
    // Saved now because close and unlink may overwrite errno before the message is built.
    const int saved = errno;
    // The order matters: close runs first in every case, so the descriptor is released even after
    // a failed write, and rename runs only if everything before it worked. On failure the old file
    // keeps its content.
    if (close(fd) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int why = ok ? errno : saved;
        unlink(tmp.c_str());
        return Fail(err, "cannot write " + path + ": " + std::strerror(why));
    }
    return true;
}

bool WriteOutputs(const std::string& resultsPath, const std::string& results, const std::string& docsPath,
                  const std::string& block, std::string* err) {
    std::string doc;
    std::optional<std::string> newDoc;
    // The new document is built before anything is written, so a missing file or marker leaves
    // both outputs untouched.
    if (!docsPath.empty()) {
        if (!ReadFile(docsPath, doc, err)) return false;
        newDoc = ReplaceBetweenMarkers(doc, block, err);
        if (!newDoc) return Fail(err, docsPath + ": " + (err ? *err : std::string()) + " (left as it was)");
    }
    if (!WriteFileAtomically(resultsPath, results, err)) return false;
    // Succeeds without writing when no document was asked for or its text is unchanged. If this
    // last write fails, the new results file is already in place.
    return !newDoc || *newDoc == doc || WriteFileAtomically(docsPath, *newDoc, err);
}

}  // namespace pd::benchreport
