# Checks an installed tree against files.table: exactly the listed files, and each
# one clean by its own validator. Sourced; defines check_tree.

INSTALL_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The table's rows for WHERE (tree or deb) as "kind path", BIN replaced.
table_rows() {
    local where=$1 bin=$2
    awk -v w="$where" -v bin="$bin" '!/^#/ && NF == 3 && ($1 == w || $1 == "both") {
        sub(/^BIN\//, bin "/", $3); print $2, $3 }' "$INSTALL_DIR/files.table"
}

# What a validator printed, if anything, fails the check.
quiet_or_fail() {
    local what=$1 out=$2
    [ -z "$out" ] || fail "$what: $out"
}

check_program() {
    [ -x "$1" ] || fail "$1 is not executable"
    readelf -h "$1" >/dev/null 2>&1 || fail "$1 is not an ELF program"
    # Stripped: the symbol table is gone (the dynamic one stays).
    if readelf -S -W "$1" | grep -q '\.symtab'; then fail "$1 is not stripped"; fi
}

check_desktop() {
    quiet_or_fail "desktop-file-validate $1" "$(desktop-file-validate "$1" 2>&1)"
}

# --strict fails on any issue above the pedantic hints; the one hint left is that
# the id has capitals, which the id chose on purpose (see the README).
check_metainfo() {
    local out
    out=$(appstreamcli validate --no-net --strict --pedantic "$1" 2>&1) ||
        fail "appstreamcli validate $1: $out"
    local hints
    hints=$(grep -E '^[A-Z]: ' <<<"$out" | grep -v 'cid-contains-uppercase-letter' || true)
    quiet_or_fail "appstreamcli validate $1" "$hints"
}

# As lintian reads manual pages: every groff and man warning is a fault.
check_manual() {
    local err
    err=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)
    quiet_or_fail "man --warnings $1" "$err"
    local text section
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$1" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION "HOW TO PLAY" OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
        grep -q "^$section\$" <<<"$text" || fail "$1 has no $section section"
    done
    for word in Iniciar DISPARAR --help --version ALSOFT_CONF DISPLAY WAYLAND_DISPLAY \
        QT_QPA_PLATFORM PULSE_SERVER "writes no files"; do
        grep -q -- "$word" <<<"$text" || fail "$1 does not speak of $word"
    done
}

check_png() {
    local size
    size=$(identify -format '%m %wx%h %[channels]' "$1" 2>&1) || fail "$1: $size"
    [[ $size == "PNG $2x$2 srgba" ]] || fail "$1 is $size, not a ${2}x$2 PNG with alpha"
}

# The SVG draws what the 256-pixel PNG shows: rendered by librsvg at that size,
# the two differ by less than 1 % RMS.
check_svg() {
    local png=${1%/scalable/apps/*}/256x256/apps/org.morvane.Morvane.png
    rsvg-convert -w 256 -h 256 "$1" -o "$WORK/svg.png" || fail "librsvg cannot render $1"
    local rmse
    # compare exits with 1 when the pictures differ at all; the figure is what counts.
    rmse=$({ compare -metric RMSE "$WORK/svg.png" "$png" null: 2>&1 || true; } |
        sed 's/.*(\(.*\))/\1/')
    note "SVG against the 256-pixel PNG: RMSE $rmse"
    [ "$(calc "$rmse < 0.01")" = 1 ] || fail "$1 does not draw what the 256-pixel icon shows"
}

# check_tree ROOT WHERE BIN: ROOT holds exactly WHERE's files, each of them clean.
check_tree() {
    local root=$1 where=$2 bin=$3 kind path
    table_rows "$where" "$bin" | awk '{print $2}' | sort >"$WORK/expected"
    (cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$WORK/found"
    if ! diff -u "$WORK/expected" "$WORK/found" >"$WORK/files.diff"; then
        cat "$WORK/files.diff" >&2
        fail "the installed files differ from the table (- missing, + unexpected)"
    fi
    note "$(wc -l <"$WORK/found") files, as the table lists them"
    while read -r kind path; do
        case $kind in
        program) check_program "$root/$path" ;;
        desktop) check_desktop "$root/$path" ;;
        metainfo) check_metainfo "$root/$path" ;;
        manual) check_manual "$root/$path" ;;
        png-*) check_png "$root/$path" "${kind#png-}" ;;
        svg) check_svg "$root/$path" ;;
        file) [ -s "$root/$path" ] || fail "$path is empty" ;;
        *) fail "files.table: unknown kind $kind" ;;
        esac
    done < <(table_rows "$where" "$bin")
    local out
    out=$(appstreamcli validate-tree --no-net --strict "$root" 2>&1) ||
        fail "appstreamcli validate-tree $root: $out"
    note "desktop-file-validate, appstreamcli validate and validate-tree, man --warnings: clean"
}

# The command of a launcher entry's Exec line, its field codes (%f, %U, ...) dropped.
desktop_exec() {
    sed -n 's/^Exec=//p' "$1" | head -n1 | sed -E 's/ ?%[a-zA-Z]//g'
}
desktop_key() {
    sed -n "s/^$2=//p" "$1" | head -n1
}
