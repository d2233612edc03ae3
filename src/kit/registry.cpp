#include "kit/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

#include "kit/files.h"
#include "kit/sjis.h"
#include "kit/system.h"

namespace kit {

namespace {

// section -> name -> value, all Shift-JIS as the engine gave them.
using RegistryData = std::map<std::string, std::map<std::string, std::string>>;

struct Registry {
    bool loaded = false;
    // The file is there but could not be read: writing would replace every
    // other game's settings in it with this game's alone, so it is never
    // written over.
    bool unreadable = false;
    // A failed write was said; said again only after a write succeeded.
    bool writeFailureSaid = false;
    RegistryData data;
};

// Never destroyed: a thread still writing a value while the process exits
// (an exit() from inside a library skips the engine's exit steps) must not
// find the values half gone and store what is left over the player's file.
Registry& State() {
    static Registry& r = *new Registry;
    return r;
}
std::mutex& Lock() {
    static std::mutex& m = *new std::mutex;
    return m;
}

std::string ConfigFolder() {
    // A relative folder is no base folder (it would follow the folder the
    // game starts in); the data and cache folders pass theirs over too.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/tsuzuri";
}

// ---- The file's text form ----
//
// Names and values are written in UTF-8 so that a player can read them.
// What cannot be written as it is gets an escape: in names "%" and two hex
// digits, in values a backslash (\\ \n \r \s for an edge blank, \xHH). That
// covers the characters the file's syntax uses, blanks at the edges (the
// reader trims them), control characters, and bytes that have no UTF-8 form
// converting back to the same Shift-JIS bytes, so every name and value comes
// back byte for byte.

enum class Field { Name, Value };

bool NeedsEscape(Field field, unsigned char c, bool first, bool last) {
    if (c < 0x20 || c == 0x7F) return true;
    if ((c == ' ' || c == '\t') && (first || last)) return true;
    if ((c == ';' || c == '#') && first) return true;
    if (field == Field::Name) return c == '%' || c == '[' || c == ']' || c == '=';
    return c == '\\';
}

void AppendEscape(Field field, unsigned char c, bool edge, std::string& out) {
    static const char kHex[] = "0123456789ABCDEF";
    if (field == Field::Value && c == '\\') {
        out += "\\\\";
    } else if (field == Field::Value && c == '\n') {
        out += "\\n";
    } else if (field == Field::Value && c == '\r') {
        out += "\\r";
    } else if (field == Field::Value && c == ' ' && edge) {
        out += "\\s";
    } else {
        out += field == Field::Name ? "%" : "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
}

// Appends UTF-8 text whose ASCII bytes are escaped where needed; first and
// last tell whether the text starts and ends the field.
void AppendUtf8(Field field, std::string_view utf8, bool first, bool last, std::string& out) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        bool atStart = first && i == 0, atEnd = last && i + 1 == utf8.size();
        if (c < 0x80 && NeedsEscape(field, c, atStart, atEnd))
            AppendEscape(field, c, atStart || atEnd, out);
        else
            out += utf8[i];
    }
}

// The UTF-8 form of a character that converts back to the same bytes.
bool ExactUtf8(std::string_view sjis, std::string& utf8) {
    std::string back;
    return Cp932ToUtf8(sjis, utf8) && Utf8ToCp932(utf8, back) && back == sjis;
}

std::string ToFileText(Field field, std::string_view sjis) {
    std::string out, utf8;
    // Nearly every text is ASCII or converts whole; only one that does not
    // is walked character by character.
    bool ascii = true;
    for (char c : sjis) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii || ExactUtf8(sjis, utf8)) {
        AppendUtf8(field, ascii ? sjis : std::string_view(utf8), true, true, out);
        return out;
    }
    for (std::size_t i = 0; i < sjis.size(); i = NextSjisChar(sjis, i)) {
        std::string_view ch = sjis.substr(i, SjisCharLength(sjis, i));
        bool first = i == 0, last = i + ch.size() == sjis.size();
        if (static_cast<unsigned char>(ch[0]) < 0x80)
            AppendUtf8(field, ch, first, last, out);
        else if (ExactUtf8(ch, utf8))
            AppendUtf8(field, utf8, first, last, out);
        else
            for (char b : ch) AppendEscape(field, static_cast<unsigned char>(b), false, out);
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a field back into Shift-JIS; false when its UTF-8 is not valid or
// has no Shift-JIS form (a hand-edited file, say).
bool FromFileText(Field field, std::string_view text, std::string& sjis) {
    sjis.clear();
    std::string run, converted;
    auto flush = [&] {
        if (run.empty()) return true;
        if (!Utf8ToCp932(run, converted)) return false;
        sjis += converted;
        run.clear();
        return true;
    };
    auto hexByte = [&](std::size_t at, char& byte) {
        if (at + 2 > text.size()) return false;
        int hi = HexDigit(text[at]), lo = HexDigit(text[at + 1]);
        if (hi < 0 || lo < 0) return false;
        byte = static_cast<char>(hi << 4 | lo);
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i], byte = 0;
        if (field == Field::Name && c == '%' && hexByte(i + 1, byte)) {
            if (!flush()) return false;
            sjis += byte;
            i += 2;
        } else if (field == Field::Value && c == '\\' && i + 1 < text.size()) {
            if (!flush()) return false;
            char n = text[++i];
            if (n == 'n') sjis += '\n';
            else if (n == 'r') sjis += '\r';
            else if (n == 's') sjis += ' ';
            else if (n == 'x' && hexByte(i + 1, byte)) {
                sjis += byte;
                i += 2;
            } else sjis += n;
        } else {
            run += c;
        }
    }
    return flush();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// "[section]" lines, "name=value" lines, and ";" or "#" comments. Lines that
// cannot be read are passed over, so one damaged line costs only itself.
void Parse(std::string_view text, RegistryData& data) {
    std::map<std::string, std::string>* values = nullptr;
    std::string section, name, value;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            std::size_t close = line.rfind(']');
            values = nullptr;
            if (close != 0 && close != std::string_view::npos &&
                FromFileText(Field::Name, line.substr(1, close - 1), section))
                values = &data[section];
            continue;
        }
        std::size_t eq = line.find('=');
        if (!values || eq == std::string_view::npos) continue;
        if (FromFileText(Field::Name, Trim(line.substr(0, eq)), name) &&
            FromFileText(Field::Value, Trim(line.substr(eq + 1)), value))
            (*values)[name] = value;
    }
}

