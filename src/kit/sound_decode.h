// Inside the kit: the sound decoders. A file is opened through the file
// layer and told apart by its content; every decoder gives interleaved
// 16-bit PCM at the file's own rate, and the loop tags it found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kit {

enum class SoundFormat { Unknown, Vorbis, Opus, Mp3, Wav };

// The format the first bytes of a file announce.
SoundFormat SniffSoundFormat(const std::uint8_t* bytes, std::size_t size);

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    // Up to frames frames into out (channels() samples each); 0 at the end,
    // -1 when the data is damaged.
    virtual long Read(std::int16_t* out, long frames) = 0;
    // To a frame of the file; false when it cannot seek there.
    virtual bool Seek(std::int64_t frame) = 0;

    int rate = 0;
    int channels = 0;
    std::int64_t frames = -1;      // length, -1 when unknown
    std::int64_t loopStart = -1;   // LOOPSTART tag, frames of the file
    std::int64_t loopLength = -1;  // LOOPLENGTH tag
    // Set when damaged data was passed over (a lost or garbled page): the
    // sound goes on, and its owner says so once.
    bool damaged = false;

protected:
    // At the end of an Ogg stream, whose length its pages state exactly: the
    // reader passes over lost pages without a word, so fewer frames than
    // stated is the sign of damage.
    void NoteShortEnd(std::int64_t position) {
        if (frames >= 0 && position < frames) damaged = true;
    }
};

// Opens a decoder for the file, or null with the reason in error.
std::unique_ptr<SoundDecoder> OpenSoundDecoder(std::string_view path, std::string& error);

// Reads LOOPSTART= and LOOPLENGTH= from one "NAME=value" comment.
void ReadLoopTag(std::string_view comment, std::int64_t& loopStart, std::int64_t& loopLength);

}  // namespace kit
