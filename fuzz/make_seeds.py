#!/usr/bin/env python3
"""Writes a fuzz target's seed corpus, inputs that reach deep into the code rather than the first
check: for the wave reader, small valid wave files of every layout it takes; for the registry-script
runner, the module's own scripts and scripts with every keyword; for the media format path, the
formats the engine and the host negotiate; for the INF writer, plain and release option values and
the malformed ones that once broke an INF.
Usage: make_seeds.py [TARGET] FOLDER   (TARGET: wave_reader, the default, registry_script,
media_format or inf_package)"""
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


WAVE_SEEDS = {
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


# Registry scripts: three control bytes (no failure, nth call, options), then the text.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def script_seed(text, failure=9, nth=0, options=0):
    return bytes([failure, nth, options]) + text.encode("latin-1")


def module_script(number):
    with open(os.path.join(ROOT, "server", "zavolfxapo_%d.rgs" % number), encoding="latin-1") as f:
        return f.read()


SCRIPT_TEXTS = {
    "keywords.rgs": "HKCR\n{\n  NoRemove CLSID\n  {\n    ForceRemove {1} = s 'one'\n    {\n"
                    "      val Name = s 'it''s'\n      Delete Old\n      Inner = s '%MODULE%'\n    }\n  }\n}\n",
    "roots.rgs": "HKCU { A = s 'a' { B } } HKLM { Software { X = s '%%' } } HKEY_CLASSES_ROOT { 'quoted key' }",
    "values.rgs": "HKCR { K { val '' = s 'default' val Two = s '%APPID%' } K { val Two = s 'again' } }",
}


def script_seeds():
    seeds = {"script_%d.rgs" % n: script_seed(module_script(n)) for n in (101, 102)}
    seeds.update({name: script_seed(text) for name, text in SCRIPT_TEXTS.items()})
    # The same with failures: the third registry call creating a key fails; writes refused below
    # CLSID; registration first, then unregistration with a failing key deletion.
    seeds["script_102_create_fails.rgs"] = script_seed(module_script(102), 0, 2)
    seeds["script_102_denied.rgs"] = script_seed(module_script(102), 6, 0)
    seeds["script_101_delete_fails.rgs"] = script_seed(module_script(101), 3, 0, 5)
    seeds["script_102_utf16.rgs"] = bytes([9, 0, 2]) + module_script(102).encode("utf-16-le")
    return seeds


# Media formats: see fuzz/media_format_fuzz.cpp for the layout.
FLOAT_GUID = struct.pack("<I", 3) + SUBTYPE_SUFFIX
PCM_GUID = struct.pack("<I", 1) + SUBTYPE_SUFFIX


def wave_format(tag, channels, rate, bits, valid=None, mask=0, subtype=None, avg=None):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align if avg is None else avg, align, bits)
    if tag == 0xFFFE:
        return body + struct.pack("<HHI", 22, bits if valid is None else valid, mask) + subtype
    return body + struct.pack("<H", 0)


def uncompressed(guid, channels, container, valid, rate, mask):
    return guid + struct.pack("<IIIfI", channels, container, valid, rate, mask)


def format_seed(input_format, output_format, description, options=0, frames=16):
    """Control byte, frame count, the two wave formats with their lengths, then a description."""
    return (bytes([options, frames, len(input_format)]) + input_format + bytes([len(output_format)]) +
            output_format + description)


def format_seeds():
    stereo = wave_format(3, 2, 48000, 32)
    surround = wave_format(0xFFFE, 6, 48000, 32, 32, 0x3F, FLOAT_GUID)
    seven_one = wave_format(0xFFFE, 8, 44100, 32, 32, 0x63F, FLOAT_GUID)
    pcm = wave_format(1, 2, 44100, 16)
    pcm24 = wave_format(0xFFFE, 2, 48000, 24, 24, 0x3, PCM_GUID)
    wide = uncompressed(FLOAT_GUID, 4096, 4, 32, 384000.0, 0)
    quad = uncompressed(FLOAT_GUID, 4, 4, 32, 48000.0, 0x33)
    return {
        "stereo_stereo.fmt": format_seed(stereo, stereo, quad),
        "surround_stereo.fmt": format_seed(surround, stereo, wide, 1),
        "seven_one_quad.fmt": format_seed(seven_one, wave_format(0xFFFE, 4, 44100, 32, 32, 0x33, FLOAT_GUID), quad, 2),
        "pcm_stereo.fmt": format_seed(pcm, stereo, uncompressed(PCM_GUID, 2, 2, 16, 44100.0, 3), 3),
        "pcm24_surround.fmt": format_seed(pcm24, surround, uncompressed(FLOAT_GUID, 2, 4, 32, 44100.5, 3), 4),
        "avg_off.fmt": format_seed(wave_format(1, 2, 44100, 16, avg=44100 * 4 * 105 // 100), stereo, wide, 5),
    }


def fuzz_string(text):
    """One string as FuzzedDataProvider reads it: a backslash doubled, a backslash and one more byte
    after it to end it."""
    return text.replace(b"\\", b"\\\\") + b"\\;"


def utf16(text):
    return text.encode("utf-16-le")


def inf_seed(apo, components, hwid, device, flt, setting, name, copyright,
             tail=b"\x01\x00\x00\x00\x01\x00\x00\x00\x01"):
    """The five byte strings, the three UTF-16 texts, then the integers and the flag the target
    takes from the end of its input."""
    strings = [apo, components, hwid, device, flt, utf16(setting), utf16(name), utf16(copyright)]
    return b"".join(fuzz_string(s) for s in strings) + tail


def inf_seeds():
    return {
        "plain.inf": inf_seed(b"ZAVOLFXAPO", b"ZAVOFXCOMPONENTS", b"ZAVOLFXAPO",
                              b"Root\\sysvad_ComponentizedAudioSample", b"TopologySpeaker", "{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}", "ZAVO LFX APO",
                              "Copyright (c) ZAVO"),
        "release.inf": inf_seed(b"MyApo", b"MyComponents", b"VEN_ZAVO&AID_0001&SUBSYS_10EC0256",
                                b"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256", b"eTopo", '50% "x"; [y], z=w',
                                "Caf\u00e9 \U0001F3B5", ""),
        "overlong.inf": inf_seed(b"A", b"B", b"C", b"ROOT\\X\xC0\x8D\xC0\x8A[Strings]\xC0\xA2", b"Wave\xF0",
                                 "a\x1ab\rc", "n\u2028m", "%"),
    }


def main():
    args = sys.argv[1:]
    if len(args) == 1:
        args = ["wave_reader"] + args
    if len(args) != 2:
        sys.exit("usage: make_seeds.py [TARGET] FOLDER")
    target, folder = args
    seeds = {"wave_reader": lambda: WAVE_SEEDS, "registry_script": script_seeds,
             "media_format": format_seeds, "inf_package": inf_seeds}.get(target)
    if seeds is None:
        sys.exit("make_seeds.py: unknown target " + target)
    os.makedirs(folder, exist_ok=True)
    for name, content in seeds().items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
