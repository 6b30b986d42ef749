#!/usr/bin/env bash
# Makes the shipped x86 build runnable here. The kernel's own 32-bit support
# is switched off, so 32-bit programs go through qemu's user-mode i386
# emulator (registered with binfmt_misc) into an i386 Debian chroot that
# holds Debian's 32-bit Wine. The host's Wine is left alone: no i386
# architecture and no wine32 on the host.
#
#   x86-setup.sh          set up what is missing, then check that it works
#   x86-setup.sh --check  only say whether the set-up is there and usable
#
# Everything lives in one folder per machine, outside any build tree, so a
# clean clone reuses it: QVR_X86_ROOT, by default /var/cache/qvr-x86.
#   qemu/       qemu-user from bookworm-backports, unpacked (never installed)
#   apt/        the private apt state used to fetch it
#   chroot/     the i386 Debian with 32-bit Wine, and python3 for the client
#               tests' dyndns2 test server (installed with Wine; a step of
#               its own adds it to chroots built before it), and openssl
#               with Debian's trust store for the provider tests' TLS names
#   *.ready     written last by each step, holding the step's recipe; a step
#               whose marker is missing or differs is done again from nothing
#
# Exit status: 0 ready, 1 failed, 2 cannot be used on this machine (no root
# or no binfmt_misc), which callers report and fall back from.
set -euo pipefail

root=${QVR_X86_ROOT:-/var/cache/qvr-x86}
qemu=$root/qemu/usr/bin/qemu-i386
chroot_dir=$root/chroot
binfmt_name=qvr-i386
binfmt_dir=/proc/sys/fs/binfmt_misc

# The recipe of each step: changing it makes the step run again.
qemu_recipe="qemu-user bookworm-backports 1"
chroot_packages=(
  wine wine32 fonts-wine fonts-dejavu-core
  libfreetype6 libfontconfig1 libgnutls30
  libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 libxinerama1
  libxcomposite1 libxxf86vm1 libxext6
)
chroot_recipe="bookworm i386 minbase 1: ${chroot_packages[*]}"
# The client's update tests start the system's python3 by the real path it
# has on the host (tests/win32/client.cmake); Wine in the chroot looks for it
# at the same path there.
python_packages=(python3)
python_recipe="${python_packages[*]} 1"
host_python=/usr/bin/python3
# The provider tests' server makes a throw-away CA and certificate with
# openssl, and trusts the CA in the chroot's own store for as long as it runs
# (tests/win32/loopback_names.py): a step of its own, so that a chroot built
# before it only gains these packages.
tls_packages=(openssl ca-certificates)
tls_recipe="${tls_packages[*]} 1"

say() { echo "x86-setup: $*"; }
unusable() { echo "x86-setup: cannot be used here: $*" >&2; exit 2; }

# The Debian mirror the system's own apt sources name (deb822 or one-line
# form), so that the set-up fetches from where the machine already does.
system_mirror() {
  local kind=$1 file line uri=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    while IFS= read -r line; do
      if [[ $line =~ ^URIs:[[:space:]]*([^[:space:]]+) ]]; then uri=${BASH_REMATCH[1]}; fi
      if [[ $line =~ ^Suites:.*bookworm ]]; then
        if [[ $kind == security && $line == *bookworm-security* ]] ||
           [[ $kind == main && $line =~ (^|[[:space:]])bookworm([[:space:]]|$) ]]; then
          echo "$uri"; return
        fi
      fi
      [[ -z $line ]] && uri=""
    done <"$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    while IFS= read -r line; do
      if [[ $line =~ ^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+([^[:space:]]+) ]]; then
        uri=${BASH_REMATCH[2]}
        case "$kind:${BASH_REMATCH[3]}" in
          main:bookworm | security:bookworm-security*) echo "$uri"; return ;;
        esac
      fi
    done <"$file"
  done
  if [[ $kind == security ]]; then echo http://deb.debian.org/debian-security
  else echo http://deb.debian.org/debian; fi
}

ready() { [[ -f "$root/$1.ready" && "$(cat "$root/$1.ready")" == "$2" ]]; }

# Deletes a folder of ours without ever following a mount point out of it.
remove_tree() {
  local dir=$1
  [[ -e $dir ]] || return 0
  if grep -q " ${dir}[/ ]" /proc/self/mountinfo; then
    say "$dir still has something mounted in it; unmount it first" >&2
    exit 1
  fi
  rm -rf --one-file-system "$dir"
}

