#!/usr/bin/env bash
# Builds the console's Debian package from BUILD with CPack, unpacks it into a scratch root
# with dpkg -x and checks it with lintian, its fields, its files and that the packaged program
# starts.
# Usage: deb_test.sh BUILD VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "cpack failed"; }
deb="$work/out/server-console_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

# Debian's own checks: any error or warning fails (a copyright file, a changelog, a real
# maintainer address, description lines that fit).
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"

depends=$(dpkg-deb --field "$deb" Depends)
for needed in libqt6widgets6 libc6 'mariadb-client | default-mysql-client' libqt6sql6-mysql \
    qt6-qpa-plugins; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/server-console usr/share/applications/server-console.desktop \
    usr/share/pixmaps/server-console.png usr/lib/systemd/user/server-console.service \
    usr/share/doc/server-console/server-console.conf.example \
    usr/share/doc/server-console/copyright usr/share/doc/server-console/changelog.gz \
    usr/share/man/man1/server-console.1.gz; do
    [ -f "$root/$file" ] || fail "missing /$file"
done
# Only the console: no library, headers or plugins of vxbutton.
extra=$(cd "$root" && find . -type f | grep -E '/include/|\.a$|\.so$|/cmake/|pkgconfig' || true)
[ -z "$extra" ] || fail "files that belong to vxbutton: $extra"

grep -qx 'ExecStart=/usr/bin/server-console --headless' \
    "$root/usr/lib/systemd/user/server-console.service" ||
    fail "the unit does not start /usr/bin/server-console: $(grep ExecStart \
        "$root/usr/lib/systemd/user/server-console.service")"
grep -qx 'Exec=server-console' "$root/usr/share/applications/server-console.desktop" ||
    fail "the desktop entry does not run server-console"

# The man page is --help's text: every option --help lists is in it.
man=$(zcat "$root/usr/share/man/man1/server-console.1.gz")
[[ "$man" == *'.TH SERVER-CONSOLE "1"'* ]] || fail "not a server-console(1) page"
help=$("$build/console/app/server-console" --help)
for option in $(grep -oE -- '--[a-z-]+' <<<"$help" | sort -u); do
    [[ "$man" == *"${option//-/\\-}"* ]] || fail "the man page lacks $option"
done

[ "$("$root/usr/bin/server-console" --version)" = "server-console $version" ] ||
    fail "the packaged program answers --version with: $("$root/usr/bin/server-console" --version 2>&1)"
echo "deb: $(basename "$deb") installs and starts"
