// LoadArchiveIndexes over ten picture archives of 10,000 members each, and
// name lookups across them.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "kit/files.h"
#include "kit/system.h"
#include "writers/data_archive_writer.h"

namespace {

constexpr int kArchives = 10;
constexpr int kMembersPerArchive = 10000;

// A data folder with "tn_scr.trn" and "tn_gra.trn" to "tn_gra10.trn", made
// once per run and removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        const std::string& path = folder_.path();
        using tsuzuri::writers::DataArchiveMember;
        using tsuzuri::writers::DataArchiveWriteKind;
        std::string error;
        tsuzuri::writers::WriteDataArchive(path + "/tn_scr.trn", DataArchiveWriteKind::ScriptPlain,
                                           {{"_START", {0}, 0, 0}}, error);
        for (int k = 0; k < kArchives; ++k) {
            std::vector<DataArchiveMember> members;
            members.reserve(kMembersPerArchive);
            for (int j = 0; j < kMembersPerArchive; ++j) {
                char name[32];
                std::snprintf(name, sizeof name, "ev_%02d_%05d", k, j);
                members.push_back({name, {static_cast<std::uint8_t>(j)}, 0, 0});
            }
            const std::string file = k == 0 ? "/tn_gra.trn" : "/tn_gra" + std::to_string(k + 1) + ".trn";
            tsuzuri::writers::WriteDataArchive(path + file, DataArchiveWriteKind::Picture, members, error);
        }
        folder_.Enter();
    }

private:
    BenchDataFolder folder_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

void BM_LoadArchiveIndexes(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        if (tsuzuri::LoadArchiveIndexes() != 0) state.SkipWithError("script archive missing");
    }
    state.counters["members"] = double(tsuzuri::PictureArchives[9].count) * kArchives;
}

// The worst case of a picture lookup: the name sits at the end of the first
// archive, searched last.
void BM_FindArchiveEntryAcrossArchives(benchmark::State& state) {
    Folder();
    tsuzuri::LoadArchiveIndexes();
    for (auto _ : state) {
        int found = -1;
        for (int k = kArchives - 1; k >= 0 && found < 0; --k)
            found = tsuzuri::FindArchiveEntry(tsuzuri::PictureArchives[k], "ev_00_09999");
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

BENCHMARK(BM_LoadArchiveIndexes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindArchiveEntryAcrossArchives)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
