"""A model's state as plain arrays: for save and load, pickling and ==.

The state holds what the model was given (coefficients in single precision,
products above the diagonal, rows ascending), so a model rebuilt from it by
the same calls is the same model. Files are numpy .npz archives read without
pickle: labels are stored as an int64 array when they are all plain ints,
else as tagged JSON (str, int, float, bool, None, bytes and tuples of them).
"""

from __future__ import annotations

import itertools
import json
from collections.abc import Hashable
from typing import TYPE_CHECKING, Any

import numpy as np

if TYPE_CHECKING:
    from .blocks import Block
    from .model import Model
    from .objective import Objective
    from .variables import Variables

FORMAT = 1
_OBJECTIVE = ("linear_ids", "linear_coefs", "rows", "cols", "coefs", "constants")
_BLOCK = ("indptr", "indices", "coefs", "lower", "upper", "weights")


def model_state(variables: "Variables", objective: "Objective",
                blocks: dict[str, "Block"]) -> dict[str, Any]:
    return {
        "lower": variables.lower, "upper": variables.upper, "integer": variables.integer,
        "labels": None if variables.labels is None else list(variables.labels),
        "objective": objective.state(),
        "blocks": [(name, block.state()) for name, block in blocks.items()],
    }


def restore(model: "Model", state: dict[str, Any]) -> None:
    """Replays the state's calls on an empty model (which checks them)."""
    integer = np.asarray(state["integer"], dtype=bool)
    labels = state["labels"]
    cuts = [0, *(np.flatnonzero(np.diff(integer)) + 1).tolist(), len(integer)]
    for start, stop in itertools.pairwise(cuts):
        run = stop - start if labels is None else labels[start:stop]
        if integer[start]:
            model.add_integers(run, state["lower"][start:stop], state["upper"][start:stop])
        else:
            model.add_binaries(run)
    objective = state["objective"]
    model.add_objective((objective["linear_ids"], objective["linear_coefs"]),
                        (objective["rows"], objective["cols"], objective["coefs"]))
    model._objective.constants = [float(c) for c in objective["constants"]]
    for name, block in state["blocks"]:
        model.add_constraints(name, *(block[key] for key in _BLOCK))


def states_equal(first: dict[str, Any], second: dict[str, Any]) -> bool:
    def same(a: Any, b: Any) -> bool:
        if isinstance(a, dict):
            return isinstance(b, dict) and a.keys() == b.keys() and all(
                same(a[key], b[key]) for key in a)
        if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
            return np.array_equal(a, b)
        if isinstance(a, list) and isinstance(b, list):
            return len(a) == len(b) and all(map(same, a, b))
        if isinstance(a, tuple) and isinstance(b, tuple):
            return len(a) == len(b) and all(map(same, a, b))
        return bool(a == b)
    return same(first, second)


# -- labels for the file ---------------------------------------------------

def _encode(label: Any) -> Any:
    kind = type(label)
    if kind is str or label is None:
        return label
    if kind is bool or isinstance(label, np.bool_):
        return {"b": bool(label)}
    if kind is int or isinstance(label, np.integer):
        return int(label)
    if kind is float or isinstance(label, np.floating):
        return {"f": float(label).hex()}
    if kind is bytes:
        return {"y": label.hex()}
    if kind is tuple:
        return {"t": [_encode(item) for item in label]}
    raise TypeError(f"save cannot store the label {label!r} of type {kind.__name__} "
                    "(str, int, float, bool, None, bytes and tuples of them can be "
                    "stored; pickle stores any label)")


def _decode(item: Any) -> Hashable:
    if isinstance(item, dict):
        (tag, value), = item.items()
        if tag == "b":
            return bool(value)
        if tag == "f":
            return float.fromhex(value)
        if tag == "y":
            return bytes.fromhex(value)
        if tag == "t":
            return tuple(_decode(part) for part in value)
        raise ValueError(f"unknown label tag {tag!r}")
    return item


