// A temporary data folder for one benchmark program: made once, entered as
// the engine's current folder, and removed at exit with the old current
// folder put back.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/files.h"
#include "kit/system.h"

class BenchDataFolder {
public:
    BenchDataFolder() {
        std::string tmpl = kit::GetTempFolder() + "/tsuzuri-bench-XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~BenchDataFolder() {
        if (entered_) kit::SetCurrentFolderPath(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchDataFolder(const BenchDataFolder&) = delete;
    BenchDataFolder& operator=(const BenchDataFolder&) = delete;

    const std::string& path() const { return path_; }
    void Enter() {
        old_ = kit::GetCurrentFolderPath();
        kit::SetCurrentFolderPath(path_);
        entered_ = true;
    }

private:
    std::string path_;
    std::string old_;
    bool entered_ = false;
};
