#!/bin/sh
# The program carries the packed disc archive's two table-of-contents parts
# and the public key block, each as large as the file the build made, the
# writable part in writable memory.
# usage: disc_symbols_test.sh PROGRAM DISC_DIR
set -eu
program=$1
disc=$2
symbols=$(nm -S "$program")
fail=0
check() { # symbol, file, section letters
    line=$(printf '%s\n' "$symbols" | awk -v s="$1" '$NF == s')
    if [ -z "$line" ]; then
        echo "missing symbol $1"; fail=1; return
    fi
    size=$(printf '%s\n' "$line" | awk '{ print $2 }')
    kind=$(printf '%s\n' "$line" | awk '{ print $3 }')
    want=$(stat -c %s "$2")
    if [ $((0x$size)) -ne "$want" ]; then
        echo "$1 holds $((0x$size)) bytes, $2 has $want"; fail=1
    fi
    case "$kind" in
        [$3]) ;;
        *) echo "$1 is in a section of kind $kind, not [$3]"; fail=1 ;;
    esac
    size_line=$(printf '%s\n' "$symbols" | awk -v s="${1%_data}_size" '$NF == s')
    if [ -z "$size_line" ]; then
        echo "missing symbol ${1%_data}_size"; fail=1
    fi
}
check binary_disc_vofs_ro_data "$disc/disc.ro" rR
check binary_disc_vofs_rw_data "$disc/disc.rw" dD
check binary_rsa_key_ro_data "$disc/rsa_key.pubk" rR
head -c 4 "$disc/disc.ro" | grep -q '^VoFS$' || { echo "disc.ro does not begin with VoFS"; fail=1; }
head -c 4 "$disc/rsa_key.pubk" | grep -q '^PUBK$' || { echo "rsa_key.pubk does not begin with PUBK"; fail=1; }
exit $fail
