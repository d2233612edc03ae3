# The example game's sounds, synthesised as 16-bit WAV files: the title's
# music, the story's music and the bell of the post office's door.
#   python3 sounds.py OUT_DIR
# writes OUT_DIR/music/M01.wav and M02.wav (packed by pack-music: @MUSIC 1
# and 2) and OUT_DIR/se/SE_BELL.wav (made Ogg Vorbis by build.sh: @SE
# SE_BELL). Fixed notes only, so every run writes the same bytes.
import math
import os
import struct
import sys
import wave

RATE = 22050
out = sys.argv[1]


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = bytearray()
    for v in samples:
        frames += struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def freq(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def add_note(buf, start, length, midi, volume, decay):
    """A soft bell-like tone: a sine with a little octave, fading out."""
    f = freq(midi)
    n = min(length, len(buf) - start)
    for i in range(n):
        env = min(1.0, i / 200) * math.exp(-decay * i / RATE) * min(1.0, (n - i) / 200)
        t = i / RATE
        buf[start + i] += volume * env * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t))


def tune(melody, bass, beat):
    """A looping piece: one melody note a beat, one bass note every four."""
    buf = [0.0] * (beat * len(melody))
    for k, m in enumerate(melody):
        if m is not None:
            add_note(buf, k * beat, beat * 2, m, 0.25, 2.5)
    for k, m in enumerate(bass):
        add_note(buf, k * 4 * beat, beat * 4, m, 0.2, 0.8)
    return buf


# M01, the title: an evening calm in C major pentatonic, 12 seconds.
write_wav(out + "/music/M01.wav",
          tune([72, 74, 76, 79, 76, 74, 72, None, 69, 72, 74, 76, 74, None, 72, 69,
                67, 69, 72, 74, 72, 69, 67, None], [48, 45, 43, 41, 43, 48], RATE // 2))
# M02, the story: a livelier walk in F, 8 seconds.
write_wav(out + "/music/M02.wav",
          tune([77, 79, 81, 84, 81, 79, 77, 79, 81, 77, 74, None, 72, 74, 77, None],
               [53, 50, 46, 48], RATE // 2))
# SE_BELL: two strokes of a door bell, a second long.
bell = [0.0] * RATE
add_note(bell, 0, RATE, 88, 0.5, 5.0)
add_note(bell, RATE // 4, RATE * 3 // 4, 84, 0.5, 5.0)
write_wav(out + "/se/SE_BELL.wav", bell)
