#include "writers/picture_archive_writer.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "kit/files.h"
#include "kit/image_decode.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "writers/data_archive_writer.h"

namespace tsuzuri::writers {

namespace {

std::string MemberName(const std::string& fileName) {
    const std::size_t dot = kit::FindLastSjisCharOf(fileName, ".");
    return kit::UpperSjis(dot == std::string::npos ? fileName : fileName.substr(0, dot));
}

struct Picture {
    std::vector<std::uint8_t> pixels;  // rows without gaps
    int width = 0;
    int height = 0;
};

// The kit's picture store is used from this thread only; false when the file
// is no picture.
bool DecodeFile(const std::string& path, Picture& picture) {
    const int image = kit::LoadImageFileToSoftImage(path);
    if (image < 0) return false;
    const kit::SoftImageView view = kit::GetSoftImageView(image);
    const bool ok = view.bytes && view.bytesPerPixel == 4;
    if (ok) {
        picture.width = view.width;
        picture.height = view.height;
        const std::size_t rowBytes = std::size_t(view.width) * 4;
        picture.pixels.resize(rowBytes * view.height);
        for (int y = 0; y < view.height; ++y)
            std::memcpy(picture.pixels.data() + y * rowBytes, view.bytes + std::size_t(y) * view.pitch, rowBytes);
    }
    kit::DeleteSoftImageHandle(image);
    return ok;
}

}  // namespace

bool PackPictureFolder(std::string_view folder, std::string_view archive,
                       const CompressedImageEncodeOptions& options, PicturePackReport& report, std::string& error) {
    report = PicturePackReport{};
    if (!kit::FolderExists(folder)) {
        error = "no folder " + kit::Cp932ToUtf8Lossy(folder);
        return false;
    }
    std::vector<std::string> files;
    for (const std::string& name : kit::ListFolder(folder))
        if (!kit::FolderExists(std::string(folder) + "/" + name)) files.push_back(name);
    // Sorted by member name, so that the archive's order does not depend on
    // the letter case of the files and equal names stand side by side.
    std::sort(files.begin(), files.end(), [](const std::string& x, const std::string& y) {
        const std::string mx = MemberName(x), my = MemberName(y);
        return mx != my ? mx < my : x < y;
    });
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (MemberName(files[i]) == MemberName(files[i - 1])) {
            error = "two pictures named " + kit::Cp932ToUtf8Lossy(MemberName(files[i]));
            return false;
        }
    }

    // Pictures are decoded here and encoded side by side, a batch at a time
    // so that memory holds only one picture per worker.
    std::vector<std::vector<std::uint8_t>> encoded(files.size());
    std::vector<std::size_t> rawBytes(files.size(), 0);
    const std::size_t workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (std::size_t first = 0; first < files.size(); first += workers) {
        const std::size_t count = std::min(workers, files.size() - first);
        std::vector<Picture> batch(count);
        for (std::size_t j = 0; j < count; ++j)
            if (DecodeFile(std::string(folder) + "/" + files[first + j], batch[j]))
                rawBytes[first + j] = batch[j].pixels.size();
        std::vector<std::thread> threads;
        for (std::size_t j = 0; j < count; ++j) {
            if (batch[j].pixels.empty()) continue;
            threads.emplace_back([&, j] {
                const Picture& p = batch[j];
                encoded[first + j] = EncodeCompressedImage(p.pixels.data(), p.width, p.height,
                                                           std::size_t(p.width) * 4, options);
            });
        }
        for (auto& t : threads) t.join();
    }

    std::vector<DataArchiveMember> members;
    error.clear();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (encoded[i].empty()) {
            report.skipped.push_back(kit::Cp932ToUtf8Lossy(files[i]));
            error += (error.empty() ? "not a readable picture: " : ", ") +
                     kit::Cp932ToUtf8Lossy(std::string(folder) + "/" + files[i]);
            continue;
        }
        members.push_back({MemberName(files[i]), std::move(encoded[i]), 0, 0});
        report.rawBytes += rawBytes[i];
        ++report.packed;
    }
    // An archive without one of the folder's pictures would fail only when
    // the game asks for it; the old archive stays instead.
    if (!report.skipped.empty()) return false;
    std::vector<std::uint8_t> bytes = BuildDataArchive(DataArchiveWriteKind::Picture, members, error);
    if (bytes.empty()) return false;
    report.packedBytes = bytes.size();
    if (!kit::WriteFileAtomic(archive, bytes)) {
        error = "cannot write " + kit::Cp932ToUtf8Lossy(archive);
        return false;
    }
    return true;
}

}  // namespace tsuzuri::writers
