#include "kit/registry.h"

#include <ini.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "kit/files.h"
#include "kit/sjis.h"

namespace kit {

namespace {

// section (UTF-8) -> name (UTF-8) -> value (UTF-8)
using IniData = std::map<std::string, std::map<std::string, std::string>>;

struct Registry {
    bool loaded = false;
    IniData data;
};

Registry& State() {
    static Registry r;
    return r;
}
std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/tsuzuri";
}

// Values are escaped so that leading or trailing blanks, line breaks and
// comment characters survive the ini form.
std::string Escape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        bool edge = i == 0 || i + 1 == v.size();
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == ' ' && edge) out += "\\s";
        else if ((c == ';' || c == '#') && i == 0) out += c == ';' ? "\\x3B" : "\\x23";
        else out += c;
    }
    return out;
}

std::string Unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char n = v[++i];
        if (n == 'n') out += '\n';
        else if (n == 'r') out += '\r';
        else if (n == 's') out += ' ';
        else if (n == 'x' && i + 2 < v.size()) {
            out += static_cast<char>(std::strtol(std::string(v.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else out += n;
    }
    return out;
}

int Handler(void* user, const char* section, const char* name, const char* value) {
    auto* data = static_cast<IniData*>(user);
    (*data)[section][name] = Unescape(value ? value : "");
    return 1;
}

void EnsureLoaded() {
    Registry& r = State();
    if (r.loaded) return;
    r.loaded = true;
    r.data.clear();
    // Our own values may be long and carry ';', so no inline comments and no
    // fixed line limit.
    ini_allow_inline_comments = false;
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = 1 << 16;
    std::string path = GetRegistryFilePath();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    ini_parse_file(f, Handler, &r.data);
    std::fclose(f);
}

bool Save() {
    std::string text;
    for (auto& [section, values] : State().data) {
        text += "[" + section + "]\n";
        for (auto& [name, value] : values) text += name + "=" + Escape(value) + "\n";
        text += "\n";
    }
    std::string folder = ConfigFolder();
    // Create the folder chain; mkdir -p without a shell.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') ::mkdir(folder.substr(0, i).c_str(), 0755);
    }
    std::string sjisPath;
    // The registry path is a host path; pass it through the engine-path
    // conversion only when it is representable, which a UTF-8 home folder
    // outside code page 932 might not be.
    if (!Utf8ToCp932(GetRegistryFilePath(), sjisPath)) return false;
    return WriteFileAtomic(sjisPath, text.data(), text.size());
}

bool SectionName(std::string_view key, std::string_view section, std::string& out) {
    std::string k, s;
    if (!Cp932ToUtf8(key, k) || !Cp932ToUtf8(section, s)) return false;
    out = k + "\\" + s;
    return true;
}

const std::string* Find(std::string_view key, std::string_view section, std::string_view name) {
    std::string sec, n;
    if (!SectionName(key, section, sec) || !Cp932ToUtf8(name, n)) return nullptr;
    EnsureLoaded();
    auto s = State().data.find(sec);
    if (s == State().data.end()) return nullptr;
    auto v = s->second.find(n);
    return v == s->second.end() ? nullptr : &v->second;
}

}  // namespace

std::string GetRegistryFilePath() { return ConfigFolder() + "/registry.ini"; }

void ReloadRegistry() {
    std::lock_guard lock(Lock());
    State().loaded = false;
}

std::string ReadRegistryText(std::string_view key, std::string_view section, std::string_view name,
                             std::string_view defaultValue) {
    std::lock_guard lock(Lock());
    const std::string* v = Find(key, section, name);
    std::string out;
    if (!v || !Utf8ToCp932(*v, out)) return std::string(defaultValue);
    return out;
}

int ReadRegistryInt(std::string_view key, std::string_view section, std::string_view name, int defaultValue) {
    std::lock_guard lock(Lock());
    const std::string* v = Find(key, section, name);
    if (!v || v->empty()) return defaultValue;
    char* end = nullptr;
    long long n = std::strtoll(v->c_str(), &end, 10);
    if (*end != '\0' || n < INT32_MIN || n > INT32_MAX) return defaultValue;
    return static_cast<int>(n);
}

bool WriteRegistryText(std::string_view key, std::string_view section, std::string_view name,
                       std::string_view value) {
    std::lock_guard lock(Lock());
    std::string sec, n, v;
    if (!SectionName(key, section, sec) || !Cp932ToUtf8(name, n) || !Cp932ToUtf8(value, v)) return false;
    EnsureLoaded();
    std::string old;
    auto& values = State().data[sec];
    bool had = values.count(n) != 0;
    if (had) old = values[n];
    values[n] = v;
    if (Save()) return true;
    // Keep memory and file in agreement when the write failed.
    if (had) values[n] = old;
    else values.erase(n);
    return false;
}

bool WriteRegistryInt(std::string_view key, std::string_view section, std::string_view name, int value) {
    return WriteRegistryText(key, section, name, std::to_string(value));
}

}  // namespace kit
