# Helpers shared by scripts/setup.sh and scripts/web.sh to fetch Debian source packages with a
# private apt configuration and to run build steps quietly. Sourced; expects ROOT and DEPS_WORK,
# and the functions log and warn.

# Prints the URI of the machine's main Debian archive (not the security one), from its apt sources.
debian_archive_uri() {
  local uri=""
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri="$(awk 'tolower($1)=="uris:" { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")"
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri="$(awk '$1=="deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) { if ($i !~ /security/) print $i; break } }' \
      /etc/apt/sources.list | head -n1)"
  fi
  [ -n "$uri" ] || { echo "[deps] no Debian archive found in the machine's apt sources" >&2; return 1; }
  echo "${uri%/}"
}

# Runs apt-get with a private configuration under $DEPS_WORK/apt, leaving the machine's own apt alone.
private_apt() {
  local a="$DEPS_WORK/apt"
  apt-get -q \
    -o Dir::Etc::sourcelist="$a/sources.list" -o Dir::Etc::sourceparts=- \
    -o Dir::State::Lists="$a/lists" -o Dir::Cache="$a/cache" \
    -o APT::Sandbox::User=root "$@"
}

# The pinned Debian source versions of GLFW and raylib, for every build of the game (desktop, Windows).
GLFW_SRC_VERSION="3.4-3"
RAYLIB_SRC_VERSION="6.0+ds-2"

# Sources whose exact version is part of the game's results: another raylib or GLFW changes
# float-exact outcomes (text measuring, the camera) without any error, so only the pinned version
# will do for them.
EXACT_SOURCES="glfw3 raylib"

# Downloads the source package $1, version $2. When the archive no longer has that version, a
# package of EXACT_SOURCES stops the set-up with an error; any other takes the newest source.
fetch_source() {
  local pkg="$1" version="$2" dsc got
  cd "$DEPS_WORK/src"
  if ! private_apt source --download-only "$pkg=$version" > "$DEPS_WORK/fetch-$pkg.log" 2>&1; then
    if [[ " $EXACT_SOURCES " == *" $pkg "* ]]; then
      tail -n 5 "$DEPS_WORK/fetch-$pkg.log" >&2
      echo "[deps] error: the Debian archive no longer has the $pkg source $version, the version this" \
        "game is pinned to; another version changes its float-exact results. Change the pin" \
        "(*_SRC_VERSION in scripts/deps.sh) only after checking that the simulator's" \
        "outputs and the recorded battle hashes stay the same." >&2
      exit 1
    fi
    warn "$pkg $version is no longer in the archive; using the newest $pkg source instead"
    quiet "$DEPS_WORK/fetch-$pkg.log" private_apt source --download-only "$pkg"
  fi
  cd "$ROOT"
  if [[ " $EXACT_SOURCES " == *" $pkg "* ]]; then
    dsc="$(ls -t "$DEPS_WORK/src/${pkg}_"*.dsc | head -n1)"
    got="$(dsc_version "$dsc")"
    if [ "$got" != "$version" ]; then
      echo "[deps] error: fetched the $pkg source $got ($(basename "$dsc")), but this game is pinned to" \
        "$pkg $version; another version changes its float-exact results." >&2
      exit 1
    fi
  fi
}

# Prints the Version field of the Debian source description $1.
dsc_version() {
  awk '/^Version:/ { print $2; exit }' "$1"
}

# Unpacks the downloaded source package $1 and prints the directory it went to; raylib gets the
# fix below.
unpack_source() {
  local pkg="$1" dsc dir
  dsc="$(ls -t "$DEPS_WORK/src/${pkg}_"*.dsc | head -n1)"
  dir="$DEPS_WORK/src/$pkg"
  rm -rf "$dir"
  dpkg-source --no-check -x "$dsc" "$dir" >&2
  if [ "$pkg" = raylib ]; then fix_raylib_sound_alias "$dir"; fi
  echo "$dir"
}

# raylib 6.0's UnloadSoundAlias frees an alias's buffer but not the buffer's converter residual (64
# bytes), which UnloadAudioBuffer frees for every other buffer: the game makes an alias for every
# sound it plays, so each sound played after the first eighteen lost 64 bytes for good. Adds the
# missing free; stops when the line it follows is not found (another raylib source).
fix_raylib_sound_alias() {
  local file="$1/src/raudio.c"
  local anchor='        ma_data_converter_uninit(&alias.stream.buffer->converter, NULL);'
  grep -qxF "$anchor" "$file" || { echo "[deps] raylib's UnloadSoundAlias is not as expected in $file" >&2; exit 1; }
  sed -i 's|^        ma_data_converter_uninit(&alias.stream.buffer->converter, NULL);$|&\n        RL_FREE(alias.stream.buffer->converterResidual);|' "$file"
  grep -qxF '        RL_FREE(alias.stream.buffer->converterResidual);' "$file" \
    || { echo "[deps] could not fix raylib's UnloadSoundAlias in $file" >&2; exit 1; }
}

# Runs a command with its output in log file $1; on failure shows the end of the log and stops.
quiet() {
  local logfile="$1"; shift
  if ! "$@" > "$logfile" 2>&1; then
    tail -n 40 "$logfile" >&2
    echo "[deps] failed: $* (full log: $logfile)" >&2
    exit 1
  fi
}


# Makes the private apt configuration under $DEPS_WORK/apt (source packages of sid and trixie from
# the machine's Debian archive) and reads its package lists.
init_private_apt() {
  local uri
  uri="$(debian_archive_uri)"
  mkdir -p "$DEPS_WORK/apt/lists/partial" "$DEPS_WORK/apt/cache/archives/partial" "$DEPS_WORK/src"
  {
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri sid main"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main"
  } > "$DEPS_WORK/apt/sources.list"
  quiet "$DEPS_WORK/apt-update.log" private_apt update
}
