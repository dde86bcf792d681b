#!/usr/bin/env python3
"""Outside reference for bench/FourierChainBench.cpp: times numpy.fft.rfft alone and the
Fourier spectrum worker's computation written in numpy (samples times gain times window
times 2/N, rfft, abs, bin 0 halved) for N = 65536, 2^20 and 10^6, on Float64 sines and on
Int16 samples with gain 0.001, through the Hann and flat-top windows, and the record-keeping
chain of BM_ChainToFftwPaired over 16 frames of Int16 samples (window multiply, rfft, abs,
20·log10, running mean over 16 frames and maximum), per frame. Each case reports the
minimum of 30 runs after a warm-up run, and the median, in processor time of the thread (as
the benchmark's paired cases count theirs), so that a busy machine changes them little. Compare with BM_WorkerToFftwPaired
(manual time) and BM_FftwExecute.

Runs on the system python3 with python3-numpy (scripts/install-deps installs it). The
OpenBLAS tuning variables are cleared for the run; numpy's FFT does not use BLAS, but a
machine-wide setting shall not change the reference. The C allocator keeps numpy's
temporaries between runs (see ALLOCATOR).

Options: --lengths N [N ...] times only those lengths (default: all three)."""
import os
import sys

# numpy's temporaries of a few megabytes lie above the C allocator's mapping threshold until
# a free raises it, so that every run would map them anew and time the kernel clearing (and
# on a busy machine compacting) their pages instead of the computation; the benchmark keeps
# its buffers. The threshold and the trim limit are set above the largest array for the run.
ALLOCATOR = {"MALLOC_MMAP_THRESHOLD_": str(32 << 20), "MALLOC_TRIM_THRESHOLD_": str(1 << 30)}
BLAS = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
if any(name in os.environ for name in BLAS) or any(
        os.environ.get(name) != value for name, value in ALLOCATOR.items()):
    # The loaders read them at start-up: run again with the settings.
    env = {k: v for k, v in os.environ.items() if k not in BLAS}
    env.update(ALLOCATOR)
    os.execve(sys.executable, [sys.executable, os.path.abspath(__file__)] + sys.argv[1:], env)
os.environ.setdefault("OMP_NUM_THREADS", "1")

import argparse
import time

try:
    import numpy as np
except ImportError:
    sys.exit("numpy is missing: apt-get install python3-numpy")

RUNS = 30
LENGTHS = (65536, 1 << 20, 1000000)


def window(kind, n):
    """The program's normalised windows, symmetric over n points."""
    b = 2 * np.pi / (n - 1)
    i = np.arange(n, dtype=np.float64)
    if kind == "Hanning":
        return (0.5 - 0.5 * np.cos(b * i)) / 0.5
    return 1 - (1.93 * np.cos(b * i) - 1.29 * np.cos(2 * b * i)
                + 0.388 * np.cos(3 * b * i) - 0.028 * np.cos(4 * b * i))


def timed(function):
    function()
    times = []
    for _ in range(RUNS):
        t0 = time.thread_time()
        function()
        times.append(time.thread_time() - t0)
    times.sort()
    return times[0] * 1e3, times[len(times) // 2] * 1e3


def main():
    parser = argparse.ArgumentParser(description="numpy reference of the Fourier chain benchmark")
    parser.add_argument("--lengths", type=int, nargs="+", default=list(LENGTHS), metavar="N")
    lengths = parser.parse_args().lengths
    print(f"numpy {np.__version__}, minimum and median of {RUNS} runs, ms")
    for n in lengths:
        i = np.arange(n, dtype=np.float64)
        volts = 1.5 * np.sin(2 * np.pi * 1000.5 * i / n)
        codes = np.round(volts * 1000).astype(np.int16)
        best, median = timed(lambda: np.fft.rfft(volts))
        print(f"N={n:8d} rfft alone:                  {best:8.3f} {median:8.3f}")
        for kind in ("Hanning", "Flat top"):
            w = window(kind, n)
            for label, samples, gain in (("Float64", volts, 1.0), ("Int16*0.001", codes, 0.001)):
                def spectrum():
                    x = samples * gain * w * (2.0 / n)
                    m = np.abs(np.fft.rfft(x))[: n // 2]
                    m[0] /= 2
                    return m
                best, median = timed(spectrum)
                print(f"N={n:8d} worker in numpy {label:12s} {kind:8s}: {best:8.3f} {median:8.3f}")
        chain_frames(n, codes)


def chain_frames(n, codes):
    """The 16-frame chain per frame: codes*gain*window*2/N, rfft, abs, bin 0 halved,
    20*log10, running mean of 16 and maximum, as one pass over all 16 frames."""
    rng = np.random.default_rng(n)
    frames = [(codes + rng.integers(-20, 21, n)).astype(np.int16) for _ in range(16)]
    w = window("Flat top", n) * (2.0 / n)

    def chain():
        mean = None
        held = None
        for k, frame in enumerate(frames):
            m = np.abs(np.fft.rfft(frame * 0.001 * w))[: n // 2]
            m[0] /= 2
            db = 20 * np.log10(m)
            records = min(k + 1, 16)
            mean = db if mean is None else mean * (1 - 1 / records) + db / records
            held = mean if held is None else np.maximum(held, mean)
        return held

    best, median = timed(chain)
    print(f"N={n:8d} 16-frame chain per frame:    {best / 16:8.3f} {median / 16:8.3f}")


if __name__ == "__main__":
    main()
