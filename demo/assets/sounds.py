#!/usr/bin/python3
"""Makes every sound of the demo game as 16-bit WAV files.

    sounds.py OUT

writes the two music tracks to OUT/music/M01.wav and M02.wav (the first mono,
the second stereo), the sound effects and looping sounds to OUT/se_wav/ and
the voices, spoken by espeak-ng, to OUT/cv_wav/. Everything is synthesised
from fixed notes and seeded noise, so each run writes the same bytes.
"""
import math
import os
import random
import struct
import subprocess
import sys
import wave

RATE = 22050


def write_wav(path, channels, samples):
    """samples: floats in -1..1, interleaved when stereo."""
    frames = bytearray()
    for v in samples:
        frames += struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def note_freq(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def add_tone(buf, start, length, freq, volume, harmonics=((1, 1.0),), attack=0.01, decay=3.0):
    """Adds a decaying tone to buf (a list of floats) from sample start."""
    n = min(length, len(buf) - start)
    a = max(1, int(attack * RATE))
    step = [2 * math.pi * freq * h / RATE for h, _ in harmonics]
    weights = [w for _, w in harmonics]
    for i in range(n):
        env = (i / a if i < a else 1.0) * math.exp(-decay * i / RATE)
        # A short fade at the end keeps note ends from clicking.
        tail = n - i
        if tail < 200:
            env *= tail / 200
        v = 0.0
        for s, w in zip(step, weights):
            v += w * math.sin(s * i)
        buf[start + i] += volume * env * v


def music_spring():
    """M01, mono: a calm pentatonic tune for the study, 12 seconds, loops."""
    beat = RATE // 2  # 120 beats a minute
    beats = 24
    buf = [0.0] * (beat * beats)
    # D major pentatonic: D E F# A B.
    melody = [74, 76, 78, 81, 78, 76, 74, None, 71, 74, 76, 78, 76, None, 74, 71,
              69, 71, 74, 76, 74, 71, 69, None]
    for k, m in enumerate(melody):
        if m is not None:
            add_tone(buf, k * beat, beat * 2, note_freq(m), 0.28, ((1, 1.0), (2, 0.3), (3, 0.1)), decay=2.5)
    bass = [50, 50, 47, 45, 43, 45]
    for k, m in enumerate(bass):
        add_tone(buf, k * 4 * beat, beat * 4, note_freq(m), 0.22, ((1, 1.0), (2, 0.2)), attack=0.05, decay=0.8)
    return 1, buf


def music_stars():
    """M02, stereo: a sparkling arpeggio for the night garden, 12 seconds."""
    step = RATE // 6
    steps = 72
    left = [0.0] * (step * steps)
    right = [0.0] * (step * steps)
    chords = [[57, 64, 69, 72, 76], [53, 60, 65, 69, 72], [55, 62, 67, 71, 74], [52, 59, 64, 67, 71]]
    for k in range(steps):
        chord = chords[(k // 18) % 4]
        m = chord[(k * 2 + k // 5) % len(chord)] + 12
        pan = (k % 6) / 5.0
        tone = [0.0] * (step * 3)
        add_tone(tone, 0, step * 3, note_freq(m), 0.22, ((1, 1.0), (4, 0.08)), attack=0.004, decay=4.0)
        for i, v in enumerate(tone):
            j = (k * step + i) % len(left)  # wraps round: a seamless loop
            left[j] += v * (1.0 - pan)
            right[j] += v * pan
    for k in range(4):
        pad = [0.0] * (step * 18)
        add_tone(pad, 0, step * 18, note_freq(chords[k][0] - 12), 0.2, ((1, 1.0), (2, 0.25)), attack=0.3, decay=0.5)
        for i, v in enumerate(pad):
            left[k * 18 * step + i] += v
            right[k * 18 * step + i] += v
    out = []
    for l, r in zip(left, right):
        out += (l, r)
    return 2, out


def noise(rng, n, smooth):
    """Low-passed white noise."""
    out, y = [], 0.0
    for _ in range(n):
        y += (rng.uniform(-1, 1) - y) * smooth
        out.append(y)
    return out


def se_chime():
    buf = [0.0] * int(RATE * 1.6)
    for f, v in ((880.0, 0.35), (1320.0 * 1.004, 0.2), (2217.0, 0.12), (3080.0, 0.06)):
        add_tone(buf, 0, len(buf), f, v, decay=2.2)
    return buf


def se_step(rng):
    buf = [0.0] * int(RATE * 0.7)
    for start in (0, int(RATE * 0.32)):
        burst = noise(rng, int(RATE * 0.12), 0.08)
        for i, v in enumerate(burst):
            buf[start + i] += v * 2.2 * math.exp(-30 * i / RATE)
        add_tone(buf, start, int(RATE * 0.12), 90.0, 0.5, decay=25)
    return buf


def se_splash(rng):
    n = int(RATE * 0.6)
    buf = [0.0] * n
    phase = 0.0
    for i in range(int(RATE * 0.15)):
        f = 600 + 2400 * i / (RATE * 0.15)
        phase += 2 * math.pi * f / RATE
        buf[i] += 0.4 * math.sin(phase) * math.exp(-12 * i / RATE)
    for i, v in enumerate(noise(rng, n, 0.3)):
        buf[i] += 0.25 * v * math.exp(-9 * i / RATE)
    return buf


def se_spark():
    buf = [0.0] * int(RATE * 0.9)
    for k, m in enumerate((88, 91, 95, 100)):
        add_tone(buf, int(k * RATE * 0.08), int(RATE * 0.6), note_freq(m), 0.22, decay=7)
    return buf


def se_page(rng):
    n = int(RATE * 0.5)
    return [0.5 * v * math.sin(math.pi * i / n) for i, v in enumerate(noise(rng, n, 0.6))]


def se_inkdrop(rng):
    n = int(RATE * 2.0)
    buf = [0.0] * n
    phase = 0.0
    for i in range(n):
        f = 220 - 120 * min(1.0, i / (RATE * 0.5))
        phase += 2 * math.pi * f / RATE
        buf[i] += 0.5 * math.sin(phase) * math.exp(-2.5 * i / RATE)
    for i, v in enumerate(noise(rng, n, 0.05)):
        buf[i] += 0.3 * v * math.exp(-1.5 * i / RATE)
    return buf


def loop_rain(rng):
    """Rain, 3 seconds; the ends are crossfaded so the loop has no seam."""
    n = RATE * 3
    fade = RATE // 4
    body = noise(rng, n + fade, 0.45)
    drops = [0.0] * (n + fade)
    for _ in range(90):
        at = rng.randrange(n + fade - 400)
        for i in range(400):
            drops[at + i] += 0.3 * math.sin(2 * math.pi * 2600 * i / RATE) * math.exp(-40 * i / RATE)
    mixed = [0.45 * b + d for b, d in zip(body, drops)]
    out = mixed[:n]
    for i in range(fade):
        t = i / fade
        out[i] = out[i] * t + mixed[n + i] * (1 - t)
    return out


def loop_crickets():
    """Night crickets, 2 seconds: pulsed high tones."""
    n = RATE * 2
    buf = [0.0] * n
    for start in (0.0, 0.5, 1.1, 1.45):
        for p in range(5):
            at = int((start + p * 0.045) * RATE)
            add_tone(buf, at, int(RATE * 0.03), 4200.0, 0.18, decay=60)
    return buf


VOICES = [
    # name, speaker, text (espeak-ng reads kana best)
    ("SHI001", "shiori", "すみを すって、さいしょの いちもじを かきましょう。"),
    ("SHI002", "shiori", "あれ? すずりの なかで、なにかが うごいた。"),
    ("SHI003", "shiori", "ほしが、 もじみたいに ならんでる。"),
    ("SHI004", "shiori", "きょうの いちもじは、 にわ に しよう。"),
    ("SUM001", "sumi", "ぼくは すみまる。 すみの せいだよ!"),
    ("SUM002", "sumi", "そとへ いこう。 あめの おとも いいよ。"),
    ("SUM003", "sumi", "ふん ふふん。"),
    # The settings' voice page plays each character's prefix and "_TEST"
    # for its test button.
    ("SHI_TEST", "shiori", "しおりです。 この こえで よみますね。"),
    ("SUM_TEST", "sumi", "すみまるだよ。 よろしくね!"),
]


# ------------------------------------------------------------ system sounds
# The sounds the screens play, numbered as the engine looks them up (SSE01
# to SSE09): 1 yes, 2 no or back, 3 a choice taken, 4 the mouse on a new
# item, 5 a screen opened, 6 a screen closed, 9 a quick button pressed.
# Short soft taps, so that a player hears them at every click without tiring
# of them; the settings' system-sound volume and switch act on them.
SYSTEM_SOUND_NOTES = {
    1: ((0.0, 84), (0.06, 91)),
    2: ((0.0, 86), (0.06, 79)),
    3: ((0.0, 88),),
    4: ((0.0, 96),),
    5: ((0.0, 79), (0.04, 84), (0.08, 88)),
    6: ((0.0, 88), (0.04, 84), (0.08, 79)),
    9: ((0.0, 91),),
}


def system_sound(n):
    notes = SYSTEM_SOUND_NOTES[n]
    short = n in (4, 9)
    buf = [0.0] * int(RATE * (0.08 if short else 0.3))
    for at, midi in notes:
        start = int(at * RATE)
        add_tone(buf, start, len(buf) - start, note_freq(midi), 0.12 if short else 0.2,
                 harmonics=((1, 1.0), (2, 0.3)), attack=0.002, decay=40 if short else 18)
    return buf


def speak(path, speaker, text):
    pitch, speed = ("75", "150") if speaker == "shiori" else ("99", "190")
    subprocess.run(["espeak-ng", "-v", "ja", "-p", pitch, "-s", speed, "-w", path, text], check=True)


def main():
    out = sys.argv[1]
    music, se, cv = (os.path.join(out, d) for d in ("music", "se_wav", "cv_wav"))
    for folder in (music, se, cv):
        os.makedirs(folder, exist_ok=True)
    channels, samples = music_spring()
    write_wav(os.path.join(music, "M01.wav"), channels, samples)
    channels, samples = music_stars()
    write_wav(os.path.join(music, "M02.wav"), channels, samples)
    rng = random.Random(101)
    effects = {
        "SE_CHIME": se_chime(),
        "SE_STEP": se_step(rng),
        "SE_SPLASH": se_splash(rng),
        "SE_SPARK": se_spark(),
        "SE_PAGE": se_page(rng),
        "INKDROP": se_inkdrop(rng),
        "LOOP_RAIN": loop_rain(rng),
        "LOOP_CRICKET": loop_crickets(),
    }
    for n in SYSTEM_SOUND_NOTES:
        effects["SSE%02d" % n] = system_sound(n)
    for name, samples in effects.items():
        write_wav(os.path.join(se, name + ".wav"), 1, samples)
    for name, speaker, text in VOICES:
        speak(os.path.join(cv, name + ".wav"), speaker, text)


if __name__ == "__main__":
    main()
