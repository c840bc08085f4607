// A fresh directory of the test's own under the system's temporary folder,
// removed with everything in it when the test is done: tests running at the
// same time (several checkouts, ctest -j) never share a save folder.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace pd::testing {

struct FreshDir {
    explicit FreshDir(const std::string& stem) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~FreshDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    FreshDir(const FreshDir&) = delete;
    FreshDir& operator=(const FreshDir&) = delete;
    std::filesystem::path path;
};

}  // namespace pd::testing