// The file's host path as a report shows it (Shift-JIS where it has a form,
// else its other characters as "?").
std::string ShownPath(const std::string& path) {
    std::string shown;
    if (Utf8ToCp932(path, shown)) return shown;
    shown.clear();
    for (char c : path) shown += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return shown;
}

void EnsureLoaded() {
    Registry& r = State();
    if (r.loaded) return;
    r.loaded = true;
    r.unreadable = false;
    r.data.clear();
    RemoveHostAtomicWriteLeftovers(ConfigFolder(), {"registry.ini"});
    const std::string path = GetRegistryFilePath();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // No file (or no folder for it) is a first start.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    std::string text;
    bool read = false;
    struct stat st {};
    // Only a plain file is read: a pipe at the name would hold the start
    // for as long as nothing writes into it.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                text.append(buf, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                read = n == 0;
                break;
            }
        }
    }
    if (fd >= 0) ::close(fd);
    if (!read) {
        r.unreadable = true;
        LogToStderr("The settings file " + ShownPath(path) +
                    " cannot be read; the game plays with the default settings and leaves the file as it is.");
        return;
    }
    Parse(text, r.data);
}

bool Save() {
    Registry& r = State();
    if (r.unreadable) return false;  // said when it was read
    std::string text;
    for (auto& [section, values] : r.data) {
        // In steps: GCC 12 warns falsely on "[" + string (-Wrestrict).
        text += '[';
        text += ToFileText(Field::Name, section);
        text += "]\n";
        for (auto& [name, value] : values)
            text += ToFileText(Field::Name, name) + "=" + ToFileText(Field::Value, value) + "\n";
        text += "\n";
    }
    std::string folder = ConfigFolder();
    // Create the folder chain; mkdir -p without a shell.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') ::mkdir(folder.substr(0, i).c_str(), 0755);
    }
    // A host path, written as it is: it need not have a Shift-JIS form.
    const std::string path = GetRegistryFilePath();
    const bool written = WriteHostFileAtomic(path, text.data(), text.size());
    // Once, not at every value a full disk refuses.
    if (!written && !r.writeFailureSaid)
        LogToStderr("The settings could not be written to " + ShownPath(path) + "; the file stays as it was.");
    r.writeFailureSaid = !written;
    return written;
}

std::string SectionName(std::string_view key, std::string_view section) {
    std::string out(key);
    out += '\\';
    out += section;
    return out;
}

const std::string* Find(std::string_view key, std::string_view section, std::string_view name) {
    EnsureLoaded();
    auto s = State().data.find(SectionName(key, section));
    if (s == State().data.end()) return nullptr;
    auto v = s->second.find(std::string(name));
    return v == s->second.end() ? nullptr : &v->second;
}

}  // namespace

std::string GetRegistryFilePath() { return ConfigFolder() + "/registry.ini"; }

void ReloadRegistry() {
    std::lock_guard lock(Lock());
    State().loaded = false;
    State().writeFailureSaid = false;
}

std::string ReadRegistryText(std::string_view key, std::string_view section, std::string_view name,
                             std::string_view defaultValue) {
    std::lock_guard lock(Lock());
    const std::string* v = Find(key, section, name);
    return v ? *v : std::string(defaultValue);
}

int ReadRegistryInt(std::string_view key, std::string_view section, std::string_view name, int defaultValue) {
    std::lock_guard lock(Lock());
    const std::string* v = Find(key, section, name);
    if (!v || v->empty()) return defaultValue;
    char* end = nullptr;
    long long n = std::strtoll(v->c_str(), &end, 10);
    if (end != v->c_str() + v->size() || n < INT32_MIN || n > INT32_MAX) return defaultValue;
    return static_cast<int>(n);
}

bool WriteRegistryText(std::string_view key, std::string_view section, std::string_view name,
                       std::string_view value) {
    std::lock_guard lock(Lock());
    EnsureLoaded();
    const std::string sectionName = SectionName(key, section);
    std::string n(name), old;
    auto& values = State().data[sectionName];
    bool had = values.count(n) != 0;
    if (had) old = values[n];
    values[n] = std::string(value);
    if (Save()) return true;
    // Keep memory and file in agreement when the write failed.
    if (had) values[n] = old;
    else values.erase(n);
    if (values.empty()) State().data.erase(sectionName);
    return false;
}

bool WriteRegistryInt(std::string_view key, std::string_view section, std::string_view name, int value) {
    return WriteRegistryText(key, section, name, std::to_string(value));
}

bool WriteRegistryValues(std::string_view key, std::string_view section, std::span<const RegistryValue> values) {
    std::lock_guard lock(Lock());
    EnsureLoaded();
    const RegistryData before = State().data;
    auto& stored = State().data[SectionName(key, section)];
    for (const RegistryValue& v : values) stored[v.name] = v.value;
    if (Save()) return true;
    // Keep memory and file in agreement when the write failed.
    State().data = before;
    return false;
}

}  // namespace kit
