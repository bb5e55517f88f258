# Sourced by the scripts that build from Debian's own sources. Makes sure
# `apt-get source` finds the source of the package named first (at the
# version given second, if any): where it does not, a deb-src entry beside
# the system's deb one (same archive, suites and components) is added once
# and apt's lists are read anew.
deb_src_ensure() {
  local spec=$1${2:+=$2}
  apt-get source --print-uris "$spec" >/dev/null 2>&1 && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  local src_list=/etc/apt/sources.list.d/zor-tool-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src_list" >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "${src_list%.sources}.list" >/dev/null
  fi
  $sudo apt-get update -qq
}

# Fetches and unpacks Debian's source of a package (name, version) into the
# folder given third; apt's sandbox user cannot write to a cache folder as
# root, so its warning about that is quietened.
deb_src_unpack() {
  local name=$1 version=$2 into=$3
  deb_src_ensure "$name" "$version"
  local fetch
  fetch=$(mktemp -d)
  (cd "$fetch" && apt-get source --download-only "$name=$version" 2>&1 >/dev/null | grep -v "unsandboxed as root" >&2 || true)
  rm -rf "$into.tmp"
  dpkg-source --no-check -x "$fetch"/*.dsc "$into.tmp" >/dev/null 2>&1
  rm -rf "$fetch"
  mv "$into.tmp" "$into"
}

# Prints the version of a package's source to build (name, version): the
# one given, or, where the archive no longer serves that source (a security
# update's source may be missing from a mirror), the newest version whose
# source it does serve, said on stderr.
deb_src_version() {
  local name=$1 version=$2 probe candidate
  deb_src_ensure "$name" "$version" || true
  probe=$(mktemp -d)
  for candidate in "$version" $(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -rV); do
    if (cd "$probe" && apt-get source --download-only --dsc-only "$name=$candidate" >/dev/null 2>&1); then
      rm -rf "$probe"
      [ "$candidate" = "$version" ] || echo "The source of $name $version cannot be fetched; $candidate is built instead." >&2
      echo "$candidate"
      return 0
    fi
  done
  rm -rf "$probe"
  echo "No source of $name can be fetched." >&2
  return 1
}
