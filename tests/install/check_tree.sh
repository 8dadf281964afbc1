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

# As lintian reads manual pages: every groff and man warning is a fault. The
# English page (LANGUAGE en) and the Portuguese one (pt) have the same sections
# and speak of the same things.
check_manual() {
    local page=$1 language=${2:-en} err
    err=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    quiet_or_fail "man --warnings $page" "$err"
    local text section sections words
    # Spaces squeezed: a justified line spreads the words of a phrase apart.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | tr -s ' ')
    if [ "$language" = pt ]; then
        sections=(NOME SINOPSE DESCRIÇÃO "COMO JOGAR" TECLAS OPÇÕES "ESTADO DE SAÍDA" AMBIENTE
                  FICHEIROS "VEJA TAMBÉM")
        words=("não escreve ficheiros" Esquerda Espaço)
    elif [ "$language" = pt_BR ]; then
        sections=(NOME SINOPSE DESCRIÇÃO "COMO JOGAR" TECLAS OPÇÕES "STATUS DE SAÍDA" AMBIENTE
                  ARQUIVOS "VEJA TAMBÉM")
        words=("não grava arquivos" Esquerda Espaço)
    else
        sections=(NAME SYNOPSIS DESCRIPTION "HOW TO PLAY" KEYS OPTIONS "EXIT STATUS" ENVIRONMENT
                  FILES "SEE ALSO")
        words=("writes no files" Left Space)
    fi
    for section in "${sections[@]}"; do
        grep -q "^$section\$" <<<"$text" || fail "$page has no $section section"
    done
    for word in "${words[@]}" Iniciar DISPARAR --help --version ALSOFT_CONF DISPLAY WAYLAND_DISPLAY \
        QT_QPA_PLATFORM PULSE_SERVER LC_MESSAGES qt6-wayland Home End F2 Ctrl+N \
        /usr/share/doc/morvane/README.md.gz; do
        grep -q -- "$word" <<<"$text" || fail "$page does not speak of $word"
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
        manual-pt) check_manual "$root/$path" pt ;;
        manual-pt_BR) check_manual "$root/$path" pt_BR ;;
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
    check_launcher_metadata "$root"
}

# What a desktop and a software centre read: the launcher entry asks for launch
# feedback and is found by "game"; the metainfo says the keyboard plays too; the
# one summary sentence is the same in the entry, the metainfo and the manual page.
check_launcher_metadata() {
    local root=$1
    local entry=$root/share/applications/org.morvane.Morvane.desktop
    local metainfo=$root/share/metainfo/org.morvane.Morvane.metainfo.xml
    local page
    page=$(ls "$root"/share/man/man6/morvane.6*)
    [ "$(desktop_key "$entry" StartupNotify)" = true ] || fail "the launcher entry lacks StartupNotify=true"
    grep -q '^Keywords=\(.*;\)\?game;' "$entry" || fail "the launcher entry's keywords lack game"
    grep -q '<control>keyboard</control>' "$metainfo" || fail "the metainfo does not name the keyboard"
    grep -q '<control>pointing</control>' "$metainfo" || fail "the metainfo does not name the pointer"
    local comment summary name
    comment=$(desktop_key "$entry" Comment)
    summary=$(sed -n 's:^ *<summary>\(.*\)</summary>$:\1:p' "$metainfo")
    name=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | sed -n '/^NAME$/{n;s/^ *morvane - //p}')
    note "summary: \"$comment\""
    [ "$summary" = "$comment" ] || fail "the metainfo's summary \"$summary\" is not the entry's \"$comment\""
    [ "${name,,}" = "${comment,,}" ] || fail "the manual page's NAME \"$name\" is not \"$comment\""
}

# The command of a launcher entry's Exec line, its field codes (%f, %U, ...) dropped.
desktop_exec() {
    sed -n '/^Exec=/{s///;p;q}' "$1" | sed -E 's/ ?%[a-zA-Z]//g'
}
desktop_key() {
    sed -n "/^$2=/{s///;p;q}" "$1"
}
