# Installs a benchmark's missing peer packages; sourced by bench/*.sh. Lives below bench/ so
# that nothing taking bench/*.sh for benchmarks runs it.

# install_peers LABEL PACKAGE...: apt-get through sudo when not root; nothing when no package
# is named.
install_peers() {
  local label=$1
  shift
  [ $# -gt 0 ] || return 0
  local sudo_cmd=() own_policy=
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "$label: installing $*"
  # A server package (nginx-light) would otherwise start a system instance on port 80.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee /usr/sbin/policy-rc.d >/dev/null
    "${sudo_cmd[@]}" chmod 755 /usr/sbin/policy-rc.d
    own_policy=1
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@" >/dev/null
  if [ -n "$own_policy" ]; then "${sudo_cmd[@]}" rm -f /usr/sbin/policy-rc.d; fi
}
