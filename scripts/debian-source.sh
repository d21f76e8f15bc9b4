# Sourced by the scripts that build libraries from Debian's source packages (windows-deps.sh,
# imgui-deps.sh). Sources come from `apt-get source` through a private apt configuration whose
# deb-src lines point at the archive and suite the machine's apt already uses; the system's own
# sources are left as they are.
# The caller sets: apt_dir (the private configuration's folder), dir (fetch unpacks into
# $dir/src/<package> and notes the version in $dir/logs) and a function say.

# deb-src lines for the entries of the machine's apt sources that belong to its release
# (one-line and deb822 files; disabled files and other vendors' suites are skipped).
private_sources() {
    local codename f
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [[ -n $codename ]] || { say "no VERSION_CODENAME in /etc/os-release"; return 1; }
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $f ]] || continue
        awk -v c="$codename" '$1 == "deb" {
            i = 2; opts = ""
            if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
            if (index($(i + 1), c) != 1) next
            line = "deb-src" opts " " $i " " $(i + 1)
            for (j = i + 2; j <= NF && $j !~ /^#/; j++) line = line " " $j
            print line }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        awk -v c="$codename" '
        function flush(   n, i, j, m, uris, suites, opt) {
            if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                opt = (signed != "" && signed !~ /BEGIN/) ? " [signed-by=" signed "]" : ""
                n = split(uri, uris, " "); m = split(suite, suites, " ")
                for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                    if (index(suites[j], c) == 1) print "deb-src" opt " " uris[i] " " suites[j] " " comps
            }
            types = uri = suite = comps = signed = enabled = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { next }
        { key = tolower($1); sub(/:$/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
          if (key == "types") types = val; else if (key == "uris") uri = val
          else if (key == "suites") suite = val; else if (key == "components") comps = val
          else if (key == "signed-by") signed = val; else if (key == "enabled") enabled = tolower(val) }
        END { flush() }' "$f"
    done
}

apt_opts=()
apt_private() {
    if ((${#apt_opts[@]} == 0)); then
        mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
        private_sources >"$apt_dir/sources.list"
        [[ -s $apt_dir/sources.list ]] || { say "no Debian entry found in the machine's apt sources"; return 1; }
        apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
        # Root's cache folder is out of reach of apt's unprivileged download user.
        [[ $(id -u) -eq 0 ]] && apt_opts+=(-o APT::Sandbox::User=root)
        say "apt-get update (private sources: $apt_dir/sources.list)"
        apt-get "${apt_opts[@]}" -qq update >&2
    fi
}

# fetch PACKAGE UPSTREAM_VERSION: unpacks the Debian source (patches applied) into $src.
fetch() {
    local pkg=$1 upstream=$2 where=$dir/src/$1
    rm -rf "$where"; mkdir -p "$where"
    (cd "$where" && apt-get "${apt_opts[@]}" -qq source "$pkg" >/dev/null 2>&1) ||
        { say "apt-get source $pkg failed"; return 1; }
    src=$(find "$where" -mindepth 1 -maxdepth 1 -type d | head -n1)
    local version
    version=$(sed -n 's/^Version: //p' "$where"/*.dsc | head -n1)
    [[ $version == "$upstream"* ]] ||
        { say "$pkg: Debian offers $version, this build wants $upstream"; return 1; }
    echo "$pkg $version" >"$dir/logs/$pkg.version"
}