fetch_qemu() {
  ready qemu "$qemu_recipe" && [[ -x $qemu ]] && return
  say "fetching qemu-user from bookworm-backports"
  rm -f "$root/qemu.ready"
  remove_tree "$root/qemu"
  local apt=$root/apt mirror
  mirror=$(system_mirror main)
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/cache" "$apt/parts" "$apt/download"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm-backports main" \
    >"$apt/sources.list"
  local opts=(
    -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
    -o "Dir::Cache::Archives=$apt/archives" -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root"
  )
  apt-get -qq "${opts[@]}" update
  rm -f "$apt/download"/*.deb
  (cd "$apt/download" && apt-get -qq "${opts[@]}" download qemu-user/bookworm-backports)
  mkdir -p "$root/qemu"
  dpkg-deb -x "$apt/download"/qemu-user_*.deb "$root/qemu"
  [[ -x $qemu ]] || { say "qemu-user has no $qemu" >&2; exit 1; }
  # With binfmt's F flag the kernel opens the emulator once and starts it
  # inside the chroot as well; that only works for a static program.
  if head -c 4096 "$qemu" | grep -qa 'ld-linux'; then
    say "$qemu is not statically linked" >&2; exit 1
  fi
  echo "$qemu_recipe" >"$root/qemu.ready"
}

# Kernel state, gone after a reboot: checked and, when missing, made on every
# run.
register_binfmt() {
  if [[ ! -e $binfmt_dir/register ]]; then
    mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>/dev/null ||
      unusable "binfmt_misc cannot be mounted"
  fi
  local entry=$binfmt_dir/$binfmt_name
  if [[ -f $entry ]] && grep -qx enabled "$entry" && grep -qx "interpreter $qemu" "$entry" &&
     grep -q '^flags:.*F' "$entry"; then
    return
  fi
  [[ -f $entry ]] && echo -1 >"$entry"
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf '%s' ":$binfmt_name:M::$magic:$mask:$qemu:F" >"$binfmt_dir/register" 2>/dev/null ||
    unusable "binfmt_misc refuses the registration"
  say "registered the i386 emulator with binfmt_misc"
}

# Runs a command in the chroot with proc and /dev mounted in a mount
# namespace of its own: the mounts vanish with the command, whatever way it
# ends, and are never seen by the host.
in_chroot() {
  unshare -m --propagation private -- /bin/sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" || exit 1
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LC_ALL=C DEBIAN_FRONTEND=noninteractive "$@"' sh "$chroot_dir" "$@"
}

build_chroot() {
  ready chroot "$chroot_recipe" && [[ -x $chroot_dir/usr/lib/wine/wine ]] && return
  command -v debootstrap >/dev/null || { say "debootstrap is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  local mirror security started=$SECONDS
  mirror=$(system_mirror main)
  security=$(system_mirror security)
  say "building the i386 chroot with 32-bit Wine in $chroot_dir (a few minutes, once per machine)"
  rm -f "$root/chroot.ready" "$root/python.ready" "$root/tls.ready"
  remove_tree "$chroot_dir"
  mkdir -p "$chroot_dir"
  # debootstrap mounts proc in the target itself; in a namespace of its own
  # nothing stays mounted when it fails.
  if ! unshare -m --propagation private -- \
      debootstrap --arch=i386 --variant=minbase bookworm "$chroot_dir" "$mirror" \
      >"$root/debootstrap.log" 2>&1; then
    tail -n 30 "$root/debootstrap.log" >&2
    say "debootstrap failed (log: $root/debootstrap.log)" >&2
    exit 1
  fi
  # The chroot is built again from nothing whenever a step fails, so dpkg
  # need not sync every file it writes (slow, and under load slower still).
  mkdir -p "$chroot_dir/etc/dpkg/dpkg.cfg.d" "$chroot_dir/etc/apt/apt.conf.d"
  echo force-unsafe-io >"$chroot_dir/etc/dpkg/dpkg.cfg.d/qvr-unsafe-io"
  # Nor does apt need the package descriptions' translations.
  echo 'Acquire::Languages "none";' >"$chroot_dir/etc/apt/apt.conf.d/99qvr-no-translations"
  cat >"$chroot_dir/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
  cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
  # The interpreter comes in the same run: every apt-get and dpkg start is
  # slow under the emulator.
  if ! { in_chroot apt-get -q update &&
         in_chroot apt-get -q install -y --no-install-recommends "${chroot_packages[@]}" \
           "${python_packages[@]}" &&
         in_chroot apt-get -q clean; } >"$root/apt-chroot.log" 2>&1; then
    tail -n 30 "$root/apt-chroot.log" >&2
    say "installing Wine in the chroot failed (log: $root/apt-chroot.log)" >&2
    exit 1
  fi
  [[ -x $chroot_dir/usr/lib/wine/wine ]] || { say "the chroot has no 32-bit Wine" >&2; exit 1; }
  echo "$chroot_recipe" >"$root/chroot.ready"
  python_installed=true
  say "chroot built in $((SECONDS - started)) s"
}

# The real path of the interpreter inside the chroot, as the chroot sees it
# (Debian's links there are relative, so resolving them from the host stays
# inside it); empty when it is missing.
chroot_python() {
  local real
  real=$(readlink -e "$chroot_dir$host_python") || return 0
  if [[ $real == "$chroot_dir"/* ]]; then echo "${real#"$chroot_dir"}"; fi
}

# Set when this run built the chroot, which installs the interpreter with
# Wine; a chroot built before that step existed gets it here.
python_installed=false

install_python() {
  ready python "$python_recipe" && [[ -n $(chroot_python) ]] && return
  rm -f "$root/python.ready"
  if ! $python_installed; then
    say "installing ${python_packages[*]} in the chroot"
    if ! { in_chroot apt-get -q update &&
           in_chroot apt-get -q install -y --no-install-recommends "${python_packages[@]}" &&
           in_chroot apt-get -q clean; } >"$root/apt-python.log" 2>&1; then
      tail -n 30 "$root/apt-python.log" >&2
      say "installing python3 in the chroot failed (log: $root/apt-python.log)" >&2
      exit 1
    fi
  fi
  local inside host
  inside=$(chroot_python)
  [[ -n $inside ]] || { say "the chroot has no $host_python after installing it" >&2; exit 1; }
  # The host's interpreter is named by its real path in the tests: both must
  # agree, or the x86 tests would look for a file the chroot does not have.
  if host=$(readlink -e "$host_python") && [[ $host != "$inside" ]]; then
    say "$host_python is $host on the host but $inside in the chroot" >&2
    exit 1
  fi
  echo "$python_recipe" >"$root/python.ready"
}

install_tls_tools() {
  ready tls "$tls_recipe" && [[ -x $chroot_dir/usr/bin/openssl ]] && return
  rm -f "$root/tls.ready"
  say "installing ${tls_packages[*]} in the chroot"
  if ! { in_chroot apt-get -q update &&
         in_chroot apt-get -q install -y --no-install-recommends "${tls_packages[@]}" &&
         in_chroot apt-get -q clean; } >"$root/apt-tls.log" 2>&1; then
    tail -n 30 "$root/apt-tls.log" >&2
    say "installing ${tls_packages[*]} in the chroot failed (log: $root/apt-tls.log)" >&2
    exit 1
  fi
  [[ -x $chroot_dir/usr/bin/openssl ]] || { say "the chroot has no openssl after installing it" >&2; exit 1; }
  echo "$tls_recipe" >"$root/tls.ready"
}

check() {
  [[ -e $binfmt_dir/$binfmt_name ]] || return 1
  ready qemu "$qemu_recipe" && ready chroot "$chroot_recipe" || return 1
  ready python "$python_recipe" && [[ -n $(chroot_python) ]] || return 1
  ready tls "$tls_recipe" && [[ -x $chroot_dir/usr/bin/openssl ]] || return 1
  # One real 32-bit program through the emulator proves the whole chain.
  chroot "$chroot_dir" /bin/true
}

if [[ ${1:-} == --check ]]; then
  [[ $(id -u) -eq 0 ]] || { say "needs root" >&2; exit 1; }
  check 2>/dev/null && { say "ready ($root)"; exit 0; }
  say "not set up" >&2; exit 1
fi

# The chroot and its mounts need root as much as the set-up does.
[[ $(id -u) -eq 0 ]] || unusable "the x86 stage needs root (chroot, mounts, binfmt_misc)"
mkdir -p "$root"
exec 8>"$root/setup.lock"
flock 8
started=$SECONDS
fetch_qemu
register_binfmt
build_chroot
install_python
install_tls_tools
if ! chroot "$chroot_dir" /bin/true; then
  say "a 32-bit program does not start in the chroot" >&2
  exit 1
fi
say "ready in $((SECONDS - started)) s ($root)"
