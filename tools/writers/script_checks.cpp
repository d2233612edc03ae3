/*
 * Checks a script command's arguments against a table of written forms, and checks an IF or option
 * condition against the condition syntax; each check gives an error message, or an empty string
 * when nothing is wrong. A form is split at " or " into alternatives, and each alternative is
 * parsed into items and then built into a chain of steps that Walk follows with the given
 * arguments. A memo of visited (step, argument) pairs keeps repeats finite, and Diagnosis keeps
 * the farthest point any path reached, which decides between blaming one argument's kind and
 * blaming the count. Conditions are read by a left-to-right scanner that tracks where in a term it
 * stands. UseScriptChecks hands both checks to the compiler, which reports what they return.
 */
#include "writers/script_checks.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "kit/sjis.h"
#include "script/command_arguments.h"
#include "script/source_compiler.h"

namespace tsuzuri::writers {

namespace {

// Each row gives a keyword spelled as FindCommandForm compares it (some with a trailing space) and
// its written form. Lower-case words are argument kinds looked up in kWords, other words are
// literal choices separated by "|", [ ] encloses an optional group, "..." repeats the item before
// it, and " or " separates whole alternatives. An empty form takes no arguments.
constexpr CommandForm kForms[] = {
    // Flow
    {"JMP ", "target", true},
    {"CHAIN ", "target", true},
    {"CALL ", "target", true},
    {"CALL2 ", "target", true},
    {"RETURN", ""},
    {"END", ""},
    {"GO ", "label", true},
    {"IF ", "condition", false, 0, false},
    {"ELSE", "", false, 0, false},
    {"LOOP", "[condition]", false, 0, false},
    {"BREAK", ""},
    {"SELECT", "variable", true},
    {"SWITCH", ""},
    {"CJMP", "[variable]", true},
    {"CLICKMAP", "map", true},
    {"SLEEP ", "ms"},
    {"VSYNC", ""},
    {"STOP", ""},
    {"GAME", ""},
    // Game state
    {"TITLEMODE ", "0|1|2|3"},
    {"GAMEINIT", ""},
    {"GAMECLR", ""},
    {"SAVECTRL ", "0|1|2"},
    {"TITLE ", "text", true},
    {"SAVE_THMB", "picture"},
    {"FLAGSET ", "E|F|V|S, first, last, value"},
    {"FLAGSET2 ", "E|F|V|S, first, value, ..."},
    {"READFLAG", "0|1, first, last"},
    {"MEMCLR", ""},
    // Text and the message window
    {"CLICK", ""},
    {"CLS", ""},
    {"WIN_OPEN", "[ms]"},
    {"WIN_CLOSE", "[ms]"},
    {"TW_SET", "0|1"},
    {"TW_MODE", "0|1|2"},
    {"CHG_TW ", "picture, window_x, window_y, text_x, text_y, width, height, name_x, name_y, icon_x, icon_y"},
    {"FACE", "[picture[, effect]]"},
    {"SETNAME", "[text], n"},
    // Pictures
    {"BG ", "picture[, effect]"},
    {"GRA ", "picture[, effect]"},
    {"BGKEEP ", "picture[, effect]"},
    {"SPR", "[sprite], ...[, effect]", false, 6},
    {"CLRS", "[effect]"},
    {"CLRB", "[effect]"},
    {"IN_SPR ", "place, ms, dx[, dy]"},
    {"OUT_SPR ", "place, ms, dx[, dy]"},
    {"MOV_SPR", "place, ms, dx[, dy]"},
    {"SET_SPR", "X|Y|A, [value], ... or R", false, 6},
    {"POS_SPR ", "slot, x, y[, unused]"},
    {"CHAR", "slot, picture, x, y"},
    {"DEL_CHAR", "slot"},
    {"TRANS_SPR", "slot, opacity"},
    {"ZOOM_SPR", "slot, zoom[, unused]"},
    {"BRING ", "[FAST|SLOW][, n, ...]", false, 4},
    {"OBJ_SET ", "slot, picture, x, y[, unused]"},
    {"OBJ_IN ", "slot, ms, x, y[, unused]"},
    {"OBJ_OUT ", "slot, ms, x, y[, unused]"},
    {"OBJ_MOV ", "slot, ms, x, y[, unused]"},
    {"OBJ_DEL ", "slot"},
    {"OBJ ", "variable, variable, variable[, variable, ...]", false, 6},
    {"OVR ", "picture[, effect]"},
    {"MASK", "picture", true},
    {"MFADE", "ms, picture"},
    {"UPDATE", "[effect]"},
    {"SHAKE ", "kind, amplitude, length"},
    {"BGZOOM", "zoom, ms, x, y"},
    {"BG_ANIM", "name[, effect]"},
    {"SCROLL ", "picture, direction[, speed]"},
    {"ANIM ", "movie"},
    {"MANPU ", "[symbol], place"},
    {"OBJECT", "[symbol], place"},
    {"GRA_ENTRY ", "picture", true},
    {"SEENFLAG", "0|1, first_picture, last_picture"},
    {"FULLOPEN", ""},
    {"MAKE_MASK ", "pattern"},
    // Sound
    {"MUSIC ", "n"},
    {"SE ", "name"},
    {"MULTI ", "name"},
    {"SELOOP", "name, channel"},
    {"SEOFF", "[channel]"},
    {"LPSEFI", "name, ms, channel"},
    {"LPSEFO", "ms, channel"},
    {"LPSEXF", "name, ms"},
    {"CV ", "name", true},
    {"BGCV", "name", true},
    {"UNTIL", "[CV|SE|BGZ]"},
    {"SYNC",
     "ms, B, picture, effect or ms, F, picture or ms, M, symbol, place or ms, S, name or ms, T, picture, place, "
     "effect or ms, W"},
    {"XFADE ", ""},
    // Screens
    {"LOAD", "[n]"},
    {"CONFIG", ""},
    {"EXITGAME", ""},
    {"VIEWER ", "page"},
    {"EXIT_KAISO", ""},
    {"SELTREE", "[CONTINUE|FULL]", true},
    {"MAP", "name", true},
    {"ROLLMODE ", "1, x, ms[, height] or 0"},
    {"WEB ", "address", true},
    {"DICT", "n"},
    // Developer commands
    {"DBG_MODE", "n"},
    {"WATCH ", "ON|OFF or entry, variable"},
    {"MAINTENANCE", "n"},
    {"SPECIAL", "n"},
};

// How Fits accepts an argument of each kind: kNumber as IsNumber reads it, kVariable as IsVariable
// reads it, kSprite when it does not begin with a digit, and kWords when it equals one of the
// choices. kName and kCondition take any non-empty text.
enum class Kind { kNumber, kName, kSprite, kVariable, kCondition, kWords };

struct Word {
    std::string_view word;
    Kind kind;
};

// What each lower-case word of a form stands for.
constexpr Word kWords[] = {
    {"n", Kind::kNumber},         {"ms", Kind::kNumber},        {"effect", Kind::kNumber},
    {"slot", Kind::kNumber},      {"place", Kind::kNumber},     {"x", Kind::kNumber},
    {"y", Kind::kNumber},         {"dx", Kind::kNumber},        {"dy", Kind::kNumber},
    {"kind", Kind::kNumber},      {"amplitude", Kind::kNumber}, {"length", Kind::kNumber},
    {"channel", Kind::kNumber},   {"zoom", Kind::kNumber},      {"opacity", Kind::kNumber},
    {"page", Kind::kNumber},      {"first", Kind::kNumber},     {"last", Kind::kNumber},
    {"value", Kind::kNumber},     {"height", Kind::kNumber},    {"direction", Kind::kNumber},
    {"speed", Kind::kNumber},     {"pattern", Kind::kNumber},   {"entry", Kind::kNumber},
    {"unused", Kind::kNumber},    {"window_x", Kind::kNumber},  {"window_y", Kind::kNumber},
    {"text_x", Kind::kNumber},    {"text_y", Kind::kNumber},    {"width", Kind::kNumber},
    {"name_x", Kind::kNumber},    {"name_y", Kind::kNumber},    {"icon_x", Kind::kNumber},
    {"icon_y", Kind::kNumber},    {"picture", Kind::kName},     {"name", Kind::kName},
    {"movie", Kind::kName},       {"symbol", Kind::kName},      {"map", Kind::kName},
    {"text", Kind::kName},        {"address", Kind::kName},     {"target", Kind::kName},
    {"label", Kind::kName},       {"first_picture", Kind::kName}, {"last_picture", Kind::kName},
    {"sprite", Kind::kSprite},    {"variable", Kind::kVariable}, {"condition", Kind::kCondition},
};

// One item of a parsed form: an argument, or a group that may be left out
// or repeated.
struct Item {
    enum class Type { kArgument, kOptional, kRepeat } type = Type::kArgument;
    Kind kind = Kind::kName;
    // For kWords, the written choices as one word, such as "E|F|V|S"; words holds them split.
    std::string word;                // the lower-case word, or the written choices
    std::vector<std::string> words;  // kWords: the choices
    std::vector<Item> group;         // kOptional: its items; kRepeat: the item repeated
};

// "|" counts as a word character, so that a choice list such as "0|1|2" reads as one word.
bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|'; }

// Parses one alternative of a form; false for a form this file should not hold.
bool ParseItems(std::string_view form, std::size_t& i, std::vector<Item>& items, bool inGroup) {
    // i is shared with the recursive calls, so a group's items are consumed there and parsing
    // resumes after its "]".
    while (i < form.size()) {
        const char c = form[i];
        if (c == ' ' || c == ',') {
            ++i;
        } else if (c == '[') {
            Item optional;
            optional.type = Item::Type::kOptional;
            ++i;
            // An empty group "[]" makes the form unreadable.
            if (!ParseItems(form, i, optional.group, true) || optional.group.empty()) return false;
            items.push_back(std::move(optional));
        } else if (c == ']') {
            // A "]" outside a group is unreadable; inside one, it ends the group.
            if (!inGroup) return false;
            ++i;
            return true;
        } else if (form.substr(i).starts_with("...")) {
            if (items.empty()) return false;
            Item repeat;
            repeat.type = Item::Type::kRepeat;
            repeat.group.push_back(items.back());
            items.push_back(std::move(repeat));
            i += 3;
        } else if (IsWordChar(c)) {
            std::size_t end = i;
            while (end < form.size() && IsWordChar(form[end])) ++end;
            Item argument;
            argument.word = std::string(form.substr(i, end - i));
            i = end;
            // A lower-case word must be in kWords or the form is unreadable. A word that starts
            // with an upper-case letter or a digit, such as "FAST|SLOW" or "0|1|2", becomes a list
            // of choices.
            if (argument.word.front() >= 'a' && argument.word.front() <= 'z') {
                const auto* word = std::find_if(std::begin(kWords), std::end(kWords),
                                                [&](const Word& w) { return w.word == argument.word; });
                if (word == std::end(kWords)) return false;
                argument.kind = word->kind;
            } else {
                argument.kind = Kind::kWords;
                argument.words = kit::SplitSjis(argument.word, "|");
            }
            items.push_back(std::move(argument));
        } else {
            return false;
        }
    }
    // Reaching the end while inside a group means a "[" was never closed.
    return !inGroup;
}

// Splits at each " or ": "ON|OFF or entry, variable" gives "ON|OFF" and "entry, variable". A form
// without " or " gives itself, and "" gives one empty alternative.
std::vector<std::string> SplitAlternatives(std::string_view form) {
    std::vector<std::string> alternatives;
    for (std::size_t from = 0;;) {
        const std::size_t at = form.find(" or ", from);
        alternatives.emplace_back(form.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return alternatives;
        from = at + 4;
    }
}

bool ParseAlternative(std::string_view form, std::vector<Item>& items) {
    std::size_t i = 0;
    return ParseItems(form, i, items, false);
}

// Stands for no upper bound; the sums in CountRange are capped at this value so they cannot
// overflow.
constexpr int kUnbounded = 1 << 20;

// The fewest and the most arguments that items can take. An argument counts 1 to 1, an optional
// group 0 to its own most, and a repeat 0 to kUnbounded (0 when its item can take none).
// "picture[, effect]" gives 1 to 2, and "slot, x, y[, unused]" gives 3 to 4.
void CountRange(const std::vector<Item>& items, int& least, int& most) {
    least = most = 0;
    for (const Item& item : items) {
        int l = 1, m = 1;
        if (item.type != Item::Type::kArgument) {
            CountRange(item.group, l, m);
            if (item.type == Item::Type::kRepeat) m = m > 0 ? kUnbounded : 0;
            l = 0;
        }
        least += l;
        most = std::min(kUnbounded, most + m);
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as ParseNumber reads it whole: a sign, "$" and hexadecimal digits
// or decimal digits, and nothing after them.
bool IsNumber(std::string_view text) {
    // Only upper-case A to F count as hexadecimal digits, and a lone "-" or "$" is not a number:
    // "-$1F" and "12" pass, while "$" and "1.5" do not.
    if (text.starts_with("-")) text.remove_prefix(1);
    bool hex = text.starts_with("$");
    if (hex) text.remove_prefix(1);
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return IsDigit(c) || (hex && c >= 'A' && c <= 'F'); });
}

// A variable as the compiler reads one (a bank letter and its number), or a
// number standing for itself.
bool IsVariable(std::string_view text) {
    if (text.empty()) return false;
    // A text made only of digits is a number, and it passes as a variable.
    if (IsDigit(text[0])) return std::all_of(text.begin(), text.end(), IsDigit);
    // A bank letter (one of V, B, F, E, D, R, S, L, G) needs at least one digit after it: "V12"
    // passes, while "V" and "VX1" do not.
    if (std::string_view("VBFEDRSLG").find(text[0]) == std::string_view::npos || text.size() < 2) return false;
    return std::all_of(text.begin() + 1, text.end(), IsDigit);
}

bool Fits(const Item& item, const std::string& argument, bool optional) {
    // An empty argument, such as one between two commas, fits only a step inside an optional
    // group.
    if (argument.empty()) return optional;
    switch (item.kind) {
        case Kind::kNumber: return IsNumber(argument);
        case Kind::kVariable: return IsVariable(argument);
        case Kind::kSprite: return !IsDigit(argument[0]);  // an argument beginning with a digit is the effect
        case Kind::kWords: return std::find(item.words.begin(), item.words.end(), argument) != item.words.end();
        default: return true;
    }
}

// The message text for what a step wanted; for kWords, the choices are joined as "E, F, V or S".
std::string Expected(const Item& item) {
    switch (item.kind) {
        case Kind::kNumber: return "a number (" + item.word + ")";
        case Kind::kVariable: return "a variable or a number";
        case Kind::kSprite: return "a sprite";
        case Kind::kWords: {
            std::string words;
            for (std::size_t i = 0; i < item.words.size(); ++i)
                words += (i == 0 ? "" : i + 1 == item.words.size() ? " or " : ", ") + item.words[i];
            return words;
        }
        default: return "a " + item.word;
    }
}

// The form as a chain of steps, each an argument or a fork, walked with the
// arguments: an optional group forks past itself, a repeat forks back.
struct Step {
    const Item* argument = nullptr;  // nullptr: a fork to next and other
    bool optional = false;
    int next = -1;                   // -1: the end of the form
    int other = -1;
};

// Builds the steps of items[from..] so that their path ends at after, and returns the index of the
// first step, or after itself when no items remain. The rest is built first, so each new step
// already knows where it goes on. For "picture[, effect]" it makes effect (optional, next -1) at
// 0, a fork at 1 leading to 0 or -1, and picture at 2 leading to 1, and it returns 2.
int Build(const std::vector<Item>& items, std::size_t from, int after, bool optional, std::vector<Step>& steps) {
    if (from == items.size()) return after;
    const int rest = Build(items, from + 1, after, optional, steps);
    const Item& item = items[from];
    if (item.type == Item::Type::kArgument) {
        steps.push_back({&item, optional, rest, -1});
        return int(steps.size()) - 1;
    }
    if (item.type == Item::Type::kOptional) {
        // Arguments inside the group are marked optional, so an empty argument fits them; the fork
        // either enters the group or skips to rest.
        const int group = Build(item.group, 0, rest, true, steps);
        steps.push_back({nullptr, false, group, rest});
        return int(steps.size()) - 1;
    }
    // A repeat: a fork that goes through the item and back to itself, or on.
    steps.push_back({nullptr, false, -1, rest});
    const int fork = int(steps.size()) - 1;
    steps[std::size_t(fork)].next = Build(item.group, 0, fork, optional, steps);
    return fork;
}

// Where the paths through the form got farthest, and the kinds of argument
// they wanted there; none when they ran out of arguments there or had some
// left over: then the count is what is wrong.
struct Diagnosis {
    // The farthest argument index at which any path stopped.
    std::size_t farthest = 0;
    std::vector<std::string> expected;

    // Only the farthest position counts: a nearer note is dropped, a farther one clears what was
    // noted before, and each want is kept once. An empty want marks only the position, so expected
    // stays empty unless some path stopping there failed on an argument's kind.
    void Note(std::size_t at, const std::string& want) {
        if (at < farthest) return;
        if (at > farthest) *this = Diagnosis{at, {}};
        if (!want.empty() && std::find(expected.begin(), expected.end(), want) == expected.end()) expected.push_back(want);
    }
};

struct Walk {
    const std::vector<Step>& steps;
    const std::vector<std::string>& arguments;
    Diagnosis& diagnosis;
    // The (step, argument index) pairs already tried. A repeat whose item can take no arguments
    // would otherwise loop forever, and the same pair always gives the same answer.
    std::set<std::pair<int, std::size_t>> seen;

    bool From(int step, std::size_t at) {
        // A pair tried before counts as failed; its notes were made the first time it was tried.
        if (!seen.insert({step, at}).second) return false;
        if (step < 0) {
            // Step -1 is the end of the form: the walk succeeds only when every argument has been
            // used, and otherwise the count is at fault.
            if (at == arguments.size()) return true;
            diagnosis.Note(at, {});
            return false;
        }
        const Step& s = steps[std::size_t(step)];
        // A fork tries its next branch first and its other branch only when that fails.
        if (s.argument == nullptr) return From(s.next, at) || From(s.other, at);
        // The arguments ran out while the form still wants another one.
        if (at == arguments.size()) {
            diagnosis.Note(at, {});
            return false;
        }
        // A fitting argument moves the walk on by one; a misfit notes what the step wanted at this
        // index.
        if (Fits(*s.argument, arguments[at], s.optional)) return From(s.next, at + 1);
        diagnosis.Note(at, Expected(*s.argument));
        return false;
    }
};

// GetArgumentOrEol gives the n-th argument, or kEndOfLineMarker past the last one; an empty text
// has no arguments.
std::vector<std::string> SplitArguments(std::string_view text) {
    std::vector<std::string> arguments;
    if (text.empty()) return arguments;
    // No command takes 300 arguments: more are only counted as too many.
    for (int n = 0; n < 300; ++n) {
        std::string argument = GetArgumentOrEol(text, n);
        if (argument == kEndOfLineMarker) break;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// For example "1 argument" or "2 arguments".
std::string Plural(int n, std::string_view what) { return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s"); }

// Keywords in kForms may end in spaces, which are dropped for messages.
std::string Trimmed(std::string_view keyword) {
    while (keyword.ends_with(" ")) keyword.remove_suffix(1);
    return std::string(keyword);
}

// The command as the script shows it: "BG " with "A01, 2" gives "@BG A01, 2".
std::string Written(std::string_view keyword, std::string_view arguments) {
    return "@" + Trimmed(keyword) + (arguments.empty() ? "" : " " + std::string(arguments));
}

// Every alternative written out as a command, joined by " or ".
std::string TheForm(const CommandForm& row) {
    std::string form;
    for (const std::string& alternative : SplitAlternatives(row.form))
        form += (form.empty() ? "" : " or ") + Written(row.keyword, alternative);
    return "; the form is " + form;
}

// Explains a count that fits no form, using the smallest least and the largest most over all
// alternatives, with mostArguments capping most. For "picture[, effect]" and 3 arguments it says
// "3 arguments where the command takes 1 to 2 arguments". A count inside the range fits the count
// but not the kinds, and says so.
std::string CountProblem(const CommandForm& row, int given, const std::vector<std::vector<Item>>& alternatives) {
    int least = kUnbounded, most = 0;
    for (const auto& items : alternatives) {
        int l = 0, m = 0;
        CountRange(items, l, m);
        least = std::min(least, l);
        most = std::max(most, m);
    }
    if (row.mostArguments > 0) most = std::min(most, row.mostArguments);
    if (given >= least && given <= most)
        return Plural(given, "argument") + " fit none of the command's forms";
    std::string takes;
    // A most of 0 means no alternative takes any argument.
    if (most == 0) takes = "no arguments";
    else if (least == most) takes = Plural(least, "argument");
    else if (most >= kUnbounded) takes = "at least " + Plural(least, "argument");
    else if (least == 0) takes = "at most " + Plural(most, "argument");
    else takes = std::to_string(least) + " to " + Plural(most, "argument");
    return Plural(given, "argument") + " where the command takes " + takes;
}

// The option commands: a block without options is never what was meant.
std::string OptionBlockProblem(std::string_view keyword, int options) {
    // Only a block with no options is reported.
    if (options != 0) return {};
    if (keyword == "SELECT" || keyword == "CLICKMAP")
        return "the block has no option: a menu with nothing to choose cannot be left; write each option as a \"<\" "
               "line inside the { }";
    return "the block has no option, so the command does nothing; write each option as a \"<\" line inside the { }";
}

}  // namespace

std::span<const CommandForm> CommandForms() { return kForms; }

const CommandForm* FindCommandForm(std::string_view keyword) {
    for (const CommandForm& row : kForms)
        if (row.keyword == keyword) return &row;
    return nullptr;
}

// True when every alternative of form parses. A form with an unknown lower-case word, an unclosed
// or empty group, or a stray character is not readable.
bool IsReadableCommandForm(std::string_view form) {
    for (const std::string& alternative : SplitAlternatives(form)) {
        std::vector<Item> items;
        if (!ParseAlternative(alternative, items)) return false;
    }
    return true;
}

std::string CommandArgumentProblem(std::string_view keyword, std::string_view arguments, int options) {
    const CommandForm* row = FindCommandForm(keyword);
    // Unknown commands and rows whose checked flag is off give no problem.
    if (row == nullptr || !row->checked) return {};
    const std::string written = Written(keyword, arguments) + ": ";
    // A negative options means no block count was given, so the block is not checked.
    if (options >= 0) {
        const std::string problem = OptionBlockProblem(keyword, options);
        if (!problem.empty()) return written + problem;
    }
    std::vector<std::string> given;
    // A whole-text row takes all of its argument text as one argument, commas included.
    if (row->whole) {
        if (!arguments.empty()) given.emplace_back(arguments);
    } else {
        given = SplitArguments(arguments);
    }
    std::vector<std::vector<Item>> alternatives;
    for (const std::string& alternative : SplitAlternatives(row->form)) {
        alternatives.emplace_back();
        ParseAlternative(alternative, alternatives.back());
    }
    const int count = int(given.size());
    // More arguments than mostArguments is reported before any form is walked.
    if (row->mostArguments > 0 && count > row->mostArguments)
        return written + CountProblem(*row, count, alternatives) + TheForm(*row);
    // SPR reads up to six arguments, and of them five sprites at most.
    if (keyword == "SPR") {
        // An argument that is empty or does not begin with a digit counts as a sprite, as in Fits.
        const auto sprites = std::count_if(given.begin(), given.end(),
                                           [](const std::string& a) { return a.empty() || !IsDigit(a[0]); });
        if (sprites > 5)
            return written + std::to_string(sprites) + " sprites where the command shows at most 5" + TheForm(*row);
    }
    // One Diagnosis is shared by all alternatives, so the message names the farthest point reached
    // in any of them.
    Diagnosis diagnosis;
    for (const auto& items : alternatives) {
        std::vector<Step> steps;
        const int first = Build(items, 0, -1, false, steps);
        Walk walk{steps, given, diagnosis, {}};
        // The command is accepted when any alternative takes all of its arguments.
        if (walk.From(first, 0)) return {};
    }
    // When nothing is expected at the farthest point, the failure lies in the count and not in an
    // argument's kind.
    if (diagnosis.expected.empty()) return written + CountProblem(*row, count, alternatives) + TheForm(*row);
    std::string wants;
    for (std::size_t i = 0; i < diagnosis.expected.size(); ++i)
        wants += (i == 0 ? "" : " or ") + diagnosis.expected[i];
    // farthest is below the argument count here, because a want is noted only at an argument that
    // exists.
    const std::string& argument = given[diagnosis.farthest];
    const std::string what = argument.empty() ? "argument " + std::to_string(diagnosis.farthest + 1) + " is empty"
                                              : "\"" + argument + "\"";
    return written + what + " where " + wants + " goes" + TheForm(*row);
}

namespace {

// The message text naming the comparisons accepted below; it lists the same nine as kComparisons.
constexpr std::string_view kOperators = "comparisons are = <> < <= > >= (or == =< =>), joined by & or |";

bool IsComparisonChar(char c) { return c == '<' || c == '>' || c == '='; }

// Letters that begin a variable in a condition when a digit follows them.
bool IsBankLetter(char c) { return std::string_view("VBFEGDRSLQ").find(c) != std::string_view::npos; }

}  // namespace

// Reads a condition left to right, one term at a time. A term is a left side, one comparison and a
// right side, a side is operands joined by arithmetic operators, and terms are joined by & or |.
// The first problem found is returned, and an empty string means the condition reads.
std::string ConditionProblem(std::string_view command, std::string_view source) {
    std::string text = kit::UpperSjis(source);
    // Text after ";;" or "//" is a comment and is cut off before reading.
    for (std::string_view mark : {";;", "//"}) {
        const std::size_t cut = kit::FindSjis(text, mark);
        if (cut != std::string::npos) text.erase(cut);
    }
    // Shown without the inline command of an IF, which is checked on its own.
    const std::string shown = text.substr(0, kit::FindSjisChar(text, '@'));
    // "<" stands for an option line's condition; any other command is named as written.
    const std::string written =
        (command == "<" ? std::string("the option's condition ") : "@" + Trimmed(command) + " ") + shown + ": ";
    // Where a term stands: before its left side, in it, after its comparison, in its right side.
    enum class At { kLeft, kLeftOperand, kRight, kRightOperand } at = At::kLeft;
    bool operatorPending = false;  // an arithmetic operator waits for its operand
    // The term's comparison once it has been read; empty until then, and cleared at each & or |.
    std::string comparison;
    // Set by the first character that is not a space, tab, parenthesis or bracket.
    bool anything = false;
    std::size_t i = 0;
    // Checks that a term ends complete, at & or | or at the end: no operator is left open, the
    // term holds something, it has a comparison, and it has a right side. "&V1=1" gives "a term is
    // empty", "V1" gives "compares nothing", and "V1=" gives "nothing on its right".
    auto endTerm = [&](std::string_view what) -> std::string {
        if (operatorPending) return "an operator has nothing after it " + std::string(what);
        if (at == At::kLeft && comparison.empty()) return "a term is empty " + std::string(what);
        if (comparison.empty()) return "the condition compares nothing; write a comparison such as V1=1";
        if (at == At::kRight) return "the comparison \"" + comparison + "\" has nothing on its right";
        return {};
    };
    while (i < text.size()) {
        // Double-byte characters, such as full-width digits or symbols, are refused outright.
        const std::size_t length = kit::SjisCharLength(text, i);
        const char c = text[i];
        if (length != 1) return written + "\"" + text.substr(i, length) + "\" means nothing in a condition; " +
                                std::string(kOperators) + ", written in half-width characters";
        // "@" begins an IF's inline command, and "!" and ")" also end the condition here, whatever
        // follows them.
        if (c == '@' || c == '!' || c == ')') {
            if (c == '!' && i + 1 < text.size() && text[i + 1] == '=')
                return written + "\"!=\" is no operator (the \"!\" ends the condition): write <> for \"not equal\"";
            break;
        }
        // Parentheses and brackets are skipped, not matched.
        if (c == ' ' || c == '\t' || c == '(' || c == '[' || c == ']') {
            ++i;
            continue;
        }
        anything = true;
        // An operand is a number, a "$" with hexadecimal digits, or a bank letter directly
        // followed by a digit.
        const bool operand = IsDigit(c) || c == '$' || (IsBankLetter(c) && i + 1 < text.size() && IsDigit(text[i + 1]));
        if (operand) {
            std::size_t end = i + 1;
            // A hexadecimal number takes digits and A to F, and a decimal number takes any number
            // of digits. A variable takes at most five digits after its letter, so "V123456" reads
            // as V12345 followed by an operand "6" with no operator before it.
            if (c == '$') {
                while (end < text.size() && (IsDigit(text[end]) || (text[end] >= 'A' && text[end] <= 'F'))) ++end;
            } else {
                // A variable's number has at most 5 digits; a sixth starts a number of its own.
                const std::size_t most = IsDigit(c) ? text.size() : i + 6;
                while (end < text.size() && end < most && IsDigit(text[end])) ++end;
            }
            const std::string word = text.substr(i, end - i);
            // Two operands in a row on one side need an operator between them.
            if ((at == At::kLeftOperand || at == At::kRightOperand) && !operatorPending)
                return written + "no operator before \"" + word + "\"; " + std::string(kOperators);
            // The operand fills whichever side the term is on.
            at = at == At::kLeft || at == At::kLeftOperand ? At::kLeftOperand : At::kRightOperand;
            operatorPending = false;
            i = end;
            continue;
        }
        // Any other run of letters, such as "FLAG", is named whole in the message.
        if ((c >= 'A' && c <= 'Z') || c == '_') {
            std::size_t end = i;
            while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || IsDigit(text[end]) || text[end] == '_'))
                ++end;
            return written + "\"" + text.substr(i, end - i) +
                   "\" is no variable or number (a variable is a bank letter and a number: V1, F20, E5)";
        }
        if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%') {
            // A sign may begin a side; any other operator needs something before it.
            const bool sideStart = at == At::kLeft || at == At::kRight;
            // A second operator in a row is refused, and so is *, / or % with no operand before it
            // on the side; + or - may stand as a sign.
            if (operatorPending || (sideStart && c != '-' && c != '+'))
                return written + "the operator \"" + std::string(1, c) + "\" has nothing before it";
            operatorPending = true;
            ++i;
            continue;
        }
        if (c == '&' || c == '|') {
            const std::string problem = endTerm("before \"" + std::string(1, c) + "\"");
            if (!problem.empty()) return written + problem;
            // "&&" and "||" are taken as one join, like "&" and "|".
            i += i + 1 < text.size() && text[i + 1] == c ? 2 : 1;
            // A new term starts with no side and no comparison.
            at = At::kLeft;
            comparison.clear();
            continue;
        }
        // Runs of <, > and = are read whole, so "=<" is one operator and "<<" is refused.
        if (IsComparisonChar(c)) {
            std::size_t end = i;
            while (end < text.size() && IsComparisonChar(text[end])) ++end;
            const std::string op = text.substr(i, end - i);
            static const std::array<std::string_view, 9> kComparisons = {"=", "==", "<>", "<", "<=", "=<",
                                                                          ">", ">=", "=>"};
            if (std::find(kComparisons.begin(), kComparisons.end(), op) == kComparisons.end())
                return written + "\"" + op + "\" is no operator; " + std::string(kOperators);
            // A term holds one comparison: "V1=2=3" is refused.
            if (!comparison.empty())
                return written + "a term compares twice (\"" + comparison + "\" and \"" + op +
                       "\"); join two comparisons with & or |";
            if (operatorPending) return written + "an operator has nothing after it before \"" + op + "\"";
            // A comparison needs an operand before it: "=1" is refused.
            if (at == At::kLeft) return written + "the comparison \"" + op + "\" has nothing on its left";
            comparison = op;
            at = At::kRight;
            i = end;
            continue;
        }
        return written + "\"" + std::string(1, c) + "\" is no operator; " + std::string(kOperators);
    }
    // Only spaces, brackets or an immediate end give no condition at all.
    if (!anything) return written + "no condition; write a comparison such as V1=1";
    const std::string problem = endTerm("at the end");
    return problem.empty() ? std::string() : written + problem;
}

namespace {

// The compiler's callback: a non-empty problem becomes a compile error.
void CheckCommand(std::string_view keyword, std::string_view arguments, int options) {
    const std::string problem = CommandArgumentProblem(keyword, arguments, options);
    if (!problem.empty()) ReportCompileError(problem);
}

void CheckCondition(std::string_view command, std::string_view text) {
    const std::string problem = ConditionProblem(command, text);
    if (!problem.empty()) ReportCompileError(problem);
}

}  // namespace

// Passing false installs an empty CompileChecks, which turns both checks off.
void UseScriptChecks(bool on) { SetCompileChecks(on ? CompileChecks{CheckCommand, CheckCondition} : CompileChecks{}); }

}  // namespace tsuzuri::writers
