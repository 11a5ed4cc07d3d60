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


def tiff(width, height, compression, strip):
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, compression),
               (262, 3, 1), (273, 4, 0), (277, 3, 1), (278, 4, height), (279, 4, len(strip))]
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * len(entries) + 4
    out = b"II*\0" + struct.pack("<I", ifd_at) + struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        value = data_at if tag == 273 else value
        packed = struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, 1) + packed
    return out + b"\0\0\0\0" + strip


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


if __name__ == "__main__":
    main()
