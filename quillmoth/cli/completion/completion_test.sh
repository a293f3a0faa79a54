#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shell completions of quillmoth-cli know every option its --help lists, and bash's
# completes options, engines and engine APIs as a user types them.
# Usage: completion_test.sh QUILLMOTH_CLI COMPLETION_FOLDER
set -uo pipefail
cli="$1"
folder="$2"
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
    echo "bash-completion is not installed (scripts/install_deps.sh installs it)"
    exit 0
fi
status=0
fail() {
    echo "completion_test.sh: $*" >&2
    status=1
}

# The options of the usage, long and short, one a line.
mapfile -t options < <(LC_ALL=C "$cli" --help | grep -oE '(^|[ ,])--?[a-zA-Z][a-z-]*' |
    sed 's/^[ ,]*//' | sort -u)
[ ${#options[@]} -gt 10 ] || fail "the usage lists no options: ${options[*]}"

# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$folder/quillmoth-cli.bash"
completed=" $(_quillmoth_cli_options) "
zsh_text="$(cat "$folder/quillmoth-cli.zsh")"
for option in "${options[@]}"; do
    [[ "$completed" == *" $option "* ]] || fail "bash does not complete $option"
    [[ "$zsh_text" == *"$option"[=+\[\']* || "$zsh_text" == *"{$option,"* ||
        "$zsh_text" == *",$option}"* ]] || fail "zsh does not complete $option"
done

# COMPREPLY for the command line typed so far (the cursor at its end).
complete_line() {
    COMP_LINE="$1"
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ "$COMP_LINE" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quillmoth_cli 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//' 
}
expect() {  # LINE EXPECTED
    local got
    got="$(complete_line "$1")"
    [ "$got" = "$2" ] || fail "'$1' completes to '$got', not '$2'"
}
expect "quillmoth-cli --engi" "--engine-api --engines"
expect "quillmoth-cli -e baidu,bi" "baidu,bing"
expect "quillmoth-cli -e 360,b" "360,baidu 360,bing"
expect "quillmoth-cli --engines s" "sogou"
expect "quillmoth-cli --engine-api c" "classic current"
expect "quillmoth-cli --max " ""

if command -v zsh >/dev/null; then
    zsh -n "$folder/quillmoth-cli.zsh" || fail "zsh cannot read its completion"
fi
[ $status -eq 0 ] && echo "completion_test.sh: the completions know every option"
exit $status
