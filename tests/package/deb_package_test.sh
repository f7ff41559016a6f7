#!/usr/bin/env bash
# The Debian package end to end: cpack builds it from the build tree, dpkg-deb
# unpacks it into a scratch root, and the unpacked programs run from there:
# --version, a first start in a fresh home (which finds the installation
# beside bin/, in usr/share/clientdb-installation), a first client cancelled,
# and check-data on the files that start made. Then an install into a
# scratch prefix is removed again from its manifest, as `make uninstall` does.
# Usage: deb_package_test.sh BUILD_DIR SOURCE_DIR CPACK CMAKE; exit 77 (skipped)
# without dpkg-deb.
BUILD="$1" SOURCE="$2" CPACK="$3" CMAKE="$4"
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "SKIP: dpkg-deb is missing (install dpkg-dev), so no package is built"
  exit 77
fi
WORK="$(mktemp -d -t clientdb-package.XXXXXX)"
BIN="$WORK/root/usr/bin/clientdb"
unset CLIENTDB_SHARE CLIENTDB_HOME
mkdir -p "$WORK/root/usr/bin"  # the harness looks beside the binary
source "$SOURCE/tests/e2e/tmux_harness.sh" || exit 1
trap 'e2e_cleanup; rm -rf "$WORK"; rm -f "$BUILD/install_manifest_Unspecified.txt"' EXIT

(cd "$BUILD" && "$CPACK" -G DEB -B "$WORK/package") >"$WORK/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -20 "$WORK/cpack.log")"
deb="$(ls "$WORK"/package/*.deb)"
listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in usr/bin/clientdb usr/bin/clientdb-install usr/bin/clientdb-companion \
  usr/share/clientdb-installation/CONTROL.FIL usr/share/clientdb-installation/CLIENT.SCN \
  usr/share/clientdb-installation/clientdb.conf usr/share/man/man1/clientdb.1 \
  usr/share/doc/clientdb/README.md usr/share/doc/clientdb/docs/storage.md; do
  grep -qx "\./$file" <<<"$listing" || fail "the package has no $file"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libcairo2 libncursesw6 fonts-dejavu-core; do
  grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done

dpkg-deb -x "$deb" "$WORK/root" || fail "dpkg-deb -x failed"
version="$("$BIN" --version | head -1)"
[ "$version" = "clientdb $(dpkg-deb -f "$deb" Version)" ] || fail "--version says: $version"

e2e_start
e2e_wait_for '[▀▄█]' 15 || fail "no logo from the unpacked clientdb"
[ -f "$E2E_HOME/CONTROL.FIL" ] && [ -f "$E2E_HOME/clientdb.conf" ] ||
  fail "the installation of usr/share/clientdb-installation was not copied into the home"
e2e_keys Enter
e2e_wait_for 'holds no client files yet' 15 || fail "no question about the empty storage drive"
e2e_escape
e2e_wait_for 'CLIENT RECORD' 15 || fail "no new client record"
e2e_keys PageUp
e2e_wait_for 'EXITED:0' 15 || fail "the program did not end with status 0"
[ -f "$E2E_HOME/MASTER.KEY" ] || fail "no MASTER key file was created"
e2e_check_data  # with the unpacked clientdb-install

# Installed and removed again: nothing of it stays.
"$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" --component Unspecified >/dev/null ||
  fail "cmake --install failed"
[ -x "$WORK/prefix/bin/clientdb" ] || fail "nothing was installed"
"$CMAKE" -DMANIFEST="$BUILD/install_manifest_Unspecified.txt" -P "$SOURCE/cmake/uninstall.cmake" \
  >/dev/null || fail "the uninstall script failed"
left="$(find "$WORK/prefix" -type f -o -type l -o -name 'clientdb*' -type d)"
[ -z "$left" ] || fail "left after the uninstall: $left"
echo "PASS"
