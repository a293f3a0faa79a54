# SPDX-License-Identifier: MIT
"""Small real pictures made in code: JPEG, PNG and GIF.

Every picture is a valid file of its format whose colours follow from its
name alone, so two names never give the same bytes, and one name gives the
same bytes under every link (page1-1.jpg of every engine is one picture).  A requested size pads the
file with comment data (exact for all three formats); a size below the
natural size of the picture gives the natural size.
"""

import struct
import zlib

CONTENT_TYPES = {"jpg": "image/jpeg", "png": "image/png", "gif": "image/gif"}
FORMAT_FOR_EXTENSION = {"jpg": "jpg", "jpeg": "jpg", "png": "png", "gif": "gif"}

_PAD_UNIT = b"quillmoth-picture-padding/"


def padding_bytes(count):
    """`count` bytes of printable, zero-free padding."""
    repeats = count // len(_PAD_UNIT) + 1
    return (_PAD_UNIT * repeats)[:count]


def picture_format_for(name, default="jpg"):
    """The picture format a file name asks for by its extension."""
    stem, dot, extension = name.rpartition(".")
    if not dot:
        return default
    return FORMAT_FOR_EXTENSION.get(extension.lower(), default)


def _palette(name):
    """Two colours derived from the name."""
    seed = zlib.crc32(name.encode("utf-8"))
    first = ((seed >> 16) & 0xFF, (seed >> 8) & 0xFF, seed & 0xFF)
    second = tuple(255 - c for c in first)
    return first, second


def _block_colour(name, bx, by, blocks_x, blocks_y):
    """A diagonal blend between the name's two colours."""
    first, second = _palette(name)
    span = max(1, blocks_x + blocks_y - 2)
    t = (bx + by) / span
    return tuple(round(a + (b - a) * t) for a, b in zip(first, second))


def make_picture(name, picture_format="jpg", size=0, width=16, height=16):
    """The bytes of a picture called `name` of `picture_format`."""
    comment = ("Quillmoth engine simulator picture " + name).encode("utf-8")
    makers = {"jpg": _make_jpeg, "png": _make_png, "gif": _make_gif}
    return makers[picture_format](name, comment, size, width, height)


# ---------------------------------------------------------------- JPEG ----
# A baseline JPEG whose 8x8 blocks are each one flat colour: only the DC
# coefficients carry data, so a handful of Huffman codes suffice.

_DC_BITS = [0, 0, 0, 12] + [0] * 12  # twelve 4-bit codes: categories 0..11
_AC_BITS = [1] + [0] * 15  # one 1-bit code: end of block


