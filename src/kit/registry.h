// Stand-in for the user's registry: an ini file under
// $XDG_CONFIG_HOME/tsuzuri/registry.ini, one section per key and section pair
// ("Software\Fenwater" and "TARN" become [Software\Fenwater\TARN]). Names and
// values are Shift-JIS at the interface and UTF-8 in the file, escaped where
// the file's syntax or UTF-8 cannot hold them, so any name and value of any
// length comes back byte for byte. A file that is there but cannot be read
// is said once on standard error and never written over: the game plays on
// with the defaults and its writes fail.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kit {

std::string ReadRegistryText(std::string_view key, std::string_view section, std::string_view name,
                             std::string_view defaultValue);
// A value that is missing or not a whole number reads as the default.
int ReadRegistryInt(std::string_view key, std::string_view section, std::string_view name, int defaultValue);
// Each write replaces the file atomically; false when it could not be written
// (the first failure after a success is said on standard error) and then
// the value read is the one the file holds.
bool WriteRegistryText(std::string_view key, std::string_view section, std::string_view name,
                       std::string_view value);
bool WriteRegistryInt(std::string_view key, std::string_view section, std::string_view name, int value);
// Several values of one key and section in one rewrite of the file; none of
// them is kept when it could not be written.
struct RegistryValue {
    std::string name;
    std::string value;
};
bool WriteRegistryValues(std::string_view key, std::string_view section, std::span<const RegistryValue> values);

// Host path of the registry file (for tests and reports).
std::string GetRegistryFilePath();
// Forgets the cached contents so the next access reads the file again (tests
// that change XDG_CONFIG_HOME call it). Each first read also removes what a
// write that was stopped half-way left beside the file.
void ReloadRegistry();

}  // namespace kit
