#!/usr/bin/env bash
# The Unix attributes as the host keeps them (getfattr), against the byte
# tables of the attributes: each value is the flag byte, the 16-bit type, the
# 16-bit length and the data; INO's upper half is the CRC-32 of the path
# without its drive (zlib's), and without INO stat hashes the same text with
# sdbm into the lower half.
#   attrs.sh BUILD SOURCE
set -u
build=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-attrs-XXXXXX")
trap 'rm -rf "$root"' EXIT
out=$("$build/bin/zrun" --knob "drive.j=$root" --knob drive.j.kind=JFS "$build/tests/fs_attrs_make.exe")
rc=$?
if [ $rc -ne 0 ]; then
    echo "the program failed with $rc"; echo "0 passed, 1 failed"; exit 1
fi
python3 - "$root" "$out" <<'PY'
import subprocess, sys, zlib
root, out = sys.argv[1], sys.argv[2]
passed = failed = 0
def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL", what)
def eas(name):
    r = subprocess.run(["getfattr", "-d", "-e", "hex", "-m", "^user\\.os2\\.", root + "/" + name],
                       capture_output=True, text=True)
    d = {}
    for line in r.stdout.splitlines():
        if "=" in line and line.startswith("user.os2."):
            k, v = line.split("=", 1)
            d[k[len("user.os2."):]] = bytes.fromhex(v[2:])
    return d
def val(flag, typ, data):
    return bytes([flag]) + typ.to_bytes(2, "little") + len(data).to_bytes(2, "little") + data
def u32(n):
    return n.to_bytes(4, "little")
def sdbm(text):
    h = 0
    for c in text.encode():
        h = (c + (h << 6) + (h << 16) - h) & 0xffffffff
    return h
BIN, ASCII = 0xfffe, 0xfffd
zero = u32(0)
def expect_attrs(name, flag, mode, uid=0, gid=0, link=None):
    d = eas(name)
    want = {"UID": val(flag, BIN, u32(uid)), "GID": val(flag, BIN, u32(gid)), "MODE": val(flag, BIN, u32(mode)),
            "RDEV": val(flag, BIN, zero), "GEN": val(flag, BIN, zero), "FLAGS": val(flag, BIN, zero)}
    if link is not None:
        want["SYMLINK"] = val(flag, ASCII, link.encode())
    for k, v in want.items():
        check(d.get(k) == v, "%s %s: %s, expected %s" % (name, k, d.get(k, b"").hex(), v.hex()))
    ino = d.get("INO", b"")
    check(len(ino) == 13 and ino[:5] == bytes([flag]) + BIN.to_bytes(2, "little") + (8).to_bytes(2, "little"),
          "%s INO header: %s" % (name, ino.hex()))
    check(int.from_bytes(ino[9:13], "little") == zlib.crc32(("/" + name).encode()),
          "%s INO upper half against crc32" % name)
    extra = set(d) - set(want) - {"INO", "attr", "ctime"}
    check(not extra, "%s: unexpected %s" % (name, extra))
    return int.from_bytes(ino[5:13], "little")
ino_newdir = expect_attrs("newdir", 0x00, 0o040755)
expect_attrs("lnk", 0x80, 0o120777, link="target/text")
# A plain file gets only what chmod and chown write.
d = eas("plain")
check(d.get("MODE") == val(0, BIN, u32(0o100640)), "plain MODE: %s" % d.get("MODE", b"").hex())
d = eas("chr")
check(d.get("MODE") == val(0x80, BIN, u32(0o020444)), "chr MODE: %s" % d.get("MODE", b"").hex())
d = eas("owned")
check(d.get("UID") == val(0x80, BIN, u32(5)) and d.get("GID") == val(0x80, BIN, u32(6)),
      "owned UID %s GID %s" % (d.get("UID", b"").hex(), d.get("GID", b"").hex()))
d = eas("root")
check(d.get("UID") == val(0, BIN, u32(0)) and d.get("GID") == val(0, BIN, u32(0)),
      "root UID %s GID %s" % (d.get("UID", b"").hex(), d.get("GID", b"").hex()))
check("INO" not in eas("noino"), "noino keeps no INO")
inos = dict(line.split() for line in out.splitlines() if len(line.split()) == 2)
check(int(inos.get("newdir", "0"), 16) == ino_newdir, "stat of newdir gives its INO")
want = zlib.crc32(b"/noino") << 32 | sdbm("/noino")
check(int(inos.get("noino", "0"), 16) == want, "noino hashed: %s, expected %x" % (inos.get("noino"), want))
check(inos.get("NOINO") == inos.get("noino"), "the stored case decides the hash")
print("%d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
PY
