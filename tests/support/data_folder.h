// Shared by the archive tests: run with a temporary folder as the data
// folder, and write archives into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/files.h"
#include "support/temp_folder.h"
#include "writers/data_archive_writer.h"

namespace archive_testing {

// Makes the folder the current (data) folder for the test's life.
class DataFolder {
public:
    DataFolder() : old_(kit::GetCurrentFolderPath()) { kit::SetCurrentFolderPath(dir_.path()); }
    ~DataFolder() { kit::SetCurrentFolderPath(old_); }
    const testing_support::TempFolder& dir() const { return dir_; }

    void writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        dir_.write(name, std::string(bytes.begin(), bytes.end()));
    }
    void writeArchive(const std::string& name, tsuzuri::writers::DataArchiveWriteKind kind,
                      const std::vector<tsuzuri::writers::DataArchiveMember>& members) const {
        std::string error;
        writeBytes(name, tsuzuri::writers::BuildDataArchive(kind, members, error));
    }

private:
    testing_support::TempFolder dir_;
    std::string old_;
};

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

inline tsuzuri::writers::DataArchiveMember Member(const std::string& name, const std::string& bytes,
                                                  std::int32_t lineBase = 0, int type = 0) {
    return {name, Bytes(bytes), lineBase, type};
}

}  // namespace archive_testing
