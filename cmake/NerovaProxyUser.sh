#!/bin/sh
# The system account of the SOCKS5 user-name tests (danted checks the
# system's own accounts), for one CTest run: created by the fixture's setup
# with a random name and a random password, removed by its cleanup, so that
# no machine keeps an account whose password is known. The name and the
# password go into <file> (0600, "name password"), which the tests read
# (testing/support/proxy_process.cc).
#
#   NerovaProxyUser.sh create <file>
#   NerovaProxyUser.sh remove <file>
#
# Only root can create accounts, and only root can use the method at all
# (danted reads /etc/shadow): run unprivileged, "create" does nothing and
# the tests that need the account say why they fail.
action=$1
file=$2

remove() {
  [ -f "$file" ] || return 0
  read -r user _ <"$file"
  case $user in
    nerovaproxy-*) getent passwd "$user" >/dev/null && userdel "$user" ;;
  esac
  rm -f "$file"
}

case $action in
  create)
    if [ "$(id -u)" -ne 0 ]; then
      echo "not root: no account for the SOCKS5 user-name tests"
      exit 0
    fi
    # A run killed before its cleanup left its account: remove it first.
    remove
    random() { od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'; }
    user=nerovaproxy-$(random 4)
    password=$(random 18)
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user" || exit 1
    # SHA-512 crypt rather than the system's default yescrypt, which is made
    # to be slow: danted checks the password at every handshake, a refused
    # one is tried again by each reconnect cycle, and under load each check
    # took a large share of a test's wait. The password is random and the
    # account lives for one run.
    if ! echo "$user:$password" | chpasswd -c SHA512; then
      userdel "$user"
      exit 1
    fi
    mkdir -p "$(dirname "$file")" || exit 1
    (umask 077 && echo "$user $password" >"$file") || exit 1
    echo "account $user for the SOCKS5 user-name tests"
    ;;
  remove)
    remove
    ;;
  *)
    echo "usage: NerovaProxyUser.sh create|remove <file>" >&2
    exit 2
    ;;
esac
