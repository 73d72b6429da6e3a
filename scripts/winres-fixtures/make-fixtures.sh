#!/bin/sh
# Rebuilds the Windows resource fixtures of the OskelLib tests with
# mingw-w64's windres and gcc, and records the resource listing that pefile
# reads from them (checked against objdump -p) in expected-resources.txt.
# Needs gcc-mingw-w64-x86-64, gcc-mingw-w64-i686, binutils and python3-pefile
# (Debian's /usr/bin/python3); the tests themselves need none of them.
# The sources live here because the test folders are globbed for *.c.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../tests/OskelLib/Source/Carbon/Win32/fixtures"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here/resources.rc" "$here/main.c" "$work/"
/usr/bin/python3 "$here/images.py" "$work"
cd "$work"

build() { # target output entry
    "$1-windres" -O coff -o res.o resources.rc
    # No runtime, stripped, 512-byte file alignment: a few KiB per file.
    "$1-gcc" -Os -s -nostdlib -nostartfiles -Wl,--entry,"$3" -Wl,--file-alignment,512 \
        -Wl,--no-insert-timestamp -o "$2" main.c res.o
}
build x86_64-w64-mingw32 res64.exe start
build i686-w64-mingw32 res32.exe _start

/usr/bin/python3 "$here/list-resources.py" res64.exe res32.exe > expected-resources.txt
cp res64.exe res32.exe expected-resources.txt "$out/"
ls -l "$out"
