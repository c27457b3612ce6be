#!/bin/sh
# Installs the build tree BUILD into a new prefix P and checks that
# P/bin/mkvmux works there on its own: it finds the stand-in host library
# through its relative run path and the plug-in in P/LIBDIR, also after the
# whole tree has moved, and says where it looked when the plug-in is gone.
set -eu
build=$1
libdir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/mkvmux-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "mkvmux_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
readelf -d "$work/prefix/bin/mkvmux" | grep -q 'R.*PATH.*\[\$ORIGIN/\.\./'"$libdir"'\]' ||
  fail "P/bin/mkvmux has no run path \$ORIGIN/../$libdir: $(readelf -d "$work/prefix/bin/mkvmux" | grep PATH)"

# A moved tree still works: nothing points back at the prefix it was installed to.
mv "$work/prefix" "$work/moved"
unset LD_LIBRARY_PATH
"$work/moved/bin/mkvmux" -q --demo "$work/demo.webm" || fail "the installed mkvmux failed"
[ -s "$work/demo.webm" ] || fail "no demo file written"

mv "$work/moved/$libdir/libmatroskaenc.so" "$work/"
if "$work/moved/bin/mkvmux" -q --demo "$work/again.webm" 2>"$work/err"; then
  fail "mkvmux worked without its plug-in (it took another one)"
fi
grep -q "$work/moved/bin/../$libdir/libmatroskaenc.so (not found)" "$work/err" ||
  fail "the message does not name P/$libdir: $(cat "$work/err")"
echo "mkvmux_install: P/bin/mkvmux runs from P and from a moved P"
