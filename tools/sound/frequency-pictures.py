#!/usr/bin/python3
"""frequency-pictures.py -- one labelled spectrogram PNG for each WAV that write_sounds made

    tools/sound/frequency-pictures.py WAVDIR OUTDIR

Time runs left to right, pitch bottom to top on an octave scale (40 Hz to 16 kHz), loudness as
colour from dark (90 dB under full scale) to white (full scale). Also writes successes_hurts.png:
the three successes over the two hurts, side by side at one time scale, to compare by eye.
Pillow only: the FFT is written out here.
"""
import cmath
import math
import os
import sys
import wave

from PIL import Image, ImageDraw, ImageFont

WINDOW = 1024           # frames an FFT looks at: 23 ms
MOST_COLUMNS = 900      # a long tune is looked at with a wider hop, to keep the picture this wide
EFFECT_HOP = 128        # an effect's hop: 3 ms a column
PIXELS_PER_COLUMN = 2   # an effect's columns, widened to be seen
ROWS = 300              # pitch rows
LOWEST_HZ, HIGHEST_HZ = 40.0, 16000.0
FLOOR_DB = -90.0
MARGIN_LEFT, MARGIN_TOP, MARGIN_BOTTOM, MARGIN_RIGHT = 56, 30, 26, 10
NARROWEST = 300         # room for the title over a short clip
FREQUENCY_TICKS = [50, 100, 200, 500, 1000, 2000, 5000, 10000]
BACKGROUND, INK = (16, 16, 20), (220, 220, 220)

SUCCESSES = ["OrbThrown", "OrbStruck", "VirusDestroyed"]
HURTS = ["CraftTouched", "CraftShot"]
ROLE = {name: "success" for name in SUCCESSES} | {name: "hurt" for name in HURTS}
ROLE |= {"LowHealth": "warning", "MenuTune": "music", "PlayTune": "music"}


def fft(values):
    """Iterative radix-2 FFT of a list of complex numbers whose length is a power of two."""
    n = len(values)
    x = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j ^= bit
        if i < j:
            x[i], x[j] = x[j], x[i]
    length = 2
    while length <= n:
        half = length // 2
        twiddles = [cmath.exp(-2j * math.pi * k / length) for k in range(half)]
        for start in range(0, n, length):
            for k in range(half):
                a = x[start + k]
                b = x[start + k + half] * twiddles[k]
                x[start + k] = a + b
                x[start + k + half] = a - b
        length <<= 1
    return x


def read_wav(path):
    with wave.open(path, "rb") as w:
        rate, frames = w.getframerate(), w.getnframes()
        raw = w.readframes(frames)
    samples = [int.from_bytes(raw[i:i + 2], "little", signed=True) / 32768.0 for i in range(0, len(raw), 2)]
    return rate, samples


HANN = [0.5 - 0.5 * math.cos(2 * math.pi * i / WINDOW) for i in range(WINDOW)]
HANN_GAIN = sum(HANN) / 2  # a full-scale sine's peak bin


