#!/usr/bin/env bash
# Writes a program's manual page and shell completions from its own --help, so that every
# subcommand and option the program has appears in them without a hand edit.
#   help-docs.sh man PROGRAM PROSE VERSION OUT   the manual page (section 1), with the prose
#                                                sections of PROSE
#   help-docs.sh bash PROGRAM OUT                a bash completion script
#   help-docs.sh table PROGRAM                   the parsed help, one entry a line (for tests)
# PROGRAM is run as PROGRAM --help and, for each subcommand it lists, PROGRAM SUBCOMMAND --help.
# The help is read in the layout of the command-line parser the tools use: a description, a
# "Usage:" line, then sections ("Options:", "Positionals:", "Subcommands:") of entries indented
# by two spaces, each an entry's names and value, two or more spaces, and its description (on
# the next line, indented further, when the names are long).
# OUT is written whole or not at all.
set -euo pipefail

usage() { echo "usage: help-docs.sh man PROGRAM PROSE VERSION OUT | bash PROGRAM OUT | table PROGRAM" >&2; exit 2; }
[ $# -ge 2 ] || usage
mode=$1
program=$2
name=$(basename "$program")

# One help text as table lines: TAB-separated kind, subcommand ("" for the program itself),
# then D description | U usage arguments | S subcommand name, description | P positional spec,
# description | O option spec, description.
parse_help() {  # $1: the subcommand, or ""
    local text
    if [ -n "$1" ]; then text=$("$program" "$1" --help); else text=$("$program" --help); fi
    awk -v cmd="$1" -v OFS='\t' '
        function flush() {
            if (spec != "") print kind, cmd, spec, desc
            spec = ""; desc = ""
        }
        NR == 1 && !/^Usage:/ { description = $0; next }
        !seen_usage && !/^Usage:/ && $0 != "" { description = description " " $0; next }
        /^Usage:/ {
            seen_usage = 1
            sub(/^Usage: +[^ ]+ */, "")
            if (cmd != "") sub("^" cmd " *", "")
            print "D", cmd, description
            print "U", cmd, $0
            next
        }
        /^[A-Z][A-Za-z ]*:$/ {
            flush()
            section = $0
            kind = section == "Subcommands:" ? "S" : section == "Positionals:" ? "P" : "O"
            next
        }
        /^  [^ ]/ {
            flush()
            line = substr($0, 3)
            if (match(line, /  +/)) {
                spec = substr(line, 1, RSTART - 1); desc = substr(line, RSTART + RLENGTH)
            } else {
                spec = line
            }
            next
        }
        /^   +[^ ]/ && spec != "" {
            line = $0; sub(/^ +/, "", line)
            desc = desc == "" ? line : desc " " line
            next
        }
        $0 == "" { flush() }
        END { flush() }
    ' <<<"$text"
}

help_table() {
    local top subcommand
    top=$(parse_help "")
    printf '%s\n' "$top"
    for subcommand in $(awk -F'\t' '$1 == "S" { print $3 }' <<<"$top"); do
        parse_help "$subcommand"
    done
}

# Writes standard input to $1 through a temporary file beside it.
write_out() {
    local tmp
    tmp=$(mktemp "$1.XXXXXX")
    if cat >"$tmp" && [ -s "$tmp" ]; then
        chmod 644 "$tmp"
        mv -f "$tmp" "$1"
    else
        rm -f "$tmp"
        echo "help-docs.sh: nothing written to $1" >&2
        return 1
    fi
}

case $mode in
table)
    help_table
    ;;
