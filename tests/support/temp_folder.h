// A fresh temporary folder per test, removed afterwards; also points the four
// XDG folders (XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR) into it so tests never touch the developer's own settings,
// saves and caches, and puts back what they were when it goes.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace testing_support {

// The four XDG folders the engine reads, as the environment holds them.
class XdgFolders {
public:
    // What they are now (a folder that is not set is kept as not set).
    static XdgFolders Now();
    // All four under root: root/config, root/cache, root/data and root/runtime
    // (the configuration and runtime folders made).
    static void PointInto(const std::string& root);
    // Sets them back to what they were.
    void Restore() const;

private:
    std::array<std::optional<std::string>, 4> values_;
};

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // Host path of a file inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    // Makes the folder the current folder until the folder goes.
    void enter();
    std::string read(const std::string& name) const;

private:
    std::string path_;
    std::string oldCwd_;
    XdgFolders oldXdg_;
};

}  // namespace testing_support
