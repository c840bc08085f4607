// Content: scene data, templates and data assets, read from JSON under content/.
//
// Loading never crashes and never half-loads: a bad file fails as a whole with
// one message naming the file, the object path, the component, the field and
// what was expected. The loader checks JSON types itself (no exceptions).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/object.h"
#include "platform/types.h"

namespace pd {

// Content files nest at most this deep (objects and lists, counted from the
// file's top value); a deeper file is refused before anything walks it.
constexpr int kMaxJsonDepth = 128;

// Parses JSON text; on failure `why` says "not valid JSON" or that it nests too deep.
bool ParseJson(std::string_view text, json& out, std::string* why);

// Counts a level can set (copies, pool sizes, spawns) are bounded, so a bad
// file fails at load with one line instead of running out of memory once the
// scene runs. The loader refuses a value outside 0..max. Declared beside the
// type with PD_COUNT_LIMIT; docs/scene-format.md lists them.
bool DeclareCountLimit(const char* type, const char* field, int max);
int CountLimit(std::string_view type, std::string_view field);  // -1: not bounded
#define PD_COUNT_LIMIT(T, FIELD, MAX) \
    [[maybe_unused]] static const bool pd_count_limit_##T##_##FIELD = pd::DeclareCountLimit(#T, #FIELD, MAX)

struct SceneEntry {
    std::string path;    // relative to the repository root
    int loadFrames = 1;  // frames a background load of this scene takes
};

struct BuildInfo {
    std::vector<SceneEntry> scenes;     // by build index
    std::vector<std::string> layers;    // layer names by number
    std::vector<uint32_t> layerMatrix;  // bit j of row i: layers i and j pair
    json extra;                         // sections read by other facilities
    int LayerByName(std::string_view name) const;
};

// Where a field's value came from, for error messages and deferred references.
class LoadContext {
public:
    std::string file;
    std::string objectPath;
    std::string component;
    std::string field;
    class Content* content = nullptr;

    bool Fail(const std::string& what);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // References are resolved once every object of the file exists.
    struct Deferred {
        std::string path;
        std::string componentName;
        const TypeInfo* componentType = nullptr;
        bool wantObject = false;
        EntityId* out = nullptr;
        std::string file, objectPath, component, field;   // where it was written
        std::function<bool(Entity*, LoadContext&)> then;  // extra checks (event targets)
        std::string method;                               // event targets: pick the component that has it
        GameObject* base = nullptr;                       // inside a placed template: its root
    };
    // Roots of the template instances being built, innermost last.
    std::vector<GameObject*> templateRoots;
    std::vector<std::string> placing;  // templates being placed, outermost first
    std::vector<Deferred> deferred;
    // Objects of the file by path ("Root/Child"); the first in tree order wins.
    std::function<GameObject*(const std::string&)> findObject;

private:
    std::string error_;
};

class Content {
public:
    explicit Content(std::string root);
    ~Content();
    const std::string& root() const { return root_; }

    // content/build.json: scenes by build index, layers, the layer matrix.
    bool LoadBuild(std::string* error);
    const BuildInfo& build() const { return build_; }

    // A template by name (content/templates/NAME.json), loaded once per app run.
    GameObject* Template(const std::string& name, std::string* error);
    // A data asset by name (content/assets/NAME.json), loaded once per app run
    // and shared by reference; scene reloads keep its in-memory values.
    Asset* GetAsset(const std::string& name, std::string* error);
    // The data assets loaded so far, by name (upgrades change them in play).
    const std::map<std::string, std::unique_ptr<Asset>>& assets() const { return assets_; }

    // Builds the objects of a scene file (not yet awake). On failure nothing
    // is kept and `error` names the problem.
    bool ReadScene(const std::string& path, std::vector<std::unique_ptr<GameObject>>& objects,
                   std::vector<GameObject*>& roots, std::string* error);
    // Reads a JSON file, with a message naming the file when it is missing or
    // not valid JSON.
    bool ReadJson(const std::string& path, json& out, std::string* error) const;
    std::string Resolve(const std::string& path) const;  // relative paths against the root

    // Applies one object description (used for scenes and templates).
    // Every object built lands in `objects`, which owns it.
    GameObject* BuildObject(const json& j, const std::string& path, LoadContext& ctx,
                            std::vector<std::unique_ptr<GameObject>>& objects);
    static bool ResolveDeferred(LoadContext& ctx);

private:
    bool ReadSceneChecked(const std::string& path, std::vector<std::unique_ptr<GameObject>>& objects,
                          std::vector<GameObject*>& roots, std::string* error);
    bool ReadComponent(const json& j, GameObject* go, LoadContext& ctx);
    // Replaces a placed template by its description with the instance's values on top.
    bool ExpandTemplate(json& j, LoadContext& ctx);
    std::string root_;
    BuildInfo build_;
    struct TemplateBag {
        GameObject* root = nullptr;
        std::vector<std::unique_ptr<GameObject>> objects;
    };
    std::map<std::string, TemplateBag> templates_;
    std::map<std::string, std::unique_ptr<Asset>> assets_;
    std::vector<std::string> loadingTemplates_;  // cycle guard
};

}  // namespace pd