def _labels_entry(labels: list[Hashable]) -> dict[str, np.ndarray]:
    kinds = set(map(type, labels))
    if kinds <= {int}:
        try:
            return {"labels_int": np.asarray(labels, dtype=np.int64)}
        except OverflowError:
            pass
    if kinds <= {str}:
        text = json.dumps(labels)
    else:
        text = json.dumps([_encode(label) for label in labels])
    return {"labels_json": np.frombuffer(text.encode(), dtype=np.uint8)}


def save(path: Any, state: dict[str, Any]) -> None:
    arrays: dict[str, np.ndarray] = {
        "format": np.asarray([FORMAT]), "lower": state["lower"], "upper": state["upper"],
        "integer": state["integer"],
        "block_names": np.frombuffer(json.dumps(
            [name for name, _ in state["blocks"]]).encode(), dtype=np.uint8),
    }
    if state["labels"] is not None:
        arrays.update(_labels_entry(state["labels"]))
    for key, value in state["objective"].items():
        arrays[f"objective_{key}"] = value
    for number, (_, block) in enumerate(state["blocks"]):
        for key, value in block.items():
            arrays[f"block{number}_{key}"] = value
    target = path if hasattr(path, "write") else open(path, "wb")
    try:
        np.savez(target, **arrays)
    finally:
        if target is not path:
            target.close()


def load(path: Any) -> dict[str, Any]:
    try:
        with np.load(path, allow_pickle=False) as archive:
            files = {key: archive[key] for key in archive.files}
    except (OSError, ValueError) as error:
        raise ValueError(f"{path!r} is not a model file: {error}") from None
    try:
        if files["format"].tolist() != [FORMAT]:
            raise ValueError(f"format {files['format'].tolist()} is not {FORMAT}")
        labels: list[Hashable] | None = None
        if "labels_int" in files:
            labels = files["labels_int"].tolist()
        elif "labels_json" in files:
            labels = [_decode(item) for item in
                      json.loads(files["labels_json"].tobytes().decode())]
        names = json.loads(files["block_names"].tobytes().decode())
        return {
            "lower": files["lower"], "upper": files["upper"], "integer": files["integer"],
            "labels": labels,
            "objective": {key: files[f"objective_{key}"] for key in _OBJECTIVE},
            "blocks": [(name, {key: files[f"block{number}_{key}"] for key in _BLOCK})
                       for number, name in enumerate(names)],
        }
    except (KeyError, ValueError, TypeError) as error:
        raise ValueError(f"{path!r} is not a model file: {error!r}") from None


# -- names of digits ------------------------------------------------------------

def _objects(items: list[Any]) -> np.ndarray:
    return np.fromiter(items, dtype=object, count=len(items))


def digit_names(variables: "Variables", blocks: dict[str, "Block"],
                slack_total: int) -> list[Hashable]:
    names = np.empty(variables.digit_count + slack_total, dtype=object)
    labels = _objects(variables.label_list())
    binary = np.flatnonzero(~variables.integer)
    names[variables.first[binary]] = labels[binary]
    integer = np.flatnonzero(variables.integer)
    counts = variables.digits[integer]
    if counts.sum():
        owners = np.repeat(integer, counts)
        digit = np.arange(int(counts.sum())) - np.repeat(np.cumsum(counts) - counts, counts)
        names[np.repeat(variables.first[integer], counts) + digit] = _objects(
            list(zip(labels[owners], digit.tolist())))
    position = variables.digit_count
    for name, block in blocks.items():
        counts = block.slack_digits
        total = int(counts.sum())
        if not total:
            continue
        rows = np.repeat(block.ineq_rows, counts)
        digit = np.arange(total) - np.repeat(np.cumsum(counts) - counts, counts)
        names[position:position + total] = _objects(
            list(zip(itertools.repeat(name), rows.tolist(), digit.tolist())))
        position += total
    return names.tolist()
