// JPEG through libjpeg-turbo. Errors leave by longjmp, so the decoding runs
// in a function holding no C++ objects; the pixels are allocated between the
// header and the scan lines.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "kit/image_decode_formats.h"

namespace kit {

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are quiet, except that data ending early makes the picture fail
// instead of showing a grey remainder.
void OnMessage(j_common_ptr info, int level) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

// Progressive files with thousands of scans take minutes; no real picture
// has that many.
void OnProgress(j_common_ptr info) {
    if (info->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(info);
        if (d->input_scan_number > 500) {
            std::snprintf(reinterpret_cast<JpegError*>(info->err)->message, JMSG_LENGTH_MAX, "too many scans");
            std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
        }
    }
}

struct JpegJob {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    bool cmyk;
};

bool ReadHeader(JpegJob& job, const std::uint8_t* data, std::size_t size) {
    if (setjmp(job.err.jump)) return false;
    jpeg_create_decompress(&job.cinfo);
    job.cinfo.progress = &job.progress;
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.cinfo, TRUE);
    job.cmyk = job.cinfo.jpeg_color_space == JCS_CMYK || job.cinfo.jpeg_color_space == JCS_YCCK;
    job.cinfo.out_color_space = job.cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    job.cinfo.mem->max_memory_to_use = 256L << 20;
    return true;
}

bool ReadLines(JpegJob& job, std::uint32_t* pixels) {
    if (setjmp(job.err.jump)) return false;
    jpeg_start_decompress(&job.cinfo);
    if (job.cinfo.output_components != 4) ERREXIT(&job.cinfo, JERR_BAD_IN_COLORSPACE);
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            pixels + static_cast<std::size_t>(job.cinfo.output_scanline) * job.cinfo.output_width);
        if (jpeg_read_scanlines(&job.cinfo, &row, 1) != 1) break;
        if (job.err.truncated) break;
    }
    // Finishing reads on to the end marker, which may turn out to be missing.
    if (!job.err.truncated) jpeg_finish_decompress(&job.cinfo);
    return !job.err.truncated;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error) {
    JpegJob job;
    std::memset(&job, 0, sizeof job);
    job.cinfo.err = jpeg_std_error(&job.err.manager);
    job.err.manager.error_exit = OnError;
    job.err.manager.emit_message = OnMessage;
    job.progress.progress_monitor = OnProgress;
    bool ok = ReadHeader(job, data, size);
    if (ok && !IsDecodableSize(job.cinfo.image_width, job.cinfo.image_height, size)) {
        std::snprintf(job.err.message, sizeof job.err.message, "size %ux%u refused", job.cinfo.image_width,
                      job.cinfo.image_height);
        ok = false;
    }
    if (ok && !AllocatePicture(out, static_cast<int>(job.cinfo.image_width), static_cast<int>(job.cinfo.image_height))) {
        std::snprintf(job.err.message, sizeof job.err.message, "out of memory");
        ok = false;
    }
    if (ok) {
        ok = ReadLines(job, out.pixels.data());
        if (!ok && job.err.truncated) std::snprintf(job.err.message, sizeof job.err.message, "the data ends early");
        // The scale-free output must fill the picture exactly.
        if (ok && (job.cinfo.output_width != job.cinfo.image_width || job.cinfo.output_height != job.cinfo.image_height))
            ok = false;
    }
    jpeg_destroy_decompress(&job.cinfo);
    if (!ok) {
        error = job.err.message[0] ? job.err.message : "damaged JPEG";
        out.pixels.clear();
        return false;
    }
    if (job.cmyk) {
        // Adobe's CMYK JPEGs store the inks inverted: each channel times K.
        for (std::uint32_t& p : out.pixels) {
            const std::uint32_t c = p & 0xFF, m = (p >> 8) & 0xFF, y = (p >> 16) & 0xFF, k = p >> 24;
            const std::uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
            p = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    out.alpha = false;
    return true;
}

}  // namespace kit
