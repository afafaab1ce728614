#!/usr/bin/env bash
# cmake --install into a temporary prefix, the manual pages rendered without
# a warning, the systemd units checked, and the Debian package with its
# files and its runtime-only dependencies. With telvigil-web among the
# programs, its unit and its user too.
# Usage: install.sh BUILD_DIR PROGRAM...
set -uo pipefail
build=$1
shift
programs=("$@")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
expected=(share/doc/telvigil/README.md share/doc/telvigil/LICENSE share/doc/telvigil/copyright
  share/doc/telvigil/changelog.Debian.gz
  share/doc/telvigil/examples/demo.cfg share/doc/telvigil/examples/demo-line.scn
  share/doc/telvigil/examples/monitor.sh share/doc/telvigil/examples/event-push.sh
  share/doc/telvigil/examples/event-mail.sh lib/systemd/system/telvigil@.service
  lib/sysusers.d/telvigil.conf share/man/man5/linex.cfg.5.gz share/man/man8/telvigil@.service.8.gz)
pages=(share/man/man5/linex.cfg.5.gz share/man/man8/telvigil@.service.8.gz)
web=no
for p in "${programs[@]}"; do
  expected+=("bin/$p" "share/man/man1/$p.1.gz")
  pages+=("share/man/man1/$p.1.gz")
  [[ $p == telvigil-web ]] && web=yes
done
[[ $web == yes ]] && expected+=(lib/systemd/system/telvigil-web.service lib/sysusers.d/telvigil-web.conf)
for f in "${expected[@]}"; do
  [[ -e $prefix/$f ]] || fail "cmake --install did not put $f"
done
for p in "${programs[@]}"; do
  [[ -x $prefix/bin/$p ]] || fail "bin/$p is not executable"
  version=$("$prefix/bin/$p" --version | head -1)
  [[ $version == "$p (Telvigil) "* ]] || fail "installed $p --version: $version"
done
for script in monitor.sh event-push.sh event-mail.sh; do
  [[ -x $prefix/share/doc/telvigil/examples/$script ]] || fail "$script is not executable"
done

# Every page renders, and man has nothing to say about it; each names the
# others under SEE ALSO, and the page's program whether this tree builds it
# or not.
if command -v man >/dev/null && command -v groff >/dev/null; then
  for page in "${pages[@]}"; do
    name=$(basename "$page" .gz)
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/$page" 2>&1 >"$tmp/$name.txt")
    [[ -z $warnings ]] || fail "man -l $name warns: $warnings"
    sections=(NAME SYNOPSIS DESCRIPTION FILES "SEE ALSO")
    [[ $page == */man1/* ]] && sections+=(OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES)
    for section in "${sections[@]}"; do
      grep -q "^$section" "$tmp/$name.txt" || fail "$name has no $section section"
    done
    grep -q "Telvigil [0-9]" "$tmp/$name.txt" || fail "$name carries no version"
    see_also=$(sed -n '/^SEE ALSO/,/^[A-Z]/p' "$tmp/$name.txt" | tr -d '\n ')
    references=()
    for other in "${pages[@]}"; do
      other_name=$(basename "$other" .gz)
      references+=("${other_name%.*}(${other_name##*.})")
    done
    [[ $web == yes ]] || references+=("telvigil-web(1)")
    for reference in "${references[@]}"; do
      [[ $reference == "${name%.*}(${name##*.})" ]] && continue
      [[ $see_also == *"$reference"* ]] || fail "$name does not name $reference under SEE ALSO"
    done
  done
else
  echo "man or groff missing: the pages are not rendered (scripts/deps installs them)"
  status=77
fi

# The unit as systemd reads it, as an instance (where systemd-analyze is
# there). Its man: documentation is found only once the pages are installed.
if command -v systemd-analyze >/dev/null; then
  cp "$prefix/lib/systemd/system/telvigil@.service" "$tmp/telvigil@home.service"
  out=$(systemd-analyze verify "$tmp/telvigil@home.service" 2>&1 | grep -v "Command 'man " || true)
  [[ -z $out ]] || fail "systemd-analyze verify: $out"
  if [[ $web == yes ]]; then
    out=$(systemd-analyze verify "$prefix/lib/systemd/system/telvigil-web.service" 2>&1 | grep -v "Command 'man " || true)
    [[ -z $out ]] || fail "systemd-analyze verify telvigil-web.service: $out"
  fi
fi
# The page's unit starts the program this install put there, with the
# options of its environment file.
if [[ $web == yes ]]; then
  grep -qx "ExecStart=$prefix/bin/telvigil-web \$TELVIGIL_WEB_OPTIONS" "$prefix/lib/systemd/system/telvigil-web.service" ||
    fail "telvigil-web.service does not start $prefix/bin/telvigil-web: $(grep ExecStart "$prefix/lib/systemd/system/telvigil-web.service")"
fi

# The Debian package.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack failed"; }
  deb=$(ls "$tmp"/pkg/*.deb 2>/dev/null | head -1)
  if [[ -z $deb ]]; then
    fail "no .deb made"
  else
    listing=$(dpkg-deb -c "$deb")
    for f in "${expected[@]}"; do
      grep -q "\./usr/$f\$" <<<"$listing" || fail "the package lacks /usr/$f"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ -n $depends ]] || fail "the package names no dependencies"
    IFS=',' read -ra items <<<"$depends"
    for item in "${items[@]}"; do
      name=${item# }
      name=${name%% *}
      [[ $name == lib* ]] || fail "dependency $name is not a runtime library"
      [[ $name != *-dev ]] || fail "dependency $name is a development package"
    done
    dpkg-deb -I "$deb" postinst 2>/dev/null | grep -q systemd-sysusers || fail "the package makes no service user"
    if [[ $web == yes ]]; then
      dpkg-deb -I "$deb" postinst 2>/dev/null | grep -q telvigil-web.conf || fail "the package makes no user for the page"
      exec_start=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/telvigil-web.service | grep ExecStart)
      [[ $exec_start == "ExecStart=/usr/bin/telvigil-web \$TELVIGIL_WEB_OPTIONS" ]] ||
        fail "the package's telvigil-web.service: $exec_start"
    fi
    if command -v lintian >/dev/null; then
      lintian --fail-on error "$deb" >"$tmp/lintian.txt" 2>&1
      lintian_status=$?
      lintian_out=$(grep -v 'running with root privileges' "$tmp/lintian.txt")
      [[ $lintian_status == 0 ]] || fail "lintian: $lintian_out"
      [[ -z $lintian_out ]] || echo "lintian: $lintian_out"
    else
      echo "lintian missing: the package is not checked (scripts/deps installs it)"
    fi
    echo "package $(basename "$deb"): Depends: $depends"
  fi
else
  echo "cpack, dpkg-deb or dpkg-shlibdeps missing: no package built"
  [[ $status == 0 ]] && status=77
fi
exit $status
