// Sound: the audio device (48 kHz stereo) with the kit's own mixer, sound
// handles decoded from files read through the file layer, and the PCM ring
// buffer that a streaming music player refills by itself.
//
// Volume of a sound handle, 0-255: the amplitude gain is (v / 255)^2, so 255
// plays unchanged, 128 about -12 dB and 0 is silent. Ring buffers take their
// volume in hundredths of a decibel (0 unchanged, -10000 and below silent).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kit {

inline constexpr int kMixRate = 48000;  // frames per second of the device
inline constexpr int kSoundPlayOnce = 0;
inline constexpr int kSoundPlayLoop = 1;

// Opens the audio device (SDL's dummy driver when there is none, so the
// engine still runs; headless: no device, the mixer runs when told). Called
// by InitializeKit and ShutDownKit; 0 when sound can play.
int InitSoundDevice();
void EndSoundDevice();
bool IsSoundDeviceReady();

// A sound handle from a file (Ogg Vorbis, Ogg Opus, MP3 or WAV, told apart
// by their content), or -1 when the file is missing or cannot be decoded
// (reported on standard error). Long files are streamed from the file while
// they play. bufferCount is accepted for the engine's calls and not used.
int CreateSoundFromFile(std::string_view path, int bufferCount = 3);
// A sound handle holding the given interleaved 16-bit PCM (1 or 2
// channels at any rate), or -1.
int CreateSoundFromPcm(const std::int16_t* samples, std::int64_t frames, int rate, int channels);
int DeleteSoundHandle(int handle);
// Deletes the handle at once (later calls with it answer -1), while the
// mixer plays the sound on for `milliseconds`, its volume falling from
// `volume` to 0 in 33 equal steps (volume * n / 32, n = 32 down to 0), and
// then drops it, without holding the caller. A sound that is not playing is
// simply deleted.
int FadeOutAndDeleteSoundHandle(int handle, int volume, int milliseconds);
// playType kSoundPlayOnce or kSoundPlayLoop; fromStart 0 goes on where the
// sound was stopped.
int PlaySoundHandle(int handle, int playType, int fromStart = 1);
int StopSoundHandle(int handle);
// 1 while it plays, 0 when stopped or when a once-sound has played its last
// frame, -1 for a bad handle.
int IsSoundHandlePlaying(int handle);
int SetSoundHandleVolume(int handle, int volume);
// Where a looping sound goes on after its end, in milliseconds; it wins over
// the LOOPSTART tag of the file. The end stays at LOOPSTART + LOOPLENGTH
// when the file says so.
int SetSoundHandleLoopStart(int handle, int milliseconds);
// Playing speed of the sounds created next (1.0 unchanged), kept in pitch.
int SetLoadSoundTimeScale(double scale);
// The whole mix rises from silence to its full level over the next
// `milliseconds` of sound, without holding the caller.
void RiseMixFromSilence(int milliseconds);
// Frames (at 48 kHz) of the sound, or -1.
std::int64_t GetSoundHandleFrames(int handle);
void DeleteAllSoundHandles();

// The PCM ring buffer: 16-bit PCM of a given rate and channel count,
// played round and round (or once) while its owner writes ahead of the
// play position.
int CreatePcmRingBuffer(int rate, int channels, int bytes);
int DeletePcmRingBuffer(int handle);
// looping 0: stops at the end of the buffer. Playing again goes on from the
// kept position.
int PlayPcmRingBuffer(int handle, int looping);
// Stops and keeps the position.
int StopPcmRingBuffer(int handle);
// 1 while it plays, 0 when stopped, -1 for a bad handle.
int GetPcmRingBufferStatus(int handle);
// Byte offset of the play position inside the buffer, or -1.
int GetPcmRingBufferPosition(int handle);
int SetPcmRingBufferPosition(int handle, int byteOffset);
// Copies bytes into the buffer at offset, wrapping at its end.
int WritePcmRingBuffer(int handle, int byteOffset, const void* bytes, int count);
// Copies bytes out of the buffer from offset, wrapping at its end.
int ReadPcmRingBuffer(int handle, int byteOffset, void* bytes, int count);
int SetPcmRingBufferVolume(int handle, int hundredthsOfDecibel);

// Runs the mixer for frames frames and returns the interleaved stereo
// 16-bit output (headless; with a device the device's thread mixes).
std::vector<std::int16_t> HeadlessMixAudio(int frames);

}  // namespace kit
