// Player settings kept in settings.json in the save directory, beside the
// preferences store. The usage key is a credential: it comes from the file or
// from $PADDOCK_USAGE_KEY (which wins) and is never written to the log.
#pragma once
#include <string>

namespace pd {

struct Settings {
    bool haptics = true;
    bool sound = true;  // the short effects and the engine hum
    bool music = true;
    std::string usageKey;
};

// Never fails: a missing file is created with defaults; a damaged one (not
// JSON, not an object, a field of the wrong type) is kept aside as
// settings.json.damaged-..., reported in one line and replaced with defaults.
// A file we cannot read at all is reported and left alone.
Settings LoadSettings(const std::string& dir);

// Writes settings.json (0600) through a temporary file and a rename. A key
// that came from the environment is not copied into the file.
bool SaveSettings(const std::string& dir, const Settings& settings);

}  // namespace pd
