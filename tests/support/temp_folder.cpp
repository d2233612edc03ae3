/*
 * Gives each TempFolder a fresh folder under the system's temporary folder and points the four XDG
 * variables into it. Its destructor goes back to the old working folder, removes the tree and sets
 * the saved XDG values back. Each folder is also noted with the pid that made it, in a set guarded
 * by a lock. An atexit handler removes any folder this process noted and never removed.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "kit/registry.h"

namespace testing_support {

namespace {

// Name i pairs with slot i of values_ in Now and Restore, so this array and values_ must both hold
// four entries.
constexpr const char* kXdgNames[] = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};

// The folders made by this process and not yet removed. A process that ends
// through exit() (a death test's child, which makes folders of its own)
// skips the destructors; the folders go at its exit all the same. Only the
// process that made a folder removes it: a forked child shares its
// parent's.
std::mutex g_liveLock;
std::set<std::pair<pid_t, std::string>>& LiveFolders() {
    // Made on the heap and never deleted, so the set still exists when the atexit handler runs.
    static auto& live = *new std::set<std::pair<pid_t, std::string>>;
    return live;
}

void RemoveLiveFoldersAtExit() {
    std::lock_guard lock(g_liveLock);
    for (const auto& [pid, path] : LiveFolders()) {
        std::error_code ec;
        // Entries copied into a forked child carry the parent's pid, so the child skips them.
        if (pid == ::getpid()) std::filesystem::remove_all(path, ec);
    }
    LiveFolders().clear();
}

void NoteLive(const std::string& path) {
    // The static's initializer runs once, so the handler is registered on the first folder noted.
    static const bool registered = std::atexit(RemoveLiveFoldersAtExit) == 0;
    (void)registered;
    std::lock_guard lock(g_liveLock);
    LiveFolders().emplace(::getpid(), path);
}

void NoteGone(const std::string& path) {
    std::lock_guard lock(g_liveLock);
    LiveFolders().erase({::getpid(), path});
}

}  // namespace

XdgFolders XdgFolders::Now() {
    XdgFolders now;
    for (std::size_t i = 0; i < now.values_.size(); ++i)
        if (const char* v = std::getenv(kXdgNames[i])) now.values_[i] = v;
    return now;
}

void XdgFolders::PointInto(const std::string& root) {
    // Only config and runtime are made; cache and data are set but not made.
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/runtime");
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    // Called only after all four variables are set.
    kit::ReloadRegistry();
}

void XdgFolders::Restore() const {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (values_[i]) ::setenv(kXdgNames[i], values_[i]->c_str(), 1);
        else ::unsetenv(kXdgNames[i]);
    }
    kit::ReloadRegistry();
}

// oldXdg_ is filled in the initializer list, before the body's PointInto, so it holds the values
// from before this folder.
TempFolder::TempFolder() : oldXdg_(XdgFolders::Now()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tsuzuri-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside tmpl's own buffer, so tmpl then names the made folder.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    NoteLive(path_);
    XdgFolders::PointInto(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Leaves the folder before removing it. The error_code forms keep a failure from throwing out
    // of the destructor.
    if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_, ec);
    std::filesystem::remove_all(path_, ec);
    NoteGone(path_);
    oldXdg_.Restore();
}

void TempFolder::enter() {
    // Only the first call saves the old folder, so after repeated calls the destructor still
    // returns to where the first call started.
    if (oldCwd_.empty()) oldCwd_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = file(name);
    // A name with subfolders, such as "a/b.txt", makes path_/a first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string TempFolder::read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace testing_support