man)
    [ $# -eq 5 ] || usage
    prose=$3
    version=$4
    out=$5
    table=$(help_table)
    awk -F'\t' -v name="$name" -v version="$version" -v prose="$prose" '
        # Text for troff: backslashes printed as such, no line taken for a request.
        function text(s) {
            gsub(/\\/, "\\e", s)
            if (s ~ /^[.\047]/) s = "\\&" s
            return s
        }
        # Option names and values, with minus signs that stay minus signs.
        function literal(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
        function entry(spec, desc,    rest, names, n, i, head) {
            rest = spec; names = spec
            if (match(spec, / /)) { names = substr(spec, 1, RSTART - 1); rest = substr(spec, RSTART + 1) } else rest = ""
            n = split(names, part, ",")
            head = ""
            for (i = 1; i <= n; i++) head = head (i > 1 ? ", " : "") (part[i] ~ /^-/ ? "\\fB" : "\\fI") literal(part[i]) "\\fR"
            if (rest != "") head = head " " literal(rest)
            print ".TP"
            print head
            print text(desc)
        }
        function print_prose(key,    i, n, lines) {
            if (!(key in section_text)) return
            printf "%s", section_text[key]
            used[key] = 1
        }
        BEGIN {
            key = ""
            while ((getline line < prose) > 0) {
                if (line ~ /^\[[^]]+\]$/) {
                    key = substr(line, 2, length(line) - 2)
                    order[++sections] = key
                    continue
                }
                if (key == "") continue
                section_text[key] = section_text[key] line "\n"
            }
            close(prose)
        }
        { kind[NR] = $1; cmd[NR] = $2; a[NR] = $3; b[NR] = $4; rows = NR
          if ($1 == "S") { subs[++nsubs] = $3; is_sub[$3] = 1 } }
        END {
            for (i = 1; i <= sections; i++)
                if (order[i] ~ /^[a-z]/ && !(order[i] in is_sub)) {
                    printf "help-docs.sh: %s has prose for \"%s\", which %s --help does not list\n", prose, order[i], name > "/dev/stderr"
                    exit 1
                }
            for (i = 1; i <= rows; i++) {
                if (kind[i] == "D" && cmd[i] == "") summary = a[i]
                if (kind[i] == "U") usage_of[cmd[i]] = a[i]
                if (kind[i] == "D") desc_of[cmd[i]] = a[i]
            }
            sub("^" name ": *", "", summary)
            base = prose; sub(/.*\//, "", base)
            print ".\\\" Generated by help-docs.sh from " name " --help and " base "."
            printf ".TH %s 1 \"\" \"%s %s\" \"User Commands\"\n", toupper(name), name, version
            print ".SH NAME"
            print name " \\- " text(summary)
            print ".SH SYNOPSIS"
            if (nsubs == 0) {
                print ".B " name
                print literal(usage_of[""])
            }
            for (s = 1; s <= nsubs; s++) {
                print (s > 1 ? ".br\n" : "") ".B " name " " subs[s]
                print literal(usage_of[subs[s]])
            }
            print ".SH DESCRIPTION"
            print_prose("DESCRIPTION")
            print ".SH OPTIONS"
            for (i = 1; i <= rows; i++) if (cmd[i] == "" && (kind[i] == "P" || kind[i] == "O")) entry(a[i], b[i])
            if (nsubs > 0) print ".SH COMMANDS"
            for (s = 1; s <= nsubs; s++) {
                c = subs[s]
                print ".SS \"" name " " c " " literal(usage_of[c]) "\""
                print text(desc_of[c]) "."
                for (i = 1; i <= rows; i++) if (cmd[i] == c && (kind[i] == "P" || kind[i] == "O")) entry(a[i], b[i])
                if (c in section_text) { print ".PP"; print_prose(c) }
            }
            for (i = 1; i <= sections; i++) {
                key = order[i]
                if (key in used || key ~ /^[a-z]/) continue
                print ".SH " key
                print_prose(key)
            }
        }
    ' <<<"$table" | write_out "$out"
    ;;
bash)
    [ $# -eq 3 ] || usage
    out=$3
    table=$(help_table)
    awk -F'\t' -v name="$name" '
        # A glob that matches the extension in either case: kva -> *.[kK][vV][aA].
        function glob(ext,    i, c, g) {
            g = "*."
            for (i = 1; i <= length(ext); i++) {
                c = substr(ext, i, 1)
                g = g (c ~ /[A-Za-z]/ ? "[" tolower(c) toupper(c) "]" : c)
            }
            return g
        }
        # What a value is completed with, from its spec and description: a word list, files of
        # an extension named "(.ext)", folders, any file, or nothing.
        function value_action(rest, desc,    words) {
            if (match(rest, /\{[^}]*\}/)) {
                words = substr(rest, RSTART + 1, RLENGTH - 2); gsub(/,/, " ", words)
                return "_" fn "_words \"" words "\""
            }
            if (rest !~ /^TEXT/) return ""
            if (match(desc, /\(\.[A-Za-z0-9]+\)/)) return "_" fn "_files \"" glob(substr(desc, RSTART + 2, RLENGTH - 3)) "\""
            if (desc ~ /folder|directory/ && desc !~ /file/) return "_" fn "_files /"
            if (desc ~ /file/) return "_" fn "_files \"\""
            return ""
        }
        { kind[NR] = $1; cmd[NR] = $2; a[NR] = $3; b[NR] = $4; rows = NR
          if ($1 == "S") { subs[++nsubs] = $3 } }
        function emit_command(c, indent,    i, names, rest, n, k, words, positional, takes, p) {
            words = ""; positional = ""; takes = ""
            for (i = 1; i <= rows; i++) {
                if (cmd[i] != c) continue
                if (kind[i] == "O") {
                    names = a[i]; rest = ""
                    if (match(a[i], / /)) { names = substr(a[i], 1, RSTART - 1); rest = substr(a[i], RSTART + 1) }
                    n = split(names, part, ",")
                    p = ""
                    for (k = 1; k <= n; k++) { words = words (words == "" ? "" : " ") part[k]; p = p (k > 1 ? "|" : "") part[k] }
                    if (rest ~ /^(TEXT|INT|UINT|FLOAT|NUMBER|BOOLEAN|ENUM)/) {
                        action = value_action(rest, b[i])
                        takes = takes indent "        " p ") " (action == "" ? "" : action "; ") "return ;;\n"
                    }
                } else if (kind[i] == "P" && positional == "") {
                    names = a[i]; rest = ""
                    if (match(a[i], / /)) rest = substr(a[i], RSTART + 1)
                    positional = value_action(rest == "" ? "TEXT" : rest, b[i] " file")
                }
            }
            if (takes != "") printf "%s    case $prev in\n%s%s    esac\n", indent, takes, indent
            if (c == "") {
                subwords = ""
                for (k = 1; k <= nsubs; k++) subwords = subwords (k > 1 ? " " : "") subs[k]
                if (nsubs > 0) { positional = "_" fn "_words \"" subwords "\"" }
            }
            printf "%s    if [[ $cur == -* ]]; then _%s_words \"%s\"; return; fi\n", indent, fn, words
            if (positional != "") printf "%s    %s\n", indent, positional
        }
        END {
            fn = name; gsub(/[^A-Za-z0-9_]/, "_", fn)
            print "# bash completion for " name ", generated by packaging/help-docs.sh from " name " --help."
            print ""
            print "_" fn "_words() {"
            print "    local IFS=$\x27 \\t\\n\x27"
            print "    COMPREPLY=($(compgen -W \"$1\" -- \"$cur\"))"
            print "}"
            print ""
            print "# $1: a glob of the file names to offer beside folders, \"\" for every file, / for folders."
            print "_" fn "_files() {"
            print "    local IFS=$\x27\\n\x27"
            print "    compopt -o filenames 2>/dev/null"
            print "    if [[ $1 == / ]]; then"
            print "        COMPREPLY=($(compgen -d -- \"$cur\"))"
            print "    elif [[ -n $1 ]]; then"
            print "        COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X \"!$1\" -- \"$cur\"))"
            print "    else"
            print "        COMPREPLY=($(compgen -f -- \"$cur\"))"
            print "    fi"
            print "}"
            print ""
            print "_" fn "() {"
            print "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i"
            print "    COMPREPLY=()"
            if (nsubs == 0) {
                emit_command("", "")
            } else {
                print "    for ((i = 1; i < COMP_CWORD; i++)); do"
                print "        case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac"
                print "    done"
                print "    case $command in"
                print "    \"\")"
                emit_command("", "    ")
                print "        ;;"
                for (s = 1; s <= nsubs; s++) {
                    print "    " subs[s] ")"
                    emit_command(subs[s], "    ")
                    print "        ;;"
                }
                print "    esac"
            }
            print "}"
            print "complete -F _" fn " " name
        }
    ' <<<"$table" | write_out "$out"
    ;;
*)
    usage
    ;;
esac
