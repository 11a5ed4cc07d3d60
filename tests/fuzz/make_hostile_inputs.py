#!/usr/bin/env python3
"""Writes the hand-made hostile inputs of the fuzz corpora: headers that claim a picture just
below the 2^30-pixel limit over a few bytes of data, pictures without pixels, data that stop at
once. The picture tests load them by name; run again after changing this file."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "graphics")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def bmp(width, height, bits, compression, pixels, palette=b""):
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels),
                       2835, 2835, len(palette) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def gif(screen, frame, origin=(0, 0)):
    head = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    desc = b"," + struct.pack("<HHHHB", origin[0], origin[1], frame[0], frame[1], 0)
    return head + desc + b"\x02\x02\x44\x01\x00;"


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, rows, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def png_text_claiming(length):
    """A 1 x 1 grey PNG cut inside a tEXt chunk that claims length bytes."""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) +
            struct.pack(">I", length) + b"tEXtComment\0" + b"x" * 16)


def png_ztxt_bombs(count, megabytes):
    """A 1 x 1 grey PNG behind count zTXt chunks that each inflate to just under megabytes of
    zeros (libpng's limit for one chunk being megabytes)."""
    text = zlib.compress(b"\0" * ((megabytes << 20) - 1024), 9)
    return png(1, 1, 8, 0, b"\0\0",
               b"".join(png_chunk(b"zTXt", b"Comment\0\0" + text) for _ in range(count)))


def gif_on_wide_screen(screen, junk):
    """A 1 x 1 first frame on a screen of screen pixels, followed by junk bytes of comment."""
    head = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    frame = b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    comment = b"".join(b"\xff" + b"j" * 255 for _ in range(junk // 256))
    return head + frame + b"\x21\xfe" + comment + b"\0;"


class Bits:
    """Bits of entropy-coded JPEG data, highest first, with 0xFF stuffed."""

    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.acc, self.n = (self.acc << 1) | ((value >> i) & 1), self.n + 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.n = 0, 0

    def flush(self):
        while self.n:
            self.put(1, 1)
        return bytes(self.out)


def segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload


def progressive_jpeg_many_scans(width, height):
    """A grey progressive JPEG whose every AC coefficient has its own band and all 13
    refinements (1 + 63 x 14 = 883 scans); end-of-band runs keep each scan a few bytes."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    out = b"\xff\xd8" + segment(0xDB, b"\x00" + b"\x01" * 64)
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # DC: one symbol (difference 0) of one bit. AC: the end-of-band runs EOB0..EOB14, 4 bits each.
    out += segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += segment(0xC4, b"\x10" + bytes([0, 0, 0, 15] + [0] * 12) + bytes(r << 4 for r in range(15)))
    bits = Bits()
    for _ in range(blocks):
        bits.put(0, 1)
    out += segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + bits.flush()
    runs, left = Bits(), blocks
    while left:
        run = min(left, 32767)
        r = run.bit_length() - 1
        runs.put(r, 4)
        runs.put(run - (1 << r), r)
        left -= run
    runs = runs.flush()
    for k in range(1, 64):
        out += segment(0xDA, bytes([1, 1, 0x00, k, k, 0x0D])) + runs
        for a in range(13, 0, -1):
            out += segment(0xDA, bytes([1, 1, 0x00, k, k, (a << 4) | (a - 1)])) + runs
    return out + b"\xff\xd9"


def tiff_ifd(entries, strips, pointers=1):
    """A little-endian TIFF of one IFD. entries: (tag, type 3 SHORT or 4 LONG, values); the strip
    offsets (273) and byte counts (279) are filled in from strips, whose bytes follow; with
    pointers > 1, that many strips all point at the one strip given."""
    count = len(strips) * pointers
    entries = sorted(list(entries) + [(273, 4, [0] * count),
                                      (279, 4, [len(x) for x in strips] * pointers)])
    arrays_at = 8 + 2 + 12 * len(entries) + 4
    places, size_so_far = [], 0
    for tag, kind, values in entries:
        size = (2 if kind == 3 else 4) * len(values)
        places.append(arrays_at + size_so_far if size > 4 else None)
        size_so_far += size if size > 4 else 0
    offsets, at = [], arrays_at + size_so_far
    for strip in strips:
        offsets.append(at)
        at += len(strip)
    out = b"II*\0" + struct.pack("<IH", 8, len(entries))
    arrays = b""
    for (tag, kind, values), place in zip(entries, places):
        values = offsets * pointers if tag == 273 else values
        packed = struct.pack("<%d%s" % (len(values), "H" if kind == 3 else "I"), *values)
        if place is not None:
            arrays += packed
            packed = struct.pack("<I", place)
        out += struct.pack("<HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
    return out + b"\0\0\0\0" + arrays + b"".join(strips)


def tiff(width, height, compression, strip, bits=8, samples=1, photometric=1, extra=()):
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples),
               (259, 3, [compression]), (262, 3, [photometric]), (277, 3, [samples]),
               (278, 4, [height])] + list(extra)
    return tiff_ifd(entries, [strip])


def tiff_lzw(data):
    """TIFF's LZW of data: codes from the highest bit on, 9 bits wide at first."""
    table, next_code, width = {}, 258, 9
    codes, widths = [256], [9]
    word = data[:1]
    for byte in data[1:]:
        longer = word + bytes([byte])
        if longer in table:
            word = longer
            continue
        codes.append(table.get(word, word[0]))
        widths.append(width)
        table[longer] = next_code
        next_code += 1
        if next_code >= (1 << width):
            width += 1
        word = bytes([byte])
    codes += [table.get(word, word[0]), 257]
    widths += [width, width]
    acc, n, out = 0, 0, bytearray()
    for code, w in zip(codes, widths):
        acc, n = (acc << w) | code, n + w
        while n >= 8:
            out.append((acc >> (n - 8)) & 0xFF)
            n -= 8
    if n:
        out.append((acc << (8 - n)) & 0xFF)
    return bytes(out)


def tiff_shared_strips(width, height, rows_per_strip, padding):
    """A grey LZW picture whose strips all point at the same few hundred bytes, in a file made
    long enough by padding that its size alone would let the picture pass."""
    strip = tiff_lzw(b"\0" * (width * rows_per_strip))
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [8]), (259, 3, [5]),
               (262, 3, [1]), (277, 3, [1]), (278, 4, [rows_per_strip])]
    count = (height + rows_per_strip - 1) // rows_per_strip
    return tiff_ifd(entries, [strip], count) + b"\0" * padding


def jpeg_claiming(width, height):
    """The small grey JPEG of the tests with a header claiming width x height, cut after 40 bytes
    of its scan."""
    with open(os.path.join(DATA, "grey-gradient.jpg"), "rb") as f:
        data = bytearray(f.read())
    sof = data.find(b"\xff\xc0")
    data[sof + 5:sof + 9] = struct.pack(">HH", height, width)
    sos = data.find(b"\xff\xda")
    return bytes(data[:sos + 2 + struct.unpack(">H", data[sos + 2:sos + 4])[0] + 40])


def main():
    # Width x height just below 2^30 pixels, with a few bytes of data.
    write("fuzz_bmp", "bomb-rgb.bmp", bmp(32767, 32767, 24, 0, b"\0" * 60))
    write("fuzz_bmp", "bomb-rle8.bmp", bmp(32767, 32767, 8, 1, b"\x02\x07\x00\x01",
                                           b"\0\0\0\0" * 256))
    # Deltas that skip 255 rows each reach the last row with 600 bytes.
    write("fuzz_bmp", "bomb-rle8-deltas.bmp",
          bmp(32767, 32767, 8, 1, b"\x02\x07" + b"\x00\x02\x00\xff" * 129, b"\0\0\0\0" * 256))
    write("fuzz_bmp", "no-width.bmp", bmp(0, 268468736, 24, 0, b"\0" * 60))
    write("fuzz_bmp", "rle-ends-at-once.bmp", bmp(64, 64, 8, 1, b"\x00\x01", b"\0\0\0\0" * 256))
    write("fuzz_gif", "bomb-screen.gif", gif((32767, 32767), (32767, 32767)))
    write("fuzz_gif", "frame-outside-screen.gif", gif((16, 16), (4, 4), (20, 20)))
    write("fuzz_png", "bomb-idat.png", png(32767, 32767, 8, 2, b"\0" * 64))
    write("fuzz_jpeg", "bomb-cut.jpg", jpeg_claiming(32767, 32767))
    write("fuzz_tiff", "bomb-strip.tif", tiff(32767, 32767, 1, b"\0" * 16))
    write("fuzz_tiff", "bomb-lzw.tif", tiff(32767, 32767, 5, b"\x80\0\x20\x10"))
    write("fuzz_tiff", "no-height.tif", tiff(64, 0, 1, b"\0" * 16))
    # Small files whose cost comes from what they point at: 883 legal scans of a few bytes each,
    # a text chunk claiming 2 GB, texts that inflate to 8 MB each, a 1 x 1 frame on a screen
    # the rest of the file would pay for, 250 strips that share 220 bytes.
    write("fuzz_jpeg", "many-scans.jpg", progressive_jpeg_many_scans(1024, 1024))
    write("fuzz_png", "text-claims-2gb.png", png_text_claiming(0x7FFFFFF0))
    write("fuzz_png", "ztxt-bombs.png", png_ztxt_bombs(4, 8))
    write("fuzz_gif", "wide-screen.gif", gif_on_wide_screen((16000, 1000), 2048))
    write("fuzz_tiff", "shared-strips.tif", tiff_shared_strips(4000, 1000, 4, 1024))

    # Samples as stored, against which the decoded levels are checked: grey 73 of the issue,
    # 16-bit grey and RGB without gAMA, 8-bit grey with gAMA 1.0 and 0.45455.
    grey16 = b"\0" + struct.pack(">4H", 73 * 257, 0x1234, 0x80FF, 65535)
    rgb16 = b"\0" + struct.pack(">6H", 73 * 257, 0x1234, 0x80FF, 65535, 0, 0x7F7F)
    grey8 = b"\0" + bytes([73, 18, 128, 255])
    for name, data in [("grey16.png", png(4, 1, 16, 0, grey16)),
                       ("rgb16.png", png(2, 1, 16, 2, rgb16)),
                       ("grey-gamma100.png", png(4, 1, 8, 0, grey8,
                                                 png_chunk(b"gAMA", struct.pack(">I", 100000)))),
                       ("grey-gamma045.png", png(4, 1, 8, 0, grey8,
                                                 png_chunk(b"gAMA", struct.pack(">I", 45455))))]:
        write("fuzz_png", "levels-" + name, data)
    # 16-bit TIFF samples where rounding and truncation to 8 bits differ: grey, and the colours of
    # an 8-bit palette (its map is always 16-bit); 8-bit CMYK inks.
    grey16 = [73 * 257, 0x12F0, 0x80FF, 65535, 0x00C0, 0x7FC0]
    write("fuzz_tiff", "levels-grey16.tif",
          tiff(len(grey16), 1, 1, struct.pack("<%dH" % len(grey16), *grey16), bits=16))
    colours = [(0x12F0, 0x00C0, 65535), (0x80FF, 73 * 257, 0), (0x7FC0, 0x12F0, 0x00C0)]
    colour_map = [[c[k] for c in colours] + [0] * (256 - len(colours)) for k in range(3)]
    write("fuzz_tiff", "levels-palette16.tif",
          tiff(len(colours), 1, 1, bytes(range(len(colours))), photometric=3,
               extra=[(320, 3, colour_map[0] + colour_map[1] + colour_map[2])]))
    inks = [(100, 0, 255, 50), (0, 0, 0, 0), (255, 255, 255, 255), (10, 200, 30, 128)]
    write("fuzz_tiff", "levels-cmyk.tif",
          tiff(len(inks), 1, 1, bytes(sum(inks, ())), samples=4, photometric=5))


if __name__ == "__main__":
    main()
