#!/bin/sh
# Starts Kelvo for the current user: the game reads assets/ and writes game.save in its working
# directory, so it runs in the user's own data folder ($XDG_DATA_HOME/kelvo, by default
# ~/.local/share/kelvo), which holds a link to the installed assets and the user's save. The
# installed files are found beside this script (bin/../lib/kelvo, bin/../share/kelvo), so the
# package also runs where it was unpacked.
set -eu

here="$(dirname "$(readlink -f "$0")")"
prefix="$(dirname "$here")"
game="$prefix/lib/kelvo/kelvo"
assets="$prefix/share/kelvo/assets"

if [ -z "${HOME:-}" ] && [ -z "${XDG_DATA_HOME:-}" ]; then
  echo "kelvo: neither HOME nor XDG_DATA_HOME is set, so there is no folder for the save" >&2
  exit 1
fi
data="${XDG_DATA_HOME:-$HOME/.local/share}/kelvo"
mkdir -p "$data"

# The link follows the installed assets; a real folder the user put there is left alone.
if [ -L "$data/assets" ] || [ ! -e "$data/assets" ]; then
  ln -sfn "$assets" "$data/assets"
fi

cd "$data"
# Huge pages for malloc's large blocks: the software renderer's zero-filled buffers start faster
# (see scripts/run.sh). Only for the game; a setting of the player's own is kept.
case "${GLIBC_TUNABLES:-}" in
  *glibc.malloc.hugetlb*) ;;
  *) GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}"; export GLIBC_TUNABLES ;;
esac
exec "$game" "$@"