class _BitWriter:
    def __init__(self):
        self.data = bytearray()
        self.accumulator = 0
        self.count = 0

    def write(self, value, length):
        for shift in range(length - 1, -1, -1):
            self.accumulator = (self.accumulator << 1) | ((value >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self._emit(self.accumulator)
                self.accumulator = 0
                self.count = 0

    def _emit(self, byte):
        self.data.append(byte)
        if byte == 0xFF:  # byte stuffing inside entropy-coded data
            self.data.append(0x00)

    def finish(self):
        if self.count:
            pad = 8 - self.count
            self._emit(((self.accumulator << pad) | ((1 << pad) - 1)) & 0xFF)
        return bytes(self.data)


def _segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def _ycbcr(rgb):
    r, g, b = rgb
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
    cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b
    return [max(0, min(255, round(v))) for v in (y, cb, cr)]


def _jpeg_scan(name, blocks_x, blocks_y):
    bits = _BitWriter()
    predictors = [0, 0, 0]
    for by in range(blocks_y):
        for bx in range(blocks_x):
            colour = _ycbcr(_block_colour(name, bx, by, blocks_x, blocks_y))
            for component, sample in enumerate(colour):
                dc = 8 * (sample - 128)  # DC of a flat block, quantiser 1
                diff = dc - predictors[component]
                predictors[component] = dc
                category = abs(diff).bit_length()
                bits.write(category, 4)  # DC codes are the category, 4 bits
                if category:
                    extra = diff if diff > 0 else diff + (1 << category) - 1
                    bits.write(extra, category)
                bits.write(0, 1)  # end of block
    return bits.finish()


def _jpeg_comments(comment, extra):
    """COM segments holding `comment` grown by exactly `extra` bytes."""
    limit = 65533
    text = comment[:limit]
    grow = min(extra, limit - len(text))
    text += padding_bytes(grow)
    remaining = extra - grow
    segments = [text]
    if 0 < remaining < 4:  # a segment costs 4 bytes: borrow from the first
        segments[0] = text[:-4]
        remaining += 4
    if remaining:
        count = -(-remaining // (limit + 4))
        payload = remaining - 4 * count
        for index in range(count):
            share = payload // count + (1 if index < payload % count else 0)
            segments.append(padding_bytes(share))
    return b"".join(_segment(0xFE, s) for s in segments)


def _make_jpeg(name, comment, size, width, height):
    blocks_x, blocks_y = max(1, -(-width // 8)), max(1, -(-height // 8))
    head = b"\xFF\xD8" + _segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    tables = _segment(0xDB, b"\x00" + b"\x01" * 64)
    frame = struct.pack(">BHHB", 8, blocks_y * 8, blocks_x * 8, 3)
    frame += bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0])
    tables += _segment(0xC0, frame)
    tables += _segment(0xC4, bytes([0x00] + _DC_BITS + list(range(12))))
    tables += _segment(0xC4, bytes([0x10] + _AC_BITS + [0x00]))
    scan = _segment(0xDA, bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0]))
    scan += _jpeg_scan(name, blocks_x, blocks_y) + b"\xFF\xD9"
    natural = len(head) + len(_jpeg_comments(comment, 0)) + len(tables) + len(scan)
    comments = _jpeg_comments(comment, max(0, size - natural))
    return head + comments + tables + scan


# ----------------------------------------------------------------- PNG ----

def _png_chunk(kind, payload):
    crc = zlib.crc32(kind + payload) & 0xFFFFFFFF
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", crc)


def _make_png(name, comment, size, width, height):
    width, height = max(1, width), max(1, height)
    blocks_x, blocks_y = -(-width // 8), -(-height // 8)
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type none
        for x in range(width):
            rows.extend(_block_colour(name, x // 8, y // 8, blocks_x, blocks_y))
    header = _png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    body = _png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + _png_chunk(b"IEND", b"")
    signature = b"\x89PNG\r\n\x1a\n"
    text = b"Comment\x00" + comment
    natural = len(signature) + len(header) + len(_png_chunk(b"tEXt", text)) + len(body)
    text += padding_bytes(max(0, size - natural))
    return signature + header + _png_chunk(b"tEXt", text) + body


# ----------------------------------------------------------------- GIF ----

def _gif_comment(text):
    """A comment extension; sub-block sizes are free, which makes any total
    length of at least 5 bytes reachable."""
    blocks = bytearray(b"\x21\xFE")
    for start in range(0, len(text), 255):
        part = text[start:start + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    return bytes(blocks)


def _gif_comment_of_length(total):
    count = -(-(total - 3) // 256)
    text_length = total - 3 - count
    sizes = [text_length // count + (1 if i < text_length % count else 0) for i in range(count)]
    text = padding_bytes(text_length)
    blocks = bytearray(b"\x21\xFE")
    offset = 0
    for part_size in sizes:
        blocks.append(part_size)
        blocks.extend(text[offset:offset + part_size])
        offset += part_size
    blocks.append(0)
    return bytes(blocks)


def _make_gif(name, comment, size, width, height):
    # One pixel of the name's colour: the smallest picture every reader takes.
    colour, _ = _palette(name)
    head = b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + bytes(colour) + b"\x00\x00\x00"
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00" + b"\x3B"
    extension = _gif_comment(comment)
    natural = len(head) + len(extension) + len(image)
    if size > natural:
        extension += _gif_comment_of_length(max(5, size - natural))
    return head + extension + image
