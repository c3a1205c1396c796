# Fetching the upstream tarball of a Debian source package, checked against the signed Sources
# index. Sourced by the scripts that build a dependency for a cross build; they print their
# result on stdout, so everything here talks on stderr.

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

# The Sources index entries of PACKAGE. apt-get source needs a deb-src entry: when the machine
# has none, one is added beside the binary entries (the same archive and suites).
debian_source_index() {
    local package=$1 sources
    sources=$(apt-cache showsrc "$package" 2>/dev/null || true)
    if [ -z "$sources" ]; then
        local suites
        suites=$(. /etc/os-release && echo "$VERSION_CODENAME")
        echo "adding deb-src entries for $suites (/etc/apt/sources.list.d/zqx-deb-src.sources)" >&2
        $sudo tee /etc/apt/sources.list.d/zqx-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suites $suites-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suites-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        $sudo apt-get update -q >&2
        sources=$(apt-cache showsrc "$package" 2>/dev/null || true)
    fi
    printf '%s\n' "$sources"
}

# The newest version an index offers.
debian_source_newest() {
    awk '/^Version:/ {print $2}' | sort -V | tail -n 1
}

# The upstream part of a Debian version (no epoch, no revision): 1:1.2.13.dfsg-1 -> 1.2.13.dfsg.
debian_upstream() {
    local v=${1%-*}
    echo "${v#*:}"
}

# Downloads PACKAGE=VERSION's upstream tarball into the current folder and prints its name, after
# checking its sha256 against INDEX (debian_source_index's output). Only the upstream tarball is
# built, so a mirror that lacks the .dsc or the Debian changes is good enough: apt's verdict is
# not final, the checksum is.
debian_source_tarball() {
    local package=$1 version=$2 index=$3 upstream tarball expected actual
    upstream=$(debian_upstream "$version")
    apt-get source --download-only -q "$package=$version" >&2 || true
    tarball=$(ls "${package}_$upstream".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1)
    if [ -z "$tarball" ]; then
        echo "debian-source: could not fetch the $package $upstream source tarball" >&2
        return 1
    fi
    expected=$(printf '%s\n' "$index" |
        awk -v v="$version" -v f="$tarball" '
            /^$/ {mine=0} /^Version:/ {mine=($2 == v)}
            /^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0}
            mine && on && $3 == f {print $1; exit}')
    actual=$(sha256sum "$tarball" | awk '{print $1}')
    if [ -z "$expected" ] || [ "$expected" != "$actual" ]; then
        echo "debian-source: $tarball sha256 $actual does not match the index ($expected)" >&2
        return 1
    fi
    echo "$tarball"
}
