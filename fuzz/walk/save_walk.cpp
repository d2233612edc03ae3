// A seeded walk of damaged saves through the running demo game. The demo is
// started once (headless, on the virtual clock) and played through its story,
// writing a save at several stops (a face and voice, a sliding sprite, a
// shake, the open choice, a background glide, the open click map) and the
// system data. Then every case is a child process of its own: it writes a
// damaged copy of one of those files into a save folder of its own, loads it
// through the player's load, plays on (frames, backlog, clicks) and exits.
//
// Each case is made from (seed, index) alone, so any case replays:
//   save_walk --seed S --case I        (the child's log on standard error)
// A walk:
//   save_walk --seed S --cases N [--first I] [--jobs J] [--timeout SEC] [--out DIR]
// prints one line per fault found, with the command that replays it, and a
// table of outcomes per family. Outcomes: a load refused with the running
// game unchanged (its fingerprint taken before and after), a load refused
// that changed the game (a fault), a file loaded and played on, a stop by a
// sanitizer, another crash, a case that did not end within the time (hung).
// Exit status 0 when no case found a fault.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../bench/bench_demo.h"
#include "core/engine_state.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/save_files.h"
#include "script/crc32.h"
#include "script/interpreter.h"
#include "script/script_slot.h"

namespace {

using namespace tsuzuri;
namespace fs = std::filesystem;
namespace dc = demo_checkpoints;
namespace es = engine_state;

// A sanitizer report ends the child with this status (set before the
// sanitizer runtime reads its options: the walk starts itself again).
constexpr int kSanitizerExit = 86;
constexpr const char* kSanitizerOptions =
    "exitcode=86:halt_on_error=1:abort_on_error=0:detect_leaks=0:print_stacktrace=1:handle_abort=1:"
    "handle_sigill=1:handle_segv=1:allocator_may_return_null=1:"
    // A case's child writes into every page of the heap it touches, each a
    // copy of its parent's: a smaller quarantine and shorter allocation
    // stacks keep a case to a fraction of the time.
    "quarantine_size_mb=16:malloc_context_size=10";

// A walk stopped by SIGINT or SIGTERM ends its running cases and prints the
// table of those done.
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

// The child's own statuses.
constexpr int kExitLoaded = 0;
constexpr int kExitRefused = 10;
constexpr int kExitRefusedChanged = 11;
constexpr int kExitSetUpFailed = 12;

// The save file a case writes and loads.
constexpr int kCaseSlot = 1;
// The save header's fixed strings before the backlog entries.
constexpr int kFixedStrings = 114;
// Where the fixed strings of note sit among them.
constexpr int kMessageString = 58;
constexpr int kFreePlacementString = 59;
constexpr int kCall2DepthString = 60;
constexpr int kCall2String = 61;
constexpr std::size_t kBlocksAt = kSaveHeaderSize;  // plus the thumbnail
constexpr std::size_t kBankVAt = 0, kBankBAt = 20000, kBankFAt = 50000, kBankDAt = 51250, kBankRAt = 55250,
                      kBankLAt = 59250, kBankSAt = 63250;

enum Family {
    kEngineWords,
    kBankWords,
    kHeaderStrings,
    kLengths,
    kByteFlips,
    kBacklog,
    kSystemSettings,
    kSystemFlags,
    kFamilyCount
};
constexpr std::array<const char*, kFamilyCount> kFamilyNames = {
    "engine words", "bank words", "header strings", "lengths", "byte flips", "backlog entries",
    "system settings", "system flags"};

enum Outcome { kRefused, kLoaded, kRefusedChanged, kSanitizer, kCrashed, kHung, kOutcomeCount };
constexpr std::array<const char*, kOutcomeCount> kOutcomeNames = {
    "refused", "loaded", "refused+changed", "sanitizer", "crashed", "hung"};

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// ---------------------------------------------------------------------------
// Files the walk damages.

struct BaseFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct Bases {
    std::vector<BaseFile> saves;
    std::vector<std::uint8_t> systemData;
};

// The story's steps from one stop to the next (the list to a stop starts
// with the list to every earlier stop).
std::vector<dc::Step> StepsBetween(int from, int to) {
    const std::vector<dc::Step> before = dc::StoryTo(from), after = dc::StoryTo(to);
    return {after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end()};
}

void Frames(int count) {
    GetEngineRuntime().quitRequested = 0;
    bench_demo::RunFrames(count);
    GetEngineRuntime().quitRequested = 0;
}

void Steps(const std::vector<dc::Step>& steps) {
    GetEngineRuntime().quitRequested = 0;
    bench_demo::RunSteps(steps);
    GetEngineRuntime().quitRequested = 0;
}

bool ReadHostFile(const std::string& enginePath, std::vector<std::uint8_t>& bytes) {
    return kit::ReadWholeFile(enginePath, bytes) && !bytes.empty();
}

bool Keep(Bases& bases, const std::string& name) {
    const int number = static_cast<int>(bases.saves.size()) + 1;
    WriteSaveFile(number);
    BaseFile file{name, {}};
    if (!ReadHostFile(SaveFilePath(number), file.bytes)) {
        std::fprintf(stderr, "save_walk: the demo wrote no save at '%s'\n", name.c_str());
        return false;
    }
    bases.saves.push_back(std::move(file));
    return true;
}

// Plays the story from stop `from` to `to`; `at` frames after the click
// that leaves `from` (or once the background's movement runs, with
// `whileMoving`), the game is saved as `name`.
bool PlayAndSave(Bases& bases, int from, int to, int at, const std::string& name, bool whileMoving = false) {
    std::vector<dc::Step> steps = StepsBetween(from, to);
    // The last step is the settling frames of `to`: the save falls inside it.
    const dc::Step settle = steps.back();
    steps.pop_back();
    Steps(steps);
    int ran = 0;
    if (whileMoving) {
        while (ran < settle.count && GetEngineStateWord(es::kBgViewMoving) == 0) {
            Frames(1);
            ++ran;
        }
    }
    Frames(at);
    ran += at;
    if (!Keep(bases, name)) return false;
    Frames(std::max(0, settle.count - ran));
    return true;
}

// Starts the demo in `folder` and plays it to the point every case starts
// from, keeping the files written on the way.
bool StartDemo(const std::string& folder, Bases& bases) {
    const std::string game = folder + "/game";
    if (!bench_demo::MakeDemoGame(game)) {
        std::fprintf(stderr, "save_walk: no demo game in %s/demo-game\n", TSUZURI_BINARY_DIR);
        return false;
    }
    bench_demo::SetQuietEnvironment(folder);
    if (!bench_demo::StartEngine(game, true)) {
        std::fprintf(stderr, "save_walk: the demo did not start\n");
        return false;
    }
    Steps(dc::StoryTo(1));
    if (!PlayAndSave(bases, 1, 2, 100, "stop 2: face, voice and name") ||
        !PlayAndSave(bases, 2, 4, 30, "stop 4: a sprite sliding in") || !PlayAndSave(bases, 4, 6, 20, "stop 6: a shake") ||
        !PlayAndSave(bases, 6, 8, 170, "stop 8: the choice open"))
        return false;
    Steps(StepsBetween(8, 11));
    if (!PlayAndSave(bases, 11, 12, 20, "stop 12: the background gliding", true) ||
        !PlayAndSave(bases, 12, 13, 190, "stop 13: the click map open"))
        return false;
    Steps(StepsBetween(13, 14));
    WriteSystemData();
    if (!ReadHostFile(SaveFilePath(0), bases.systemData) || bases.systemData.size() != kSystemDataSize) {
        std::fprintf(stderr, "save_walk: the demo wrote no system data\n");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Damage, from (seed, index) alone.

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Rng {
    std::mt19937_64 engine;
    std::uint64_t Next() { return engine(); }
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
};

void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes && at + i < b.size(); ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t GetLe(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes && at + i < b.size(); ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// A 32-bit value of one of the classes a damaged word takes.
std::int32_t WordValue(Rng& r, std::string& said) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    static constexpr std::array<std::int32_t, 14> kEnds = {0,       -1,      kMin,    kMax,     kMin + 1, kMax - 1, 1,
                                                           0x7FFF,  0x8000,  0xFFFF,  1 << 16,  1 << 24,  -(1 << 16), 255};
    std::int32_t v;
    switch (r.Below(4)) {
        case 0: v = kEnds[static_cast<std::size_t>(r.Below(4))]; break;  // 0, -1, the ends of 32 bits
        case 1: v = kEnds[static_cast<std::size_t>(r.Below(static_cast<int>(kEnds.size())))]; break;
        case 2: v = static_cast<std::int32_t>(r.Next()); break;
        default: v = r.Below(2001) - 1000; break;
    }
    said = std::to_string(v);
    return v;
}

std::int16_t HalfValue(Rng& r) {
    static constexpr std::array<std::int16_t, 6> kEnds = {0, -1, -32768, 32767, 1, 255};
    return r.OneIn(3) ? static_cast<std::int16_t>(r.Next()) : kEnds[static_cast<std::size_t>(r.Below(6))];
}

struct Header {
    std::vector<std::string> strings;  // the fixed strings
    std::vector<std::array<std::string, 4>> backlog;
    int count = 0;
};

Header ParseHeader(const std::vector<std::uint8_t>& file) {
    Header h;
    h.count = static_cast<int>(GetLe(file, 0, 2));
    std::size_t at = 2;
    const auto next = [&] {
        std::string s;
        while (at < kSaveHeaderSize && file[at] != 0) s += static_cast<char>(file[at++]);
        ++at;
        return s;
    };
    for (int i = 0; i < kFixedStrings; ++i) h.strings.push_back(next());
    for (int e = 0; e < h.count && at < kSaveHeaderSize; ++e) {
        std::array<std::string, 4> entry;
        for (std::string& s : entry) s = next();
        h.backlog.push_back(entry);
    }
    return h;
}

// The header laid out again; what does not fit is cut at its end, as a
// damaged file may be.
void WriteHeader(const Header& h, std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(h.count));
    out.push_back(static_cast<std::uint8_t>(h.count >> 8));
    const auto put = [&](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (const std::string& s : h.strings) put(s);
    for (const auto& entry : h.backlog)
        for (const std::string& s : entry) put(s);
    out.resize(kSaveHeaderSize, 0);
    std::copy(out.begin(), out.end(), file.begin());
}

// Names the demo uses, so a damaged name may name something that exists.
const std::vector<std::string>& KnownNames() {
    static const std::vector<std::string> names = {
        "_START", "SCENE", "DUEL", "ENDING", "TITLE", "MAPCTRL", "SELTREE", "TITLE_LOAD", "TREE_SCENES", "_VIEW",
        "_MAP", "_MANPU", "_SYSTEM", "_SYS_MES", "_BGSET", "_SPRSET", "SYS_PANEL", "0", "", "..\\..\\X", "%s%n%d"};
    return names;
}

// A header string damaged: emptied, overlong, cut in the middle of a
// character, filled with stray bytes, another name, or numbers at their ends.
std::string DamagedString(Rng& r, const std::string& s, std::string& said) {
    switch (r.Below(7)) {
        case 0:
            said = "emptied";
            return {};
        case 1: {
            static constexpr std::array<int, 8> kLengths = {64, 255, 256, 1024, 4096, 16384, 32000, 40000};
            const int length = kLengths[static_cast<std::size_t>(r.Below(8))];
            static constexpr std::array<const char*, 5> kUnits = {"A", "\x82\xA0", "\x82\xA0\n", "9,", "\n"};
            const std::string unit = kUnits[static_cast<std::size_t>(r.Below(5))];
            std::string out;
            while (static_cast<int>(out.size()) < length) out += unit;
            said = "overlong (" + std::to_string(length) + ")";
            return out;
        }
        case 2: {
            // Shift-JIS cut after a lead byte: at the end, before a line
            // break, or a lone lead byte.
            static constexpr std::array<const char*, 5> kCuts = {"\x82", "\x82\n", "\x82\xA0\x82", "\xE0", "\x81\x0A\x82"};
            said = "cut mid-character";
            const std::string cut = kCuts[static_cast<std::size_t>(r.Below(5))];
            return r.OneIn(2) ? s + cut : s.substr(0, s.size() / 2) + cut;
        }
        case 3: {
            std::string out(static_cast<std::size_t>(1 + r.Below(64)), ' ');
            for (char& c : out) c = static_cast<char>(1 + r.Below(255));
            said = "stray bytes";
            return out;
        }
        case 4: {
            const std::vector<std::string>& names = KnownNames();
            std::string name = names[static_cast<std::size_t>(r.Below(static_cast<int>(names.size())))];
            said = "another name '" + name + "'";
            return name;
        }
        case 5: {
            std::string out;
            const int count = 1 + r.Below(60);
            for (int i = 0; i < count; ++i) {
                std::string ignored;
                out += std::to_string(WordValue(r, ignored));
                out += r.OneIn(2) ? "," : " ";
            }
            if (r.OneIn(2)) out += "99999999999999999999";
            said = "numbers";
            return out;
        }
        default: {
            said = "one byte flipped";
            std::string out = s.empty() ? std::string("A") : s;
            out[static_cast<std::size_t>(r.Below(static_cast<int>(out.size())))] ^= static_cast<char>(1 + r.Below(255));
            if (out.find('\0') != std::string::npos) out[out.find('\0')] = 'Z';
            return out;
        }
    }
}

// Well-formed text for the strings a load parses as numbers: every position
// and depth at a value of its own.
std::string NumberString(Rng& r, int string) {
    std::string said;
    if (string == kFreePlacementString) {
        std::string out;
        for (int i = 0; i < 25; ++i) {
            out += std::to_string(WordValue(r, said)) + "," + std::to_string(WordValue(r, said)) + " ";
        }
        return out;
    }
    if (string == kCall2DepthString) return std::to_string(WordValue(r, said));
    const std::vector<std::string>& names = KnownNames();
    return std::to_string(WordValue(r, said)) + " " + names[static_cast<std::size_t>(r.Below(static_cast<int>(names.size())))];
}

struct Case {
    int index = 0;
    Family family = kEngineWords;
    bool systemData = false;
    std::string base;
    std::string damage;  // what was done, for the report
    std::vector<std::uint8_t> bytes;
};

void DamageEngineWords(Rng& r, std::vector<std::uint8_t>& f, std::size_t blocks, std::string& said) {
    const int count = 1 + (r.OneIn(3) ? r.Below(4) : 0);
    for (int i = 0; i < count; ++i) {
        // Mostly the engine words the engine reads (the resume data, the
        // layout and view words); any word of the bank too.
        int word;
        switch (r.Below(4)) {
            case 0: word = es::kResumeData + r.Below(es::kResumeDataEnd - es::kResumeData); break;
            case 1: word = r.Below(200); break;
            case 2: word = es::kTextLayout + r.Below(18); break;  // the text layout, the glyph counts
            default: word = r.Below(kEngineStateCount); break;
        }
        std::string value;
        const std::int32_t v = WordValue(r, value);
        PutLe(f, blocks + kBankSAt + 4 * static_cast<std::size_t>(word), static_cast<std::uint32_t>(v), 4);
        said += (said.empty() ? "" : ", ") + std::string("S") + std::to_string(word) + " = " + value;
    }
}

void DamageBankWords(Rng& r, std::vector<std::uint8_t>& f, std::size_t blocks, std::string& said) {
    const int count = 1 + r.Below(4);
    for (int i = 0; i < count; ++i) {
        std::string value;
        switch (r.Below(6)) {
            case 0: {
                const int n = r.Below(10000);
                const std::int16_t v = HalfValue(r);
                PutLe(f, blocks + kBankVAt + 2 * static_cast<std::size_t>(n), static_cast<std::uint16_t>(v), 2);
                value = "V" + std::to_string(n) + " = " + std::to_string(v);
                break;
            }
            case 1: {
                const int n = r.Below(30000);
                const int v = r.OneIn(2) ? 255 * r.Below(2) : r.Below(256);
                f[blocks + kBankBAt + static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(v);
                value = "B" + std::to_string(n) + " = " + std::to_string(v);
                break;
            }
            case 2: {
                const int n = r.Below(1250);
                f[blocks + kBankFAt + static_cast<std::size_t>(n)] ^= static_cast<std::uint8_t>(1 + r.Below(255));
                value = "F byte " + std::to_string(n);
                break;
            }
            case 3:
            case 4: {
                const bool d = r.OneIn(2);
                const int n = r.Below(1000);
                const std::int32_t v = WordValue(r, value);
                PutLe(f, blocks + (d ? kBankDAt : kBankRAt) + 4 * static_cast<std::size_t>(n), static_cast<std::uint32_t>(v), 4);
                value = std::string(d ? "D" : "R") + std::to_string(n) + " = " + std::to_string(v);
                break;
            }
            default: {
                // Bank L, or the copy of engine words 0 to 499 that follows it.
                if (r.OneIn(2)) {
                    const int n = r.Below(1000);
                    const std::int16_t v = HalfValue(r);
                    PutLe(f, blocks + kBankLAt + 2 * static_cast<std::size_t>(n), static_cast<std::uint16_t>(v), 2);
                    value = "L" + std::to_string(n) + " = " + std::to_string(v);
                } else {
                    const int n = r.Below(500);
                    const std::int32_t v = WordValue(r, value);
                    PutLe(f, blocks + kBankLAt + 2000 + 4 * static_cast<std::size_t>(n), static_cast<std::uint32_t>(v), 4);
                    value = "S copy " + std::to_string(n) + " = " + std::to_string(v);
                }
                break;
            }
        }
        said += (said.empty() ? "" : ", ") + value;
    }
}

void DamageHeaderStrings(Rng& r, std::vector<std::uint8_t>& f, std::string& said) {
    Header h = ParseHeader(f);
    const int count = 1 + (r.OneIn(4) ? r.Below(3) : 0);
    for (int i = 0; i < count; ++i) {
        // The strings a load parses (the message, the free placement, the
        // CALL2 depth and sub-script) come up more often than their share.
        const int string = r.OneIn(3) ? kMessageString + r.Below(4) : r.Below(kFixedStrings);
        std::string what;
        if (string >= kFreePlacementString && string <= kCall2String && r.OneIn(2)) {
            h.strings[static_cast<std::size_t>(string)] = NumberString(r, string);
            what = "numbers";
        } else {
            h.strings[static_cast<std::size_t>(string)] = DamagedString(r, h.strings[static_cast<std::size_t>(string)], what);
        }
        said += (said.empty() ? "" : ", ") + std::string("string ") + std::to_string(string) + " " + what;
    }
    WriteHeader(h, f);
}

void DamageLengths(Rng& r, std::vector<std::uint8_t>& f, std::string& said) {
    static constexpr std::array<int, 8> kShifts = {1, 2, 3, 4, 8, 64, 1000, 4096};
    const int shift = r.OneIn(4) ? 1 + r.Below(100000) : kShifts[static_cast<std::size_t>(r.Below(8))];
    // Mostly inside the header and the blocks, where a shift moves what a
    // load reads as numbers.
    const std::size_t at = static_cast<std::size_t>(r.Below(static_cast<int>(f.size())));
    switch (r.Below(6)) {
        case 0: {
            const std::size_t cut = std::min(f.size(), static_cast<std::size_t>(shift));
            f.resize(f.size() - cut);
            said = "cut by " + std::to_string(cut);
            break;
        }
        case 1:
            f.resize(f.size() + static_cast<std::size_t>(shift), static_cast<std::uint8_t>(r.Below(256)));
            said = "longer by " + std::to_string(shift);
            break;
        case 2:
        case 3: {
            // Bytes taken out at one place and the size kept: what follows
            // moves towards the start.
            const std::size_t n = std::min(f.size() - at, static_cast<std::size_t>(shift));
            f.erase(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + n));
            f.resize(f.size() + n, 0);
            said = "shifted back by " + std::to_string(n) + " at " + std::to_string(at);
            break;
        }
        case 4: {
            const std::size_t n = static_cast<std::size_t>(shift);
            const std::size_t size = f.size();
            f.insert(f.begin() + static_cast<std::ptrdiff_t>(at), n, static_cast<std::uint8_t>(r.Below(256)));
            f.resize(size);
            said = "shifted on by " + std::to_string(n) + " at " + std::to_string(at);
            break;
        }
        default: {
            static constexpr std::array<int, 4> kCounts = {0, 1, 0xFFFF, 0x8000};
            const int was = static_cast<int>(GetLe(f, 0, 2));
            const int count = r.OneIn(2) ? kCounts[static_cast<std::size_t>(r.Below(4))] : was + r.Below(9) - 4;
            PutLe(f, 0, static_cast<std::uint32_t>(count), 2);
            said = "backlog count " + std::to_string(was) + " -> " + std::to_string(count & 0xFFFF);
            break;
        }
    }
}

void DamageBytes(Rng& r, std::vector<std::uint8_t>& f, std::size_t blocks, std::string& said) {
    const int count = 1 + (r.OneIn(2) ? r.Below(4) : r.Below(32));
    for (int i = 0; i < count; ++i) {
        std::size_t at;
        switch (r.Below(3)) {
            case 0: at = static_cast<std::size_t>(r.Below(4096)); break;  // the strings
            case 1: at = blocks + kBankSAt + static_cast<std::size_t>(r.Below(4000)); break;
            default: at = static_cast<std::size_t>(r.Below(static_cast<int>(f.size()))); break;
        }
        switch (r.Below(4)) {
            case 0: f[at] ^= static_cast<std::uint8_t>(1u << r.Below(8)); break;
            case 1: f[at] = 0; break;
            case 2: f[at] = 0xFF; break;
            default: f[at] = static_cast<std::uint8_t>(r.Below(256)); break;
        }
    }
    said = std::to_string(count) + " bytes";
}

void DamageBacklog(Rng& r, std::vector<std::uint8_t>& f, std::string& said) {
    Header h = ParseHeader(f);
    const int entries = static_cast<int>(h.backlog.size());
    switch (r.Below(4)) {
        case 0: {
            static constexpr std::array<int, 4> kCounts = {0, 0xFFFF, 0x7FFF, 1};
            h.count = r.OneIn(2) ? kCounts[static_cast<std::size_t>(r.Below(4))] : entries + 1 + r.Below(8);
            said = "count " + std::to_string(entries) + " -> " + std::to_string(h.count & 0xFFFF);
            break;
        }
        case 1:
        case 2: {
            if (entries == 0) h.backlog.push_back({"", "", "", "\x82\xA0"});
            const int e = r.Below(static_cast<int>(h.backlog.size()));
            const int part = r.Below(4);
            std::string what;
            std::string& s = h.backlog[static_cast<std::size_t>(e)][static_cast<std::size_t>(part)];
            // The scene and sprites strings are lists of items; the scene's
            // zoom and centre are numbers.
            if (part <= 1 && r.OneIn(2)) {
                std::string ignored;
                s = part == 1 ? "BG_A," + std::to_string(WordValue(r, ignored)) + "," + std::to_string(WordValue(r, ignored)) +
                                    "," + std::to_string(WordValue(r, ignored))
                              : std::string(static_cast<std::size_t>(r.Below(200)), ',') + "9999999999,SPR,0";
                what = "items";
            } else {
                s = DamagedString(r, s, what);
            }
            h.count = static_cast<int>(h.backlog.size());
            static constexpr std::array<const char*, 4> kParts = {"sprites", "scene", "voice", "text"};
            said = "entry " + std::to_string(e) + " " + kParts[static_cast<std::size_t>(part)] + " " + what;
            break;
        }
        default: {
            // Entries repeated until the header is full.
            std::array<std::string, 4> entry =
                entries > 0 ? h.backlog[static_cast<std::size_t>(r.Below(entries))]
                            : std::array<std::string, 4>{"", "", "", "\x82\xA0\x82\xA2"};
            if (r.OneIn(2)) entry[3] = std::string(static_cast<std::size_t>(1 + r.Below(400)), 'A');
            std::size_t used = 2;
            for (const std::string& s : h.strings) used += s.size() + 1;
            for (const auto& e : h.backlog)
                for (const std::string& s : e) used += s.size() + 1;
            const std::size_t each = entry[0].size() + entry[1].size() + entry[2].size() + entry[3].size() + 4;
            while (used + each < kSaveHeaderSize) {
                h.backlog.push_back(entry);
                used += each;
            }
            h.count = static_cast<int>(h.backlog.size());
            said = "filled to " + std::to_string(h.count) + " entries";
            break;
        }
    }
    WriteHeader(h, f);
}

void DamageSystemSettings(Rng& r, std::vector<std::uint8_t>& f, std::string& said) {
    const int count = 1 + (r.OneIn(2) ? r.Below(6) : 0);
    for (int i = 0; i < count; ++i) {
        const int word = r.Below(kUserConfigurationCount);
        std::string value;
        const std::int32_t v = WordValue(r, value);
        PutLe(f, kSystemDataUserConfigurationOffset + 4 * static_cast<std::size_t>(word), static_cast<std::uint32_t>(v), 4);
        said += (said.empty() ? "" : ", ") + std::string("G") + std::to_string(word) + " = " + value;
    }
}

void DamageSystemFlags(Rng& r, std::vector<std::uint8_t>& f, std::string& said) {
    struct Block {
        const char* name;
        int at;
        int size;
    };
    static constexpr std::array<Block, 6> kBlocks = {{{"reserved word", 0, 4},
                                                      {"line-read flags", kSystemDataLineReadOffset, 65536},
                                                      {"picture-seen flags", kSystemDataPictureSeenOffset, 2048},
                                                      {"reserved block", kSystemDataReservedOffset, 512},
                                                      {"persistent flags", kSystemDataPersistentFlagsOffset, 125},
                                                      {"persistent bytes", kSystemDataPersistentBytesOffset, 10000}}};
    const Block& b = kBlocks[static_cast<std::size_t>(r.Below(static_cast<int>(kBlocks.size())))];
    switch (r.Below(3)) {
        case 0:
            std::fill_n(f.begin() + b.at, b.size, 0xFF);
            said = std::string(b.name) + " all set";
            break;
        case 1:
            for (int i = 0; i < b.size; ++i) f[static_cast<std::size_t>(b.at + i)] = static_cast<std::uint8_t>(r.Next());
            said = std::string(b.name) + " random";
            break;
        default: {
            const int flips = 1 + r.Below(64);
            for (int i = 0; i < flips; ++i) f[static_cast<std::size_t>(b.at + r.Below(b.size))] ^= static_cast<std::uint8_t>(1 + r.Below(255));
            said = std::string(b.name) + " " + std::to_string(flips) + " bytes flipped";
            break;
        }
    }
}

Case MakeCase(const Bases& bases, std::uint64_t seed, int index) {
    Rng r{std::mt19937_64(SplitMix(seed * 0x100000001B3ull ^ SplitMix(static_cast<std::uint64_t>(index))))};
    Case c;
    c.index = index;
    c.family = static_cast<Family>(index % kFamilyCount);
    c.systemData = c.family == kSystemSettings || c.family == kSystemFlags;
    if (c.systemData) {
        c.base = "system data";
        c.bytes = bases.systemData;
        if (c.family == kSystemSettings) DamageSystemSettings(r, c.bytes, c.damage);
        else DamageSystemFlags(r, c.bytes, c.damage);
        // Anyone can make the checksum right again.
        PutLe(c.bytes, kSystemDataCrcOffset, UpdateCrc32(c.bytes.data(), kSystemDataCrcOffset, 0), 4);
        return c;
    }
    const BaseFile& base = bases.saves[static_cast<std::size_t>(r.Below(static_cast<int>(bases.saves.size())))];
    c.base = base.name;
    c.bytes = base.bytes;
    const std::size_t blocks = c.bytes.size() - kSaveVariableBlocksSize;
    switch (c.family) {
        case kEngineWords: DamageEngineWords(r, c.bytes, blocks, c.damage); break;
        case kBankWords: DamageBankWords(r, c.bytes, blocks, c.damage); break;
        case kHeaderStrings: DamageHeaderStrings(r, c.bytes, c.damage); break;
        case kLengths: DamageLengths(r, c.bytes, c.damage); break;
        case kByteFlips: DamageBytes(r, c.bytes, blocks, c.damage); break;
        default: DamageBacklog(r, c.bytes, c.damage); break;
    }
    return c;
}

// ---------------------------------------------------------------------------
// The running game's fingerprint: what a refused load must leave as it was.

struct Fingerprint {
    std::uint64_t h = 0xCBF29CE484222325ull;
    void Add(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    }
    template <typename T, std::size_t N>
    void Add(const std::array<T, N>& a) {
        for (const T& v : a) Add(v);
    }
    void Add(const std::string& s) {
        Add(s.data(), s.size());
        Add(std::int32_t{-1});
    }
    void Add(std::int32_t v) { Add(&v, sizeof v); }
    void Add(std::int16_t v) { Add(&v, sizeof v); }
    void Add(std::uint8_t v) { Add(&v, sizeof v); }
    template <typename T>
    void Add(const std::vector<T>& list) {
        Add(static_cast<std::int32_t>(list.size()));
        for (const T& v : list) Add(v);
    }
};

std::uint64_t GameFingerprint() {
    Fingerprint f;
    const ScriptVariables& v = GetScriptVariables();
    f.Add(v.bankV);
    f.Add(v.bankB);
    f.Add(v.bankF);
    f.Add(v.persistentFlagBits);
    f.Add(v.bankD);
    f.Add(v.bankR);
    f.Add(v.bankL);
    // The skip mirror follows the panel that tells of the refusal.
    std::array<std::int32_t, kEngineStateCount> words = v.engineState;
    words[es::kSkipMirror] = 0;
    f.Add(words);
    f.Add(v.userConfiguration);
    f.Add(v.lineReadFlags);
    f.Add(v.pictureSeenFlags);
    f.Add(v.spare);
    const ModeWords& m = GetModeWords();
    for (const std::int32_t w : {m.sceneMode, m.systemScreenState, m.scriptWaitState, m.effectBusy, m.titleModeFlags,
                                 m.messageRevealState, m.autoMode, m.speakerNameShown, m.loadedFromSave[0],
                                 m.loadedFromSave[1]})
        f.Add(w);
    const SceneNames& n = GetSceneNames();
    for (const std::string* s : {&n.background, &n.overlay, &n.mask, &n.speaker, &n.lastVoice, &n.saveThumbnail,
                                 &n.loopSeChannel0, &n.face, &n.bgAnimation, &n.bgVoice})
        f.Add(*s);
    f.Add(n.sprites);
    f.Add(n.manpu);
    f.Add(n.manpuChainStart);
    f.Add(GetSceneTitle());
    const ScriptSlot& main = GetScriptSlot(kMainSlot);
    f.Add(main.scriptName);
    f.Add(main.programCounter);
    const CallStack& stack = GetCallStack();
    f.Add(stack.depth);
    f.Add(stack.currentBlockDepth);
    f.Add(stack.call2BlockDepth);
    f.Add(stack.names);
    f.Add(stack.returnPcs);
    f.Add(stack.savedBlockDepths);
    const OptionTable& options = GetOptionTable();
    f.Add(options.selected);
    f.Add(options.endTargets);
    f.Add(GetMessageLines());
    const BacklogLists& backlog = GetBacklogLists();
    f.Add(backlog.text);
    f.Add(backlog.scene);
    f.Add(backlog.voice);
    f.Add(backlog.sprites);
    f.Add(GetMessageState().glyphCount);
    return f.h;
}

// ---------------------------------------------------------------------------
// One case, in its child.

// Frames, clicks (the second one completes the line the first one began),
// the backlog by the wheel (the scene or the text backlog, by the case) and
// by its button: what a player does after a load, short, as a case runs
// for every damaged file.
void PlayOn(int index) {
    SetUserConfigurationWord(56, index / kFamilyCount % 2);  // the wheel opens the text backlog
    Steps({dc::Frames(3), dc::Click(dc::kNextClickX, dc::kNextClickY), dc::Frames(3),
           dc::Click(dc::kNextClickX, dc::kNextClickY), dc::Frames(3), dc::Wheel(1), dc::Frames(2), dc::Wheel(1),
           dc::Frames(2), dc::RightClick(dc::kNextClickX, dc::kNextClickY), dc::Frames(2),
           dc::Click(dc::kLogButtonX, dc::kLogButtonY), dc::Frames(3), dc::RightClick(dc::kNextClickX, dc::kNextClickY),
           dc::Frames(3)});
}

// The settings a start reads from the system data, put to use: the reveal
// speed, the volumes, a system sound, the settings screen.
void PlayOnWithSettings() {
    UpdateRevealSpeed();
    ApplyVolumes();
    ApplySoundMuteSettings();
    PlaySystemSe(1);
    Steps({dc::Frames(3), dc::Click(dc::kSettingsButtonX, dc::kSettingsButtonY), dc::Frames(10),
           dc::Click(512, 384), dc::Frames(3), dc::RightClick(512, 384), dc::Frames(10),
           dc::Click(dc::kNextClickX, dc::kNextClickY), dc::Frames(3), dc::Click(dc::kNextClickX, dc::kNextClickY),
           dc::Frames(3)});
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

[[noreturn]] void RunCaseInChild(const Case& c, const std::string& dir) {
    std::string engineDir;
    if (!kit::Utf8ToCp932(dir, engineDir)) _exit(kExitSetUpFailed);
    SetSaveDirectory(engineDir);
    const int number = c.systemData ? 0 : kCaseSlot;
    if (!WriteBytes(kit::ToHostPath(SaveFilePath(number)), c.bytes)) _exit(kExitSetUpFailed);
    if (c.systemData) {
        LoadSaveFile(0);
        PlayOnWithSettings();
        _exit(kExitLoaded);
    }
    const std::uint64_t before = GameFingerprint();
    LoadSaveFile(number);
    const bool refused =
        GetModeWords().confirmPanelKind == kPanelCannotSave && GetConfirmPanel().text == RefusedLoadText();
    const bool changed = refused && GameFingerprint() != before;
    if (refused) Steps({dc::Frames(3), dc::Click(dc::kPanelNoX, dc::kPanelButtonY), dc::Frames(10)});
    PlayOn(c.index);
    _exit(refused ? (changed ? kExitRefusedChanged : kExitRefused) : kExitLoaded);
}

// ---------------------------------------------------------------------------
// The walk.

struct Options {
    std::uint64_t seed = 1;
    int first = 0;
    int cases = 100;
    int jobs = 4;
    int timeout = 60;
    int only = -1;  // --case
    std::string out;
};

std::string ReplayCommand(const Options& o, int index) {
    return "scripts/save-walk.sh --replay " + std::to_string(o.seed) + " " + std::to_string(index);
}

// The sanitizer's one-line summary, or the log's last line.
std::string LogSummary(const std::string& log) {
    std::ifstream in(log);
    std::string line, summary, last;
    while (std::getline(in, line)) {
        if (line.rfind("SUMMARY: ", 0) == 0 || line.find("runtime error:") != std::string::npos) summary = line;
        if (!line.empty()) last = line;
    }
    return summary.empty() ? last : summary;
}

struct Running {
    Case c;
    std::string dir;
    double started = 0;
    bool killed = false;
};

int Walk(const Options& o, const Bases& bases, const std::string& work) {
    std::array<std::array<long, kOutcomeCount>, kFamilyCount> table{};
    std::map<pid_t, Running> running;
    const std::string findings = o.out.empty() ? std::string("save-walk-findings") : o.out;
    int faults = 0;
    const bool replay = o.only >= 0;
    const int first = replay ? o.only : o.first;
    const int end = replay ? o.only + 1 : o.first + o.cases;
    const double walkStart = Now();

    const auto finish = [&](pid_t pid, int status) {
        Running& r = running[pid];
        Outcome outcome;
        if (r.killed) outcome = kHung;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitLoaded) outcome = kLoaded;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitRefused) outcome = kRefused;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitRefusedChanged) outcome = kRefusedChanged;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerExit) outcome = kSanitizer;
        else outcome = kCrashed;
        ++table[static_cast<std::size_t>(r.c.family)][outcome];
        const bool fault = outcome >= kRefusedChanged;
        if (fault || replay) {
            const std::string summary = replay ? std::string() : LogSummary(r.dir + "/log");
            std::printf("case %d [%s] %s: %s, %s%s%s\n", r.c.index, kFamilyNames[static_cast<std::size_t>(r.c.family)],
                        kOutcomeNames[outcome], r.c.base.c_str(), r.c.damage.c_str(),
                        summary.empty() ? "" : "\n  ", summary.c_str());
            if (WIFEXITED(status) && outcome == kCrashed) std::printf("  exit status %d\n", WEXITSTATUS(status));
            if (WIFSIGNALED(status) && !r.killed) std::printf("  signal %d\n", WTERMSIG(status));
        }
        if (fault || replay) {
            faults += fault;
            std::error_code ec;
            fs::create_directories(findings, ec);
            const std::string name = findings + "/case-" + std::to_string(r.c.index);
            fs::copy_file(r.dir + "/log", name + ".log", fs::copy_options::overwrite_existing, ec);
            WriteBytes(name + (r.c.systemData ? ".system.sav" : ".sav"), r.c.bytes);
            if (replay) std::printf("  the damaged file: %s\n", (name + (r.c.systemData ? ".system.sav" : ".sav")).c_str());
            else std::printf("  replay: %s\n", ReplayCommand(o, r.c.index).c_str());
        }
        std::fflush(stdout);
        std::error_code ec;
        if (!replay) fs::remove_all(r.dir, ec);
        running.erase(pid);
    };

