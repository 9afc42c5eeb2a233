"""Values of forms and rows on many samples at once."""

from __future__ import annotations

import numpy as np


class Vectors:
    """A form over binary digits 0 ... size-1 as a binary quadratic model's
    vectors: linear (one per digit) and the entries off the diagonal."""

    def __init__(self, linear: np.ndarray, rows: np.ndarray, cols: np.ndarray,
                 coefs: np.ndarray) -> None:
        self.linear, self.rows, self.cols, self.coefs = linear, rows, cols, coefs

    def energies(self, samples: np.ndarray, offset: float) -> np.ndarray:
        """offset + the form's value on each row of samples (0/1 digits)."""
        count = samples.shape[0]
        result = np.full(count, offset, dtype=np.float64)
        if not count:
            return result
        linear = self.linear.astype(np.float64)
        coefs = self.coefs.astype(np.float64)
        step = max(1, (1 << 22) // max(1, len(self.rows)))
        for start in range(0, count, step):
            block = samples[start:start + step]
            result[start:start + step] += block @ linear
            if len(self.rows):
                both = block[:, self.rows] & block[:, self.cols]
                result[start:start + step] += both @ coefs
        return result
