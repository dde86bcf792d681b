#!/usr/bin/env python3
"""Outside reference for bench/LineColumnsBench.cpp: times numpy's minimum.reduceat plus
maximum.reduceat over 10^8 float64 samples (seeded sine plus noise) cut into 1920 column
segments, single thread. Compare its time with BM_Float64Columns.

numpy is needed only here: apt-get install python3-numpy (or pip install numpy)."""
import os
import sys
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
try:
    import numpy as np
except ImportError:
    sys.exit("numpy is missing: apt-get install python3-numpy (or pip install numpy)")

SAMPLES = 100_000_000
COLUMNS = 1920

rng = np.random.default_rng(11)
i = np.arange(SAMPLES, dtype=np.float64)
data = 0.8 * np.sin(2 * np.pi * 50.0 * i / SAMPLES) + rng.uniform(-0.1, 0.1, SAMPLES)
del i
starts = (np.arange(COLUMNS, dtype=np.int64) * SAMPLES) // COLUMNS

times = []
for _ in range(5):
    t0 = time.perf_counter()
    lo = np.minimum.reduceat(data, starts)
    hi = np.maximum.reduceat(data, starts)
    times.append(time.perf_counter() - t0)
print(f"numpy minimum.reduceat + maximum.reduceat: best {min(times) * 1e3:.1f} ms, "
      f"median {sorted(times)[len(times) // 2] * 1e3:.1f} ms")
