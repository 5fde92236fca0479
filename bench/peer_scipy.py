#!/usr/bin/python3
"""The engine beside an interpreted pipeline on the same chromatogram.

bench_engine writes a chromatogram (8 Hz, thirty peaks) and times its engine on it; this
script runs the equivalent numpy/scipy pipeline on the same file (trimmed means of 8,
find_peaks, straight baselines from base to base, areas) and prints both medians and the
engine / scipy ratio.

    bench/peer_scipy.py [--bench build/bench/bench_engine] [--samples 262144]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import numpy as np
    from scipy.signal import find_peaks
except ImportError:
    sys.exit("numpy and scipy are missing: apt-get install python3-scipy (they serve the "
             "system interpreter /usr/bin/python3)")

HEADER_WORDS = 20


def read_samples(path):
    words = np.fromfile(path, dtype="<i2")
    note = int(words[14])
    marks = int(words[18]) & 0xFF
    n = len(words) - HEADER_WORDS - 1 - note - 3 * marks
    return words[HEADER_WORDS:HEADER_WORDS + n]


def pipeline(path, d):
    raw = read_samples(path)
    groups = raw[: len(raw) // d * d].reshape(-1, d).astype(np.int32)
    total = groups.sum(axis=1) - groups.min(axis=1) - groups.max(axis=1)
    y = np.trunc(total / (d - 2)).astype(np.int32)
    y -= y[8]
    peaks, props = find_peaks(y, prominence=50)
    areas = []
    for left, right in zip(props["left_bases"], props["right_bases"]):
        seg = y[left:right + 1].astype(np.float64)
        line = np.linspace(seg[0], seg[-1], len(seg))
        areas.append(float(np.trapz(seg - line)))
    return len(peaks), areas


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=os.path.join(root, "build", "bench", "bench_engine"))
    ap.add_argument("--samples", type=int, default=262144)
    ap.add_argument("--runs", type=int, default=51)
    a = ap.parse_args()
    if not os.access(a.bench, os.X_OK):
        sys.exit(f"no {a.bench}: configure with -DVD_BENCH=ON and build bench_engine")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "H1a.hrm")
        # The benchmark finds the sample site beside its build folder.
        build = os.path.dirname(os.path.dirname(os.path.abspath(a.bench)))
        subprocess.run([a.bench, "--write", path, str(a.samples)], check=True, cwd=build)
        # The engine's decimation for a filter time of 1000 ms at 8 Hz, grown as it grows
        # for a file longer than 32768 points.
        d = 8 if a.samples / 8 <= 32768 else min(255, a.samples // 32768 + 1)
        times = []
        for _ in range(a.runs):
            t0 = time.perf_counter()
            found, _areas = pipeline(path, d)
            times.append((time.perf_counter() - t0) * 1000)
        scipy_ms = statistics.median(times)
        out = subprocess.run([a.bench, "--time", path], check=True, capture_output=True, cwd=build,
                             text=True).stdout
        engine_ms = float(out.split()[-1])
    print(f"{a.samples} samples, D {d}, scipy found {found} peaks")
    print(f"engine {engine_ms:.3f} ms   scipy {scipy_ms:.3f} ms   "
          f"engine / scipy {engine_ms / scipy_ms:.3f}")


if __name__ == "__main__":
    main()
