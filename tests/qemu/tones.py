"""The PC speaker as QEMU records it, and the tone patterns the rescue stick
sounds. A recording keeps the tones and drops the silences, so patterns are
compared as the runs of one pitch that they make: (Hz, ms)."""

import array
import wave

PITCH_TOLERANCE = 0.04
PERIOD_SLACK_SAMPLES = 2.5
LENGTH_TOLERANCE = 0.3
LENGTH_SLACK_MS = 80


def ticks(seconds):
    return [(1000, 100 * seconds)]


SUCCESS = [(523, 200), (659, 200), (784, 200)]
CANCELLED = [(300, 400)]
# Flashed, but what the run left could not be written back.
NOT_SAVED = SUCCESS + [(330, 600)] * 3
# After a rehearsal's result: it could not judge whether the image fits the card.
UNJUDGED = [(1320, 200)] * 3


def untouched(status_tones):
    return [(440, 1200)] + status_tones


def changed(status_tones):
    return [(220, 1800)] + status_tones


def digits(status):
    tones = []
    for index, digit in enumerate(str(status)):
        hz = 880 if index % 2 == 0 else 660
        tones.append((hz, 2400 if digit == "0" else 200 * int(digit)))
    return tones


def tone_runs(path):
    """The runs of one pitch in the recording: [(Hz, ms)]."""
    with wave.open(str(path)) as recording:
        rate = recording.getframerate()
        channels = recording.getnchannels()
        frames = recording.readframes(recording.getnframes())
    samples = array.array("h")
    samples.frombytes(frames[: len(frames) // 2 * 2])
    samples = samples[::channels]
    rising = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    runs = []  # [period sum in samples, periods]
    for first, second in zip(rising, rising[1:]):
        period = second - first
        if runs:
            mean = runs[-1][0] / runs[-1][1]
            # A period is whole samples: a high pitch alternates between two
            # or three lengths, which are one tone.
            if abs(period - mean) <= max(PITCH_TOLERANCE * mean, PERIOD_SLACK_SAMPLES):
                runs[-1][0] += period
                runs[-1][1] += 1
                continue
        runs.append([period, 1])
    # A pitch change cuts one period in two: drop such slivers.
    return [(round(rate * count / total), round(total * 1000 / rate)) for total, count in runs
            if total * 1000 / rate >= 30]


def merged(tones):
    """Tones of one pitch in a row as one: a beep that restarts in phase
    with the one before it leaves no mark in the recording."""
    runs = []
    for hz, ms in tones:
        if runs and abs(runs[-1][0] - hz) <= PITCH_TOLERANCE * hz:
            runs[-1] = (runs[-1][0], runs[-1][1] + ms)
        else:
            runs.append((hz, ms))
    return runs


def tones_match(heard, expected):
    heard, expected = merged(heard), merged(expected)
    if len(heard) < len(expected):
        return False
    for (hz, ms), (want_hz, want_ms) in zip(heard, expected):
        if abs(hz - want_hz) > PITCH_TOLERANCE * want_hz:
            return False
        if abs(ms - want_ms) > LENGTH_TOLERANCE * want_ms + LENGTH_SLACK_MS:
            return False
    return True
