# shellcheck shell=bash
# An apt of its own in a folder, for the packages of another architecture and
# for Debian source packages (sourced): its own sources, lists, cache, status
# and architecture, so that the machine's package lists, cache, status and
# architectures are neither used for them nor changed. The Debian mirrors and suites are those of the machine's own
# apt sources (or deb.debian.org for the release of /etc/os-release).
#
#   private_apt_init DIR ARCH   prepares DIR and fetches its lists once (ARCH:
#                               armel, armhf, arm64..., or "source" for deb-src
#                               lines alone); a failed update stops there,
#                               naming the list that failed
#   papt DIR COMMAND ARGS...    runs apt-get or apt-cache (COMMAND) on DIR,
#                               ended after 900 s with a line naming it
#   papt_download DIR PKG...    apt-get download, once more on fresh lists
#                               when the first try fails
#
# Needs tools/bounded.sh sourced first.

# The machine's Debian entries: "URI SUITE" lines.
_private_apt_mirrors() {
    # shellcheck disable=SC2016 # apt's own fields
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Origin: Debian' 'Component: main' \
        'Target-Of: deb' 2>/dev/null | sort -u
}

_private_apt_opts() {
    local dir="$1"
    _papt_opts=(-q -o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=$dir/parts"
        -o "Dir::Etc::Preferences=$dir/preferences" -o "Dir::Etc::PreferencesParts=$dir/parts"
        -o "Dir::State=$dir/state" -o "Dir::State::Lists=$dir/lists"
        -o "Dir::State::status=$dir/status" -o "Dir::Cache=$dir/cache"
        -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
        -o Acquire::Languages=none -o Acquire::Retries=3 -o Acquire::http::Timeout=60
        -o APT::Get::List-Cleanup=false)
    local arch
    arch="$(cat "$dir/architecture")"
    if [ "$arch" != source ]; then
        _papt_opts+=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch")
    fi
    # apt hands downloads to its own user, who may not write here.
    if [ "$(id -u)" -eq 0 ]; then
        _papt_opts+=(-o APT::Sandbox::User=root)
    fi
}

papt() {
    local dir="$1" command="$2"
    shift 2
    _private_apt_opts "$dir"
    bounded 900 "$command $* (the apt of $dir)" "$command" "${_papt_opts[@]}" "$@"
}

private_apt_init() {
    local dir="$1" arch="$2"
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    # One update at a time per folder; other folders go on in parallel.
    exec 8>"$dir/.lock"
    flock -w 900 8 || {
        echo "Waited 900 s for the lock of the private apt in $dir" >&2
        return 1
    }
    if [ -f "$dir/.updated" ] && [ "$(cat "$dir/architecture" 2>/dev/null)" = "$arch" ]; then
        exec 8>&-
        return 0
    fi
    rm -rf "$dir/lists" "$dir/state" "$dir/cache"
    mkdir -p "$dir/parts" "$dir/lists/partial" "$dir/state" "$dir/cache/archives/partial"
    : >"$dir/status"
    : >"$dir/preferences"
    printf '%s\n' "$arch" >"$dir/architecture"
    local mirrors keyring=""
    mirrors="$(_private_apt_mirrors)"
    if [ -z "$mirrors" ]; then
        local codename
        codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
        if [ -z "$codename" ]; then
            echo "No Debian mirror in the machine's apt sources and no release in /etc/os-release" >&2
            return 1
        fi
        mirrors="http://deb.debian.org/debian/ $codename"
    fi
    if [ -f /usr/share/keyrings/debian-archive-keyring.gpg ]; then
        keyring="signed-by=/usr/share/keyrings/debian-archive-keyring.gpg"
    fi
    local uri suite
    : >"$dir/sources.list"
    while read -r uri suite; do
        if [ "$arch" = source ]; then
            printf 'deb-src %s %s %s main\n' "${keyring:+[$keyring]}" "$uri" "$suite"
        else
            printf 'deb [arch=%s%s] %s %s main\n' "$arch" "${keyring:+ $keyring}" "$uri" "$suite"
        fi
    done <<<"$mirrors" >>"$dir/sources.list"
    echo "Fetching the $arch package lists into $dir" >&2
    local status=0
    _private_apt_opts "$dir"
    bounded 900 "apt-get update of the $arch lists in $dir" \
        apt-get "${_papt_opts[@]}" update --error-on=any >&2 || status=$?
    if [ $status -ne 0 ]; then
        echo "apt-get update of the $arch lists failed (status $status) for: $(paste -sd';' "$dir/sources.list")" >&2
        exec 8>&-
        return 1
    fi
    date -u +%FT%TZ >"$dir/.updated"
    exec 8>&-
}

# papt_download DIR PACKAGE...: apt-get download into the current folder; when
# that fails on lists grown old (a version gone from the mirror), the lists are
# fetched anew and the download tried once more.
papt_download() {
    local dir="$1" arch
    shift
    papt "$dir" apt-get download "$@" && return 0
    arch="$(cat "$dir/architecture")"
    echo "Fetching the $arch lists anew for another try" >&2
    rm -f "$dir/.updated"
    private_apt_init "$dir" "$arch" || return 1
    papt "$dir" apt-get download "$@"
}
