#include "support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kit/registry.h"

namespace testing_support {

TempFolder::TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tsuzuri-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::filesystem::create_directories(path_ + "/config");
    std::filesystem::create_directories(path_ + "/runtime");
    ::setenv("XDG_CACHE_HOME", (path_ + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (path_ + "/runtime").c_str(), 1);
    kit::ReloadRegistry();
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_, ec);
    std::filesystem::remove_all(path_, ec);
    kit::ReloadRegistry();
}

void TempFolder::enter() {
    if (oldCwd_.empty()) oldCwd_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = file(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace testing_support
