/*
 * Writes a run's trace, one JSON object to a line. TraceLine goes through the kFigures table,
 * calls each reader with the runtime and the store, and leaves out null results; TraceWriter owns
 * the file and appends the lines. The readers look at the active scene, the store and shared
 * instances, and several give null when their source is absent. A short write is only remembered
 * at first, so Close must be called to learn whether the file is whole.
 */
#include "app/headless/trace.h"

#include <cerrno>
#include <cstring>

#include "app/headless/dump.h"
#include "core/resource_manager.h"
#include "customers/customer_handler.h"
#include "production/building_controller.h"
#include "staff/helper_data.h"
#include "staff/staff_controller.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "player/player_holder.h"
#include "production/building_holder.h"
#include "production/building_data.h"
#include "stations/heli_pick_obj.h"

namespace pd::app {
namespace {
using Json = nlohmann::ordered_json;

// What one second's line is made of. A figure is null when the scene has no
// such part, and then left out of the line.
struct Figure {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they work
    // from these arguments and the shared instances.
    Json (*read)(Runtime&, const Store&);
};

// Every pad (the truck pad as "Player"): its building's level (-1 locked), what is paid into the next
// step and what is left to pay (0 at the top level).
Json Pads(Runtime& rt, const Store&) {
    // Keyed by building name, so of two pads with the same name the one visited later stays.
    Json pads = Json::object();
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            if (auto* truck = o->GetComponent<PlayerHolder>())
                pads[truck->BuildingName()] = {{"level", truck->CurrentUpgradeLevel()},
                                               {"paid", truck->pricePaid},
                                               {"remaining", truck->RemainingPayment()}};
            auto* pad = o->GetComponent<BuildingHolder>();
            // Without its data a pad has no name to be listed under, so it is skipped.
            if (!pad || !pad->buildingData) return;
            pads[pad->buildingData->buildingName] = {{"level", pad->CurrentUpgradeLevel()},
                                                     {"paid", pad->pricePaid},
                                                     {"remaining", pad->RemainingPayment()}};
        });
    // An empty object would still be written; null makes TraceLine drop the key.
    return pads.empty() ? Json() : pads;
}

// Cash gains by where they came from, since scene start: every source
// always, so a chart's series do not come and go.
Json Earned(Runtime&, const Store&) {
    ResourceManager* cash = ResourceManager::_instance.get();
    // Empty braces give a null value here, not an empty object, so the figure is left out.
    if (!cash) return {};
    Json earned = Json::object();
    for (int s = 0; s < kCashSources; ++s)
        earned[CashSourceName(static_cast<CashSource>(s))] = cash->earnedFrom(static_cast<CashSource>(s));
    return earned;
}

// Every machine and pick-up point in play: what its input piles and its
// product pile hold.
Json Machines(Runtime& rt, const Store&) {
    Json machines = Json::object();
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            const auto* m = o->GetComponent<BuildingController>();
            // Machines that are inactive, themselves or through a parent, are left out, so a key
            // can appear partway through a trace.
            if (!m || !o->activeInHierarchy()) return;
            Json inputs = Json::array();
            // The stored count is one below the figure written: -1 gives 0 and 4 gives 5. The
            // product pile below is treated the same way.
            for (const RequiredItems& p : m->itemsInInventory) inputs.push_back(p.currentStackCount + 1);
            machines[o->name()] = {{"inputs", inputs}, {"products", m->completedProduct.currentStackCount + 1}};
        });
    return machines.empty() ? Json() : machines;
}

// Every keeper's level: 0 until it is bought.
Json Staff(Runtime& rt, const Store&) {
    Json staff = Json::object();
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            const auto* s = o->GetComponent<StaffController>();
            if (!s) return;
            const HelperData* data = s->helperData.get();
            // A keeper without data is still listed, at 0, so its series has no gap.
            staff[o->name()] = data ? data->currentUpgradeLevel : 0;
        });
    return staff.empty() ? Json() : staff;
}

// The order of this table is the order of the keys in a line, since ordered_json keeps insertion
// order. To add a figure, add a row whose reader returns null when there is nothing to report.
const Figure kFigures[] = {
    {"cash",
     [](Runtime&, const Store&) -> Json {
         ResourceManager* cash = ResourceManager::_instance.get();
         return cash ? Json(cash->startingCash) : Json();
     }},
    {"career", [](Runtime&, const Store& store) -> Json { return store.GetInt("CurrentCareerPP", 0); }},
    {"pens",
     [](Runtime& rt, const Store& store) -> Json {
         const ParkProgress p = ReadProgress(rt, store);
         return {{"open", p.pens}, {"full", p.pensFull}, {"dinosaurs", p.penned}};
     }},
    {"pads", Pads},
    {"descents",
     [](Runtime&, const Store&) -> Json {
         HeliPickObj* heli = HeliPickObj::instance.get();
         return heli ? Json(heli->descents) : Json();
     }},
    {"machines", Machines},
    {"customers",
     [](Runtime&, const Store&) -> Json {
         CustomerHandler* pool = CustomerHandler::_instance.get();
         return pool ? Json{{"served", pool->servedTotal()}} : Json();
     }},
    {"staff", Staff},
    {"earned", Earned},
    {"spent",
     [](Runtime&, const Store&) -> Json {
         ResourceManager* cash = ResourceManager::_instance.get();
         return cash ? Json{{"pads", cash->spentTotal()}} : Json();
     }},
};

}  // namespace

Json TraceLine(Runtime& rt, const Store& store, int64_t second) {
    Json line;
    line["t"] = second;
    // Only null is dropped. A 0 is written, so a missing key means there was no such part, not
    // that its value was zero.
    for (const Figure& f : kFigures)
        if (Json v = f.read(rt, store); !v.is_null()) line[f.name] = std::move(v);
    return line;
}

// Covers runs that end without reaching Close; a write error is not reported on this path.
TraceWriter::~TraceWriter() {
    if (file_) std::fclose(file_);
}

// Mode "w" empties a file that already exists, so an earlier trace under the same name is lost as
// soon as this succeeds.
bool TraceWriter::Open(const std::string& path, std::string* error) {
    file_ = std::fopen(path.c_str(), "w");
    path_ = path;
    if (!file_ && error) *error = "cannot write the trace " + path + ": " + std::strerror(errno);
    return file_ != nullptr;
}

void TraceWriter::Write(Runtime& rt, const Store& store, int64_t second) {
    if (!file_) return;
    const std::string text = TraceLine(rt, store, second).dump() + "\n";
    // The flag is only ever added to, so a later good write cannot hide an earlier short one.
    failed_ |= std::fwrite(text.data(), 1, text.size(), file_) != text.size();
}

// With no file open it returns true, so a run without a trace passes, and so does a second call.
bool TraceWriter::Close(std::string* error) {
    if (!file_) return true;
    // Flushing first pushes out buffered text, so a full disk shows up here and not unseen in
    // fclose. The file is closed and the pointer cleared either way, which keeps the destructor
    // from closing it twice.
    const bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    std::fclose(file_);
    file_ = nullptr;
    if (!ok && error) *error = "the trace " + path_ + " was not written whole";
    return ok;
}

}  // namespace pd::app