    const auto reap = [&](bool block) {
        for (;;) {
            int status = 0;
            const pid_t pid = waitpid(-1, &status, WNOHANG);
            if (pid > 0) {
                if (running.count(pid)) finish(pid, status);
                continue;
            }
            const double now = Now();
            for (auto& [p, r] : running) {
                if (!r.killed && now - r.started > o.timeout) {
                    kill(p, SIGKILL);
                    r.killed = true;
                }
            }
            if (!block || running.empty()) return;
            if (static_cast<int>(running.size()) < o.jobs) return;
            usleep(2000);
        }
    };

    int index = first;
    for (; index < end && g_stop == 0; ++index) {
        while (static_cast<int>(running.size()) >= o.jobs) reap(true);
        Running r;
        r.c = MakeCase(bases, o.seed, index);
        r.dir = work + "/case-" + std::to_string(index);
        std::error_code ec;
        fs::remove_all(r.dir, ec);
        fs::create_directories(r.dir, ec);
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("save_walk: fork");
            return 2;
        }
        if (pid == 0) {
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            if (!replay) {
                const int log = open((r.dir + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (log >= 0) {
                    dup2(log, 2);
                    close(log);
                }
            }
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1);
            RunCaseInChild(r.c, r.dir);
        }
        r.started = Now();
        running.emplace(pid, std::move(r));
        if (!replay && (index - first + 1) % 500 == 0) {
            std::fprintf(stderr, "save_walk: %d cases in %.0f s, %d faults\n", index - first + 1, Now() - walkStart,
                         faults);
        }
    }
    while (!running.empty()) {
        reap(false);
        if (!running.empty()) usleep(2000);
    }

