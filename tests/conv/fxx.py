#!/usr/bin/env python3
"""strtof and strtod on a corpus shaped like the public parse-number-fxx
test data: lines of the nearest half, float and double bits, then the
text.  The host's C library writes the texts with its float and double
bits (fxx_gen.c); every line is checked here with exact fractions and the
half bits added, the corpus is kept as build/tests/fxx_corpus.txt, and the
library must read every text as the corpus says, under 64-bit and 53-bit
precision.
    fxx.py BUILD_DIR
"""
import subprocess
import sys

import driver
import strtod

strtod.FORMATS["h"] = (11, -24, 5)


def bits_of(fmt, text):
    words = strtod.convert(text, fmt, 1)[0]
    if fmt == "h":
        kind, neg, v, _ = strtod.parse(text)
        rk, n, e, _ = strtod.round_fmt(v(), "h", "N")
        w = {1: (e + 25) << 10 | (n & 0x3FF), 2: n, 3: 0x7C00, 0: 0}[rk]
        return w | (neg << 15)
    return words[0] | (words[1] << 32 if len(words) > 1 else 0)


def main():
    build = sys.argv[1]
    out = subprocess.run([build + "/tests/svc_conv_fxx_gen.host"], stdout=subprocess.PIPE, check=True).stdout
    corpus, bad = [], 0
    for line in out.decode().splitlines():
        f32, f64, text = line.split(" ", 2)
        want32, want64 = bits_of("f", text), bits_of("d", text)
        if (int(f32, 16), int(f64, 16)) != (want32, want64):
            bad += 1
            print("host corpus line wrong: %s (exact: %08X %016X)" % (line[:200], want32, want64))
            continue
        corpus.append("%04X %s %s %s" % (bits_of("h", text), f32, f64, text))
    with open(build + "/tests/fxx_corpus.txt", "w") as f:
        f.write("".join(c + "\n" for c in corpus))
    rc = driver.run(build, "svc_conv_fxx_ops.exe", corpus, ["ok"] * len(corpus), runs=("037f", "027f"))
    if bad:
        print("%d host lines disagree with exact arithmetic" % bad)
    return rc or (1 if bad else 0)


if __name__ == "__main__":
    sys.exit(main())
