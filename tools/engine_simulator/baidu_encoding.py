# SPDX-License-Identifier: MIT
"""Baidu's objURL obfuscation.

Baidu hides picture addresses behind three marker texts (for ":", "." and
"/") and a permutation of the digits and the letters a to w.  The harvest
undoes it; the simulator has to produce it.  `decode_obj_url` is a faithful
Python copy of the harvest's decoding and serves as the oracle for
`encode_obj_url`, which refuses any address that would not come back intact.
"""

# Marker texts in the order the decoding replaces them.
MARKERS = (("_z2C$q", ":"), ("_z&e3B", "."), ("AzdH3F", "/"))

# The decoding table, character by character (q maps to itself).
DECODE_TABLE = {
    "0": "7", "1": "d", "2": "g", "3": "j", "4": "m", "5": "o", "6": "r",
    "7": "u", "8": "1", "9": "4", "a": "0", "b": "8", "c": "5", "d": "2",
    "e": "v", "f": "s", "g": "n", "h": "k", "i": "h", "j": "e", "k": "b",
    "l": "9", "m": "6", "n": "3", "o": "w", "p": "t", "q": "q", "r": "p",
    "s": "l", "t": "i", "u": "f", "v": "c", "w": "a",
}
ENCODE_TABLE = {image: source for source, image in DECODE_TABLE.items()}
_MARKER_FOR = {plain: marker for marker, plain in MARKERS}


class NotEncodable(ValueError):
    """The address cannot be hidden so that the decoding gives it back."""


def decode_obj_url(link):
    """The harvest's decoding: markers first, then the character table."""
    for marker, plain in MARKERS:
        link = link.replace(marker, plain)
    return "".join(DECODE_TABLE.get(ch, ch) for ch in link)


def encode_obj_url(address):
    """Hide `address` the way Baidu does; raises NotEncodable when the result
    would not decode back to `address` (for instance when the address holds
    one of the marker texts itself)."""
    parts = []
    for ch in address:
        if ch in _MARKER_FOR:
            parts.append(_MARKER_FOR[ch])
        else:
            parts.append(ENCODE_TABLE.get(ch, ch))
    encoded = "".join(parts)
    if decode_obj_url(encoded) != address:
        raise NotEncodable(address)
    return encoded
