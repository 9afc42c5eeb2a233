"""The model layer of veltranefunc_arrays: Model and what its decode returns.

veltranefunc_arrays imports this package when Model or Decoded is first
asked for, so numpy is needed only by those who use them."""

from .decoding import Decoded
from .model import Model

Model.__module__ = Decoded.__module__ = "veltranefunc_arrays"

__all__ = ["Decoded", "Model"]
