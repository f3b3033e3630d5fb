#!/usr/bin/env bash
# The manual page and the bash completion made from a program's --help hold everything the help
# lists, read here from the help directly:
#   help_docs_test.sh PROGRAM PAGE COMPLETION
#     every subcommand has its section in PAGE and is completed; every option and positional of
#     every subcommand is in its section, and exactly the options are completed after a "-";
#     PAGE formats without a warning
#   help_docs_test.sh new-subcommand HELP_DOCS
#     a program whose help gains a subcommand gets its section and completion with no other
#     change, and prose for a subcommand the help does not list is refused, writing nothing
set -euo pipefail

fail() { echo "help_docs_test: $*" >&2; exit 1; }

# The subcommands a help lists, and the option names of the entries of one help.
subcommands() { "$1" --help | awk '/^Subcommands:/ { s = 1; next } /^[A-Z]/ { s = 0 } s && /^  [a-z]/ { print $1 }'; }
option_names() {
    "$@" --help | grep -E '^  -' | sed -E 's/^  //; s/  .*//; s/ .*//' | tr ',' '\n' | sort -u
}
positional_names() {
    "$@" --help | awk '/^Positionals:/ { s = 1; next } /^[A-Z]/ { s = 0 } s && /^  [A-Z]/ { print $1 }'
}

# The page's text with its font changes and escapes undone; with a subcommand, only its section.
page_text() {  # PAGE [SUBCOMMAND]
    sed -E 's/\\-/-/g; s/\\f[BIR]//g; s/\\&//g; s/\\e/\\/g' "$1" |
        awk -v sub_="${2:-}" 'sub_ == "" { print; next }
            /^\.S[HS] / { on = index($0, ".SS \"" prog " " sub_ " ") == 1 }
            on' prog="$(sed -n 's/^\.TH \([^ ]*\) .*/\L\1/p' "$1")"
}
# The heads of the entries (the line after each .TP) of that text: options and positionals.
entry_heads() { page_text "$@" | awk 'head { print; head = 0 } /^\.TP$/ { head = 1 }'; }

complete_words() {  # COMPLETION WORD...: the words offered for the last one, one line, sorted
    local completion=$1
    shift
    bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        function=$(complete -p "$1" | sed -E "s/.* -F ([^ ]+) .*/\1/")
        "$function"
        printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' complete "$completion" "$@"
}

check() {  # PROGRAM PAGE COMPLETION
    local program=$1 page=$2 completion=$3 name commands command expected got option
    name=$(basename "$program")
    warnings=$(groff -man -ww -z "$page" 2>&1) || true
    [ -z "$warnings" ] || fail "$page formats with warnings: $warnings"
    commands=$(subcommands "$program")
    if [ -n "$commands" ]; then
        expected=$(sort <<<"$commands" | paste -sd " ")
        got=$(complete_words "$completion" "$name" "")
        [ "$got" = "$expected" ] || fail "$name <TAB> completes '$got', not the subcommands '$expected'"
    fi
    for command in "" $commands; do
        local run=("$program") text
        [ -z "$command" ] || run+=("$command")
        [ -n "$(page_text "$page" "$command")" ] || fail "$page has no section for $name $command"
        text=$(entry_heads "$page" "$command")
        for option in $(option_names "${run[@]}") $(positional_names "${run[@]}"); do
            grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$text" ||
                fail "$page has no entry for $option of '$name $command'"
        done
        expected=$(option_names "${run[@]}" | sort | paste -sd " ")
        got=$(complete_words "$completion" "$name" ${command:+"$command"} -)
        [ "$got" = "$expected" ] || fail "'$name $command -<TAB>' completes '$got', not '$expected'"
    done
    echo "help_docs_test: $name: $(wc -w <<<"$commands") subcommands, every option in the page and the completion"
}

new_subcommand() {  # HELP_DOCS
    local help_docs=$1 work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    # A program in the help's layout, with a subcommand that no prose file knows.
    cat >"$work/tool" <<'EOF'
#!/bin/sh
case "$1 $2" in
"--help "|"-h ") printf '%s\n' "tool: does things" "Usage: ./tool [OPTIONS] SUBCOMMAND" "" \
    "Options:" "  -h,--help                   Print this help message and exit" "" \
    "Subcommands:" "  import                      Turn a picture into a drawing" ;;
"import --help") printf '%s\n' "Turn a picture into a drawing" "Usage: ./tool import [OPTIONS] PICTURE" "" \
    "Positionals:" "  PICTURE TEXT REQUIRED       The picture (.svg)" "" \
    "Options:" "  -h,--help                   Print this help message and exit" \
    "  -o,--output TEXT REQUIRED   The drawing file to write (.kva)" \
    "  --a-very-long-option-name-that-fills-the-column TEXT:{one,two}" \
    "                              Words to choose from" ;;
*) exit 2 ;;
esac
EOF
    chmod +x "$work/tool"
    printf '%s\n' "[DESCRIPTION]" "Does things." >"$work/tool.prose"
    "$help_docs" man "$work/tool" "$work/tool.prose" 1.0 "$work/tool.1"
    "$help_docs" bash "$work/tool" "$work/tool.bash"
    check "$work/tool" "$work/tool.1" "$work/tool.bash"
    page_text "$work/tool.1" import | grep -q "Turn a picture into a drawing" || fail "no text for import"
    mkdir "$work/files" && touch "$work/files/a.svg" "$work/files/b.kva" "$work/files/c.png"
    got=$(cd "$work/files" && complete_words "$work/tool.bash" tool import "")
    [ "$got" = "a.svg" ] || fail "tool import <TAB> completes '$got', not the .svg file"
    got=$(cd "$work/files" && complete_words "$work/tool.bash" tool import a.svg -o "")
    [ "$got" = "b.kva" ] || fail "tool import a.svg -o <TAB> completes '$got', not the .kva file"
    got=$(complete_words "$work/tool.bash" tool import --a-very-long-option-name-that-fills-the-column "")
    [ "$got" = "one two" ] || fail "the long option's words complete as '$got'"
    # Prose for a subcommand the help does not list (a renamed one, say) is an error.
    printf '%s\n' "[DESCRIPTION]" "Does things." "[export]" "Prose for a subcommand that is gone." \
        >"$work/stale.prose"
    if "$help_docs" man "$work/tool" "$work/stale.prose" 1.0 "$work/stale.1" 2>"$work/err"; then
        fail "prose for an unknown subcommand was accepted"
    fi
    grep -q '"export"' "$work/err" || fail "the error does not name the subcommand: $(cat "$work/err")"
    [ ! -e "$work/stale.1" ] && [ -z "$(ls "$work" | grep '^stale\.1\.')" ] || fail "a page was written"
    echo "help_docs_test: a new subcommand appears in the page and the completion"
}

case ${1:-} in
new-subcommand) [ $# -eq 2 ] || fail "usage"; new_subcommand "$2" ;;
*) [ $# -eq 3 ] || fail "usage: help_docs_test.sh PROGRAM PAGE COMPLETION"; check "$1" "$2" "$3" ;;
esac
