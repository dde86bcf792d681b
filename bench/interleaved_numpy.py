#!/usr/bin/env python3
"""Outside reference for bench/InterleavedReaderBench.cpp: times numpy.fromfile of 10^7
records of eight 16-bit values plus slicing out (and copying) channels 1 and 5, single
thread. The file is written to the temporary folder first and removed afterwards. Compare
its time with BM_InterleavedBinaryReader (which reads from memory, not from a file).

numpy is needed only here: apt-get install python3-numpy (or pip install numpy)."""
import os
import sys
import tempfile
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
try:
    import numpy as np
except ImportError:
    sys.exit("numpy is missing: apt-get install python3-numpy (or pip install numpy)")

RECORDS = 10_000_000
VALUES = 8

data = ((np.arange(RECORDS * VALUES, dtype=np.uint64) * 2654435761) >> 7).astype(np.uint16)
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "records.bin")
    data.tofile(path)
    del data
    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        records = np.fromfile(path, dtype="<u2").reshape(RECORDS, VALUES)
        a = records[:, 1].copy()
        b = records[:, 5].copy()
        times.append(time.perf_counter() - t0)
        del records, a, b
print(f"numpy fromfile + two strided copies: best {min(times) * 1e3:.1f} ms, "
      f"median {sorted(times)[len(times) // 2] * 1e3:.1f} ms")
