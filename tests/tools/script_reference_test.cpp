// The command tables of tools/SCRIPT-REFERENCE.md and the forms the build
// tool holds every command line to are one table: each command the
// reference lists shows its form from the table, each keyword the compiler
// knows has a form, and each form is one the check can read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/files.h"
#include "script/command_compiler.h"
#include "writers/script_checks.h"

using namespace tsuzuri;

namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// The cells of a table row, "\|" kept as "|".
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            cells.push_back(Trimmed(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

// The command names of a first cell: "`@RETURN`, `@END`" gives RETURN and END.
std::vector<std::string> CommandNames(const std::string& cell) {
    std::vector<std::string> names;
    for (std::size_t at = cell.find("`@"); at != std::string::npos; at = cell.find("`@", at + 1)) {
        const std::size_t end = cell.find('`', at + 1);
        names.push_back(Trimmed(cell.substr(at + 2, end - at - 2)));
    }
    return names;
}

std::string Keyword(std::string_view keyword) {
    return Trimmed(std::string(keyword));
}

}  // namespace

TEST(ScriptReference, EveryCommandShowsTheFormTheBuildToolHoldsItTo) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(kit::ReadWholeFile(std::string(TSUZURI_SOURCE_DIR) + "/tools/SCRIPT-REFERENCE.md", bytes));
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::string> forms;
    for (const writers::CommandForm& row : writers::CommandForms()) forms[Keyword(row.keyword)] = std::string(row.form);

    std::set<std::string> listed;
    bool inCommands = false;
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("## ")) inCommands = line == "## Commands";
        if (!inCommands || !line.starts_with("| `@")) continue;
        const std::vector<std::string> cells = Cells(line);
        ASSERT_GE(cells.size(), 2u) << line;
        for (const std::string& name : CommandNames(cells[0])) {
            listed.insert(name);
            const auto form = forms.find(name);
            ASSERT_NE(form, forms.end()) << "the reference lists @" << name << ", the build tool has no form for it";
            if (form->second.empty()) {
                EXPECT_FALSE(cells[1].starts_with("`")) << "@" << name << " takes no arguments: " << cells[1];
            } else {
                EXPECT_TRUE(cells[1].starts_with("`" + form->second + "`"))
                    << "@" << name << ": the reference shows " << cells[1] << "\n the build tool holds `"
                    << form->second << "`";
            }
        }
    }
    for (const auto& [name, form] : forms) EXPECT_TRUE(listed.count(name)) << "the reference lacks @" << name;
}

// The example column is what an author copies: every example fits its form.
TEST(ScriptReference, EveryExampleFitsItsCommandsForm) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(kit::ReadWholeFile(std::string(TSUZURI_SOURCE_DIR) + "/tools/SCRIPT-REFERENCE.md", bytes));
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    int examples = 0;
    bool inCommands = false;
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("## ")) inCommands = line == "## Commands";
        if (!inCommands || !line.starts_with("| `@")) continue;
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() < 4) continue;
        for (std::string example : CommandNames(cells[3])) {
            // Matched as the compiler matches a line: blanks kept for the
            // keyword, removed from the arguments.
            std::string upper;
            for (char c : example) upper += c >= 'a' && c <= 'z' ? char(c - 32) : c;
            std::string_view keyword = FindCommandKeyword(upper).text;
            for (std::string_view option : {"SELECT", "CLICKMAP", "SWITCH", "CJMP"})
                if (upper.starts_with(option)) keyword = option;  // the line compiler takes these first
            ASSERT_NE(keyword, "EOC") << example;
            std::string arguments;
            for (char c : upper.substr(keyword.size()))
                if (c != ' ') arguments += c;
            EXPECT_EQ(writers::CommandArgumentProblem(keyword, arguments, 1), "") << example;
            ++examples;
        }
    }
    EXPECT_GT(examples, 50);
}

TEST(ScriptReference, EveryKeywordOfTheCompilerHasAFormTheCheckCanRead) {
    std::set<std::string> keywords;
    for (const CommandKeyword& keyword : CommandKeywordTable()) {
        if (keyword.text == "EOC") continue;
        keywords.insert(std::string(keyword.text));
        EXPECT_NE(writers::FindCommandForm(keyword.text), nullptr) << keyword.text;
    }
    for (const std::string_view option : {"SELECT", "SWITCH", "CJMP", "CLICKMAP"}) keywords.insert(std::string(option));
    for (const writers::CommandForm& row : writers::CommandForms()) {
        EXPECT_TRUE(keywords.count(std::string(row.keyword))) << "no such keyword: " << row.keyword;
        EXPECT_TRUE(writers::IsReadableCommandForm(row.form)) << row.keyword << ": " << row.form;
    }
}
