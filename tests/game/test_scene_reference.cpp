// docs/scene-format.md names every field and operation content can use, and
// nothing else: a field renamed in a registration block, or a field written up
// that content cannot set, fails here with the document's line.
//
// How the document is read (its "## Components" part only). A heading, a
// paragraph ending in ':' that names one registered type
// (`PlayerStackController`:) or one starting "A `Type`" makes it the type in
// question; any other heading ends it. Names count where they stand at the top of a cell
// or sentence, not inside parentheses (there they are values and other types):
// - a `| type | fields | operations |` row: the type, its fields, its operations;
// - a `| field | ...` row: fields of the type in question; `| operation | ...`:
//   its operations; a `- **name**:` bullet: a field of it;
// - a one-word heading that is no type is a record's, not checked;
// - an "Operations" paragraph: after its first colon; in the bullets that
//   follow a bare "Operations:", the names before each bullet's colon.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/types.h"

namespace pd {
namespace {

struct Documented {
    std::map<std::string, int> fields, ops;  // name -> line
    int line = 0;                            // where the type is first documented
};

bool IsIdent(const std::string& name) {
    bool ident = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char n : name) ident = ident && (std::isalnum(static_cast<unsigned char>(n)) || n == '_');
    return ident;
}

// Backticked identifiers outside parentheses, up to `stop` (a top-level
// character that ends the names, such as ':'), or all of them.
std::vector<std::string> TopLevelNames(const std::string& text, char stop = 0) {
    std::vector<std::string> out;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') ++depth;
        else if (c == ')') depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0 && stop && c == stop) break;
        else if (c == '`') {
            const size_t end = text.find('`', i + 1);
            if (end == std::string::npos) break;
            const std::string name = text.substr(i + 1, end - i - 1);
            if (IsIdent(name) && depth == 0) out.push_back(name);
            i = end;
        }
    }
    return out;
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cur;
    int ticks = 0;
    for (size_t i = 1; i < row.size(); ++i) {  // past the leading '|'
        if (row[i] == '`') ++ticks;
        if (row[i] == '|' && ticks % 2 == 0) {
            cells.push_back(cur);
            cur.clear();
        } else cur += row[i];
    }
    return cells;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool Starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

class Reader {
public:
    std::map<std::string, Documented> types;
    std::vector<std::string> problems;

    explicit Reader(const std::set<std::string>& known) : known_(known) {}

