#!/usr/bin/env bash
# Runs the README's test command on a clean Debian 12, as a new user would: builds a bare root
# with mmdebstrap, gives it what a booted machine has and a bare root lacks (/etc/hosts naming
# localhost, DNS settings, this machine's trust store additions and package-client settings),
# clones the committed main of this repository into it and runs `bash tools/test-all.sh` there
# through chroot. Prints the tail of the run and exits with its code. Needs root.
#
#   bash tools/fresh-machine-check.sh [--ref REF] [--keep]
#
#   --ref REF   the branch, tag or commit to clone (default: main; also QUORVIN_CHECK_REF)
#   --keep      leave the root in place afterwards (its path is printed), to look into it or to
#               try `bash tools/run-launcher.sh` there
#
# The full log goes to a file named at the end. CMAKE_BUILD_PARALLEL_LEVEL, when set, is passed
# on to the build inside. The root lives under TMPDIR (default /var/tmp) and is removed at the
# end unless --keep is given.
set -euo pipefail

ref="${QUORVIN_CHECK_REF:-main}"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --ref) ref="$2"; shift 2 ;;
    --ref=*) ref="${1#--ref=}"; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: bash tools/fresh-machine-check.sh [--ref REF] [--keep]" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine-check: needs root (mmdebstrap, mounts and chroot)" >&2
  exit 2
fi

# Mounts made below stay in a mount namespace of their own, so that nothing can reach the
# machine's own /dev or /proc, and so that they vanish with the run even if it is killed.
if [ -z "${QUORVIN_CHECK_UNSHARED:-}" ]; then
  export QUORVIN_CHECK_UNSHARED=1
  exec unshare --mount --propagation private -- "$BASH" "$0" --ref "$ref" $([ "$keep" = 1 ] && echo --keep)
fi

repo="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
commit="$(git -C "$repo" rev-parse --verify --quiet "${ref}^{commit}")" || {
  echo "fresh-machine-check: no commit named '$ref' in $repo" >&2
  exit 2
}

