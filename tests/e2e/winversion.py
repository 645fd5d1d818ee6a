"""Reads the version resource of a Windows program or library, as Explorer's
Details tab shows it: the fixed file and product versions and the string
table (ProductName, CompanyName, ...)."""

import struct

FIXED_SIGNATURE = 0xFEEF04BD


def _align(offset, base):
    return base + ((offset - base + 3) & ~3)


def _node(data, at, base):
    """One node of the resource tree: (key, value bytes, value is text,
    children offset, end offset). Every node starts with its length, its value
    length (in characters for text) and its type, then its key in UTF-16."""
    length, value_length, value_type = struct.unpack_from("<3H", data, at)
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = _align(key_end + 2, base)
    value_size = value_length * 2 if value_type == 1 else value_length
    return key, data[value_at:value_at + value_size], value_type == 1, _align(value_at + value_size, base), at + length


def _children(data, first, end, base):
    at = first
    while at + 6 <= end:
        node = _node(data, at, base)
        if node[4] <= at:
            break
        yield node
        at = _align(node[4], base)


def read_version_resource(data):
    """{'file_version': 'a.b.c.d', 'product_version': 'a.b.c.d', 'strings': {...}}
    of the first version resource in the file's bytes, or None without one."""
    key_at = data.find("VS_VERSION_INFO".encode("utf-16-le"))
    if key_at < 6:
        return None
    base = key_at - 6
    key, value, _, children_at, end = _node(data, base, base)
    if key != "VS_VERSION_INFO" or len(value) < 52:
        return None
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", value)
    if signature != FIXED_SIGNATURE:
        return None

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    strings = {}
    for child_key, _, _, table_at, child_end in _children(data, children_at, end, base):
        if child_key != "StringFileInfo":
            continue
        for _, _, _, string_at, table_end in _children(data, table_at, child_end, base):
            for name, text, _, _, _ in _children(data, string_at, table_end, base):
                strings[name] = text.decode("utf-16-le").rstrip("\0")
    return {"file_version": dotted(file_ms, file_ls), "product_version": dotted(product_ms, product_ls),
            "strings": strings}
