#!/bin/sh
# Installs the build tree BUILD into a new prefix P and checks that
# P/bin/mkvmux works there on its own: it finds the stand-in host library
# through its relative run path and the plug-in in P/LIBDIR, also after the
# whole tree has moved, and says where it looked when the plug-in is gone.
set -eu
build=$1
libdir=$2
compiler=${3:-cc}
host_flags=${4:-}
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

# pkg-config answers from the moved tree: a host compiles and links against
# what the .pc file names there.
export PKG_CONFIG_PATH="$work/moved/$libdir/pkgconfig"
plugin=$(pkg-config --variable=plugin matroskaenc) || fail "pkg-config does not know matroskaenc"
[ -f "$plugin" ] || fail "the .pc file names a plug-in that is not there: $plugin"
case "$plugin" in "$work/moved/"*) ;; *) fail "the .pc file points outside the moved tree: $plugin" ;; esac
printf '%s\n' '#include <matroskaenc/muxer.h>' '#include <matroskaenc/stand_in_host.h>' \
  'int main(void) { HostDictionary *d = host_dictionary_create(); host_dictionary_free(d); return d == 0; }' \
  >"$work/host.c"
# shellcheck disable=SC2046,SC2086
"$compiler" $host_flags -o "$work/host" "$work/host.c" $(pkg-config --cflags --libs matroskaenc) \
  "-Wl,-rpath,$work/moved/$libdir" || fail "a host does not build from pkg-config's flags"
"$work/host" || fail "the host built from pkg-config's flags does not run"

mv "$work/moved/$libdir/libmatroskaenc.so" "$work/"
if "$work/moved/bin/mkvmux" -q --demo "$work/again.webm" 2>"$work/err"; then
  fail "mkvmux worked without its plug-in (it took another one)"
fi
grep -q "$work/moved/bin/../$libdir/libmatroskaenc.so (not found)" "$work/err" ||
  fail "the message does not name P/$libdir: $(cat "$work/err")"
echo "mkvmux_install: P/bin/mkvmux runs from P and from a moved P"