log() { printf '[fresh-machine-check %s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }

if ! command -v mmdebstrap >/dev/null 2>&1; then
  log "installing mmdebstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

work="$(mktemp -d "${TMPDIR:-/var/tmp}/quorvin-fresh.XXXXXX")"
root="$work/root"
logfile="$work.log"
: >"$logfile"

# Every mount under the root, deepest first.
mounts_under_root() {
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

# Long steps run in the background and are waited for, so that a signal is acted on at once.
child=
run_waited() {
  local rc=0
  "$@" &
  child=$!
  wait "$child" || rc=$?
  child=
  return "$rc"
}

cleanup() {
  local code=$?
  set +e
  [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
  # Programs the tests left running inside the root (a display server, a message bus) hold
  # its mounts: end those, found by their root folder, and only those.
  local pids=() p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && pids+=("${p#/proc/}")
  done
  if [ "${#pids[@]}" -gt 0 ]; then
    kill -TERM "${pids[@]}" 2>/dev/null
    sleep 2
    kill -KILL "${pids[@]}" 2>/dev/null
  fi
  local m
  while read -r m; do
    [ -n "$m" ] && { umount "$m" 2>/dev/null || umount -l "$m"; }
  done < <(mounts_under_root)
  if [ -n "$(mounts_under_root)" ]; then
    log "still mounted under $root, left in place:"
    mounts_under_root
  elif [ "$keep" = 1 ]; then
    log "root kept at $root"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The Debian mirror as this machine's apt sources name it (one-line and deb822 files alike):
# entries of bookworm, bookworm-updates and bookworm-security signed by Debian's own keys.
debian_sources() {
  local files=() f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ "${#files[@]}" -gt 0 ] || return 0
  awk '
    function keep_suite(s) { return s == "bookworm" || s == "bookworm-updates" || s == "bookworm-security" }
    function debian_key(k) { return k == "" || k ~ /debian-archive-keyring/ }
    function flush(   i, j, n, m, uris, suites) {
      if (types ~ /(^| )deb( |$)/ && enabled != "no" && debian_key(signed)) {
        n = split(uri_list, uris, " ")
        m = split(suite_list, suites, " ")
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) if (keep_suite(suites[j])) print "deb " uris[i] " " suites[j] " " comps
      }
      types = uri_list = suite_list = comps = signed = enabled = ""
    }
    FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*$/ { flush(); next }
    /^[ \t]*#/ { next }
    deb822 {
      field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^[ \t]+/, "")
      if (field == "types") types = $0
      else if (field == "uris") uri_list = $0
      else if (field == "suites") suite_list = $0
      else if (field == "components") comps = $0
      else if (field == "signed-by") signed = $0
      else if (field == "enabled") enabled = tolower($0)
      next
    }
    $1 == "deb" {
      opts = ""
      if ($2 ~ /^\[/) { i = 2; while (i <= NF) { opts = opts " " $i; if ($i ~ /\]$/) break; i++ } ; start = i + 1 } else start = 2
      signed = ""
      if (match(opts, /signed-by=[^] ]*/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
      comps = ""
      for (i = start + 2; i <= NF; i++) comps = comps (comps == "" ? "" : " ") $i
      types = "deb"; uri_list = $start; suite_list = $(start + 1)
      flush()
    }
    END { flush() }
  ' "${files[@]}" | awk '!seen[$0]++'
}

mapfile -t mirrors < <(debian_sources)
if [ "${#mirrors[@]}" -eq 0 ]; then
  echo "fresh-machine-check: no Debian 12 (bookworm) entry in this machine's apt sources" >&2
  exit 2
fi

# This machine's apt settings that shape how the archive is reached (proxies, date checks):
# handed to mmdebstrap, which also leaves them in the root's apt configuration.
aptopts=()
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] && grep -qi '^[[:space:]]*Acquire' "$f" && aptopts+=(--aptopt="$f")
done

log "ref $ref ($commit) of $repo"
log "root $root, log $logfile"
log "mirrors: ${mirrors[*]}"
log "building a bare Debian 12 root"
run_waited mmdebstrap --variant=apt --quiet "${aptopts[@]}" bookworm "$root" "${mirrors[@]}" >>"$logfile" 2>&1

# What a booted machine has and a bare root lacks.
cat /etc/hosts >"$root/etc/hosts"
grep -Eq '^[[:space:]]*127\.0\.0\.1[[:space:]].*\blocalhost\b' "$root/etc/hosts" \
  || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >>"$root/etc/hosts"
rm -f "$root/etc/resolv.conf"
cat /etc/resolv.conf >"$root/etc/resolv.conf"
# Trust store additions: Debian's ca-certificates, once setup installs it, takes them in.
if compgen -G '/usr/local/share/ca-certificates/*' >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
# npm's settings: global ones (Debian's npm reads /etc/npmrc) and root's own.
for f in /etc/npmrc /usr/etc/npmrc /root/.npmrc; do
  if [ -f "$f" ]; then
    mkdir -p "$root$(dirname "$f")"
    cp -a "$f" "$root$f"
  fi
done

log "cloning $ref into /root/quorvin-launcher"
git clone --quiet --no-checkout "$repo" "$root/root/quorvin-launcher"
git -C "$root/root/quorvin-launcher" -c advice.detachedHead=false checkout --quiet --detach "$commit"

mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"

# A clean environment, as a new root shell has, plus this machine's proxy and certificate
# settings so that the registries answer as they do here.
envs=(HOME=/root LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY \
         SSL_CERT_FILE SSL_CERT_DIR NODE_EXTRA_CA_CERTS CURL_CA_BUNDLE REQUESTS_CA_BUNDLE \
         CMAKE_BUILD_PARALLEL_LEVEL; do
  [ -n "${!v:-}" ] && envs+=("$v=${!v}")
done

log "running 'bash tools/test-all.sh' in the root (full output in $logfile)"
set +e
run_waited chroot "$root" /usr/bin/env -i "${envs[@]}" /bin/bash -c 'cd /root/quorvin-launcher && bash tools/test-all.sh' \
  </dev/null >>"$logfile" 2>&1
code=$?
set -e

echo "----- last lines of the run -----"
tail -n 30 "$logfile"
echo "---------------------------------"
log "tools/test-all.sh exited with $code"
exit "$code"
