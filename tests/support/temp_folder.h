// A fresh temporary folder per test, removed afterwards; also points
// XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR into it so tests never
// touch the developer's own settings and caches.
#pragma once

#include <string>

namespace testing_support {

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
};

}  // namespace testing_support