    std::printf("\nseed %llu, cases %d to %d, %.0f s%s\n", static_cast<unsigned long long>(o.seed), first, index - 1,
                Now() - walkStart, index < end ? " (stopped before the end)" : "");
    std::printf("%-16s %7s", "family", "cases");
    for (const char* name : kOutcomeNames) std::printf(" %15s", name);
    std::printf("\n");
    std::array<long, kOutcomeCount> total{};
    for (int f = 0; f < kFamilyCount; ++f) {
        long cases = 0;
        for (int k = 0; k < kOutcomeCount; ++k) cases += table[static_cast<std::size_t>(f)][k];
        if (cases == 0) continue;
        std::printf("%-16s %7ld", kFamilyNames[static_cast<std::size_t>(f)], cases);
        for (int k = 0; k < kOutcomeCount; ++k) {
            std::printf(" %15ld", table[static_cast<std::size_t>(f)][k]);
            total[static_cast<std::size_t>(k)] += table[static_cast<std::size_t>(f)][k];
        }
        std::printf("\n");
    }
    long all = 0;
    for (long n : total) all += n;
    std::printf("%-16s %7ld", "total", all);
    for (long n : total) std::printf(" %15ld", n);
    std::printf("\n");
    if (faults > 0) std::printf("%d faults; their files and logs: %s\n", faults, findings.c_str());
    return faults == 0 ? 0 : 1;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--seed" && more) o.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--first" && more) o.first = std::atoi(argv[++i]);
        else if (a == "--cases" && more) o.cases = std::atoi(argv[++i]);
        else if (a == "--jobs" && more) o.jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--timeout" && more) o.timeout = std::max(1, std::atoi(argv[++i]));
        else if (a == "--case" && more) o.only = std::atoi(argv[++i]);
        else if (a == "--out" && more) o.out = argv[++i];
        else return false;
    }
    return o.first >= 0 && o.cases >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: save_walk [--seed S] [--cases N] [--first I] [--jobs J] [--timeout SEC] [--out DIR]\n"
                     "       save_walk [--seed S] --case I\n");
        return 2;
    }
    // The sanitizers read their options as the program starts: a walk
    // started without them starts itself again with them.
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (asan == nullptr || std::strstr(asan, "exitcode=86") == nullptr) {
        ::setenv("ASAN_OPTIONS", kSanitizerOptions, 1);
        ::setenv("UBSAN_OPTIONS", kSanitizerOptions, 1);
        execv("/proc/self/exe", argv);
        std::perror("save_walk: cannot start again with the sanitizer options");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tsuzuri-save-walk-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        std::fprintf(stderr, "save_walk: no temporary folder\n");
        return 2;
    }
    const std::string folder = name.data();
    Bases bases;
    const double start = Now();
    const bool started = StartDemo(folder, bases);
    int status = 2;
    if (started) {
        // After the start, whose own handlers end a game at these.
        signal(SIGINT, Stop);
        signal(SIGTERM, Stop);
        std::error_code ec;
        const auto threads = std::distance(fs::directory_iterator("/proc/self/task", ec), fs::directory_iterator());
        std::fprintf(stderr, "save_walk: the demo started and wrote %zu saves in %.0f s (%ld threads)\n",
                     bases.saves.size(), Now() - start, static_cast<long>(threads));
        status = Walk(o, bases, folder);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    std::fflush(stdout);
    // The started engine is left as it stands: its exit steps are no part
    // of the walk.
    _exit(status);
}