def columns_of(samples, hop):
    """Decibels under full scale, one list of WINDOW // 2 bins per hop."""
    columns = []
    for start in range(-WINDOW // 2, len(samples), hop):
        frame = [(samples[start + i] * HANN[i] if 0 <= start + i < len(samples) else 0.0) for i in range(WINDOW)]
        spectrum = fft(frame)
        columns.append([20 * math.log10(abs(spectrum[b]) / HANN_GAIN + 1e-9) for b in range(WINDOW // 2)])
    return columns


def colour(db):
    """Dark blue through purple, orange and yellow to white."""
    t = min(1.0, max(0.0, (db - FLOOR_DB) / -FLOOR_DB))
    stops = [(0.0, (0, 0, 8)), (0.3, (40, 10, 110)), (0.55, (180, 40, 90)), (0.75, (250, 140, 20)),
             (0.9, (255, 230, 90)), (1.0, (255, 255, 255))]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(int(a + (b - a) * f) for a, b in zip(c0, c1))
    return stops[-1][1]


def row_hz(row):  # row 0 is the top
    share = 1.0 - row / (ROWS - 1)
    return LOWEST_HZ * (HIGHEST_HZ / LOWEST_HZ) ** share


def hz_row(hz):
    return round((1.0 - math.log(hz / LOWEST_HZ) / math.log(HIGHEST_HZ / LOWEST_HZ)) * (ROWS - 1))


def picture(name, rate, samples, seconds_wide=None):
    long_clip = len(samples) > rate * 2
    hop = max(EFFECT_HOP, len(samples) // MOST_COLUMNS) if long_clip else EFFECT_HOP
    widen = 1 if long_clip else PIXELS_PER_COLUMN
    columns = columns_of(samples, hop)
    seconds = seconds_wide or len(samples) / rate
    width = int(seconds * rate / hop) * widen
    image = Image.new("RGB", (max(NARROWEST, MARGIN_LEFT + width + MARGIN_RIGHT), MARGIN_TOP + ROWS + MARGIN_BOTTOM),
                      BACKGROUND)
    pixels = image.load()
    bin_hz = rate / WINDOW
    for row in range(ROWS):
        position = row_hz(row) / bin_hz  # between two bins: the nearer
        b = min(WINDOW // 2 - 1, max(1, round(position)))
        for c, column in enumerate(columns):
            rgb = colour(column[b])
            for w in range(widen):
                x = MARGIN_LEFT + c * widen + w
                if x < MARGIN_LEFT + width:
                    pixels[x, MARGIN_TOP + row] = rgb
    draw = ImageDraw.Draw(image)
    font = ImageFont.load_default()
    role = ROLE.get(name, "")
    peak = max(abs(s) for s in samples) if samples else 0.0
    title = f"{name}" + (f"  ({role})" if role else "") + f"   {len(samples) / rate:.2f} s, peak {peak:.2f}"
    draw.text((MARGIN_LEFT, 8), title, fill=INK, font=font)
    for hz in FREQUENCY_TICKS:
        y = MARGIN_TOP + hz_row(hz)
        draw.line([(MARGIN_LEFT - 5, y), (MARGIN_LEFT - 1, y)], fill=INK)
        label = f"{hz // 1000}k" if hz >= 1000 else str(hz)
        draw.text((4, y - 6), label + " Hz" if hz < 1000 else label, fill=INK, font=font)
    step = 0.05 if seconds <= 0.3 else 0.1 if seconds <= 2 else 2.0
    t = 0.0
    while t <= seconds + 1e-9:
        x = MARGIN_LEFT + int(t * rate / hop) * widen
        draw.line([(x, MARGIN_TOP + ROWS), (x, MARGIN_TOP + ROWS + 4)], fill=INK)
        draw.text((x - 8, MARGIN_TOP + ROWS + 8), f"{t:g}s", fill=INK, font=font)
        t += step
    return image


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: frequency-pictures.py WAVDIR OUTDIR")
    wav_dir, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    names = sorted(f[:-4] for f in os.listdir(wav_dir) if f.endswith(".wav"))
    for name in names:
        rate, samples = read_wav(os.path.join(wav_dir, name + ".wav"))
        picture(name, rate, samples).save(os.path.join(out_dir, name + ".png"))
        print(f"{name}.png")
    # The five side by side at one time scale: successes above, hurts below.
    clips = {n: read_wav(os.path.join(wav_dir, n + ".wav")) for n in SUCCESSES + HURTS if n in names}
    if len(clips) == len(SUCCESSES + HURTS):
        widest = max(len(s) / r for r, s in clips.values())
        tiles = {n: picture(n, r, s, widest) for n, (r, s) in clips.items()}
        tw, th = next(iter(tiles.values())).size
        sheet = Image.new("RGB", (tw * len(SUCCESSES), th * 2), BACKGROUND)
        for i, n in enumerate(SUCCESSES):
            sheet.paste(tiles[n], (i * tw, 0))
        for i, n in enumerate(HURTS):
            sheet.paste(tiles[n], (i * tw, th))
        sheet.save(os.path.join(out_dir, "successes_hurts.png"))
        print("successes_hurts.png")


if __name__ == "__main__":
    main()