    // Only the reference part counts: "## Components" up to the next part.
    void Read(std::istream& in) {
        std::string raw, block;
        int n = 0, blockLine = 0;
        bool fence = false, reference = false;
        enum class Kind { None, Paragraph, Bullet } kind = Kind::None;
        auto flush = [&] {
            if (kind == Kind::Paragraph) Paragraph(block, blockLine);
            if (kind == Kind::Bullet) Bullet(block, blockLine);
            kind = Kind::None;
            block.clear();
        };
        while (std::getline(in, raw)) {
            ++n;
            const std::string line = Trim(raw);
            if (Starts(line, "```")) fence = !fence;
            if (fence || Starts(line, "```")) {
                flush();
                continue;
            }
            if (Starts(line, "## ")) reference = line == "## Components";
            if (!reference) continue;
            if (line.empty()) {
                flush();
                table_ = Table::None;
            } else if (line[0] == '#') {
                flush();
                Heading(line, n);
            } else if (line[0] == '|') {
                flush();
                Row(line, n);
            } else if (Starts(line, "- ")) {
                flush();
                kind = Kind::Bullet, block = line.substr(2), blockLine = n;
            } else if (kind == Kind::None) {
                kind = Kind::Paragraph, block = line, blockLine = n;
            } else {
                block += " " + line;
            }
        }
        flush();
    }

private:
    static size_t TopLevelColon(const std::string& s) {
        int depth = 0;
        bool tick = false;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '`') tick = !tick;
            else if (tick) continue;
            else if (s[i] == '(') ++depth;
            else if (s[i] == ')') --depth;
            else if (s[i] == ':' && depth == 0) return i;
        }
        return std::string::npos;
    }
    void Enter(const std::string& type, int line) {
        type_ = type;
        if (!types[type].line) types[type].line = line;
    }
    void Heading(const std::string& line, int n) {
        std::string bare;
        for (char c : line.substr(line.find_first_not_of('#')))
            if (c != '`') bare += c;
        bare = Trim(bare);
        type_.clear();
        table_ = Table::None;
        opsBullets_ = false;
        if (known_.count(bare)) Enter(bare, n);
        // A one-word heading that is no registered type is a record (RequiredItems),
        // which the registry cannot list: its tables are not checked.
        else if (bare.find(' ') == std::string::npos) type_ = kRecord;
    }
    void Paragraph(const std::string& text, int n) {
        table_ = Table::None;
        opsBullets_ = false;
        if (Starts(text, "Operations")) {
            const std::string rest = text.substr(10);
            const size_t colon = TopLevelColon(rest);
            if (colon != std::string::npos && Trim(rest.substr(colon + 1)).empty()) opsBullets_ = true;
            else if (colon != std::string::npos) Add(type_, TopLevelNames(rest.substr(colon + 1)), n, false);
            return;
        }
        // "`Type`:", "..., type `Type`:" or "A `Type` does ...".
        std::string flat = text;
        for (char& c : flat)
            if (c == '(' || c == ')') c = ' ';
        const std::vector<std::string> names = TopLevelNames(flat);
        if (text.back() == ':') {
            std::vector<std::string> matches;
            for (const auto& name : names)
                if (known_.count(name)) matches.push_back(name);
            if (matches.size() == 1) Enter(matches[0], n);
        } else if ((Starts(text, "A `") || Starts(text, "An `") || Starts(text, "`")) && !names.empty() &&
                   known_.count(names[0])) {
            Enter(names[0], n);
        }
    }
    void Bullet(const std::string& text, int n) {
        table_ = Table::None;
        if (opsBullets_) {
            Add(type_, TopLevelNames(text, ':'), n, false);
        } else if (Starts(text, "**")) {
            const size_t end = text.find("**", 2);
            const std::string name = end == std::string::npos ? std::string() : text.substr(2, end - 2);
            if (IsIdent(name)) Add(type_, {name}, n, true);
        }
    }
    void Row(const std::string& line, int n) {
        std::vector<std::string> cells = Cells(line);
        if (cells.empty()) return;
        const std::string first = Trim(cells[0]);
        if (Starts(first, "---")) return;
        if (table_ == Table::None) {  // the header row
            header_.clear();
            for (auto& c : cells) header_.push_back(Trim(c));
            table_ = first == "type"        ? Table::Types
                     : first == "field"     ? Table::Fields
                     : first == "operation" ? Table::Ops
                                            : Table::Other;
            if ((table_ == Table::Fields || table_ == Table::Ops) && type_.empty())
                problems.push_back("line " + std::to_string(n) + ": a " + first +
                                   " table with no type before it (a heading, \"`Type`:\" or \"A `Type` ...\")");
            return;
        }
        if (table_ == Table::Types) {
            std::vector<std::string> names = TopLevelNames(first);
            if (names.empty()) return;
            const std::string& type = names[0];
            if (!types[type].line) types[type].line = n;
            for (size_t i = 1; i < cells.size() && i < header_.size(); ++i) {
                if (header_[i] == "fields") Add(type, TopLevelNames(cells[i]), n, true);
                if (header_[i] == "operations") Add(type, TopLevelNames(cells[i]), n, false);
            }
        } else if (table_ == Table::Fields || table_ == Table::Ops) {
            Add(type_, TopLevelNames(first), n, table_ == Table::Fields);
        }
    }
    void Add(const std::string& type, const std::vector<std::string>& names, int line, bool fields) {
        if (type.empty() || type == kRecord) return;
        auto& into = fields ? types[type].fields : types[type].ops;
        for (const auto& name : names) into.emplace(name, line);
    }

    enum class Table { None, Types, Fields, Ops, Other };
    static constexpr const char* kRecord = "(a record)";
    const std::set<std::string>& known_;
    std::string type_;
    Table table_ = Table::None;
    std::vector<std::string> header_;
    bool opsBullets_ = false;
};

