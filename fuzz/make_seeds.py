#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus: small valid wave files of every layout the reader takes,
so the fuzzer starts from inputs that reach the sample conversion rather than the first check."""
import os
import struct
import sys

# A KSDATAFORMAT_SUBTYPE_* GUID as stored after its 16-bit format tag.
SUBTYPE_SUFFIX = bytes([0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])


def chunk(chunk_id, body):
    pad = b"\0" if len(body) % 2 else b""
    return chunk_id + struct.pack("<I", len(body)) + body + pad


def fmt(tag, channels, rate, bits, extensible_of=None, mask=0):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if tag == 3:
        body += struct.pack("<H", 0)
    if extensible_of is not None:
        body += struct.pack("<HHI", 22, bits, mask)
        body += struct.pack("<H", extensible_of) + SUBTYPE_SUFFIX
    return chunk(b"fmt ", body)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def samples(count, width):
    return bytes((i * 37 + 11) % 256 for i in range(count * width))


SEEDS = {
    "pcm16_stereo.wav": riff(fmt(1, 2, 44100, 16), chunk(b"data", samples(16, 2))),
    "pcm24_mono_odd.wav": riff(fmt(1, 1, 48000, 24), chunk(b"data", samples(5, 3))),
    "pcm32_stereo.wav": riff(fmt(1, 2, 96000, 32), chunk(b"data", samples(8, 4))),
    "float_stereo_fact.wav": riff(fmt(3, 2, 48000, 32), chunk(b"fact", struct.pack("<I", 4)),
                                  chunk(b"data", samples(8, 4))),
    "extensible_float_6ch.wav": riff(fmt(0xFFFE, 6, 48000, 32, 3, 0x3F),
                                     chunk(b"data", samples(12, 4))),
    "extensible_pcm24_list.wav": riff(chunk(b"LIST", b"INFOISFT\x03\0\0\0ab\0"),
                                      fmt(0xFFFE, 3, 44100, 24, 1, 0x7), chunk(b"junk", b"\1\2\3"),
                                      chunk(b"data", samples(9, 3))),
    "data_before_fmt.wav": riff(chunk(b"data", samples(6, 2)), fmt(1, 1, 8000, 16)),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, content in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
