"""Reads the strings a 64-bit little-endian ELF shared object records in its
dynamic section (the libraries it needs, its library search path) without
binutils: the tests must run where no compiler toolchain is installed."""

import struct

SHT_DYNAMIC = 6
DT_NULL, DT_NEEDED, DT_RPATH, DT_RUNPATH = 0, 1, 15, 29


def dynamic_strings(path, tags):
    """The entries under each of `tags` (colon-separated lists split), by tag."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:4] == b"\x7fELF" and data[4] == 2 and data[5] == 1, "not a 64-bit LE ELF file"
    (section_offset,) = struct.unpack_from("<Q", data, 0x28)
    entry_size, count = struct.unpack_from("<HH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, section_offset + k * entry_size)
                for k in range(count)]
    found = {tag: [] for tag in tags}
    for _, kind, _, _, offset, size, link, _, _, _ in sections:
        if kind != SHT_DYNAMIC:
            continue
        strings_offset = sections[link][4]
        for tag, value in struct.iter_unpack("<qQ", data[offset:offset + size]):
            if tag == DT_NULL:
                break
            if tag in found:
                end = data.index(b"\0", strings_offset + value)
                text = data[strings_offset + value:end].decode()
                found[tag] += [entry for entry in text.split(":") if entry]
    return found


def is_elf(path):
    """Whether the file is an ELF object (Linux's modules; macOS's are Mach-O
    and Windows' PE, whatever their names end with)."""
    with open(path, "rb") as file:
        return file.read(4) == b"\x7fELF"


def library_search_paths(path):
    """The entries of DT_RPATH and DT_RUNPATH, in that order."""
    found = dynamic_strings(path, (DT_RPATH, DT_RUNPATH))
    return found[DT_RPATH] + found[DT_RUNPATH]


def needed_libraries(path):
    """The sonames of DT_NEEDED."""
    return dynamic_strings(path, (DT_NEEDED,))[DT_NEEDED]
