#!/usr/bin/env python3
"""Outside reference for bench/TableAndAudioExportBench.cpp: times numpy.savetxt writing
2 * 10^6 rows of a relative time ("%.15g") and one float32 value ("%.8g"), separated by
";" and ended by CR LF, into a file of the temporary folder. Compare its rows per second
with BM_WriteCSVRows.

numpy is needed only here: apt-get install python3-numpy (or pip install numpy)."""
import os
import sys
import tempfile
import time

try:
    import numpy as np
except ImportError:
    sys.exit("numpy is missing: apt-get install python3-numpy (or pip install numpy)")

ROWS = 2_000_000

rng = np.random.default_rng(3)
values = rng.uniform(-10, 10, ROWS).astype(np.float32)
table = np.column_stack((np.arange(ROWS) * 0.001, values.astype(np.float64)))
path = os.path.join(tempfile.gettempdir(), "kelvara-savetxt.csv")
start = time.perf_counter()
np.savetxt(path, table, fmt=("%.15g", "%.8g"), delimiter=";", newline="\r\n")
elapsed = time.perf_counter() - start
os.remove(path)
print(f"numpy.savetxt: {elapsed * 1000:.0f} ms, {ROWS / elapsed / 1e6:.2f} M rows/s")
