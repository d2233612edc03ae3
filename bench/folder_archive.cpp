// Reading a 1 MB member from a version-6 folder archive, stored and
// compressed, beside reading the same bytes from a plain file, all through
// the file layer with the archive layer installed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/archive_file_layer.h"
#include "kit/file_layer.h"
#include "writers/folder_archive_writer.h"

namespace {

constexpr std::size_t kMemberSize = 1 << 20;

// Bytes like a detailed uncompressed picture: rows of smooth gradients with
// some noise, which the LZ coder shrinks to about two fifths in short matches.
std::vector<std::uint8_t> DetailedPicture() {
    std::vector<std::uint8_t> out(kMemberSize);
    std::uint32_t s = 12345;
    for (std::size_t i = 0; i < out.size(); i += 4) {
        std::size_t pixel = i / 4, x = pixel % 512, y = pixel / 512;
        s = s * 1103515245u + 12345u;
        bool noisy = ((s >> 16) & 7) == 0;
        out[i] = static_cast<std::uint8_t>(x / 4 + (noisy ? (s >> 24) & 3 : 0));
        out[i + 1] = static_cast<std::uint8_t>(y / 2);
        out[i + 2] = static_cast<std::uint8_t>((x + y) / 8);
        out[i + 3] = 255;
    }
    return out;
}

// Bytes like a picture of flat colour blocks (or a quiet sound): long
// matches, shrunk to a few hundred bytes.
std::vector<std::uint8_t> FlatPicture() {
    std::vector<std::uint8_t> out(kMemberSize);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        std::size_t pixel = i / 4, x = pixel % 512, y = pixel / 512;
        out[i] = static_cast<std::uint8_t>(x / 128 * 40);
        out[i + 1] = static_cast<std::uint8_t>(y / 128 * 50);
        out[i + 2] = 90;
        out[i + 3] = 255;
    }
    return out;
}

struct Fixture {
    std::string folder;
    std::vector<std::uint8_t> data, flat;
    Fixture() {
        char tmpl[] = "/tmp/tsuzuri-bench-XXXXXX";
        folder = ::mkdtemp(tmpl);
        data = DetailedPicture();
        flat = FlatPicture();
        std::ofstream(folder + "/plain.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        std::vector<std::uint8_t> image;
        tsuzuri::writers::FolderArchiveWriteOptions options;
        options.version = 6;
        tsuzuri::writers::BuildFolderArchive(
            {{"stored.bin", data, false, tsuzuri::writers::FolderArchiveCompression::Store},
             {"packed.bin", data, false, tsuzuri::writers::FolderArchiveCompression::Compress},
             {"flat.bin", flat, false, tsuzuri::writers::FolderArchiveCompression::Compress}},
            options, image);
        std::ofstream(folder + "/pack.trn", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (::chdir(folder.c_str()) != 0) std::abort();
        kit::SetFolderArchiveExtension("TRN");
        kit::InitFolderArchives();
    }
    ~Fixture() {
        kit::EndFolderArchives();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Made on first use and removed explicitly at the end of main, before the
// kit's own tables are torn down.
Fixture* g_fixture = nullptr;
Fixture& Shared() {
    if (!g_fixture) g_fixture = new Fixture;
    return *g_fixture;
}

void ReadMember(benchmark::State& state, const char* path, bool flat = false) {
    Fixture& f = Shared();
    const std::vector<std::uint8_t>& expected = flat ? f.flat : f.data;
    std::vector<std::uint8_t> buffer(kMemberSize);
    for (auto _ : state) {
        std::int64_t h = kit::FileLayerOpen(path);
        if (h == 0) {
            state.SkipWithError("cannot open");
            break;
        }
        std::int64_t n = kit::FileLayerRead(h, buffer.data(), static_cast<std::int64_t>(buffer.size()));
        kit::FileLayerClose(h);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(buffer.data(), expected.data(), kMemberSize) != 0) state.SkipWithError("wrong bytes");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMemberSize));
}

void BM_PlainFile(benchmark::State& state) { ReadMember(state, "plain.bin"); }
void BM_ArchiveStored(benchmark::State& state) { ReadMember(state, "pack/stored.bin"); }
void BM_ArchiveCompressedDetailed(benchmark::State& state) { ReadMember(state, "pack/packed.bin"); }
void BM_ArchiveCompressedFlat(benchmark::State& state) { ReadMember(state, "pack/flat.bin", true); }

BENCHMARK(BM_PlainFile);
BENCHMARK(BM_ArchiveStored);
BENCHMARK(BM_ArchiveCompressedDetailed);
BENCHMARK(BM_ArchiveCompressedFlat);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_fixture;
    benchmark::Shutdown();
    return 0;
}
