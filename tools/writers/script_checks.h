// What the build tool checks of every command and condition beyond what the
// compiler itself refuses: the arguments of each command against its form
// (how many, which may be left out, which are numbers, variables, names or
// one of a few words), the option block of a menu, and the operators of a
// condition. The engine reads a word where a number goes as 0 and a condition
// it cannot read as false, in silence; the author hears of it here instead,
// at the line, with the command's form or the fix.
//
// The forms are the ones tools/SCRIPT-REFERENCE.md shows: a test holds every
// command table of the reference to this table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tsuzuri::writers {

// A command's arguments as the reference writes them, for example
// "picture[, effect]". Items are separated by ","; "[ ]" holds what may be
// left out (an optional item may also be given empty); "..." repeats the item
// before it; a lower-case word is an argument of the kind its name says
// (ms, slot, x: numbers; picture, name, text: names; variable: a variable or
// a number); an upper-case word is written as it stands, "|" between its
// choices. " or " separates whole forms of which one must fit.
struct CommandForm {
    std::string_view keyword;  // as the compiler's keyword table spells it, trailing blank kept
    std::string_view form;
    bool whole = false;        // the argument text is one argument, ":" and "," included
    int mostArguments = 0;     // more are read by nothing; 0: as many as the form takes
    bool checked = true;       // false: the compiler or the condition check sees to it
};

// Every keyword of the compiler's keyword table and the option commands.
std::span<const CommandForm> CommandForms();

// The row of the keyword (the compiler's spelling); nullptr when none.
const CommandForm* FindCommandForm(std::string_view keyword);

// True when every alternative of the form parses and its lower-case words
// are all kinds this file knows.
bool IsReadableCommandForm(std::string_view form);

// Why the argument text (blanks removed, upper-cased) does not fit the
// command's form, Shift-JIS; empty when it fits. options: for an option
// command, the number of option lines in its block (-1 for the others).
std::string CommandArgumentProblem(std::string_view keyword, std::string_view arguments, int options);

// Why the condition text of command ("IF ", "LOOP" or "<" for an option) is
// not one the engine reads as written: an unknown operator or name, a
// comparison missing a side, a term that compares nothing; empty when it is
// one. Read as the compiler reads it, up to its first "@", "!" or ")".
std::string ConditionProblem(std::string_view command, std::string_view text);

// Turns the checks on in the compiler (its compile errors name the place);
// false turns them off.
void UseScriptChecks(bool on);

}  // namespace tsuzuri::writers