// Types the test suites register for themselves (by where they are written).
bool FromTests(const TypeInfo* t) {
    const std::string tests = std::string(PADDOCK_SOURCE_DIR) + "/tests/";
    return t->file.rfind(tests, 0) == 0 || t->file.rfind("tests/", 0) == 0;
}

// Something others build on (Component, Behaviour, Asset): nothing to place.
bool IsBase(const TypeInfo* t) {
    for (const TypeInfo* other : TypeRegistry::Get().All())
        if (other->base == t) return true;
    return false;
}

// Loadable fields, operations and routines a type declares itself.
void Declared(const TypeInfo* t, std::set<std::string>& fields, std::set<std::string>& ops) {
    for (const auto& f : t->fields)
        if (!f.state) fields.insert(f.name);
    for (const auto& o : t->ops) ops.insert(o.name);
    for (const auto& r : t->routines) ops.insert(r.name);
}

TEST(SceneReference, EveryFieldAndOperationIsDocumentedAndNothingElse) {
    TypeRegistry::Get().Resolve();
    std::set<std::string> known;
    for (const TypeInfo* t : TypeRegistry::Get().All())
        if (!FromTests(t)) known.insert(t->name);
    ASSERT_TRUE(known.count("ObjectStackController") && known.count("Rigidbody")) << "the game's types are not seen";
    std::ifstream doc(std::string(PADDOCK_SOURCE_DIR) + "/docs/scene-format.md");
    ASSERT_TRUE(doc) << "docs/scene-format.md is missing";
    Reader reader(known);
    reader.Read(doc);
    std::vector<std::string> problems = reader.problems;

    for (const TypeInfo* t : TypeRegistry::Get().All()) {
        if (FromTests(t)) continue;
        std::set<std::string> fields, ops;
        Declared(t, fields, ops);
        auto it = reader.types.find(t->name);
        if (it == reader.types.end()) {
            if (!fields.empty() || !ops.empty() || !IsBase(t))
                problems.push_back("`" + t->name + "` is registered but not documented");
            continue;
        }
        const Documented& d = it->second;
        for (const auto& f : fields)
            if (!d.fields.count(f)) problems.push_back("`" + t->name + "` field `" + f + "` is not documented");
        for (const auto& o : ops)
            if (!d.ops.count(o)) problems.push_back("`" + t->name + "` operation `" + o + "` is not documented");
        // What the document names must exist, here or on a base.
        for (const auto& [f, line] : d.fields)
            if (!t->FindField(f)) {
                const bool state = t->FindStateField(f) != nullptr;
                problems.push_back("line " + std::to_string(line) + ": `" + t->name + "` has no field `" + f + "`" +
                                   (state ? " that content can set (it is a working value: leave it out)" : ""));
            }
        for (const auto& [o, line] : d.ops)
            if (!t->FindOp(o) && !t->FindRoutine(o))
                problems.push_back("line " + std::to_string(line) + ": `" + t->name + "` has no operation `" + o + "`");
    }
    for (const auto& [name, d] : reader.types)
        if (!known.count(name))
            problems.push_back("line " + std::to_string(d.line) + ": `" + name + "` is not a registered type");

    std::ostringstream all;
    for (const auto& p : problems) all << "\n  " << p;
    EXPECT_TRUE(problems.empty()) << "docs/scene-format.md and the type registry differ:" << all.str();
}

}  // namespace
}  // namespace pd
